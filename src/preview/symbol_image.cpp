/*
 * Turns the data of a QR code or barcode into a grid of dark and light modules, and renders that
 * grid on a canvas or as SVG text. EncodeSymbol checks the data, then has libqrencode or zint fill
 * a TSymbolModules; SymbolPictureSize, DrawSymbol and SymbolSvg work from that result and call
 * neither library. The settings passed to them should be the ones used for encoding, since they
 * choose between the QR and the barcode layout by Symbol.Kind. Separately, SymbolMarker packs
 * settings, alignment, width and data into one line of text, and ReadSymbolMarker parses it back.
 * The only state kept between calls is the two tables of loaded library functions.
 */
#include "linhagrafo/preview/symbol_image.h"

#include <dlfcn.h>
#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <type_traits>

#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

// libqrencode and zint are opened the first time a symbol is encoded, not linked: most runs draw
// no symbol, and a process that never does starts without them (and without libpng and zlib,
// which zint brings). Their functions are called through tables typed by their own headers.
struct TQrApi {
    // decltype does not evaluate its operand, so naming the function here takes its type without
    // making the program need the symbol at link time.
    decltype(&::QRcode_encodeData) QRcode_encodeData = nullptr;
    decltype(&::QRcode_free) QRcode_free = nullptr;
};
struct TZintApi {
    decltype(&::ZBarcode_Create) ZBarcode_Create = nullptr;
    decltype(&::ZBarcode_Delete) ZBarcode_Delete = nullptr;
    decltype(&::ZBarcode_Encode_and_Buffer_Vector) ZBarcode_Encode_and_Buffer_Vector = nullptr;
};

// The library's functions, or false with the reason in Error. A library that cannot be opened is
// tried again on the next call (it may have been installed meanwhile); once complete it stays.
template <class Api, class Fill>
const Api* LoadedApi(const char* SoName, std::string& Error, Fill FillFrom) {
    // These statics exist once per instantiation, so each library has its own lock, table and
    // flag. The lock is held through the whole load, so a second thread waits and then finds the
    // finished table. The returned pointer may be used without the lock because api is not written
    // again once loaded is true.
    static std::mutex lock;
    static Api api;
    static bool loaded = false;
    std::lock_guard<std::mutex> guard(lock);
    if (loaded) return &api;
    // Never closed: a symbol may be encoded again at any time of the process.
    void* h = ::dlopen(SoName, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = ::dlerror();
        Error = TrFormat("cannot load the library %1: %2", {SoName, why ? why : "?"});
        return nullptr;
    }
    // Filled locally and copied to api only when complete, so an attempt that lacks a function
    // leaves the shared table untouched.
    Api a;
    const char* missing = nullptr;
    // Looks up one function and casts it to the type of the field it fills. The first name not
    // found is kept for the message; later lookups still run but do not replace it.
    auto get = [&](auto& F, const char* Name) {
        F = reinterpret_cast<std::remove_reference_t<decltype(F)>>(::dlsym(h, Name));
        if (!F && !missing) missing = Name;
    };
    FillFrom(a, get);
    if (missing) {
        Error = TrFormat("the library %1 has no function %2", {SoName, missing});
        return nullptr;
    }
    api = a;
    loaded = true;
    return &api;
}

const TQrApi* QrApi(std::string& Error) {
    // The generic Get parameter lets one callable fill fields of different function types. A
    // function added to the table must be fetched here too, or its pointer stays null without
    // being reported as missing.
    return LoadedApi<TQrApi>(LINHAGRAFO_SONAME_QRENCODE, Error, [](TQrApi& A, auto& Get) {
        Get(A.QRcode_encodeData, "QRcode_encodeData");
        Get(A.QRcode_free, "QRcode_free");
    });
}

const TZintApi* ZintApi(std::string& Error) {
    return LoadedApi<TZintApi>(LINHAGRAFO_SONAME_ZINT, Error, [](TZintApi& A, auto& Get) {
        Get(A.ZBarcode_Create, "ZBarcode_Create");
        Get(A.ZBarcode_Delete, "ZBarcode_Delete");
        Get(A.ZBarcode_Encode_and_Buffer_Vector, "ZBarcode_Encode_and_Buffer_Vector");
    });
}

