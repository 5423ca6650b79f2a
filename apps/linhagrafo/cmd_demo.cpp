// linhagrafo demo: shows the printer fonts of the default driver with their escape sequences and
// a sample line through each accent conversion; with --out, also writes the printer bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo::cli {
namespace {

// "Atenção: a impressão começa às 9h, não é?" in Windows-1252, as the engine holds text.
const std::string kSample = "Aten\xE7\xE3o: a impress\xE3o come\xE7" "a \xE0s 9h, n\xE3o \xE9?";

std::string Hex(const std::string& Bytes) {
    if (Bytes.empty()) return "(none)";
    std::string s;
    char b[4];
    for (unsigned char c : Bytes) {
        std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
        s += b;
    }
    return s;
}

// Windows-1252 for the UTF-8 terminal; control bytes (the backspaces of overwrite mode) are shown
// as \xNN so that the terminal does not act on them.
std::string Display(const std::string& Cp1252) {
    std::string visible;
    char b[8];
    for (unsigned char c : Cp1252) {
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            visible += b;
        } else {
            visible += static_cast<char>(c);
        }
    }
    return Cp1252ToUtf8(visible);
}

std::string Pad(std::string S, size_t W) {
    if (S.size() < W) S.append(W - S.size(), ' ');
    return S;
}

const char kUsage[] =
    "usage: linhagrafo demo [--out DIR] [--help]\n"
    "\n"
    "Prints every font of the default driver (PADRAO, the page of a new model) with the escape\n"
    "bytes that start and end it, and a sample line converted by each accent mode.\n"
    "\n"
    "  --out DIR  also write DIR/fonts.prn: the sample line in every font, as printer bytes\n";

int RunDemo(const std::vector<std::string>& Args) {
    if (WantsHelp(Args)) {
        std::cout << kUsage;
        return 0;
    }
    std::string outDir;
    for (size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--out") {
            if (i + 1 >= Args.size()) throw TUsageError{"--out needs a folder"};
            outDir = Args[++i];
        } else {
            throw TUsageError{"unknown argument '" + Args[i] + "'"};
        }
    }

    TPrinterPage page = NewModelPage(0);
    page.Name.Set(DefaultDriverName);

    std::cout << "Driver \"" << page.Name.Get() << "\": fonts and their escape bytes (hex)\n\n";
    std::cout << Pad("type", 14) << Pad("style", 15) << Pad("size", 14) << Pad("start", 30) << "end\n";
    std::string prn;
    const std::string prnSample = ConverToASCIIPage(kSample);  // the report's default accent mode
    TPrinterFont font;
    for (int t = pftDraft; t <= pftLetter; ++t)
        for (int st = pfsNormal; st <= pfsBoldItalic; ++st)
            for (int sz = fsz5Cpp; sz <= fszCondensed; ++sz) {
                font.SetFontType(static_cast<TPrinterFontType>(t));
                font.SetFontStyle(static_cast<TPrinterFontStyle>(st));
                font.SetFontSize(static_cast<TPrinterFontSize>(sz));
                const std::string typeName = PrinterFontTypeInfo().NameOf(t);
                const std::string styleName = PrinterFontStyleInfo().NameOf(st);
                const std::string sizeName = PrinterFontSizeInfo().NameOf(sz);
                std::cout << Pad(typeName, 14) << Pad(styleName, 15) << Pad(sizeName, 14)
                          << Pad(Hex(font.GetStartCmd(page)), 30) << Hex(font.GetEndCmd(page)) << '\n';
                prn += typeName + " " + styleName + " " + sizeName + ": ";
                font.AppendStartCmd(page, prn);
                prn += prnSample;
                font.AppendEndCmd(page, prn);
                prn += "\r\n";
            }
    prn += '\f';

    std::cout << "\nSample line by accent mode (CharPage):\n";
    std::cout << "  " << Pad("csNormalChar", 14) << Display(kSample) << '\n';
    std::cout << "  " << Pad("csASCII", 14) << Display(ConverToASCIIPage(kSample)) << '\n';
    std::cout << "  " << Pad("csOverWrite", 14) << Display(ConvertToASCIIOverWrite(kSample)) << '\n';

    if (!outDir.empty()) {
        std::filesystem::create_directories(outDir);
        const std::string path = (std::filesystem::path(outDir) / "fonts.prn").string();
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(prn.data(), static_cast<std::streamsize>(prn.size()));
        f.close();
        if (!f) throw std::runtime_error("cannot write " + path);
        std::cout << "\nWrote " << prn.size() << " printer bytes to " << path << '\n';
    }
    return 0;
}

const TCommandRegistration kDemo{{"demo", "show the default driver's fonts and the accent modes", RunDemo}};

}  // namespace
}  // namespace linhagrafo::cli
