#pragma once
// The Qt layer's edge: the engine keeps its texts as Windows-1252 bytes and its colours as TColor;
// Qt wants QString and QColor. Every conversion between the two happens here, so no other header
// of the library needs Qt.
#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

// Errors of the Qt layer: a PNG or PDF that cannot be written, no fixed-pitch face, no display.
class LINHAGRAFO_EXPORT EQtError : public Exception {
public:
    using Exception::Exception;
};

// Windows-1252 bytes as a QString, one character per byte. Never fails (the five bytes the code
// page leaves undefined become the C1 controls of the same number, as everywhere in the library).
LINHAGRAFO_EXPORT QString Cp1252ToQString(std::string_view Bytes);

// A QString as Windows-1252 bytes; a character without a Windows-1252 form (and a lone surrogate)
// becomes Replacement. When Replaced is given it receives how many were replaced, so a dialog can
// tell the user that the text was altered.
LINHAGRAFO_EXPORT std::string QStringToCp1252(const QString& Text, char Replacement = '?', size_t* Replaced = nullptr);

// UTF-8 (the texts shown to a person: messages, captions) as a QString and back.
inline QString Utf8ToQString(std::string_view Utf8) {
    return QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
}
inline std::string QStringToUtf8(const QString& Text) { return Text.toStdString(); }

// A text of a window in the person's language (Tr, English msgid, UTF-8 catalogue) as a QString.
// scripts/update-po.sh gathers TrQ("...") with the other messages.
inline QString TrQ(const char* Msgid) { return QString::fromUtf8(Tr(Msgid)); }

// A TColor as an opaque QColor; a system colour takes its usual RGB value (ColorToRGB).
LINHAGRAFO_EXPORT QColor ToQColor(TColor Color);
// A QColor as an RGB TColor (alpha dropped).
LINHAGRAFO_EXPORT TColor FromQColor(const QColor& Color);

}  // namespace linhagrafo
