#include "linhagrafo/printer/printer_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

std::string Hex(const std::string& Bytes) {
    std::string s;
    char b[4];
    for (const char ch : Bytes) {
        const auto c = static_cast<unsigned char>(ch);
        std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
        s += b;
    }
    return s;
}

// Fonts are persistent objects (not copyable), so helpers hand them out on the heap.
std::unique_ptr<TPrinterFont> MakeFont(TPrinterFontType T, TPrinterFontStyle St, TPrinterFontSize Sz) {
    auto f = std::make_unique<TPrinterFont>();
    f->SetFontType(T);
    f->SetFontStyle(St);
    f->SetFontSize(Sz);
    return f;
}

// One font with the commands expected before and after its text. Both ends are spelled out because
// End does not mirror Start: it returns the printer to draft and 10 cpp, whatever was set before.
struct TEscapeCase {
    const char* Name;
    TPrinterFontType Type;
    TPrinterFontStyle Style;
    TPrinterFontSize Size;
    // For roman bold 12 cpp, Start is 1B 6B 30 (roman), 1B 4D (12 cpp), 1B 45 (bold on), and End
    // is 1B 78 30 (draft), 1B 50 (10 cpp), 1B 46 (bold off).
    const char* Start;  // hex
    const char* End;
};

// Start: type, pitch (condensed on), style with italic before bold. End: Draft unless Draft,
// 10 cpp for every pitch or condensed off alone, then the offs with italic before bold.
const TEscapeCase kEscapes[] = {
    {"default", pftDraft, pfsNormal, fsz10Cpp, "1B 78 30 1B 50", "1B 50"},
    {"roman", pftRoman, pfsNormal, fsz10Cpp, "1B 6B 30 1B 50", "1B 78 30 1B 50"},
    {"sans serif", pftSansSerif, pfsNormal, fsz10Cpp, "1B 6B 01 1B 50", "1B 78 30 1B 50"},
    {"letter", pftLetter, pfsNormal, fsz10Cpp, "1B 78 01 1B 50", "1B 78 30 1B 50"},
    {"5 cpp", pftDraft, pfsNormal, fsz5Cpp, "1B 78 30 1B 21 20", "1B 50"},
    // The default page has no 8 cpp command: the pitch step adds nothing.
    {"8 cpp", pftDraft, pfsNormal, fsz8Cpp, "1B 78 30", "1B 50"},
    {"12 cpp", pftDraft, pfsNormal, fsz12Cpp, "1B 78 30 1B 4D", "1B 50"},
    // Condensed sits on top of the pitch: off alone restores it, no 10 cpp command.
    {"condensed", pftDraft, pfsNormal, fszCondensed, "1B 78 30 0F", "12"},
    {"bold", pftDraft, pfsBold, fsz10Cpp, "1B 78 30 1B 50 1B 45", "1B 50 1B 46"},
    {"italic", pftDraft, pfsItalic, fsz10Cpp, "1B 78 30 1B 50 1B 34", "1B 50 1B 35"},
    {"bold italic", pftDraft, pfsBoldItalic, fsz10Cpp, "1B 78 30 1B 50 1B 34 1B 45", "1B 50 1B 35 1B 46"},
    {"condensed bold", pftDraft, pfsBold, fszCondensed, "1B 78 30 0F 1B 45", "12 1B 46"},
    {"roman bold 12 cpp", pftRoman, pfsBold, fsz12Cpp, "1B 6B 30 1B 4D 1B 45", "1B 78 30 1B 50 1B 46"},
    {"letter bold italic condensed", pftLetter, pfsBoldItalic, fszCondensed, "1B 78 01 0F 1B 34 1B 45",
     "1B 78 30 12 1B 35 1B 46"},
};

// EXPECT lets the loop go on after a mismatch, and the case name in the message tells which row
// failed.
TEST(PrinterFont, EscapeSequencesOnTheDefaultPage) {
    const TPrinterPage page = NewModelPage(0);
    for (const auto& c : kEscapes) {
        const auto f = MakeFont(c.Type, c.Style, c.Size);
        EXPECT_EQ(Hex(f->GetStartCmd(page)), c.Start) << c.Name;
        EXPECT_EQ(Hex(f->GetEndCmd(page)), c.End) << c.Name;
    }
}

