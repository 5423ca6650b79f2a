#pragma once
// PNG files of page pictures, written for what pages are: line art and text on white.
#include <QImage>
#include <string>

#include "linhagrafo/config.h"

namespace linhagrafo {

// The PNG file of Image (at least one pixel), with its resolution (pHYs). The pixels are kept in the smallest exact
// form: a palette of 16 colours or fewer in four bits a pixel, of 256 or fewer in eight; a picture
// in more shades of grey than 16 (the smoothed edges of text) in sixteen shades, each pixel the
// nearest of them (black and white stay exact); anything else as 8-bit RGB. Rows are stored
// unfiltered and deflated at level 5: on text pages that is about a seventh of the time and a
// sixth of the size of an 8-bit RGB file at the library's default level.
LINHAGRAFO_EXPORT std::string EncodePagePng(const QImage& Image);

}  // namespace linhagrafo
