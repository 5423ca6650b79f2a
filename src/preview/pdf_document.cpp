#include "linhagrafo/preview/pdf_document.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/preview/symbol_image.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo {

namespace {

namespace fs = std::filesystem;

constexpr double Inch = 72;
constexpr double LinePitch = Inch / 6;   // six lines an inch
constexpr double TenPitch = Inch / 10;   // a character at ten an inch
constexpr double SideMargin = Inch / 4;  // kept free on each side of a line that must be narrowed
constexpr int Styles = 4;                // normal, bold, italic, bold italic

const char* const kFaceFiles[Styles] = {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf",
                                        "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"};
const char* const kFaceNames[Styles] = {"LiberationMono", "LiberationMono-Bold", "LiberationMono-Italic",
                                        "LiberationMono-BoldItalic"};

// A character's width at each printer size, in tens of a ten-pitch character: 5, 8, 10, 12 a
// inch and condensed (17.1 a inch, 4.2 points).
double PitchFactor(int Size) {
    switch (Size) {
        case fsz5Cpp: return 2.0;
        case fsz8Cpp: return 1.25;
        case fsz12Cpp: return 10.0 / 12.0;
        case fszCondensed: return 4.2 / TenPitch;
        default: return 1.0;
    }
}

// What a face's file says of its glyphs, in thousandths of the font size.
struct TFaceMetrics {
    int Advance = 600, Ascent = 833, Descent = -300;
    int Box[4] = {-30, -300, 630, 833};
};

uint16_t U16(const std::string& F, size_t At) {
    return At + 2 <= F.size() ? static_cast<uint16_t>(static_cast<unsigned char>(F[At]) << 8 | static_cast<unsigned char>(F[At + 1])) : 0;
}
int16_t I16(const std::string& F, size_t At) { return static_cast<int16_t>(U16(F, At)); }
uint32_t U32(const std::string& F, size_t At) { return static_cast<uint32_t>(U16(F, At)) << 16 | U16(F, At + 2); }

// The metrics of a TrueType file from its head and hhea tables; the defaults of Liberation Mono
// when they cannot be read.
TFaceMetrics ReadMetrics(const std::string& F) {
    TFaceMetrics m;
    size_t head = 0, hhea = 0;
    const unsigned tables = U16(F, 4);
    for (unsigned i = 0; i < tables; ++i) {
        const size_t rec = 12 + 16 * static_cast<size_t>(i);
        if (rec + 16 > F.size()) break;
        const std::string tag = F.substr(rec, 4);
        if (tag == "head") head = U32(F, rec + 8);
        if (tag == "hhea") hhea = U32(F, rec + 8);
    }
    if (!head || !hhea || head + 54 > F.size() || hhea + 36 > F.size()) return m;
    const int upem = U16(F, head + 18);
    if (upem <= 0) return m;
    auto k = [&](int V) { return static_cast<int>(std::lround(V * 1000.0 / upem)); };
    m.Box[0] = k(I16(F, head + 36));
    m.Box[1] = k(I16(F, head + 38));
    m.Box[2] = k(I16(F, head + 40));
    m.Box[3] = k(I16(F, head + 42));
    m.Ascent = k(I16(F, hhea + 4));
    m.Descent = k(I16(F, hhea + 6));
    m.Advance = k(U16(F, hhea + 10));  // every glyph of a fixed-pitch face is this wide
    if (m.Advance <= 0) m.Advance = 600;
    return m;
}

std::string ReadWholeFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Unicode code points of UTF-8 text (a byte that is no UTF-8 as itself).
std::vector<uint32_t> CodePoints(std::string_view S) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < S.size();) {
        const unsigned char c = static_cast<unsigned char>(S[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + static_cast<size_t>(n) > S.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(S[i + static_cast<size_t>(k)]) & 0x3Fu);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

std::string Hex4(uint32_t V) {
    static const char* d = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, V >>= 4) s[static_cast<size_t>(i)] = d[V & 15];
    return s;
}

// A PDF text string of UTF-8 text: UTF-16BE with its byte-order mark, in hexadecimal.
std::string PdfTextString(const std::string& Utf8) {
    std::string s = "<FEFF";
    for (uint32_t cp : CodePoints(Utf8)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            s += Hex4(0xD800 + (cp >> 10));
            s += Hex4(0xDC00 + (cp & 0x3FF));
        } else {
            s += Hex4(cp);
        }
    }
    return s + ">";
}

