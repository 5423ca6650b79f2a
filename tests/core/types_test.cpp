#include "linhagrafo/core/types.h"

#include <gtest/gtest.h>

namespace linhagrafo {
namespace {

TEST(HTMColor, WritesRedGreenBlueAndResolvesSystemColours) {
    struct Case {
        TColor Color;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {0, "#000000", "black"},
        {0xFFFFFF, "#FFFFFF", "white"},
        {0x0000FF, "#FF0000", "red lives in the lowest byte"},
        {0x563412, "#123456", "red 12, green 34, blue 56"},
        // A page has no system palette: a system colour is written as the light theme shows it,
        // never from its low bytes (clBtnFace was #0F0000, nearly black).
        {clBtnFace, "#F0F0F0", "button face"},
        {clBtnShadow, "#A0A0A0", "button shadow"},
        {clWindow, "#FFFFFF", "window"},
        {clWindowText, "#000000", "window text"},
        {static_cast<TColor>(0xFF00000Du), "#0078D7", "highlight: the table's bytes are red, green, blue in order"},
        {static_cast<TColor>(0xFF000018u), "#FFFFE1", "info background"},
        {static_cast<TColor>(0xFF0000C8u), "#000000", "an index past the table"},
    };
    for (const auto& c : cases) EXPECT_EQ(HTMColor(c.Color), c.Expected) << c.Why;
}

TEST(BandTypeString, NamesEveryTypeByItsValueName) {
    EXPECT_EQ(BandTypeString(btTitle), "btTitle");
    EXPECT_EQ(BandTypeString(btSumary), "btSumary");
    EXPECT_EQ(BandTypeString(btGroup), "btGroup");
    EXPECT_EQ(BandTypeString(btGroupFooter), "btGroupFooter");
    EXPECT_EQ(BandTypeString(btChildBand), "btChildBand");
}

TEST(Enumerations, KeepTheirStoredOrdinalsAndNames) {
    // Forms store names; bands compare type numbers; the font marker writes ordinals.
    EXPECT_EQ(btChildBand, 10);
    EXPECT_EQ(fszCondensed, 4);
    EXPECT_EQ(stHtmExporting, 4);
    // Lookup by name ignores case, but a name that differs by one letter is not found and gives
    // -1, not an exception.
    EXPECT_EQ(LNBandTypeInfo().ValueOf("btsumary"), btSumary);
    EXPECT_EQ(LNForcePageModeInfo().NameOf(fpAways), "fpAways");
    EXPECT_EQ(LNCellTypeInfo().Names.size(), 7u);
    EXPECT_EQ(LNBandTypeInfo().ValueOf("btSummary"), -1);
}

}  // namespace
}  // namespace linhagrafo
