/*
 * Turns a picture into the bytes of a PNG file held in a string. The colours are counted first,
 * since that count decides the pixel form, and the form fixes the header, the palette and the row
 * layout. Rows are then packed one at a time into a reused buffer and fed to the compressor, which
 * must be told of the last row before its output is taken. Chunks are appended in file order, with
 * palette and resolution ahead of the pixel data.
 */
#include "png_pages.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace linhagrafo {

namespace {

// Most significant byte first, as PNG stores numbers: 640 is 0x00000280 and goes out as 00 00 02
// 80.
void PutU32(std::string& Out, uint32_t V) {
    const char b[4] = {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
                       static_cast<char>(V)};
    Out.append(b, 4);
}

// The length counts the data alone, but the checksum covers type and data, so the start is noted
// after the length is written.
void PutChunk(std::string& Out, const char (&Type)[5], const std::string& Data) {
    PutU32(Out, static_cast<uint32_t>(Data.size()));
    const size_t from = Out.size();
    Out.append(Type, 4);
    Out += Data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(Out.data() + from), static_cast<uInt>(Data.size() + 4));
    PutU32(Out, static_cast<uint32_t>(crc));
}

// The rows of the picture, as PNG wants them (a filter byte, then the row's bytes), deflated as
// they are made.
class TDeflate {
public:
    explicit TDeflate(int Level) {
        FZ.zalloc = Z_NULL;
        FZ.zfree = Z_NULL;
        FZ.opaque = Z_NULL;
        if (deflateInit(&FZ, Level) != Z_OK) throw std::runtime_error("deflateInit");
    }
    ~TDeflate() { deflateEnd(&FZ); }
    // zlib's internal state points back to its z_stream, so the object must stay where it was
    // made.
    TDeflate(const TDeflate&) = delete;
    TDeflate& operator=(const TDeflate&) = delete;
    // The output pointer is set anew each round because growing FOut may move it. A piece is done
    // when its input is used up; the last one goes on to the end of the stream, since zlib may
    // hold output back until then.
    void Add(const unsigned char* Data, size_t Size, bool Last) {
        FZ.next_in = const_cast<Bytef*>(Data);
        FZ.avail_in = static_cast<uInt>(Size);
        const int flush = Last ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            if (FOut.size() - FUsed < 65536) FOut.resize(FOut.size() + 262144);
            FZ.next_out = reinterpret_cast<Bytef*>(FOut.data() + FUsed);
            FZ.avail_out = static_cast<uInt>(FOut.size() - FUsed);
            rc = deflate(&FZ, flush);
            FUsed = FOut.size() - FZ.avail_out;
        } while (FZ.avail_in > 0 || (Last && rc != Z_STREAM_END));
    }
    // Call it after the Add with Last set; the string is handed over, so the object is spent.
    std::string Take() {
        FOut.resize(FUsed);
        return std::move(FOut);
    }

private:
    z_stream FZ{};
    std::string FOut;
    size_t FUsed = 0;
};

constexpr int Level = 5;

// With the top byte cleared, no colour can equal the 0x1000000 that marks "none yet".
uint32_t Rgb(QRgb P) { return P & 0xFFFFFFu; }
bool IsGrey(uint32_t C) { return ((C >> 16) & 0xFF) == (C & 0xFF) && ((C >> 8) & 0xFF) == (C & 0xFF); }

}  // namespace