TEST(PrinterFont, AppendVariantsAddToTheCallersLine) {
    const TPrinterPage page = NewModelPage(0);
    const auto font = MakeFont(pftRoman, pfsBold, fsz12Cpp);
    // The const reference makes the build fail if one of these calls stops being const.
    const TPrinterFont& f = *font;
    std::string line = "ab";
    f.AppendStartCmd(page, line);
    line += "x";
    f.AppendEndCmd(page, line);
    EXPECT_EQ(line, "ab" + f.GetStartCmd(page) + "x" + f.GetEndCmd(page));
    f.AppendStartStrFormat(line);
    // With one-digit values the marker is 18 characters long, so the tail of the line holds it
    // alone; the part before it was compared just above.
    EXPECT_EQ(line.substr(line.size() - 18), "#!FontDef(1,1,3)!#");
}

// The preview page has empty command fields, so each of the 4 x 4 x 5 = 80 combinations must give
// an empty start and end.
TEST(PrinterFont, PreviewPageSendsNoEscapes) {
    const TPrinterPage page = PreviewPage();
    // The loops count through the ordinals and rely on the enumerators being consecutive.
    for (int t = pftDraft; t <= pftLetter; ++t)
        for (int st = pfsNormal; st <= pfsBoldItalic; ++st)
            for (int sz = fsz5Cpp; sz <= fszCondensed; ++sz) {
                const auto f = MakeFont(static_cast<TPrinterFontType>(t), static_cast<TPrinterFontStyle>(st),
                                        static_cast<TPrinterFontSize>(sz));
                // The message runs the three ordinals together: 012 is draft, bold, 10 cpp.
                EXPECT_EQ(f->GetStartCmd(page), "") << t << st << sz;
                EXPECT_EQ(f->GetEndCmd(page), "") << t << st << sz;
            }
}

TEST(PrinterFont, OutOfRangeValuesContributeNothingToTheStart) {
    TPrinterFont f;
    f.SetFontByView("#!FontDef(9,7,2)!#");  // only a marker can store these
    // Type 9 and style 7 match no command and are skipped; size 2 is 10 cpp, so its 1B 50 is what
    // remains.
    EXPECT_EQ(Hex(f.GetStartCmd(NewModelPage(0))), "1B 50");
    f.SetFontByView("#!FontDef(0,0,8)!#");
    EXPECT_EQ(Hex(f.GetStartCmd(NewModelPage(0))), "1B 78 30");
    // Draft needs no way back, size 8 has no pitch to undo and the normal style nothing to switch
    // off, so the end is empty.
    EXPECT_EQ(f.GetEndCmd(NewModelPage(0)), "");
}

// The marker carries the ordinals in the order type, style, size. A new font is draft (0), normal
// (0), 10 cpp (2). There is no closing marker, so the end format is empty.
TEST(PrinterFont, MarkerFormat) {
    EXPECT_EQ(TPrinterFont().GetStartStrFormat(), "#!FontDef(0,0,2)!#");
    EXPECT_EQ(MakeFont(pftRoman, pfsBold, fsz12Cpp)->GetStartStrFormat(), "#!FontDef(1,1,3)!#");
    EXPECT_EQ(MakeFont(pftLetter, pfsBoldItalic, fszCondensed)->GetStartStrFormat(), "#!FontDef(3,3,4)!#");
    EXPECT_EQ(MakeFont(pftLetter, pfsBoldItalic, fszCondensed)->GetEndStrFormat(), "");
}

// A line of text and the ordinals the font must hold after reading it.
struct TMarkerCase {
    const char* Name;
    const char* Text;
    int Type, Style, Size;  // expected, starting from SansSerif (2), bold italic (3), 8 cpp (1)
};