// How the bytes of a line show: control characters as blanks (a tab included, as on the screen),
// a soft hyphen as a hyphen, the five codes that Windows-1252 leaves empty as "?".
const std::array<char, 256>& ShownByte() {
    static const std::array<char, 256> t = [] {
        std::array<char, 256> a{};
        for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = static_cast<char>(i);
        for (int i = 0; i < 0x20; ++i) a[static_cast<size_t>(i)] = ' ';
        a[0x7F] = ' ';
        a[0xAD] = '-';
        for (int i : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) a[static_cast<size_t>(i)] = '?';
        return a;
    }();
    return t;
}

// The map from the codes of the text (Windows-1252) to Unicode, for copying and searching.
std::string ToUnicodeCMap() {
    std::vector<std::pair<int, uint32_t>> map;
    for (int c = 0x20; c < 0x100; ++c) {
        const char b = ShownByte()[static_cast<size_t>(c)];
        if (static_cast<unsigned char>(b) != c) continue;
        const auto cps = CodePoints(Cp1252ToUtf8(std::string(1, b)));
        if (cps.size() == 1) map.emplace_back(c, cps[0]);
    }
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (size_t at = 0; at < map.size(); at += 100) {
        const size_t n = std::min<size_t>(100, map.size() - at);
        s += std::to_string(n) + " beginbfchar\n";
        for (size_t i = at; i < at + n; ++i) s += "<" + Hex4(static_cast<uint32_t>(map[i].first)).substr(2) + "> <" + Hex4(map[i].second) + ">\n";
        s += "endbfchar\n";
    }
    return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void AppendNumber(std::string& Out, double V) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, V, std::chars_format::fixed, 2);
    // Trailing zeros of the fraction say nothing.
    char* e = r.ptr;
    while (e > b && e[-1] == '0') --e;
    if (e > b && e[-1] == '.') --e;
    Out.append(b, static_cast<size_t>(e - b));
}

// The document as it is written: objects numbered as they are made, their places kept for the
// cross-reference table, the bytes going to the file a large piece at a time.
class TPdfOut {
public:
    TPdfOut(int Fd, std::string Name) : FFd(Fd), FName(std::move(Name)) {
        FOffsets.resize(4, 0);  // 0 unused; 1 catalog, 2 page tree, 3 document information
        FBuf.reserve(Chunk + 65536);
        FBuf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }
    int NewObject() {
        FOffsets.push_back(0);
        return static_cast<int>(FOffsets.size() - 1);
    }
    // Starts object N here; the caller writes its body and Put("endobj").
    std::string& Begin(int N) {
        FOffsets[static_cast<size_t>(N)] = FFlushed + FBuf.size();
        FBuf += std::to_string(N);
        FBuf += " 0 obj\n";
        return FBuf;
    }
    void Object(int N, std::string_view Body) {
        Begin(N);
        FBuf += Body;
        FBuf += "\nendobj\n";
        Spill();
    }
    void Stream(int N, std::string_view Dict, std::string_view Data) {
        Begin(N);
        FBuf += "<< /Length ";
        FBuf += std::to_string(Data.size());
        FBuf += Dict;
        FBuf += " >>\nstream\n";
        FBuf += Data;
        FBuf += "\nendstream\nendobj\n";
        Spill();
    }
    void Finish() {
        const uint64_t xref = FFlushed + FBuf.size();
        FBuf += "xref\n0 " + std::to_string(FOffsets.size()) + "\n0000000000 65535 f \n";
        char line[24];
        for (size_t i = 1; i < FOffsets.size(); ++i) {
            std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(FOffsets[i]));
            FBuf += line;
        }
        FBuf += "trailer\n<< /Size " + std::to_string(FOffsets.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        Flush();
    }

private:
    static constexpr size_t Chunk = 1 << 20;
    void Spill() {
        if (FBuf.size() >= Chunk) Flush();
    }
    void Flush() {
        for (size_t done = 0; done < FBuf.size();) {
            const ssize_t n = ::write(FFd, FBuf.data() + done, FBuf.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EInOutError(TrFormat("cannot write %1: %2", {FName, std::strerror(errno ? errno : EIO)}));
            done += static_cast<size_t>(n);
        }
        FFlushed += FBuf.size();
        FBuf.clear();
    }
    int FFd;
    std::string FName;
    std::string FBuf;
    uint64_t FFlushed = 0;
    std::vector<uint64_t> FOffsets;
};

struct TFace {
    std::string File;  // empty: the regular face stands in
    std::string Bytes;
    TFaceMetrics Metrics;
    int Object = 0;  // the font's object, once a page used it
};

void CheckPageFile(const std::string& PageFile) {
    auto reader = TPageFileReader::Open(PageFile);
    if (!reader) throw EInOutError(TrFormat("cannot read %1: not a readable file", {PageFile}));
    std::string header;
    if (!reader->ReadLine(header) || !IsPageFileHeader(header))
        throw EInOutError(TrFormat("%1 is not a page file (its first line is not \"#!LinhagrafoFile!#...\")", {PageFile}));
}

// One page's content: text objects over the faces, the font state kept from line to line (a
// marker holds until the next one, across line ends and pages, as on the screen).
class TPageText {
public:
    TPageText(std::vector<TFace>& Faces) : FFaces(Faces) {}