std::string EncodePagePng(const QImage& Source) {
    const QImage image = Source.format() == QImage::Format_RGB32 ? Source : Source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const size_t width = static_cast<size_t>(w);

    // The colours: the palette while there are 256 or fewer, and whether all are grey.
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<uint32_t> palette;
    bool grey = true, many = false;
    std::array<bool, 256> greys{};
    // Stops early only when the form is bound to be RGB; otherwise index ends up with every colour
    // the packing below looks up.
    for (int y = 0; y < h && !(many && !grey); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint32_t last = 0x1000000;  // no colour: runs of one colour are looked up once
        for (size_t x = 0; x < width; ++x) {
            const uint32_t c = Rgb(row[x]);
            if (c == last) continue;
            last = c;
            if (grey) {
                if (IsGrey(c))
                    greys[c & 0xFF] = true;
                else
                    grey = false;
            }
            if (!many && index.find(c) == index.end()) {
                // Positions must fit in a byte, so the 257th colour is not stored.
                if (palette.size() == 256) {
                    many = true;
                    continue;
                }
                index.emplace(c, static_cast<uint8_t>(palette.size()));
                palette.push_back(c);
            }
        }
    }
    // 0: palette of 4 bits, 1: palette of 8 bits, 2: sixteen greys, 3: RGB.
    int kind;
    // The order matters: 12 greys stay exact in a small palette, 40 greys go to sixteen shades,
    // and 40 colours that are not all grey take the 8-bit palette.
    if (palette.size() <= 16 && !many)
        kind = 0;
    else if (grey)
        kind = 2;
    else if (!many)
        kind = 1;
    else
        kind = 3;

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutU32(ihdr, static_cast<uint32_t>(w));
    PutU32(ihdr, static_cast<uint32_t>(h));
    const char depth = kind == 1 || kind == 3 ? 8 : 4;
    const char colourType = kind == 2 ? 0 : kind == 3 ? 2 : 3;
    ihdr += depth;
    ihdr += colourType;
    ihdr.append(3, '\0');  // deflate, adaptive filtering (each row says its filter), no interlace
    PutChunk(png, "IHDR", ihdr);
    if (kind < 2) {
        std::string plte;
        for (uint32_t c : palette) {
            plte += static_cast<char>(c >> 16);
            plte += static_cast<char>(c >> 8);
            plte += static_cast<char>(c);
        }
        PutChunk(png, "PLTE", plte);
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        std::string phys;
        PutU32(phys, static_cast<uint32_t>(image.dotsPerMeterX()));
        PutU32(phys, static_cast<uint32_t>(image.dotsPerMeterY()));
        phys += '\1';  // per metre
        PutChunk(png, "pHYs", phys);
    }

    // The nearest of the sixteen shades 0, 17, ..., 255 of each grey.
    std::array<uint8_t, 256> shade{};
    // Adding 127 rounds to the nearest: 8 gives 247 / 255 = 0, 9 gives 262 / 255 = 1, and 255
    // gives 15.
    for (int v = 0; v < 256; ++v) shade[static_cast<size_t>(v)] = static_cast<uint8_t>((v * 15 + 127) / 255);
    // In the 4-bit forms two pixels share a byte, rounded up: 5 pixels take 3 bytes.
    const size_t stride = kind == 3 ? width * 3 : kind == 1 ? width : (width + 1) / 2;
    std::vector<unsigned char> line(stride + 1);
    line[0] = 0;  // no filter: for text on white, deflate does better on the bytes themselves
    TDeflate z(Level);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = line.data() + 1;
        if (kind == 3) {
            for (size_t x = 0; x < width; ++x) {
                out[3 * x] = static_cast<unsigned char>(qRed(row[x]));
                out[3 * x + 1] = static_cast<unsigned char>(qGreen(row[x]));
                out[3 * x + 2] = static_cast<unsigned char>(qBlue(row[x]));
            }
        } else if (kind == 1) {
            uint32_t last = 0x1000000;
            uint8_t at = 0;
            for (size_t x = 0; x < width; ++x) {
                const uint32_t c = Rgb(row[x]);
                if (c != last) at = index[last = c];
                out[x] = at;
            }
        } else {
            uint32_t last = 0x1000000;
            uint8_t at = 0;
            for (size_t x = 0; x < width; ++x) {
                const uint32_t c = Rgb(row[x]);
                if (c != last) at = kind == 2 ? shade[c & 0xFF] : index[last = c];
                last = c;
                // The left pixel takes the high half and overwrites the whole byte, clearing what
                // the row before left; the right one is added. With an odd width the last low half
                // stays 0.
                if (x % 2 == 0)
                    out[x / 2] = static_cast<unsigned char>(at << 4);
                else
                    out[x / 2] = static_cast<unsigned char>(out[x / 2] | at);
            }
        }
        z.Add(line.data(), line.size(), y == h - 1);
    }
    // Without rows nothing was marked last, so the stream is ended here.
    if (h == 0) z.Add(nullptr, 0, true);
    PutChunk(png, "IDAT", z.Take());
    PutChunk(png, "IEND", std::string());
    return png;
}

}  // namespace linhagrafo
