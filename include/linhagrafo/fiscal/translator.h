#pragma once
// Fills the form lines of a fiscal model: every token of a line ("#" name "#") that the model's
// dictionary maps to one of the fixed translation keys is replaced by that key's value, taken from
// the document's records, padded or cut to the key's width.
//
// The dictionary is an INI file (read with TFileIni) with two sections:
//   [Translate]     KEY=#TOKEN#   the token that stands for the key in the model's lines
//   [Comprimentos]  KEY=width     the key's width in columns (1 when absent)
// Keys and tokens are compared without regard to letter case. A key that is not one of the fixed
// keys is accepted and leaves its token in the text as written.
#include "linhagrafo/config.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/fiscal/fiscal_error.h"
#include "linhagrafo/fiscal/item_list.h"

namespace linhagrafo {

// A model that cannot print the document as it stands: a value wider than its key where cutting
// it would print another value (amounts, numbers, dates), an amount in words longer than its two
// keys, or a model that is not active. Raised before a byte of the document is written.
class LINHAGRAFO_EXPORT ENtfModelError : public ENtfError {
public:
    using ENtfError::ENtfError;
};

// The message of a value Text (Windows-1252) that does not fit in Key (as the dictionary writes
// it) of Width columns.
LINHAGRAFO_EXPORT std::string KeyTooNarrow(const std::string& Key, int Width, std::string_view Text);

// The width of one dictionary key, in columns.
struct LINHAGRAFO_EXPORT TValLen {
    int Len = 1;
};

class LINHAGRAFO_EXPORT TNTFTranslator {
public:
    // Owner supplies the records the keys read; a translator without an owner prints every token
    // as written.
    explicit TNTFTranslator(TNtfDocument* Owner = nullptr);
    virtual ~TNTFTranslator();
    TNTFTranslator(const TNTFTranslator&) = delete;
    TNTFTranslator& operator=(const TNTFTranslator&) = delete;

    TNtfDocument* Owner() const { return FOwner; }
    // True once a dictionary with at least one key is loaded.
    bool Active() const { return FActive; }
    // The dictionary file in use; empty until SetDicionario succeeds.
    const std::string& Dicionario() const { return FDicionario; }

    // Loads the dictionary FileName. A missing file raises Exception "TNtfTranslator Erro:
    // Dicionário de modelo não encontrado [<FileName>] !" and keeps the dictionary loaded before;
    // a file that cannot be read raises EInOutError and leaves the translator empty and inactive.
    void SetDicionario(const std::string& FileName);
    // Reloads the keys, widths and tokens from the current dictionary file.
    void InicializarMatriz();
    // Forgets every key; the translator becomes inactive.
    void ClearMatriz();

    // The number of keys and, by index (from 0, in file order), each key as written in the file,
    // its width and its token; for editors and tests. An index out of range is std::out_of_range.
    int KeyCount() const { return static_cast<int>(FKeys.size()); }
    const std::string& Key(int Index) const { return FKeys.at(static_cast<size_t>(Index)); }
    const std::string& Token(int Index) const { return FTokens.at(static_cast<size_t>(Index)); }
    int Len(int Index) const { return FLens.at(static_cast<size_t>(Index))->Len; }

    // The token of Key (letter case ignored), or empty when the dictionary lacks the key.
    std::string GetComandKey(const std::string& Key) const;
    // The width of Key in columns, or -1 when the dictionary lacks the key.
    int GetLenOfKey(const std::string& Key) const;

    // Line with every dictionary token replaced by its value. Text outside tokens, tokens the
    // dictionary does not hold and a "#" without a partner (with the rest of the line) are copied
    // as written.
    std::string TranslateLine(const std::string& Line);
    // Takes the next piece off the front of Rest, which begins with "#": a whole "#...#" token
    // (translated when the dictionary holds it), or all of Rest when no second "#" follows.
    std::string ExtractCommand(std::string& Rest);
    // The value of one token: the value of its key fitted to the key's width, or the token itself
    // when there is no owner, the dictionary lacks the token or its key is not a fixed key. Dates
    // make the key's width 8 (two-digit year) or, when it was above 8, 10, for as long as the
    // dictionary stays loaded. Texts (names, addresses, codes, descriptions) are cut to the width;
    // amounts, quantities, rates, the totals per CFOP, the invoice, title and instalment numbers
    // and the dates never are: one wider than its key raises ENtfModelError.
    std::string Traduza(const std::string& Token);

    // The alignment test: while set, every fixed key prints a pattern of its width in place of
    // its value, "9" for numbers and dates, "X" for everything else (a marker its "X", the blank
    // line its blank), so the paper can be positioned before a real document is spent. Nothing of
    // the document's data is read.
    bool AlignPattern = false;

    // How a fixed key prints, for model checks: "L", "R", "A L" (accents removed), "N2 R",
    // "Nq R", "Ni R", "Np R", "Ns R" (numbers, never cut), "L whole" / "R whole" (never cut),
    // "D" (date: 8 or 10 columns), "X" (marker), "A words" (an amount in words pair), "empty"
    // (the blank line). Empty for a key that is not one of the fixed keys (its token prints as
    // written). Letter case of Key does not count.
    static std::string KeyFormat(const std::string& Key);

private:
    int IndexOfKey(const std::string& Key) const;
    int IndexOfToken(const std::string& Token) const;

    bool FActive = false;
    TNtfDocument* FOwner;
    std::string FDicionario;
    std::vector<std::string> FKeys;
    std::vector<std::unique_ptr<TValLen>> FLens;  // parallel to FKeys
    std::vector<std::string> FTokens;             // parallel to FKeys
};

}  // namespace linhagrafo