    // Lays out the page that Reader reads (after its header) on a sheet of Width x Height points.
    void Page(TPageFileReader& Reader, const TPageSize& Size, double Width, double Height, std::string& Content,
              std::vector<bool>& Used) {
        const int lines = std::max(Size.Lines, 1), columns = std::max(Size.Columns, 1);
        FPitch = std::min(LinePitch, Height / lines);
        FFontSize = FPitch;  // 12 points at six lines an inch
        FScale = std::min(1.0, (Width - 2 * SideMargin) / (columns * TenPitch));
        const double left = (Width - columns * TenPitch * FScale) / 2;
        const double top = (Height - lines * FPitch) / 2;
        FOut = &Content;
        FUsed = &Used;
        FCurrentFace = -1;
        Content += "BT\n";
        std::string line;
        FGraphics.clear();
        double below = 0;  // how much lower the lines go under the symbols drawn above them
        for (int i = 0; Reader.ReadLine(line); ++i) {
            const double baseline = top + i * FPitch + below + 0.78 * FPitch;
            if (baseline > Height) break;  // nothing below the sheet shows
            FX = left;
            FY = Height - baseline;
            FAdvance = 0;
            FPlaced = false;
            FLineBelow = 0;
            Line(line);
            if (FLineBelow > 0) below += std::ceil(FLineBelow / FPitch - 1e-9) * FPitch;
        }
        Content += "ET\n";
        // The symbols are paths (and their texts text objects of their own), drawn over the page.
        Content += FGraphics;
    }

private:
    void Line(std::string_view T) {
        // Markers as the screen reads them: "#!...!#" apart, a font definition changing the font,
        // an unterminated "#!" shown with its "#" as "@" and everything after it as text.
        size_t pos = 0;
        while (pos < T.size()) {
            const size_t open = T.find("#!", pos);
            if (open == std::string_view::npos) {
                Run(T.substr(pos));
                return;
            }
            if (open > pos) Run(T.substr(pos, open - pos));
            const size_t close = T.find("!#", open + 1);
            if (close == std::string_view::npos) {
                Run("@");
                Run(T.substr(open + 1));
                return;
            }
            const std::string_view marker = T.substr(open, close + 2 - open);
            static constexpr std::string_view kFontDef = "#!FONTDEF(";
            if (marker.size() >= kFontDef.size() && UpperCase(marker.substr(0, kFontDef.size())) == kFontDef)
                FFont.SetFontByView(marker);
            else if (marker.substr(0, 9) == "#!Symbol(")
                Symbol(marker);
            pos = close + 2;
        }
    }

