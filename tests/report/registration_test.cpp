/*
 * Registers the report classes, then looks up thirteen names in the class registry and expects
 * each to have an entry whose Create is set.
 */
#include "linhagrafo/report/registration.h"

#include <gtest/gtest.h>

#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

TEST(Registration, EveryStoredClassOfTheEngineIsFoundByName) {
    RegisterReportClasses();
    for (const char* name : {"TLinhagrafo", "TLNTextBand", "TLNDetailBand", "TLNSubDetailBand", "TLNChildBand",
                             "TLNGroupBand", "TLNTextLine", "TLNDataLine", "TLNDirectPrint", "TPrinterControl",
                             "TPrinterFont", "TDataSource", "TMemDataSet"}) {
        const TClassInfo* info = TClassRegistry::Instance().Find(name);
        // Fatal rather than EXPECT, because the next check dereferences info.
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->Create) << name << " can be created by a form";
    }
}

}  // namespace
}  // namespace linhagrafo
