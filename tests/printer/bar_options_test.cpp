/*
 * Checks that bar options carry both settings across Assign and AssignTo, that their two published
 * properties count as stored even at default values, and that a printer info record keeps its
 * constructor arguments.
 */
#include "linhagrafo/printer/bar_options.h"

#include <gtest/gtest.h>

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/printer/printer_info.h"

namespace linhagrafo {
namespace {

TEST(LNBarOptions, DefaultsAssignAndAssignTo) {
    TLNBarOptions a;
    EXPECT_FALSE(a.ShowProgress());
    EXPECT_EQ(a.ProgressType(), ptNormal);

    TLNBarOptions b;
    b.SetShowProgress(true);
    b.SetProgressType(ptChiq);
    a.Assign(&b);
    EXPECT_TRUE(a.ShowProgress());
    EXPECT_EQ(a.ProgressType(), ptChiq);

    TLNBarOptions c;
    a.AssignTo(&c);
    EXPECT_TRUE(c.ShowProgress());
    EXPECT_EQ(c.ProgressType(), ptChiq);

    // A string list is a class with no conversion to bar options, so copying must raise
    // EConvertError in both directions.
    TStringList other;
    EXPECT_THROW(a.Assign(&other), EConvertError);
    EXPECT_THROW(a.AssignTo(&other), EConvertError);
}

TEST(LNBarOptions, BothPropertiesAreAlwaysStored) {
    const TClassInfo& info = TLNBarOptions::StaticClassInfo();
    TLNBarOptions o;  // at the defaults, which are still written
    for (const char* name : {"ShowProgress", "ProgressType"}) {
        const TPropInfo* p = info.FindProp(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->IsStored(&o)) << name;
    }
    const TPropInfo* type = info.FindProp("ProgressType");
    // The ordinal is looked up by its enum name and written through the property record, then read
    // back through the ordinary getter.
    type->SetOrd(&o, type->Enum->ValueOf("ptChiq"));
    EXPECT_EQ(o.ProgressType(), ptChiq);
    type->SetOrd(&o, 5);  // out of range: ignored
    EXPECT_EQ(o.ProgressType(), ptChiq);
}

TEST(OxPrinterInfo, ConstructorTakesValidFlagDeviceAndPort) {
    const TOxPrinterInfo i(true, "Matricial do caixa", "LPT1:");
    EXPECT_TRUE(i.IsValid);
    EXPECT_EQ(i.DeviceName, "Matricial do caixa");
    EXPECT_EQ(i.PortName, "LPT1:");
}

}  // namespace
}  // namespace linhagrafo
