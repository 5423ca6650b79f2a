// Form files saved by Windows editors (Windows-1252) and by Linux ones (UTF-8, with or without a
// byte-order mark) reach the engine as the same Windows-1252 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

class TFeLabel : public TComponent {
    LG_DECLARE_CLASS(TFeLabel)
public:
    explicit TFeLabel(TComponent* Owner) : TComponent(Owner) {}
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }

private:
    std::string FCaption;
};
LG_DEFINE_CLASS(TFeLabel, TComponent, [](auto& c) { c.String("Caption", &TFeLabel::Caption, &TFeLabel::SetCaption); })

// The caption every case stores: "Página 1 – Ação € ®" in Windows-1252.
const std::string Expected = "P\xE1gina 1 \x96 A\xE7\xE3o \x80 \xAE";

// Classes join the registry on first use of their tables.
const bool Registered = (TFeLabel::StaticClassInfo(), true);

std::string FormWith(const std::string& Caption) {
    return "object L: TFeLabel\r\n  Caption = '" + Caption + "'\r\nend\r\n";
}

struct TEncodingCase {
    const char* Name;
    std::string Text;
};

// The same form as each kind of editor saves it.
const TEncodingCase EncodingCases[] = {
    // Windows editors write the accented letters as single bytes.
    {"Windows1252", FormWith(Expected)},
    // Linux editors write UTF-8 without a mark...
    {"Utf8", FormWith("P\xC3\xA1gina 1 \xE2\x80\x93 A\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xC2\xAE")},
    // ...or with one.
    {"Utf8WithMark", "\xEF\xBB\xBF" + FormWith("P\xC3\xA1gina 1 \xE2\x80\x93 A\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xC2\xAE")},
    // What the writer itself produces: plain ASCII with codes.
    {"Codes", "object L: TFeLabel\n  Caption = 'P'#225'gina 1 '#150' A'#231#227'o '#128' '#174\nend\n"},
};

class FormFileEncoding : public ::testing::TestWithParam<TEncodingCase> {};

TEST_P(FormFileEncoding, GivesTheSameWindows1252Bytes) {
    std::unique_ptr<TComponent> form(ReadForm(GetParam().Text, "form.lfm"));
    EXPECT_EQ(static_cast<TFeLabel*>(form.get())->Caption(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Editors, FormFileEncoding, ::testing::ValuesIn(EncodingCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(FormFileEncodingFile, AUtf8FileReadsLikeItsText) {
    const auto path = std::filesystem::temp_directory_path() / ("lg_form_utf8_" + std::to_string(::getpid()) + ".lfm");
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF" << FormWith("Rodap\xC3\xA9");
    }
    std::unique_ptr<TComponent> form(LoadForm(path.string()));
    std::filesystem::remove(path);
    EXPECT_EQ(static_cast<TFeLabel*>(form.get())->Caption(), "Rodap\xE9");
}

TEST(FormFileEncodingFile, TheWriterStaysAscii) {
    TFeLabel label(nullptr);
    label.SetName("L");
    label.SetCaption(Expected);
    const std::string text = WriteForm(label);
    for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text;
    std::unique_ptr<TComponent> back(ReadForm(text, "form.lfm"));
    EXPECT_EQ(static_cast<TFeLabel*>(back.get())->Caption(), Expected);
}

// The rule: a text whose every non-ASCII byte forms UTF-8 is UTF-8. Windows-1252 text in which two
// letters happen to make a UTF-8 sequence ("Ã©") is so rare in forms that the rule takes it as
// UTF-8; a lone accented letter keeps the text Windows-1252 throughout.
TEST(FormFileEncodingRule, OneByteThatIsNoUtf8KeepsTheWholeTextWindows1252) {
    std::unique_ptr<TComponent> form(ReadForm(FormWith("\xC3\xA9 e \xE9"), "form.lfm"));
    EXPECT_EQ(static_cast<TFeLabel*>(form.get())->Caption(), "\xC3\xA9 e \xE9");
    std::unique_ptr<TComponent> utf8(ReadForm(FormWith("\xC3\xA9"), "form.lfm"));
    EXPECT_EQ(static_cast<TFeLabel*>(utf8.get())->Caption(), "\xE9");
}

struct TFaultCase {
    const char* Name;
    std::string Text;
    int Line;
    const char* Message;
};

const TFaultCase FaultCases[] = {
    // U+4E2D has no Windows-1252 byte: the line counts CR LF once, the column counts characters
    // ("  Caption = 'Pé " is 16 of them before it).
    {"NoWindows1252Form", "object L: TFeLabel\r\n\r\n  Caption = 'P\xC3\xA9 \xE4\xB8\xAD'\r\nend\r\n", 3,
     "form.lfm:3: column 17: character U+4E2D '\xE4\xB8\xAD' has no Windows-1252 form"},
    // An emoji, beyond the 16-bit range.
    {"BeyondTheBasicPlane", "object L: TFeLabel\n  Caption = '\xF0\x9F\x98\x80'\nend\n", 2,
     "form.lfm:2: column 14: character U+1F600 '\xF0\x9F\x98\x80' has no Windows-1252 form"},
    // A mark promises UTF-8; a Windows-1252 letter after it breaks the promise.
    {"MarkedButNotUtf8", "\xEF\xBB\xBFobject L: TFeLabel\n  Caption = 'Rodap\xE9'\nend\n", 2,
     "form.lfm:2: column 19: byte 0xE9 is not UTF-8, though the text starts with a UTF-8 byte-order mark"},
};

class FormFileEncodingFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(FormFileEncodingFaults, NameTheLineAndTheCharacter) {
    const TFaultCase& c = GetParam();
    try {
        ReadForm(c.Text, "form.lfm");
        FAIL() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(std::string(e.what()), c.Message);
        EXPECT_EQ(e.Line(), c.Line);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormFileEncodingFaults, ::testing::ValuesIn(FaultCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace linhagrafo
