#pragma once
// The toolbar pictures of the package's windows, drawn here (no picture files): clear shapes in
// the text colour of the palette, which Qt greys out for a disabled button.
#include "linhagrafo/config.h"
#include <QIcon>

namespace linhagrafo {

enum class TGlyph { Print, First, Prior, Next, Last, Exit, Window };

LINHAGRAFO_EXPORT QIcon Glyph(TGlyph Which);

}  // namespace linhagrafo