// Each number is judged on its own: a piece that cannot be read leaves its value alone and the
// next one still counts. A readable number is cut to its low byte, so 257 (256 + 1) is stored as 1
// and -1 as 255. The keyword may be in either case, but the opening bracket must follow it.
const TMarkerCase kMarkers[] = {
    {"lower case, two numbers keep the size", "#!fontdef(3,2)!#", 3, 2, 1},
    {"bad first number keeps the type", "#!FontDef(x,1,4)!#", 2, 1, 4},
    {"fourth number ignored", "#!FontDef(1,2,3,4)!#", 1, 2, 3},
    {"no closing still reads all three", "#!FontDef(2,0,1", 2, 0, 1},
    {"no closing, every value changes", "#!FontDef(0,0,0", 0, 0, 0},
    {"no marker of this kind", "text #!Other(1,1,1)!# #!FontDef 1,1,1", 2, 3, 1},
    {"first marker of the line wins", "ab #!FontDef(1,0,2)!#cd#!FontDef(3,3,3)!#", 1, 0, 2},
    {"empty pieces keep theirs", "#!FontDef(,1,)!#", 2, 1, 1},
    {"low byte stored without range check", "#!FontDef(257,-1,9)!#", 1, 255, 9},
    {"leading blank accepted, trailing text not", "#!FontDef( 1,2x,0)!#", 1, 3, 0},
};

TEST(PrinterFont, SetFontByViewReadsTheFirstMarker) {
    for (const auto& c : kMarkers) {
        // The starting values 2, 3, 1 differ from the defaults 0, 0, 2, so a value that was kept
        // can be told from one that was reset.
        auto font = MakeFont(pftSansSerif, pfsBoldItalic, fsz8Cpp);
        TPrinterFont& f = *font;
        int notified = 0;
        // Attached after MakeFont, so the changes made by its setters are not counted.
        f.OnChange = [&](TPersistent*) { ++notified; };
        f.SetFontByView(c.Text);
        // The ordinal readers give the stored number as it is, which lets the table expect 255
        // though no enumerator has that value.
        EXPECT_EQ(f.FontTypeOrd(), c.Type) << c.Name;
        EXPECT_EQ(f.FontStyleOrd(), c.Style) << c.Name;
        EXPECT_EQ(f.FontSizeOrd(), c.Size) << c.Name;
        EXPECT_EQ(notified, 0) << c.Name;  // markers store directly
    }
}

// The marker stands between other text, and its values 3, 2, 0 each differ from the defaults, so a
// value lost on the way would show.
TEST(PrinterFont, MarkerRoundTrip) {
    TPrinterFont f;
    f.SetFontByView("cell " + MakeFont(pftLetter, pfsItalic, fsz5Cpp)->GetStartStrFormat() + "text");
    EXPECT_EQ(f.FontType(), pftLetter);
    EXPECT_EQ(f.FontStyle(), pfsItalic);
    EXPECT_EQ(f.FontSize(), fsz5Cpp);
}

// Counts notifications and remembers the last sender. The handler holds a pointer to this object,
// so the counter must stay in place for as long as the font can notify.
struct TCounter {
    int Count = 0;
    TPersistent* Sender = nullptr;
    void Attach(TPrinterFont& F) {
        F.OnChange = [this](TPersistent* S) {
            ++Count;
            Sender = S;
        };
    }
};

TEST(PrinterFont, SettersNotifyOnlyOnChange) {
    TPrinterFont f;
    EXPECT_EQ(f.FontType(), pftDraft);
    EXPECT_EQ(f.FontStyle(), pfsNormal);
    EXPECT_EQ(f.FontSize(), fsz10Cpp);
    TCounter n;
    n.Attach(f);
    f.SetFontType(pftDraft);
    f.SetFontStyle(pfsNormal);
    f.SetFontSize(fsz10Cpp);
    // Setting the value a font already has is no change and calls nobody.
    EXPECT_EQ(n.Count, 0);
    f.SetFontType(pftRoman);
    f.SetFontStyle(pfsBold);
    f.SetFontSize(fsz12Cpp);
    EXPECT_EQ(n.Count, 3);
    EXPECT_EQ(n.Sender, &f);
    f.SetFontSize(static_cast<TPrinterFontSize>(7));  // outside the enumeration: ignored
    EXPECT_EQ(f.FontSize(), fsz12Cpp);
    EXPECT_EQ(n.Count, 3);
    f.OnChange.Clear();
    f.SetFontSize(fsz5Cpp);  // no handler: nothing to call
    // The counter still exists, so a total that stays at 3 shows the handler is gone.
    EXPECT_EQ(n.Count, 3);
}