    // A QR code or barcode marker: its modules as filled rectangles at 12 printer dots to a
    // ten-pitch character, its top at the line's top, aligned in its cell's width (the blanks
    // after the marker); a barcode's text under its bars. One that does not read draws nothing.
    void Symbol(std::string_view Marker) {
        TSymbolSettings symbol;
        TAlignment alignment = taLeftJustify;
        int width = 0;
        std::string data, error;
        TSymbolModules modules;
        if (!ReadSymbolMarker(Marker, symbol, alignment, width, data) || !EncodeSymbol(symbol, data, modules, error)) return;
        const double dot = TenPitch * FScale / SymbolDotsPerColumn;
        const double module = symbol.ModuleSize * dot;
        const bool qr = symbol.Kind == syQRCode;
        const double textSize = FFontSize;
        const double w = modules.Columns * module;
        const double h = qr ? (modules.Rows + 4) * module : symbol.BarHeight * dot + (symbol.HumanReadable ? textSize : 0);
        const double cell = width * TenPitch * FScale * PitchFactor(FFont.FontSizeOrd());
        double left = FX + FAdvance;
        if (alignment == taCenter) left += (cell - w) / 2;
        else if (alignment == taRightJustify) left += cell - w;
        const double top = FY + 0.78 * FPitch;  // the line's top, PDF points upwards
        std::string& g = FGraphics;
        g += "q 0 g\n";
        const int rows = qr ? modules.Rows : 1;
        const double rowTop = qr ? top - 2 * module : top;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < modules.Columns; ++x) {
                if (!modules.Dark(x, y)) continue;
                int end = x + 1;
                while (end < modules.Columns && modules.Dark(end, y)) ++end;
                const double rh = qr ? module : symbol.BarHeight * dot;
                AppendNumber(g, left + x * module);
                g += ' ';
                AppendNumber(g, rowTop - y * module - rh);
                g += ' ';
                AppendNumber(g, (end - x) * module);
                g += ' ';
                AppendNumber(g, rh);
                g += " re\n";
                x = end - 1;
            }
        g += "f Q\n";
        if (!qr && symbol.HumanReadable && !modules.Text.empty()) {
            // The text centred under the bars, in the regular face at the page's pitch.
            const double pitch = TenPitch * FScale;
            g += "BT /F0 ";
            AppendNumber(g, textSize);
            g += " Tf ";
            AppendNumber(g, pitch * 100000.0 / (FFaces[0].Metrics.Advance * textSize));
            g += " Tz 1 0 0 1 ";
            AppendNumber(g, left + (w - pitch * static_cast<double>(modules.Text.size())) / 2);
            g += ' ';
            AppendNumber(g, top - symbol.BarHeight * dot - 0.78 * textSize);
            g += " Tm (";
            for (char c : modules.Text) {
                if (c == '(' || c == ')' || c == '\\') g += '\\';
                g += c;
            }
            g += ") Tj ET\n";
            (*FUsed)[0] = true;
        }
        // A barcode's text keeps a little space from the line below it.
        FLineBelow = std::max(FLineBelow, h + (qr ? 0 : 0.25 * FPitch) - FPitch);
    }

    void Run(std::string_view S) {
        if (S.empty()) return;
        int style = FFont.FontStyleOrd();
        if (style < 0 || style >= Styles) style = pfsNormal;
        const int face = FFaces[static_cast<size_t>(style)].Bytes.empty() ? pfsNormal : style;
        const double pitch = TenPitch * FScale * PitchFactor(FFont.FontSizeOrd());
        std::string& o = *FOut;
        if (face != FCurrentFace || pitch != FCurrentPitch) {
            o += "/F";
            o += static_cast<char>('0' + face);
            o += ' ';
            AppendNumber(o, FFontSize);
            o += " Tf ";
            // The glyphs' own advance, stretched or narrowed to the printer's pitch.
            AppendNumber(o, pitch * 100000.0 / (FFaces[static_cast<size_t>(face)].Metrics.Advance * FFontSize));
            o += " Tz\n";
            FCurrentFace = face;
            FCurrentPitch = pitch;
            (*FUsed)[static_cast<size_t>(face)] = true;
        }
        if (!FPlaced) {
            o += "1 0 0 1 ";
            AppendNumber(o, FX);
            o += ' ';
            AppendNumber(o, FY);
            o += " Tm\n";
            FPlaced = true;
        }
        o += '(';
        const auto& shown = ShownByte();
        for (char c : S) {
            const char b = shown[static_cast<unsigned char>(c)];
            if (b == '(' || b == ')' || b == '\\') o += '\\';
            o += b;
        }
        o += ") Tj\n";
        FAdvance += pitch * static_cast<double>(S.size());
    }

