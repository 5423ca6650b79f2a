// Messages in the person's language: the placeholders of TrFormat, and the catalogue looked up
// by the language list.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {
namespace {

// Without a language (the C locale of a test) every text is the English of the code, so the
// substitution is seen alone.
TEST(TrFormat, PlaceholdersTakeTheirValues) {
    struct Case {
        const char* Format;
        std::initializer_list<std::string_view> Args;
        const char* Expected;
    };
    const Case cases[] = {
        {"cannot open %1: %2", {"/dev/lp0", "Permission denied"}, "cannot open /dev/lp0: Permission denied"},
        // A translation may put the values in another order, or one twice.
        {"%2 <- %1 (%2)", {"a", "b"}, "b <- a (b)"},
        // A number without a value, %0 and a % before anything else stay as written.
        {"%3 of %1", {"x"}, "%3 of x"},
        {"100% of %1, %0", {"y"}, "100% of y, %0"},
        {"ends with %", {}, "ends with %"},
        // A value is not read again: a % in it is text.
        {"%1 and %2", {"%2", "z"}, "%2 and z"},
        // "%30": the third value, then a zero.
        {"%30 for decimals", {"a", "b", "1,234"}, "1,2340 for decimals"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrFormat(c.Format, c.Args), c.Expected) << c.Format;
    EXPECT_EQ(TrFormatPlural("%1 page", "%1 pages", 1, {"1"}), "1 page");
    EXPECT_EQ(TrFormatPlural("%1 page", "%1 pages", 0, {"0"}), "0 pages");
    EXPECT_EQ(std::string(TrMark("as written")), "as written");
}

// The Brazilian catalogue of the build tree, chosen by the language list as gettext has it.
TEST(Tr, TheLanguageListChoosesTheCatalogue) {
    const std::filesystem::path mo =
        std::filesystem::path(LG_BINARY_DIR) / "locale" / "pt_BR" / "LC_MESSAGES" / "linhagrafo.mo";
    if (!std::filesystem::exists(mo)) GTEST_SKIP() << "no catalogue at " << mo << " (msgfmt missing?)";
    const std::string saved = setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    setenv("LANGUAGE", "pt_BR", 1);
    EXPECT_STREQ(Tr("none"), "nenhuma");
    EXPECT_EQ(TrFormatPlural("%1 page", "%1 pages", 1, {"1"}), "1 p\xC3\xA1gina");
    EXPECT_EQ(TrFormatPlural("%1 page", "%1 pages", 3, {"3"}), "3 p\xC3\xA1ginas");
    EXPECT_EQ(TrFormat("unknown command '%1'", {"x"}), "comando desconhecido 'x'");
    // A text the catalogue does not hold comes back as it is.
    EXPECT_STREQ(Tr("no such message in any catalogue"), "no such message in any catalogue");
    unsetenv("LANGUAGE");
    setlocale(LC_MESSAGES, saved.c_str());
    EXPECT_STREQ(Tr("none"), "none");
}

}  // namespace
}  // namespace linhagrafo