bool EncodeQR(const TSymbolSettings& Symbol, std::string_view Data, TSymbolModules& Out, std::string& Error) {
    static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // The level's number is the index into kLevels, so both must keep the same order. The clamp
    // holds a number outside the enumeration within the four entries: 7 would select entry 3.
    const QRecLevel level = kLevels[std::clamp(static_cast<int>(Symbol.Level), 0, 3)];
    // The printers store the bytes as they are (8-bit mode, the smallest version that holds them).
    const TQrApi* qr = QrApi(Error);
    if (!qr) return false;
    // The deleter's type comes from the header, but its value is the pointer found at run time, so
    // the code is freed by the library that allocated it.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        qr->QRcode_encodeData(static_cast<int>(Data.size()), reinterpret_cast<const unsigned char*>(Data.data()), 0,
                              level),
        qr->QRcode_free);
    if (!code) {
        Error = "the QR code cannot hold " + std::to_string(Data.size()) + " bytes at this error correction";
        return false;
    }
    // A QR code is square, so one width gives both dimensions, and the cells lie row after row.
    Out.Columns = Out.Rows = code->width;
    Out.Cells.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
    // Bit 0 of each byte is the module's colour (the other bits say what kind of module it is).
    for (size_t i = 0; i < Out.Cells.size(); ++i) Out.Cells[i] = code->data[i] & 1;
    Out.Text.clear();
    return true;
}

bool EncodeBarcode(const TSymbolSettings& Symbol, std::string_view Data, TSymbolModules& Out, std::string& Error) {
    const TZintApi* zint = ZintApi(Error);
    if (!zint) return false;
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(zint->ZBarcode_Create(), zint->ZBarcode_Delete);
    if (!s) {
        Error = "out of memory";
        return false;
    }
    // Every kind other than EAN-13 and ITF falls through to Code 128, so a new barcode kind needs
    // its own branch here. EncodeSymbol has already turned syNone away.
    s->symbology = Symbol.Kind == syEAN13 ? BARCODE_EANX : Symbol.Kind == syITF ? BARCODE_C25INTER : BARCODE_CODE128;
    s->show_hrt = 0;  // the text is drawn under the bars by us, in the page's font
    const int r = zint->ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(Data.data()),
                                                          static_cast<int>(Data.size()), 0);
    // Zint's warnings are numbered below ZINT_ERROR and still give a usable symbol, so only real
    // errors stop here.
    if (r >= ZINT_ERROR || !s->vector) {
        Error = s->errtxt[0] ? std::string(s->errtxt) : "the barcode cannot be encoded";
        return false;
    }
    // The bars as rectangles, two units a module; the first bar starts the symbol.
    float left = 0;
    bool any = false;
    for (const zint_vector_rect* q = s->vector->rectangles; q; q = q->next) {
        // The first rectangle sets left outright; starting the minimum from 0 would keep any
        // margin before the first bar as light modules.
        left = any ? std::min(left, q->x) : q->x;
        any = true;
    }
    Out.Columns = s->width;
    Out.Rows = 1;
    Out.Cells.assign(static_cast<size_t>(std::max(s->width, 0)), 0);
    for (const zint_vector_rect* q = s->vector->rectangles; q; q = q->next) {
        // With left at 20, a rectangle at x 26 of width 4 gives from = 3 and to = 5, so cells 3
        // and 4 become dark. The loop's bounds keep every write inside Cells even if a rectangle
        // reaches past the symbol's width.
        const int from = static_cast<int>(std::lround((q->x - left) / 2));
        const int to = static_cast<int>(std::lround((q->x - left + q->width) / 2));
        for (int x = std::max(from, 0); x < std::min(to, Out.Columns); ++x) Out.Cells[static_cast<size_t>(x)] = 1;
    }
    Out.Text = reinterpret_cast<const char*>(s->text);
    return true;
}

std::string Hex(std::string_view Data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(Data.size() * 2);
    for (char c : Data) {
        // Where char is signed, a byte such as 0xE9 would be negative and the shift would give a
        // negative index. As unsigned it splits into 14 and 9, giving "E9".
        const auto u = static_cast<unsigned char>(c);
        s += kDigits[u >> 4];
        s += kDigits[u & 15];
    }
    return s;
}

// Returns -1 for a character that is no hex digit, which ReadSymbolMarker tests for. Lower case is
// accepted although Hex writes upper case.
int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// Escapes text for element content and for attributes in double quotes. Apostrophes pass
// unchanged, so the result does not fit an attribute in single quotes.
std::string XmlText(std::string_view S) {
    std::string r;
    for (char c : S) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

// Quiet zone above and below a QR code in the preview, in modules.
constexpr int kPreviewQuiet = 2;

// A module is a whole number of pixels, at least one: modules of one size read as a printer
// prints them, where a fraction would make some a pixel wider than others.
int ModulePixels(const TSymbolSettings& Symbol, double PixelsPerDot) {
    // A module of 3 dots at 0.5 pixels per dot is 1.5, drawn as 2 pixels; at 0.1 it rounds to 0
    // and is raised to 1. The picture's width can therefore differ from the exact scaled width.
    return std::max(1, static_cast<int>(std::lround(Symbol.ModuleSize * PixelsPerDot)));
}

}  // namespace

