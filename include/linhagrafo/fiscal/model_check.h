#pragma once
// A look at a fiscal model before it prints: where each of its tokens prints, with which key,
// width and format, and what in the model or its dictionary is likely a mistake (a key without a
// width prints in one column, so a quantity 1,25 prints "3"; two keys on one token; a value past
// the form's edge). Nothing here prints or changes a file.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

namespace linhagrafo {

// The dictionary file of model file Model: its "Dicionario" setting (default: the model's name
// with the extension DNF, a lower-case "dnf" taken when only that exists), taken in the model's
// folder.
LINHAGRAFO_EXPORT std::string ModelDictionaryFile(const std::string& Model);

// One token of a model's form lines that the dictionary knows.
struct LINHAGRAFO_EXPORT TModelKeyUse {
    std::string Block;     // "TopNota", "ItensNota" or "EndNota"
    int Line = 0;          // line of the block, from 1
    int FirstColumn = 0;   // printed columns, from 1, the left margin included; a value that
    int LastColumn = 0;    // prints nothing (the blank line) has LastColumn = FirstColumn - 1
    std::string Token;     // as the model writes it
    std::string Key;       // as the dictionary writes it
    int Width = 1;         // columns the value takes (dates: 8 or 10, as printed)
    bool HasWidth = false; // the dictionary gives the key a width ([Comprimentos])
    std::string Format;    // TNTFTranslator::KeyFormat; empty for a key that prints its token
};

struct LINHAGRAFO_EXPORT TModelCheck {
    std::string Model;
    std::string Dictionary;
    // The form's width: the Columns asked for, or else the widest line of the model file (a model
    // is drawn to its form's width, and a ruler comment line states it without printing).
    int Columns = 0;
    int Margin = 0;  // MargemEsquerda
    std::vector<TModelKeyUse> Uses;
    // Dictionary keys whose token no form line holds, as "KEY #TOKEN#" (a dictionary may serve
    // several models, so these are not warnings).
    std::vector<std::string> Unused;
    // One text per likely mistake (UTF-8): a key without a width; two keys on one token; tokens
    // that share a "#", so the second is not translated; a token the dictionary lacks; a value
    // past the form's width; a width or a key the dictionary names that no fixed key uses.
    std::vector<std::string> Warnings;
};

// Reads model file Model and its dictionary. Columns > 0 is the form's width in columns.
// A missing model or dictionary raises Exception; a file that cannot be read, EInOutError.
LINHAGRAFO_EXPORT TModelCheck CheckModelFile(const std::string& Model, int Columns = 0);

}  // namespace linhagrafo