    std::vector<TFace>& FFaces;
    TPrinterFont FFont;
    std::string* FOut = nullptr;
    std::vector<bool>* FUsed = nullptr;
    double FPitch = LinePitch, FFontSize = LinePitch, FScale = 1, FX = 0, FY = 0;
    double FAdvance = 0;    // of the text laid on the line so far
    double FLineBelow = 0;  // how far the line's symbols reach below it
    std::string FGraphics;  // the page's symbols
    int FCurrentFace = -1;
    double FCurrentPitch = 0;
    bool FPlaced = false;
};

}  // namespace

TPdfPaper PdfPaperByName(const std::string& Name) {
    if (SameText(Name, "letter")) return {8.5 * Inch, 11 * Inch};
    if (SameText(Name, "a4")) return {210 / 25.4 * Inch, 297 / 25.4 * Inch};
    if (Name.empty() || SameText(Name, "continuous")) return {};
    throw EInOutError(TrFormat("unknown paper %1 (letter, a4 or continuous)", {Name}));
}

std::vector<std::string> PdfFaceFiles() {
    std::vector<std::string> folders = {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"};
    std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) roots.push_back(std::string(data) + "/fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        roots.push_back(std::string(home) + "/.local/share/fonts");
        roots.push_back(std::string(home) + "/.fonts");
    }
    std::vector<std::string> files(Styles);
    auto take = [&](const fs::path& Folder) {
        std::error_code ec;
        for (int s = 0; s < Styles; ++s)
            if (files[static_cast<size_t>(s)].empty() && fs::is_regular_file(Folder / kFaceFiles[s], ec))
                files[static_cast<size_t>(s)] = (Folder / kFaceFiles[s]).string();
    };
    for (const auto& f : folders) take(f);
    // Elsewhere (another distribution's folders, a user's own fonts): a walk of the font roots.
    for (const auto& root : roots) {
        if (std::all_of(files.begin(), files.end(), [](const std::string& F) { return !F.empty(); })) break;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            if (it->is_directory(ec)) take(it->path());
    }
    return files;
}

