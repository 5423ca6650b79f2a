/*
 * Checks how a printer font and a colour become HTML. A TFontList looks for the entry with the
 * type and pitch of a cell's font and wraps the escaped text in that entry's face, size and
 * colour; without a match a fixed default markup is used. Other tests cover the entries' setters,
 * change reports, copies and display names, and the texts of the page links. Each test builds its
 * own objects, and the markup is compared as a whole string, line breaks included. Accented
 * letters are single bytes, such as 0xE1 for á, not UTF-8.
 */
#include "linhagrafo/html/font_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {
namespace {

// Builds the font of a cell. The caller owns it and lends it with get(), so it must outlive the
// call that uses it.
std::unique_ptr<TPrinterFont> Font(TPrinterFontType Type, TPrinterFontStyle Style, TPrinterFontSize Size) {
    auto f = std::make_unique<TPrinterFont>();
    f->SetFontType(Type);
    f->SetFontStyle(Style);
    f->SetFontSize(Size);
    return f;
}

// The lower-case "verdana" marks the default markup; an entry's own default face is "Verdana", so
// the expected strings tell the two paths apart. The red colour and bold style passed in leave no
// trace, but the escaping still applies.
TEST(FontList, EmptyListWrapsInDefaultMarkupAndEscapes) {
    TComponent owner(nullptr);
    TFontList list(&owner);
    std::string text = "a<b>c";
    const auto f = Font(pftRoman, pfsBold, fsz12Cpp);
    list.HTMFont(text, f.get(), clRed);
    // No entry: fixed face and size, no colour, no style, no line breaks.
    EXPECT_EQ(text, "<font size=\"3\" face=\"verdana\">a&lt;b&gt;c</font>");
    EXPECT_EQ(list.GetOwner(), &owner);
}

// The type alone is not enough: the entry is Draft at 12 cpp and the cell Draft at 10 cpp, so the
// entry is passed over. A null font takes the same path to the default markup.
TEST(FontList, NoMatchingEntryAlsoGivesDefaultMarkup) {
    TFontList list(nullptr);
    list.Add()->PrnFont()->SetFontSize(fsz12Cpp);  // Draft 12 cpp
    std::string text = "x";
    const auto f = Font(pftDraft, pfsNormal, fsz10Cpp);
    list.HTMFont(text, f.get(), clBlack);
    EXPECT_EQ(text, "<font size=\"3\" face=\"verdana\">x</font>");
    std::string none = "y";
    list.HTMFont(none, nullptr, clBlack);  // no font matches nothing
    EXPECT_EQ(none, "<font size=\"3\" face=\"verdana\">y</font>");
}

// Two entries with the cell's type and pitch but other styles: the first always wins, and the
// style markup follows the cell's own font.
TEST(FontList, FirstMatchWinsAndStyleComesFromCellFont) {
    // Neither entry sets a pitch, so both keep the default 10 cpp and both fit the cell. A win of
    // the second would show as Tahoma in size 3. The first is italic, yet a normal cell must get
    // no <em>, which shows that the entry's style is not used.
    TFontList list(nullptr);
    TFontListItem* first = list.Add();
    first->PrnFont()->SetFontType(pftSansSerif);
    first->PrnFont()->SetFontStyle(pfsItalic);
    first->SetHtmFontName("Arial");
    first->SetHtmFontSize(4);
    TFontListItem* second = list.Add();
    second->PrnFont()->SetFontType(pftSansSerif);
    second->PrnFont()->SetFontStyle(pfsBold);
    second->SetHtmFontName("Tahoma");

    // The style tags open inside <font> and before the line break, and close in reverse order. The
    // "<" in the text checks that escaping leaves these added tags alone.
    struct Case {
        const char* name;
        TPrinterFontStyle style;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"normal adds nothing", pfsNormal, "<font color=\"#0000FF\" size=\"4\" face=\"Arial\">\r\nT&lt;1</font>\r\n"},
        {"bold", pfsBold, "<font color=\"#0000FF\" size=\"4\" face=\"Arial\"><strong>\r\nT&lt;1</strong></font>\r\n"},
        {"italic", pfsItalic, "<font color=\"#0000FF\" size=\"4\" face=\"Arial\"><em>\r\nT&lt;1</em></font>\r\n"},
        {"bold italic nests strong inside em", pfsBoldItalic,
         "<font color=\"#0000FF\" size=\"4\" face=\"Arial\"><em><strong>\r\nT&lt;1</strong></em></font>\r\n"},
    };
    for (const auto& c : cases) {
        std::string text = "T<1";
        const auto f = Font(pftSansSerif, c.style, fsz10Cpp);
        list.HTMFont(text, f.get(), clBlue);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// A text is shown as written: no character of a record becomes markup or an entity, in the
// mapped and in the default markup alike; only the empty cell's own mark stays markup.
TEST(FontList, EscapesEveryMarkupCharacterCompletely) {
    // Each character must be escaped once. If "&" were replaced after "<", the text "<b>" would
    // end as "&amp;lt;b&amp;gt;" and show the entity instead of the sign. The exception for
    // "&nbsp;" holds only when it is the whole text.
    struct Case {
        const char* Why;
        const char* Text;
        const char* Escaped;
    } cases[] = {
        {"both angle signs, every one", "<<a>>", "&lt;&lt;a&gt;&gt;"},
        {"an entity in the data shows as typed", "&amp; R&D", "&amp;amp; R&amp;D"},
        {"a tag in the data does not become one", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"quotes", "\"a\"", "&quot;a&quot;"},
        {"accented bytes are kept", "S\xE3o Jo\xE3o", "S\xE3o Jo\xE3o"},
        {"the empty cell's mark", "&nbsp;", "&nbsp;"},
        {"the mark inside a text is text", "a&nbsp;", "a&amp;nbsp;"},
    };
    // The same cases go through a list with a matching entry and through an empty one, so that a
    // change to the escaping of one path alone is noticed.
    TFontList mapped(nullptr);
    mapped.Add();  // Draft 10 cpp, Verdana 3
    TFontList empty(nullptr);
    const auto f = Font(pftDraft, pfsNormal, fsz10Cpp);
    for (const auto& c : cases) {
        std::string text = c.Text;
        mapped.HTMFont(text, f.get(), clBlack);
        EXPECT_EQ(text, std::string("<font color=\"#000000\" size=\"3\" face=\"Verdana\">\r\n") + c.Escaped + "</font>\r\n")
            << c.Why;
        std::string plain = c.Text;
        empty.HTMFont(plain, f.get(), clBlack);
        EXPECT_EQ(plain, std::string("<font size=\"3\" face=\"verdana\">") + c.Escaped + "</font>") << c.Why;
    }
}

// The face name is written between double quotes in the tag. Its own quotes must become &quot;, or
// the name would end early and the rest would be read as another attribute.
TEST(FontList, AFaceNameCannotEndItsAttribute) {
    TFontList list(nullptr);
    list.Add()->SetHtmFontName("A\" onmouseover=\"x");
    std::string text = "t";
    const auto f = Font(pftDraft, pfsNormal, fsz10Cpp);
    list.HTMFont(text, f.get(), clBlack);
    EXPECT_EQ(text, "<font color=\"#000000\" size=\"3\" face=\"A&quot; onmouseover=&quot;x\">\r\nt</font>\r\n");
}

// HTMFontSize() gives the stored size, GetHTMFontSize() the one put in the markup. With the
// automatic flag on, the second is worked out from the entry's current pitch: after the last case
// it is 1 while the stored size is still 3.
TEST(FontListItem, AutomaticSizeFollowsPitchOfPrnFont) {
    TFontList list(nullptr);
    TFontListItem* item = list.Add();
    item->SetHtmFontSizeAuto(true);
    // The larger the pitch in characters per inch, the smaller the HTML size.
    const std::vector<std::pair<TPrinterFontSize, int>> cases = {
        {fsz5Cpp, 5}, {fsz8Cpp, 4}, {fsz10Cpp, 3}, {fsz12Cpp, 2}, {fszCondensed, 1}};
    for (const auto& [pitch, size] : cases) {
        // The entry's own font changes on every turn, so the size has to be worked out anew and
        // not kept from the time the flag was set.
        item->PrnFont()->SetFontSize(pitch);
        EXPECT_EQ(item->GetHTMFontSize(), size) << pitch;
        std::string text = "x";
        const auto f = Font(pftDraft, pfsNormal, pitch);
        item->HTMFont(text, f.get(), clBlack);
        EXPECT_EQ(text, "<font color=\"#000000\" size=\"" + std::to_string(size) + "\" face=\"Verdana\">\r\nx</font>\r\n");
    }
    EXPECT_EQ(item->HTMFontSize(), 3) << "the stored size is kept while the automatic one is used";
}

TEST(FontListItem, SettersRefuseOutOfRangeSizesAndEmptyNames) {
    TFontList list(nullptr);
    std::vector<TCollectionItem*> changes;
    TFontListItem* item = list.Add();
    // Hooked up after Add(), so the list of changes holds only what the setters below report.
    list.OnUpdate = [&](TCollectionItem* i) { changes.push_back(i); };
    EXPECT_EQ(item->HTMFontName(), "Verdana");
    EXPECT_EQ(item->HTMFontSize(), 3);
    EXPECT_FALSE(item->HTMFontSizeAuto());

    // Sizes run from 1 to 7, the range of the HTML size attribute. 0 and 8 lie just outside and
    // are ignored without an exception; 7 and 1 are the accepted ends.
    item->SetHtmFontSize(0);
    item->SetHtmFontSize(8);
    EXPECT_EQ(item->HTMFontSize(), 3);
    EXPECT_TRUE(changes.empty()) << "refused sizes report no change";
    item->SetHtmFontSize(7);
    EXPECT_EQ(item->HTMFontSize(), 7);
    item->SetHtmFontSize(1);
    EXPECT_EQ(item->HTMFontSize(), 1);
    item->SetHtmFontName("Courier New");
    // An empty name is not ignored like a bad size: it puts the default face back and counts as a
    // change.
    item->SetHtmFontName("");
    EXPECT_EQ(item->HTMFontName(), "Verdana");
    item->SetHtmFontSizeAuto(true);
    const auto roman = Font(pftRoman, pfsBold, fsz12Cpp);
    item->SetPrnFont(roman.get());
    // A null font leaves the entry's font as it was and reports nothing, so the Roman bold 12 cpp
    // values set before it must still be there.
    item->SetPrnFont(nullptr);
    EXPECT_EQ(item->PrnFont()->FontType(), pftRoman);
    EXPECT_EQ(item->PrnFont()->FontStyle(), pfsBold);
    EXPECT_EQ(item->PrnFont()->FontSize(), fsz12Cpp);
    // Sizes 7 and 1, two names, the flag, the font: six changes, all of this entry.
    ASSERT_EQ(changes.size(), 6u);
    for (auto* c : changes) EXPECT_EQ(c, item);
}

// Style is left out of the comparison, so one entry serves the normal, bold and italic cells of a
// type and pitch. A null font equals no entry.
TEST(FontListItem, IsEqualComparesTypeAndPitchOnly) {
    TFontList list(nullptr);
    TFontListItem* item = list.Add();
    const auto boldSame = Font(pftDraft, pfsBold, fsz10Cpp);
    const auto otherType = Font(pftRoman, pfsNormal, fsz10Cpp);
    const auto otherPitch = Font(pftDraft, pfsNormal, fsz12Cpp);
    EXPECT_TRUE(item->IsEqual(boldSame.get()));
    EXPECT_FALSE(item->IsEqual(otherType.get()));
    EXPECT_FALSE(item->IsEqual(otherPitch.get()));
    EXPECT_FALSE(item->IsEqual(nullptr));
}

// The name follows the entry's font at each call, since one entry is changed through all the
// cases. The condensed pitch has a Portuguese word in place of a number and "Cpp".
TEST(FontListItem, DisplayNameNamesTypeAndPitch) {
    TFontList list(nullptr);
    TFontListItem* item = list.Add();
    EXPECT_EQ(item->GetDisplayName(), "Draft, 10 Cpp");
    const std::vector<std::tuple<TPrinterFontType, TPrinterFontSize, const char*>> cases = {
        {pftRoman, fsz5Cpp, "Roman, 5 Cpp"},
        {pftSansSerif, fsz8Cpp, "Sans Serif, 8 Cpp"},
        {pftLetter, fsz12Cpp, "Letter, 12 Cpp"},
        {pftDraft, fszCondensed, "Draft, Condensado"},
    };
    for (const auto& [type, pitch, name] : cases) {
        item->PrnFont()->SetFontType(type);
        item->PrnFont()->SetFontSize(pitch);
        EXPECT_EQ(item->GetDisplayName(), name);
    }
}

// An index below zero or past the end gives null and does not raise, so callers must check the
// result.
TEST(FontList, ItemsByIndexAndCopies) {
    TFontList list(nullptr);
    TFontListItem* a = list.Add();
    TFontListItem* b = list.Add();
    EXPECT_EQ(list.GetItem(0), a);
    EXPECT_EQ(list.GetItem(1), b);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(2), nullptr);

    a->SetHtmFontName("Georgia");
    a->SetHtmFontSize(6);
    a->SetHtmFontSizeAuto(true);
    a->PrnFont()->SetFontType(pftLetter);
    // Copies the values of a into the existing entry and does not replace it: the pointer b stays
    // valid and shows the new values.
    list.SetItem(1, a);
    EXPECT_EQ(b->HTMFontName(), "Georgia");
    EXPECT_EQ(b->HTMFontSize(), 6);
    EXPECT_TRUE(b->HTMFontSizeAuto());
    EXPECT_EQ(b->PrnFont()->FontType(), pftLetter);
    EXPECT_NE(b->PrnFont(), a->PrnFont()) << "each entry owns its font";
    list.SetItem(5, a);  // out of range: nothing

    TFontList copy(nullptr);
    // Assigning a list brings over all its entries with their values; the target started empty and
    // ends with two.
    copy.Assign(&list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItem(0)->HTMFontName(), "Georgia");

    // A font is a source that an entry cannot copy from; the refusal is an exception and not a
    // silent skip.
    TPrinterFont notAnEntry;
    EXPECT_THROW(a->Assign(&notAnEntry), EConvertError);
}

// The starting texts and the texts after clearing differ on purpose of the test: setting "" stores
// a default with arrows, so a link never ends up without a caption. First and last page get double
// arrows, prior and next a single one.
TEST(HTMLink, DefaultsCarryNoArrowsAndClearedTextsTakeThem) {
    TLNHTMLink link;
    EXPECT_EQ(link.FirstPageText(), "P\xE1gina Inicial");
    EXPECT_EQ(link.PriorPageText(), "P\xE1gina Anterior");
    EXPECT_EQ(link.NextPageText(), "Pr\xF3xima P\xE1gina");
    EXPECT_EQ(link.LastPageText(), "\xDAltima P\xE1gina");
    EXPECT_EQ(link.LinkFont()->FontType(), pftDraft);
    EXPECT_EQ(link.LinkFont()->FontStyle(), pfsNormal);
    EXPECT_EQ(link.LinkFont()->FontSize(), fsz10Cpp);

    link.SetFirstPageText("");
    link.SetPriorPageText("");
    link.SetNextPageText("");
    link.SetLastPageText("");
    EXPECT_EQ(link.FirstPageText(), "<< P\xE1gina Inicial");
    EXPECT_EQ(link.PriorPageText(), "< P\xE1gina Anterior");
    EXPECT_EQ(link.NextPageText(), "Pr\xF3xima P\xE1gina >");
    EXPECT_EQ(link.LastPageText(), "\xDAltima P\xE1gina >>");
    link.SetNextPageText("Seguinte");
    EXPECT_EQ(link.NextPageText(), "Seguinte");
}

TEST(HTMLink, LinkTextsByKindWithEntities) {
    TLNHTMLink link;
    // The literal is split because "c" is also a hex digit: "\xEDc" would be read as one longer
    // escape.
    link.SetFirstPageText("<< In\xED" "cio");
    link.SetLastPageText("Fim >>");
    // Kinds 1 to 4 are first, prior, next and last page; the numbers on either side, 0 and 5, give
    // an empty text. The stored text keeps its plain "<<", and the entities appear only in what
    // GetLinkText returns.
    EXPECT_EQ(link.GetLinkText(1), "&lt;&lt; In\xED" "cio");
    EXPECT_EQ(link.GetLinkText(2), "P\xE1gina Anterior");
    EXPECT_EQ(link.GetLinkText(3), "Pr\xF3xima P\xE1gina");
    EXPECT_EQ(link.GetLinkText(4), "Fim &gt;&gt;");
    EXPECT_EQ(link.GetLinkText(0), "");
    EXPECT_EQ(link.GetLinkText(5), "");
    EXPECT_EQ(TLNHTMLink::ConvertChar("a<b>c"), "a&lt;b&gt;c");
    EXPECT_EQ(TLNHTMLink::ConvertChar("P&D \"1\""), "P&amp;D &quot;1&quot;");
}

// Assign pulls from a source and AssignTo pushes to a target, with the same result. The font's
// values are copied into the target's own font object, so later changes to one link's font do not
// reach the other. Both directions raise EConvertError for an object of an unrelated class.
TEST(HTMLink, AssignCopiesTextsAsTheyAre) {
    TLNHTMLink source;
    source.SetPriorPageText("Voltar");
    source.LinkFont()->SetFontSize(fszCondensed);
    TLNHTMLink target;
    target.Assign(&source);
    EXPECT_EQ(target.PriorPageText(), "Voltar");
    EXPECT_EQ(target.LinkFont()->FontSize(), fszCondensed);
    EXPECT_NE(target.LinkFont(), source.LinkFont());

    TLNHTMLink other;
    source.AssignTo(&other);
    EXPECT_EQ(other.PriorPageText(), "Voltar");

    TPrinterFont notLink;
    EXPECT_THROW(target.Assign(&notLink), EConvertError);
    EXPECT_THROW(source.AssignTo(&notLink), EConvertError);
}

}  // namespace
}  // namespace linhagrafo
