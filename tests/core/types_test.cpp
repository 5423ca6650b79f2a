/*
 * Checks that core colour and enumeration helpers give exact texts and ordinals: colours become
 * HTML text, and enumeration names and numbers convert both ways through type-info objects.
 */
#include "linhagrafo/core/types.h"

#include <gtest/gtest.h>

namespace linhagrafo {
namespace {

TEST(HTMColor, WritesRedGreenBlueFromTheLowThreeBytes) {
    struct Case {
        TColor Color;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {0, "#000000", "black"},
        {0xFFFFFF, "#FFFFFF", "white"},
        {0x0000FF, "#FF0000", "red lives in the lowest byte"},
        {0x563412, "#123456", "red 12, green 34, blue 56"},
        {static_cast<TColor>(0xFF000010u), "#100000", "a system colour: the highest byte is ignored"},
    };
    // For 0x563412 the lowest byte 0x12 is written first, then 0x34 and 0x56. In 0xFF000010 the
    // 0xFF is dropped, leaving 0x10, 0x00, 0x00.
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
