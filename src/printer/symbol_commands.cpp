/*
 * Turns a barcode or QR code request into the byte string that makes an ESC/POS or ESC/P2 printer
 * draw it. SymbolCommand is the way in: it passes plain text through, checks first the printer
 * language and then the data, throws EPrinterError with the first problem found, and only then
 * builds the bytes. The two builders check nothing themselves and rely on those checks, for
 * instance for lengths that must fit one byte. The checking functions report by return value, an
 * empty string meaning no problem, so they can also be called without printing. No state is kept
 * between calls.
 */
#include "linhagrafo/printer/symbol_commands.h"

#include <algorithm>

#include "linhagrafo/printer/printer_error.h"

namespace linhagrafo {

namespace {

constexpr char ESC = 27, GS = 29;

// True for empty text as well, so callers must refuse empty data first, as SymbolDataProblem does.
bool AllDigits(std::string_view S) {
    return std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The check digit of the first 12 digits of an EAN-13: weights 1 and 3 from the left.
char Ean13CheckDigit(std::string_view Digits) {
    // For 123456789012 the weighted sum is 92, so the digit is 10 - 2 = 8. The outer % 10 turns
    // the 10 that a sum ending in 0 gives into 0. At least 12 digits must be present, as the loop
    // does not look at the length.
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += (Digits[i] - '0') * (i % 2 ? 3 : 1);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

void AppendByte(std::string& Out, int V) { Out += static_cast<char>(static_cast<unsigned char>(V)); }

// ESC/POS: GS ( k with its two length bytes, the QR function cn 49 and fn, then the parameters.
void AppendQRFunction(std::string& Out, int Fn, std::string_view Parameters) {
    // The length counts the two bytes cn and fn besides the parameters, low byte first: 301
    // parameter bytes give n = 303, sent as 47 and 1.
    const size_t n = Parameters.size() + 2;
    Out += GS;
    Out += "(k";
    AppendByte(Out, static_cast<int>(n & 0xFF));
    AppendByte(Out, static_cast<int>(n >> 8));
    AppendByte(Out, 49);
    AppendByte(Out, Fn);
    Out += Parameters;
}

std::string EscPosSymbol(const TSymbolSettings& Symbol, std::string_view Data, TAlignment Alignment) {
    std::string out;
    // ESC a: the symbol's place on the paper; back to the left for the lines after it.
    out += ESC;
    out += 'a';
    AppendByte(out, Alignment == taCenter ? 1 : Alignment == taRightJustify ? 2 : 0);
    if (Symbol.Kind == syQRCode) {
        // The length is given explicitly because the second byte is zero, which would end the
        // string early if it were read as a C string.
        AppendQRFunction(out, 65, std::string("\x32\x00", 2));  // model 2
        AppendQRFunction(out, 67, std::string(1, static_cast<char>(Symbol.ModuleSize)));
        AppendQRFunction(out, 69, std::string(1, static_cast<char>(48 + Symbol.Level)));
        // The leading "0" is a parameter too, so it counts towards the length. The settings and
        // the data must be sent before function 81, which prints what has been stored.
        AppendQRFunction(out, 80, "0" + std::string(Data));  // store the data (m = 48)
        AppendQRFunction(out, 81, "0");                       // print it
    } else {
        out += GS;
        out += 'h';
        AppendByte(out, Symbol.BarHeight);
        out += GS;
        out += 'w';
        AppendByte(out, Symbol.ModuleSize);
        out += GS;
        out += 'H';
        AppendByte(out, Symbol.HumanReadable ? 2 : 0);  // the text below the bars, or none
        std::string data;
        // These values of m select the form of GS k that carries a length byte before the data, so
        // no terminating zero follows.
        int m = 0;
        switch (Symbol.Kind) {
            case syCode128:
                m = 73;
                // Code set B takes every printable ASCII character; a brace is written twice, as
                // a single one starts a code set change.
                data = "{B";
                // A{B is sent as {BA{{B, six bytes, and the length byte below counts them all.
                for (char c : Data) {
                    data += c;
                    if (c == '{') data += c;
                }
                break;
            case syEAN13: m = 67; data.assign(Data); break;
            case syITF: m = 70; data.assign(Data); break;
            default: break;
        }
        out += GS;
        out += 'k';
        AppendByte(out, m);
        AppendByte(out, static_cast<int>(data.size()));
        out += data;
    }
    out += ESC;
    out += 'a';
    AppendByte(out, 0);
    return out;
}

std::string EscP2Symbol(const TSymbolSettings& Symbol, std::string_view Data) {
    std::string data;
    int k = 0;
    switch (Symbol.Kind) {
        // A 13-digit code loses its last digit here, which SymbolDataProblem has already verified;
        // a 12-digit one passes whole.
        case syEAN13: k = 0; data.assign(Data.substr(0, 12)); break;  // the printer adds the check digit
        case syITF: k = 2; data.assign(Data); break;
        case syCode128: k = 6; data = "B" + std::string(Data); break;  // code set B first
        default: break;
    }
    std::string out;
    // Six parameter bytes precede the data: k, module size, space adjustment, two for the height
    // and the flags. An EAN-13 therefore has n = 6 + 12 = 18.
    const size_t n = 6 + data.size();
    out += ESC;
    out += "(B";
    AppendByte(out, static_cast<int>(n & 0xFF));
    AppendByte(out, static_cast<int>(n >> 8));
    AppendByte(out, k);
    AppendByte(out, Symbol.ModuleSize);
    AppendByte(out, 0);  // no space adjustment
    AppendByte(out, Symbol.BarHeight & 0xFF);
    AppendByte(out, Symbol.BarHeight >> 8);
    // Control flags: bit 1 leaves the text under the bars out.
    AppendByte(out, Symbol.HumanReadable ? 0 : 2);
    out += data;
    // The bars hang below the print position, which stays where it was: feed past them (and the
    // text under them) so that the next line prints below the symbol.
    int feed = Symbol.BarHeight + (Symbol.HumanReadable ? 30 : 0);
    // ESC J takes a single byte, so a longer feed is split: 255 + 30 = 285 goes out as 255 and
    // then 30.
    while (feed > 0) {
        const int step = std::min(feed, 255);
        out += ESC;
        out += 'J';
        AppendByte(out, step);
        feed -= step;
    }
    return out;
}

}  // namespace

std::string SymbolName(TLNSymbol Kind) {
    switch (Kind) {
        case syQRCode: return "QR code";
        case syCode128: return "CODE128";
        case syEAN13: return "EAN-13";
        case syITF: return "ITF";
        case syNone: break;
    }
    return "text";
}

bool IsBarcode(TLNSymbol Kind) { return Kind == syCode128 || Kind == syEAN13 || Kind == syITF; }

std::string SymbolLanguageProblem(TPrinterLanguage Language, const TSymbolSettings& Symbol) {
    if (Symbol.Kind == syNone) return {};
    const std::string what = Symbol.Kind == syQRCode ? "QR code" : "barcode";
    switch (Language) {
        case plEscPos: return {};
        case plEscP2:
            if (IsBarcode(Symbol.Kind)) return {};
            return "ESC/P2 has no " + what + " command";
        case plEscP: return "ESC/P (9-pin) has no " + what + " command";
        case plProprinter: return "the Proprinter has no " + what + " command";
        case plNone: break;
    }
    return "the driver names no printer language, so no " + what + " can be printed through it";
}

std::string SymbolDataProblem(const TSymbolSettings& Symbol, std::string_view Data) {
    const std::string name = SymbolName(Symbol.Kind);
    switch (Symbol.Kind) {
        case syNone: return {};
        case syQRCode:
            if (Symbol.ModuleSize < MinQRModule || Symbol.ModuleSize > MaxQRModule)
                return "a QR code module is 1 to 16 dots, not " + std::to_string(Symbol.ModuleSize);
            if (Data.empty()) return "a QR code of no text";
            if (Data.size() > MaxQRData)
                return "a QR code holds at most " + std::to_string(MaxQRData) + " bytes, not " +
                       std::to_string(Data.size());
            return {};
        // The barcode kinds go on to the size checks they share, then to their own rules.
        default: break;
    }
    if (Symbol.ModuleSize < MinBarModule || Symbol.ModuleSize > MaxBarModule)
        return "a barcode module is 2 to 6 dots, not " + std::to_string(Symbol.ModuleSize);
    if (Symbol.BarHeight < MinBarHeight || Symbol.BarHeight > MaxBarHeight)
        return "a barcode is 1 to 255 dots high, not " + std::to_string(Symbol.BarHeight);
    if (Data.empty()) return "a " + name + " of no text";
    switch (Symbol.Kind) {
        case syCode128: {
            size_t braces = 0;
            for (char c : Data) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 32 || u > 126) return "CODE128 takes printable ASCII characters only";
                if (c == '{') ++braces;
            }
            // The limit applies to what EscPosSymbol sends, code set prefix and doubled braces
            // included, since one byte holds that length: 250 characters of which 4 are braces
            // make 256 and are refused.
            if (Data.size() + braces + 2 > 255) return "CODE128 of more than 253 characters";
            return {};
        }
        case syEAN13:
            // The length is settled before the next test reads Data[12].
            if ((Data.size() != 12 && Data.size() != 13) || !AllDigits(Data))
                return "EAN-13 takes 12 or 13 digits";
            if (Data.size() == 13 && Data[12] != Ean13CheckDigit(Data))
                return std::string("EAN-13 check digit should be ") + Ean13CheckDigit(Data);
            return {};
        case syITF:
            if (!AllDigits(Data)) return "ITF takes digits only";
            // ITF encodes digits in pairs; 254 is the largest even count that fits the length
            // byte.
            if (Data.size() % 2 != 0) return "ITF takes an even number of digits";
            if (Data.size() > 254) return "ITF of more than 254 digits";
            return {};
        default: break;
    }
    return {};
}

std::string SymbolCommand(TPrinterLanguage Language, const TSymbolSettings& Symbol, std::string_view Data,
                          TAlignment Alignment) {
    // Text returns before any check, so it works with every language, and Alignment has no effect
    // on it.
    if (Symbol.Kind == syNone) return std::string(Data);
    if (std::string p = SymbolLanguageProblem(Language, Symbol); !p.empty()) throw EPrinterError(p);
    if (std::string p = SymbolDataProblem(Symbol, Data); !p.empty()) throw EPrinterError(p);
    // The language check lets only ESC/POS and ESC/P2 through, the latter for barcodes alone, so
    // EscP2Symbol never receives a QR code.
    if (Language == plEscPos) return EscPosSymbol(Symbol, Data, Alignment);
    return EscP2Symbol(Symbol, Data);
}

}  // namespace linhagrafo
