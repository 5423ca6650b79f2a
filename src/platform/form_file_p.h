#pragma once
// The syntax tree of a form text. Parsing builds the whole tree before any object is touched, so a
// syntax error never leaves a half-read form; the tree is then applied through the property tables.
#include "linhagrafo/config.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linhagrafo {

class TPersistent;

namespace formfile {

struct TFormProp;

// One value of a property.
struct LINHAGRAFO_EXPORT TFormValue {
    enum TKind { vkInteger, vkFloat, vkString, vkIdent, vkList, vkSet, vkCollection };
    TKind Kind = vkInteger;
    int Line = 0;
    int64_t Int = 0;
    bool Hex = false;          // written as $hex: may stand for the bits of a negative 32-bit value
    double Float = 0;
    std::string Str;           // vkString bytes, vkIdent name (dotted names kept whole)
    std::vector<TFormValue> List;  // vkList, vkSet elements
    // vkCollection: one property list per item.
    std::vector<std::vector<TFormProp>> Items;
    std::vector<int> ItemLines;
    // Snapshots only: a reference taken as a pointer, not by name.
    TPersistent* Direct = nullptr;
    bool HasDirect = false;
};

struct LINHAGRAFO_EXPORT TFormProp {
    std::string Name;  // may be dotted: Font.FontSize
    int Line = 0;
    TFormValue Value;
};

struct LINHAGRAFO_EXPORT TFormObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TFormProp> Props;
    std::vector<TFormObject> Children;
};

// Parses a whole form text. Raises EFormError (with SourceName and the line) on a syntax error,
// binary data, nesting deeper than MaxFormNesting or anything after the final end.
LINHAGRAFO_EXPORT TFormObject ParseFormText(std::string_view Text, const std::string& SourceName);

}  // namespace formfile
}  // namespace linhagrafo
