// Fiscal model files (.NTF, .DUP) and their dictionaries are edited by hand and passed between
// offices: any model, dictionary and item texts load, total and translate into lines, or raise
// the library's errors, on the invoice and on the billing note alike.
//
// Input: the model, a line "----", the dictionary, a line "----", then one item per line as
// "code;description;tax situation;CFOP;quantity;unit price;ICMS;IPI;ISS;base reduction;ST margin".
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {

constexpr int MaxItems = 20;

std::vector<std::string> Fields(const std::string& Line) {
    std::vector<std::string> r;
    std::stringstream in(Line);
    for (std::string f; std::getline(in, f, ';');) r.push_back(f);
    r.resize(11);
    return r;
}

double Number(const std::string& S) { return std::strtod(S.c_str(), nullptr); }

void AddItems(TLNCustomNotaFiscal& Nota, const std::string& Text) {
    std::stringstream in(Text);
    int n = 0;
    for (std::string line; std::getline(in, line) && n < MaxItems; ++n) {
        const auto f = Fields(line);
        TNtfItem* item = Nota.NTFItens()->GetItem(Nota.NTFItens()->AddItem());
        item->Codigo = f[0];
        item->Desc = f[1];
        item->St = f[2];
        item->CfOp = f[3];
        item->Quant = Number(f[4]);
        item->ValUnit = Number(f[5]);
        item->ValTot = item->Quant * item->ValUnit;
        item->Icms = Number(f[6]);
        item->Ipi = Number(f[7]);
        item->Iss = Number(f[8]);
        item->Red_Base = Number(f[9]);
        item->IcmsSt_Add = Number(f[10]);
    }
}

void Run(TLNCustomNotaFiscal& Nota, const std::string& ModelPath, const std::string& Items) {
    Nota.NTFIdent()->SetNtfNum("123");
    try {
        Nota.SetArquivoModelo(ModelPath);
    } catch (const Exception&) {
        return;  // a model that cannot be read says so
    }
    AddItems(Nota, Items);
    try {
        if (!Nota.ProcessNota()) return;
    } catch (const Exception&) {
        return;
    }
    TStringList lines;
    try {
        Nota.GetDataToPrint(lines);
    } catch (const Exception&) {
        // a model that is not active says so
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadyForComponents(RegisterFiscalClasses);
    TFormatSettingsPin pin(BrazilianFormatSettings());
    const auto parts = SplitParts(AsText(Data, Size), 3);
    WriteScratch("NOTA.DNF", parts[1]);
    WriteScratch("COB.DNF", parts[1]);
    {
        TLNNotaFiscal nota(nullptr);
        Run(nota, WriteScratch("NOTA.NTF", parts[0]), parts[2]);
    }
    {
        TLNCob cob(nullptr);
        Run(cob, WriteScratch("COB.DUP", parts[0]), parts[2]);
    }
    return 0;
}