bool EncodeSymbol(const TSymbolSettings& Symbol, std::string_view Data, TSymbolModules& Out, std::string& Error) {
    // Cleared first, and the encoders write to Out only after their last failure check, so a
    // failed call leaves it empty rather than holding an earlier symbol.
    Out = {};
    if (std::string p = SymbolDataProblem(Symbol, Data); !p.empty()) {
        Error = p;
        return false;
    }
    if (Symbol.Kind == syNone) {
        Error = "no symbol";
        return false;
    }
    return Symbol.Kind == syQRCode ? EncodeQR(Symbol, Data, Out, Error) : EncodeBarcode(Symbol, Data, Out, Error);
}

TSymbolSize SymbolPictureSize(const TSymbolSettings& Symbol, const TSymbolModules& Modules, double PixelsPerDot,
                              int TextHeight) {
    const int module = ModulePixels(Symbol, PixelsPerDot);
    TSymbolSize s;
    // For a QR code the quiet zone is added to the height only. With 21 modules of 3 pixels the
    // picture is 63 wide and (21 + 4) * 3 = 75 high.
    s.Width = Modules.Columns * module;
    if (Symbol.Kind == syQRCode)
        s.Height = (Modules.Rows + 2 * kPreviewQuiet) * module;
    else
        s.Height = static_cast<int>(std::ceil(Symbol.BarHeight * PixelsPerDot)) + (Symbol.HumanReadable ? TextHeight : 0);
    return s;
}

void DrawSymbol(TCanvas& Canvas, const TSymbolSettings& Symbol, const TSymbolModules& Modules, int Left, int Top,
                double PixelsPerDot) {
    const int module = ModulePixels(Symbol, PixelsPerDot);
    // Measured in the canvas's current font, so the caller must select the font before the call,
    // and must use the same text height when it reserves room through SymbolPictureSize.
    const int textHeight = Canvas.TextHeight("Q");
    const TSymbolSize size = SymbolPictureSize(Symbol, Modules, PixelsPerDot, textHeight);
    Canvas.Brush().Style = bsSolid;
    Canvas.Brush().Color = clWhite;
    Canvas.FillRect({Left, Top, Left + size.Width, Top + size.Height});
    Canvas.Brush().Color = clBlack;
    // Edges are multiples of a whole module size, so rectangles in adjoining rows meet without a
    // gap or an overlap.
    const auto edge = [&](int I) { return I * module; };
    if (Symbol.Kind == syQRCode) {
        const int top = Top + edge(kPreviewQuiet);
        for (int y = 0; y < Modules.Rows; ++y)
            for (int x = 0; x < Modules.Columns; ++x) {
                if (!Modules.Dark(x, y)) continue;
                // Runs of dark modules in a row as one rectangle.
                int end = x + 1;
                while (end < Modules.Columns && Modules.Dark(end, y)) ++end;
                Canvas.FillRect({Left + edge(x), top + edge(y), Left + edge(end), top + edge(y + 1)});
                x = end - 1;
            }
        return;
    }
    // Rounded to nearest, while SymbolPictureSize rounds up, so the white background is never
    // shorter than the bars: 40.3 pixels gives bars of 40 on a height of 41.
    const int bars = static_cast<int>(std::lround(Symbol.BarHeight * PixelsPerDot));
    for (int x = 0; x < Modules.Columns; ++x) {
        if (!Modules.Dark(x, 0)) continue;
        int end = x + 1;
        while (end < Modules.Columns && Modules.Dark(end, 0)) ++end;
        Canvas.FillRect({Left + edge(x), Top, Left + edge(end), Top + bars});
        x = end - 1;
    }
    if (Symbol.HumanReadable && !Modules.Text.empty()) {
        Canvas.Brush().Color = clWhite;
        Canvas.Font().SetColor(clBlack);
        const int w = Canvas.TextWidth(Modules.Text);
        // Centred under the bars. Text wider than the symbol makes the offset negative and sticks
        // out on both sides.
        Canvas.TextOut(Left + (size.Width - w) / 2, Top + bars, Modules.Text);
    }
}

