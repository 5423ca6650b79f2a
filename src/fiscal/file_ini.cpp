/*
 * Keeps booleans as the words "Sim" and "Nao"; any other text ReadString returns, even "sim",
 * counts as false.
 */
#include "linhagrafo/fiscal/file_ini.h"

namespace linhagrafo {

bool TFileIni::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
    return ReadString(Section, Ident, Default ? "Sim" : "Nao") == "Sim";
}

void TFileIni::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "Sim" : "Nao");
}

}  // namespace linhagrafo