void WritePdfDocument(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title,
                      const TPdfPaper& Paper) {
    if (PageFiles.empty()) throw EInOutError(TrFormat("no pages to write to %1", {PdfFile}));
    for (const auto& f : PageFiles) CheckPageFile(f);
    std::vector<TFace> faces(Styles);
    const std::vector<std::string> files = PdfFaceFiles();
    for (int s = 0; s < Styles; ++s) {
        TFace& face = faces[static_cast<size_t>(s)];
        face.File = files[static_cast<size_t>(s)];
        if (!face.File.empty()) face.Bytes = ReadWholeFile(face.File);
        face.Metrics = ReadMetrics(face.Bytes);
    }
    if (faces[pfsNormal].Bytes.empty())
        throw EInOutError(TrFormat("cannot write %1: the face Liberation Mono (%2) is not installed (package fonts-liberation)",
                                   {PdfFile, kFaceFiles[pfsNormal]}));

    const int fd = OpenRegularOutput(PdfFile);
    try {
        TPdfOut out(fd, PdfFile);
        TPageText text(faces);
        std::vector<int> pages;
        std::string content, resources;
        for (const auto& f : PageFiles) {
            auto reader = TPageFileReader::Open(f);
            if (!reader) throw EInOutError(TrFormat("cannot read %1: not a readable file", {f}));
            std::string header;
            if (!reader->ReadLine(header) || !IsPageFileHeader(header))
                throw EInOutError(TrFormat("%1 is not a page file (its first line is not \"#!LinhagrafoFile!#...\")", {f}));
            const TPageSize size = ReadPageSize(header);
            double w = Paper.Width, h = Paper.Height;
            if (w <= 0 || h <= 0) {
                // The continuous form: 8.5 inches wide for 80 columns, 14.875 for 132; 11 long.
                w = (size.Columns > 80 ? 14.875 : 8.5) * Inch;
                h = 11 * Inch;
            }
            content.clear();
            std::vector<bool> used(Styles, false);
            text.Page(*reader, size, w, h, content, used);
            resources = "/Font <<";
            for (int s = 0; s < Styles; ++s) {
                if (!used[static_cast<size_t>(s)]) continue;
                TFace& face = faces[static_cast<size_t>(s)];
                if (!face.Object) face.Object = out.NewObject();
                resources += " /F" + std::to_string(s) + " " + std::to_string(face.Object) + " 0 R";
            }
            resources += " >>";
            const int page = out.NewObject(), stream = out.NewObject();
            std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
            AppendNumber(dict, w);
            dict += ' ';
            AppendNumber(dict, h);
            dict += "] /Resources << " + resources + " >> /Contents " + std::to_string(stream) + " 0 R >>";
            out.Object(page, dict);
            out.Stream(stream, "", content);
            pages.push_back(page);
        }
        // The faces the pages used, each embedded whole, with the map of its codes to Unicode.
        const int cmap = out.NewObject();
        out.Stream(cmap, "", ToUnicodeCMap());
        std::string widths;
        for (int s = 0; s < Styles; ++s) {
            TFace& face = faces[static_cast<size_t>(s)];
            if (!face.Object) continue;
            const TFaceMetrics& m = face.Metrics;
            const int descriptor = out.NewObject(), file = out.NewObject();
            widths = "[";
            for (int c = 32; c <= 255; ++c) widths += (c > 32 ? " " : "") + std::to_string(m.Advance);
            widths += "]";
            out.Object(face.Object, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + kFaceNames[s] +
                                        " /FirstChar 32 /LastChar 255 /Widths " + widths +
                                        " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) +
                                        " 0 R /ToUnicode " + std::to_string(cmap) + " 0 R >>");
            const bool italic = s == pfsItalic || s == pfsBoldItalic;
            out.Object(descriptor, std::string("<< /Type /FontDescriptor /FontName /") + kFaceNames[s] + " /Flags " +
                                       (italic ? "97" : "33") + " /FontBBox [" + std::to_string(m.Box[0]) + " " +
                                       std::to_string(m.Box[1]) + " " + std::to_string(m.Box[2]) + " " +
                                       std::to_string(m.Box[3]) + "] /ItalicAngle " + (italic ? "-12" : "0") +
                                       " /Ascent " + std::to_string(m.Ascent) + " /Descent " + std::to_string(m.Descent) +
                                       " /CapHeight " + std::to_string(m.Ascent * 4 / 5) + " /StemV " +
                                       (s == pfsBold || s == pfsBoldItalic ? "120" : "80") + " /FontFile2 " +
                                       std::to_string(file) + " 0 R >>");
            out.Stream(file, " /Length1 " + std::to_string(face.Bytes.size()), face.Bytes);
        }
        std::string kids = "<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [";
        for (size_t i = 0; i < pages.size(); ++i) kids += (i ? " " : "") + std::to_string(pages[i]) + " 0 R";
        out.Object(2, kids + "] >>");
        out.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        out.Object(3, "<< /Title " + PdfTextString(Title) + " /Creator " + PdfTextString("Linhagrafo") + " >>");
        out.Finish();
    } catch (...) {
        ::close(fd);
        ::unlink(PdfFile.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(PdfFile.c_str());
        throw EInOutError(TrFormat("cannot write %1: %2", {PdfFile, std::strerror(err)}));
    }
}

}  // namespace linhagrafo