// Assign notifies once per call, unlike the setters: not zero times when nothing differs, and not
// three times when type, style and size change together.
TEST(PrinterFont, AssignNotifiesOnceEvenWhenEqual) {
    TPrinterFont a, same;
    TCounter n;
    n.Attach(a);
    a.Assign(&same);
    EXPECT_EQ(n.Count, 1);
    const auto other = MakeFont(pftLetter, pfsItalic, fszCondensed);
    a.Assign(other.get());
    EXPECT_EQ(n.Count, 2);
    // Comparing the marker texts compares the three values at once.
    EXPECT_EQ(a.GetStartStrFormat(), other->GetStartStrFormat());
}

// AssignTo notifies the target once for each value that differs, as the setters do: bold alone
// gives 1; roman, bold and 5 cpp together give 3.
TEST(PrinterFont, AssignToNotifiesPerChangedValue) {
    struct Case {
        const char* Name;
        std::unique_ptr<TPrinterFont> Src;
        int Notifications;
    };
    Case cases[] = {
        {"identical", MakeFont(pftDraft, pfsNormal, fsz10Cpp), 0},
        {"style only", MakeFont(pftDraft, pfsBold, fsz10Cpp), 1},
        {"all three", MakeFont(pftRoman, pfsBold, fsz5Cpp), 3},
    };
    // Rows hold a unique_ptr and cannot be copied, so the loop takes them by reference.
    for (auto& c : cases) {
        TPrinterFont dest;
        TCounter n;
        n.Attach(dest);
        c.Src->AssignTo(&dest);
        EXPECT_EQ(n.Count, c.Notifications) << c.Name;
        EXPECT_EQ(dest.GetStartStrFormat(), c.Src->GetStartStrFormat()) << c.Name;
    }
}

// A foreign class must raise an error in either direction, whichever side the call starts from.
TEST(PrinterFont, OtherClassesAreAssignmentErrors) {
    TPrinterFont f;
    TStringList list;
    EXPECT_THROW(f.Assign(&list), EConvertError);
    EXPECT_THROW(f.AssignTo(&list), EConvertError);
    EXPECT_THROW(list.Assign(&f), EConvertError);
}

// Reaches the properties by name through the class information, the way stored objects are written
// and read.
TEST(PrinterFont, PublishedPropertiesAreAlwaysStored) {
    const TClassInfo& info = TPrinterFont::StaticClassInfo();
    EXPECT_EQ(info.Name, "TPrinterFont");
    EXPECT_TRUE(info.InheritsFrom("TPersistent"));
    ASSERT_NE(TClassRegistry::Instance().Find("TPrinterFont"), nullptr);
    TPrinterFont f;  // at its defaults, which must still be written
    for (const char* name : {"FontType", "FontStyle", "FontSize"}) {
        const TPropInfo* p = info.FindProp(name);
        // Stops here when a property is missing, before the pointer is used; the FontSize lookup
        // after the loop relies on that.
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->Kind, TPropKind::Enumeration) << name;
        EXPECT_TRUE(p->IsStored(&f)) << name;
    }
    const TPropInfo* size = info.FindProp("FontSize");
    // An enumeration goes through its name: ordinal 2 reads as fsz10Cpp, and the name fszCondensed
    // turns back into the ordinal to set.
    EXPECT_EQ(size->Enum->NameOf(size->GetOrd(&f)), "fsz10Cpp");
    size->SetOrd(&f, size->Enum->ValueOf("fszCondensed"));
    EXPECT_EQ(f.FontSize(), fszCondensed);
    size->SetOrd(&f, 99);  // a stored value out of range is ignored
    EXPECT_EQ(f.FontSize(), fszCondensed);
}

// ---- screen font ----

std::string Snap(const TFont& F) {
    // Puts the six settings in one text so that a whole step can be compared at once. Style must
    // stay last, because the out-of-range test replaces the final character.
    return std::to_string(F.Charset()) + "|" + std::to_string(F.Color()) + "|" + std::to_string(F.Height()) + "|" +
           F.Name() + "|" + std::to_string(F.Pitch()) + "|" + std::to_string(F.Style());
}

// Gives the screen font values that differ from what AssignFont writes, so a setting it fails to
// touch shows up.
TFont& StartFont(TFont& F) {
    F.SetCharset(DEFAULT_CHARSET);
    F.SetColor(clRed);
    F.SetHeight(-11);
    F.SetName("MS Sans Serif");
    F.SetPitch(fpVariable);
    // No printer style includes underline, so its absence later proves that the style was replaced
    // and not added to.
    F.SetStyle(fsUnderline);
    return F;
}

