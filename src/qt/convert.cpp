#include "linhagrafo/qt/convert.h"

#include "linhagrafo/platform/encoding.h"

namespace linhagrafo {

QString Cp1252ToQString(std::string_view Bytes) {
    QString r(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* out = r.data();
    // Every Windows-1252 byte is one BMP character, so the string is as long as the bytes.
    for (char b : Bytes) *out++ = QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(b))));
    return r;
}

std::string QStringToCp1252(const QString& Text, char Replacement, size_t* Replaced) {
    std::string r;
    r.reserve(static_cast<size_t>(Text.size()));
    size_t bad = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && Text.at(i + 1).isLowSurrogate()) {
            // A character beyond the BMP has no Windows-1252 form; it counts as one replacement.
            code = QChar::surrogateToUcs4(c, Text.at(i + 1));
            ++i;
        }
        const int b = c.isSurrogate() ? -1 : UnicodeToCp1252(code);
        if (b < 0) {
            r.push_back(Replacement);
            ++bad;
        } else {
            r.push_back(static_cast<char>(b));
        }
    }
    if (Replaced) *Replaced = bad;
    return r;
}

QColor ToQColor(TColor Color) {
    const auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor FromQColor(const QColor& Color) {
    const QRgb v = Color.rgb();
    return static_cast<TColor>(qRed(v) | (qGreen(v) << 8) | (qBlue(v) << 16));
}

}  // namespace linhagrafo