std::string SymbolSvg(const TSymbolSettings& Symbol, const TSymbolModules& Modules) {
    // The SVG is measured in the settings' own units, with no pixel scale, so ModuleSize and
    // BarHeight go in unrounded.
    const int m = Symbol.ModuleSize;
    const bool qr = Symbol.Kind == syQRCode;
    // Unlike the canvas preview, the QR code gets its quiet zone on all four sides here, and it is
    // four modules wide.
    const int quiet = qr ? 4 : 0;
    const int textHeight = !qr && Symbol.HumanReadable && !Modules.Text.empty() ? 24 : 0;
    const int width = (Modules.Columns + 2 * quiet) * m;
    const int height = qr ? (Modules.Rows + 2 * quiet) * m : Symbol.BarHeight + textHeight;
    std::string path;
    char buf[64];
    const int rows = qr ? Modules.Rows : 1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < Modules.Columns; ++x) {
            if (!Modules.Dark(x, y)) continue;
            int end = x + 1;
            while (end < Modules.Columns && Modules.Dark(end, y)) ++end;
            const int h = qr ? m : Symbol.BarHeight;
            // Each run of dark modules becomes a closed rectangle in one shared path. With m = 3,
            // modules 0 to 6 of a QR code's top row give "M12 12h21v3h-21z". Five 32-bit numbers
            // of at most 11 characters, 7 fixed characters and the terminator make 63, so buf
            // holds any values.
            std::snprintf(buf, sizeof buf, "M%d %dh%dv%dh-%dz", (x + quiet) * m, (y + quiet) * m, (end - x) * m, h,
                          (end - x) * m);
            path += buf;
            x = end - 1;
        }
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"" +
                      XmlText(qr ? "QR code" : Modules.Text) + "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>" +
                      "<path fill=\"#000\" d=\"" + path + "\"/>";
    if (textHeight)
        svg += "<text x=\"" + std::to_string(width / 2) + "\" y=\"" + std::to_string(height - 4) +
               "\" font-family=\"monospace\" font-size=\"20\" text-anchor=\"middle\">" + XmlText(Modules.Text) +
               "</text>";
    return svg + "</svg>";
}

// Writes seven decimal numbers, each followed by a comma, then the data in hex, so that no data
// byte can look like a comma or the closing ")!#". ReadSymbolMarker takes the numbers in this
// order, so the two must change together. It accepts only one to six digits, so a negative or
// longer number written here is not read back.
std::string SymbolMarker(const TSymbolSettings& Symbol, TAlignment Alignment, int Width, std::string_view Data) {
    char head[96];
    std::snprintf(head, sizeof head, "#!Symbol(%d,%d,%d,%d,%d,%d,%d,", static_cast<int>(Symbol.Kind),
                  static_cast<int>(Symbol.Level), Symbol.ModuleSize, Symbol.BarHeight, Symbol.HumanReadable ? 1 : 0,
                  static_cast<int>(Alignment), Width);
    return head + Hex(Data) + ")!#";
}

bool ReadSymbolMarker(std::string_view Marker, TSymbolSettings& Symbol, TAlignment& Alignment, int& Width,
                      std::string& Data) {
    static constexpr std::string_view kHead = "#!Symbol(";
    // The length is tested first: the head and tail must fit without overlapping, and on a shorter
    // text the subtractions below would wrap around.
    if (Marker.size() < kHead.size() + 3 || Marker.substr(0, kHead.size()) != kHead ||
        Marker.substr(Marker.size() - 3) != ")!#")
        return false;
    std::string_view body = Marker.substr(kHead.size(), Marker.size() - kHead.size() - 3);
    int v[7];
    for (int& n : v) {
        const size_t comma = body.find(',');
        // At most six digits keeps n at 999999 or less, so the sum below cannot overflow. An empty
        // number is refused as well.
        if (comma == std::string_view::npos || comma == 0 || comma > 6) return false;
        n = 0;
        for (char c : body.substr(0, comma)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        body.remove_prefix(comma + 1);
    }
    // The parsed numbers cannot be negative, so most need only an upper limit. These checks must
    // come before the casts to enumerations below; module size, bar height and width are limited
    // only by their six digits.
    if (v[0] < syQRCode || v[0] > syITF || v[1] > qrLevelH || v[5] > taCenter || v[4] > 1) return false;
    if (body.size() % 2 != 0) return false;
    std::string data;
    data.reserve(body.size() / 2);
    for (size_t i = 0; i < body.size(); i += 2) {
        const int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
        // Also catches a surplus comma, since everything after the seventh number must be hex. An
        // empty body is accepted and gives empty data.
        if (hi < 0 || lo < 0) return false;
        data += static_cast<char>(hi * 16 + lo);
    }
    // The results are assigned only after every check has passed, so a refused marker leaves the
    // caller's variables as they were.
    Symbol.Kind = static_cast<TLNSymbol>(v[0]);
    Symbol.Level = static_cast<TLNQRLevel>(v[1]);
    Symbol.ModuleSize = v[2];
    Symbol.BarHeight = v[3];
    Symbol.HumanReadable = v[4] == 1;
    Alignment = static_cast<TAlignment>(v[5]);
    Width = v[6];
    Data = std::move(data);
    return true;
}

}  // namespace linhagrafo