// Crosses the five sizes with the four styles. Heights and points belong together as points x 96 /
// 72, rounded and negative: 14 points give 18.67, hence -19.
TEST(PrinterFont, AssignFontTable) {
    struct Case {
        TPrinterFontSize Size;
        int Charset, Height, Points;
        const char* Face;
        TColor Color;  // condensed also takes the window-text colour
    };
    const Case cases[] = {
        {fsz5Cpp, 0, -29, 22, "Courier New", clRed},
        {fsz8Cpp, 0, -19, 14, "Courier New", clRed},
        {fsz10Cpp, 0, -16, 12, "Courier New", clRed},
        {fsz12Cpp, 0, -13, 10, "Courier New", clRed},
        {fszCondensed, 255, -12, 9, "Terminal", clWindowText},
    };
    // Indexed by st below, so the order must follow the enumeration.
    const TFontStyles styles[] = {0, fsBold, fsItalic, fsBold | fsItalic};  // by TPrinterFontStyle
    for (const auto& c : cases)
        for (int st = pfsNormal; st <= pfsBoldItalic; ++st) {
            TFont screen;
            StartFont(screen);
            MakeFont(pftLetter, static_cast<TPrinterFontStyle>(st), c.Size)->AssignFont(&screen);
            // The trace names size and style by ordinal: 4/3 is condensed, bold italic.
            SCOPED_TRACE(std::to_string(c.Size) + "/" + std::to_string(st));
            EXPECT_EQ(screen.Charset(), c.Charset);
            EXPECT_EQ(screen.Height(), c.Height);
            EXPECT_EQ(screen.Size(), c.Points);
            EXPECT_EQ(screen.Name(), c.Face);
            EXPECT_EQ(screen.Pitch(), fpFixed);
            EXPECT_EQ(screen.Color(), c.Color);
            EXPECT_EQ(screen.Style(), styles[st]);
        }
}

TEST(PrinterFont, AssignFontOrderEndsWithSizeThenStyle) {
    TFont screen;
    StartFont(screen);
    screen.SetHeight(-40);  // the point size, set after the height, is what must take effect
    std::vector<std::string> steps;
    // Set after the preparation above, so only AssignFont's steps are recorded. Each snapshot is
    // taken inside the call, while the font is still in that state.
    screen.OnChange = [&](TFont* F) { steps.push_back(Snap(*F)); };
    MakeFont(pftDraft, pfsBoldItalic, fszCondensed)->AssignFont(&screen);
    const std::string red = std::to_string(clRed), wt = std::to_string(clWindowText);
    // Pitch 1 is variable and 2 fixed; style 4 is underline and 3 is bold plus italic. The sixth
    // and seventh entries are equal because 9 points already match height -12, yet setting the
    // size still notifies.
    const std::vector<std::string> expected = {
        "255|" + red + "|-40|MS Sans Serif|1|4",  // character set
        "255|" + wt + "|-40|MS Sans Serif|1|4",   // colour (condensed only)
        "255|" + wt + "|-12|MS Sans Serif|1|4",   // height
        "255|" + wt + "|-12|Terminal|1|4",        // face
        "255|" + wt + "|-12|Terminal|2|4",        // fixed pitch
        "255|" + wt + "|-12|Terminal|2|0",        // empty style
        "255|" + wt + "|-12|Terminal|2|0",        // point size 9
        "255|" + wt + "|-12|Terminal|2|3",        // bold and italic
    };
    EXPECT_EQ(steps, expected);
}

TEST(PrinterFont, AssignFontOutOfRangeSizeSetsOnlyTheStyle) {
    TFont screen;
    StartFont(screen);
    const std::string before = Snap(screen);
    TPrinterFont f;
    // The marker is needed here because SetFontSize would ignore 7.
    f.SetFontByView("#!FontDef(0,1,7)!#");
    f.AssignFont(&screen);
    // The snapshot ends in the one-digit style, so swapping its last character gives the expected
    // text: the size changes nothing, the style still becomes bold.
    EXPECT_EQ(Snap(screen), before.substr(0, before.size() - 1) + std::to_string(fsBold));
    f.AssignFont(nullptr);  // ignored
}

}  // namespace
}  // namespace linhagrafo
