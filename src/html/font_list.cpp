/*
 * Turns printer fonts into HTML font markup and holds the captions of the page links. A text is
 * escaped once, then wrapped: the list looks for the first entry whose printer type and pitch
 * match the font, and that entry supplies face and size, while the font passed in supplies bold
 * and italic. Without a match a fixed markup is used. Escaping must come before wrapping, since
 * escaping afterwards would turn the tags into visible text. Entries own their printer font and
 * report edits through Changed; the list hands its updates to OnUpdate. Link captions are stored
 * raw and escaped when read.
 */
#include "linhagrafo/html/font_list.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {

// An empty cell reaches the font map as the mark "&nbsp;" (the report writes it so that the cell
// keeps its height); that one text is markup, any other is the cell's own text.
std::string EscapeCellText(const std::string& Text) { return Text == "&nbsp;" ? Text : HtmlEscape(Text); }

// The face name goes into an attribute: a quote in it must not end the attribute.
std::string FontOpenTag(TColor Color, int Size, const std::string& Face) {
    return "<font color=\"" + HTMColor(Color) + "\" size=\"" + std::to_string(Size) + "\" face=\"" + HtmlEscape(Face) +
           "\">";
}

// The captions are single-byte text: E1, F3 and DA are the Latin-1 codes of the accented letters.
// A hex escape runs on through following hex digits, so the letter after it must not be 0-9 or
// a-f.
const char* const DefaultFirstPage = "P\xE1gina Inicial";
const char* const DefaultPriorPage = "P\xE1gina Anterior";
const char* const DefaultNextPage = "Pr\xF3xima P\xE1gina";
const char* const DefaultLastPage = "\xDAltima P\xE1gina";
const char* const ArrowFirstPage = "<< P\xE1gina Inicial";
const char* const ArrowPriorPage = "< P\xE1gina Anterior";
const char* const ArrowNextPage = "Pr\xF3xima P\xE1gina >";
const char* const ArrowLastPage = "\xDAltima P\xE1gina >>";

// An empty Text selects the arrow caption, not the plain default, so a caption is never left
// empty. The arrows are raw characters here; GetLinkText escapes them.
void SetLinkText(std::string& Field, const std::string& Text, const char* Arrow) {
    if (Field == Text) return;
    Field = Text.empty() ? std::string(Arrow) : Text;
}

}  // namespace

std::string HtmlEscape(const std::string& Text) {
    // Most texts of a report have nothing to escape: they are copied whole.
    const size_t first = Text.find_first_of("&<>\"");
    // Also covers the empty text, where nothing is found.
    if (first == std::string::npos) return Text;
    std::string r;
    // The 16 spare bytes hold a few entities without a new allocation; a text with more of them
    // simply grows.
    r.reserve(Text.size() + 16);
    r.append(Text, 0, first);
    for (char c : std::string_view(Text).substr(first)) {
        // Each input character is replaced once, so the ampersands written here are not escaped
        // again. A second call on the result would do that: a less-than sign becomes "&lt;" and
        // then "&amp;lt;".
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

// ---------------------------------------------------------------- TFontListItem

LG_DEFINE_ABSTRACT_CLASS(TFontListItem, TCollectionItem, [](auto& c) {
    using T = TFontListItem;
    c.Object("PrnFont", TPrinterFont::StaticClassInfo(), &T::PrnFont);
    c.String("HTMFontName", &T::HTMFontName, &T::SetHtmFontName).DefaultText("Verdana");
    c.Boolean("HTMFontSizeAuto", &T::HTMFontSizeAuto, &T::SetHtmFontSizeAuto).Default(0);
    c.Integer("HTMFontSize", &T::HTMFontSize, &T::SetHtmFontSize).Default(3);
})

TFontListItem::TFontListItem(TCollection* Collection)
    : TCollectionItem(Collection), FPrnFont(std::make_unique<TPrinterFont>()) {
    // Edits of the font in place (the object inspector) mark the entry as changed too.
    FPrnFont->OnChange = [this](TPersistent*) { Changed(false); };
}

// The handler captures this entry, so it is detached before the members are destroyed.
TFontListItem::~TFontListItem() { FPrnFont->OnChange = nullptr; }

void TFontListItem::SetPrnFont(const TPrinterFont* Font) {
    if (!Font) return;
    // Assign notifies once through OnChange, which reports the change of the entry.
    FPrnFont->Assign(Font);
}

void TFontListItem::SetHtmFontName(const std::string& Name) {
    if (Name == FHTMFontName) return;
    // An empty name falls back to the same face that the property declares as its default.
    FHTMFontName = Name.empty() ? std::string("Verdana") : Name;
    Changed(false);
}

void TFontListItem::SetHtmFontSizeAuto(bool Value) {
    if (Value == FHTMFontSizeAuto) return;
    FHTMFontSizeAuto = Value;
    Changed(false);
}

void TFontListItem::SetHtmFontSize(int Value) {
    // HTML font sizes run from 1 to 7. A value outside, such as 0 or 8, is dropped without an
    // error: the old size stays and no change is reported.
    if (Value == FHTMFontSize || Value < 1 || Value > 7) return;
    FHTMFontSize = Value;
    Changed(false);
}

// Wider pitches get larger HTML sizes: 5 characters per inch gives 5, 12 gives 2. An unknown pitch
// counts as 10 Cpp.
int TFontListItem::GetHTMFontSize() const {
    switch (FPrnFont->FontSizeOrd()) {
        case fsz5Cpp: return 5;
        case fsz8Cpp: return 4;
        case fsz10Cpp: return 3;
        case fsz12Cpp: return 2;
        case fszCondensed: return 1;
        default: return 3;
    }
}

// Style is left out of the comparison, so one entry serves the normal, bold and italic forms of a
// font. A null font matches no entry.
bool TFontListItem::IsEqual(const TPrinterFont* Font) const {
    return Font && Font->FontTypeOrd() == FPrnFont->FontTypeOrd() && Font->FontSizeOrd() == FPrnFont->FontSizeOrd();
}

// Replaces Text in place with its markup. Calling it again on the result would escape the tags, so
// text that is already escaped goes to WrapMarkup directly.
void TFontListItem::HTMFont(std::string& Text, const TPrinterFont* Font, TColor Color) const {
    Text = EscapeCellText(Text);
    WrapMarkup(Text, Font, Color);
}

void TFontListItem::WrapMarkup(std::string& Html, const TPrinterFont* Font, TColor Color) const {
    std::string open = FontOpenTag(Color, FHTMFontSizeAuto ? GetHTMFontSize() : FHTMFontSize, FHTMFontName);
    std::string close = "</font>";
    // The style comes from the font being printed, not from FPrnFont, which only selects the
    // entry; a null font is taken as normal.
    switch (Font ? Font->FontStyleOrd() : static_cast<int>(pfsNormal)) {
        case pfsBold:
            open += "<strong>";
            // Inserting at the front keeps the nesting right: the tag opened last closes first,
            // before the font tag.
            close.insert(0, "</strong>");
            break;
        case pfsItalic:
            open += "<em>";
            close.insert(0, "</em>");
            break;
        case pfsBoldItalic:
            open += "<em><strong>";
            close.insert(0, "</strong></em>");
            break;
        default: break;
    }
    Html = open + "\r\n" + Html + close + "\r\n";
}

std::string TFontListItem::GetDisplayName() const {
    // Both tables are indexed by the font's ordinals, so their order must follow the enumerations.
    // Type 1 with pitch 2 gives "Roman, 10 Cpp". An ordinal outside a table adds nothing.
    static const char* const Types[] = {"Draft", "Roman", "Sans Serif", "Letter"};
    static const char* const Pitches[] = {", 5 Cpp", ", 8 Cpp", ", 10 Cpp", ", 12 Cpp", ", Condensado"};
    std::string r;
    const int t = FPrnFont->FontTypeOrd();
    const int p = FPrnFont->FontSizeOrd();
    if (t >= 0 && t < 4) r += Types[t];
    if (p >= 0 && p < 5) r += Pitches[p];
    return r;
}

void TFontListItem::Assign(const TPersistent* Source) {
    const auto* src = dynamic_cast<const TFontListItem*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    if (src == this) return;
    // This copy already reports a change through OnChange, while the HTML fields below still hold
    // their old values; the Changed call at the end follows when the whole entry is copied.
    FPrnFont->Assign(src->FPrnFont.get());
    FHTMFontName = src->FHTMFontName;
    FHTMFontSizeAuto = src->FHTMFontSizeAuto;
    FHTMFontSize = src->FHTMFontSize;
    Changed(false);
}

// ---------------------------------------------------------------- TFontList

LG_DEFINE_ABSTRACT_CLASS(TFontList, TCollection, LG_NO_PROPS)

TFontList::TFontList(TComponent* Owner)
    : TCollection(TFontListItem::StaticClassInfo(), [](TCollection* c) { return new TFontListItem(c); }),
      FOwner(Owner) {}

TFontListItem* TFontList::GetItem(int Index) const {
    // An index out of range gives null rather than an error. The cast below relies on the list's
    // factory, which makes its items as TFontListItem.
    if (Index < 0 || Index >= Count()) return nullptr;
    return static_cast<TFontListItem*>(Items(Index));
}

void TFontList::SetItem(int Index, const TFontListItem* Item) {
    TFontListItem* target = GetItem(Index);
    // Copies the contents into the existing entry; Item stays the caller's. A bad index or a null
    // Item changes nothing.
    if (target && Item) target->Assign(Item);
}

void TFontList::HTMFont(std::string& Text, const TPrinterFont* Font, TColor Color) const {
    Text = EscapeCellText(Text);
    WrapMarkup(Text, Font, Color);
}

void TFontList::WrapMarkup(std::string& Html, const TPrinterFont* Font, TColor Color) const {
    for (int i = 0; i < Count(); ++i) {
        const TFontListItem* item = GetItem(i);
        // The first match wins, so a later entry with the same type and pitch has no effect on the
        // markup.
        if (item->IsEqual(Font)) {
            item->WrapMarkup(Html, Font, Color);
            return;
        }
    }
    // Reached with an empty list, an unlisted font or a null one. This markup is fixed and uses
    // neither Color nor the font's style.
    static constexpr std::string_view open = "<font size=\"3\" face=\"verdana\">", close = "</font>";
    std::string r;
    r.reserve(open.size() + Html.size() + close.size());
    r.append(open).append(Html).append(close);
    Html = std::move(r);
}

void TFontList::Update(TCollectionItem* Item) {
    if (OnUpdate) OnUpdate(Item);
}

// ---------------------------------------------------------------- TLNHTMLink

LG_DEFINE_CLASS(TLNHTMLink, TPersistent, [](auto& c) {
    using T = TLNHTMLink;
    c.Object("LinkFont", TPrinterFont::StaticClassInfo(), &T::LinkFont);
    // The declared defaults are the same constants the constructor starts from; keep the two in
    // step.
    c.String("FirstPageText", &T::FirstPageText, &T::SetFirstPageText).DefaultText(DefaultFirstPage);
    c.String("PriorPageText", &T::PriorPageText, &T::SetPriorPageText).DefaultText(DefaultPriorPage);
    c.String("NextPageText", &T::NextPageText, &T::SetNextPageText).DefaultText(DefaultNextPage);
    c.String("LastPageText", &T::LastPageText, &T::SetLastPageText).DefaultText(DefaultLastPage);
})

TLNHTMLink::TLNHTMLink()
    : FLinkFont(std::make_unique<TPrinterFont>()),
      FFirstPageText(DefaultFirstPage),
      FPriorPageText(DefaultPriorPage),
      FNextPageText(DefaultNextPage),
      FLastPageText(DefaultLastPage) {}

TLNHTMLink::~TLNHTMLink() = default;

void TLNHTMLink::SetLinkFont(const TPrinterFont* Font) {
    if (Font) FLinkFont->Assign(Font);
}

void TLNHTMLink::SetFirstPageText(const std::string& Text) { SetLinkText(FFirstPageText, Text, ArrowFirstPage); }
void TLNHTMLink::SetPriorPageText(const std::string& Text) { SetLinkText(FPriorPageText, Text, ArrowPriorPage); }
void TLNHTMLink::SetNextPageText(const std::string& Text) { SetLinkText(FNextPageText, Text, ArrowNextPage); }
void TLNHTMLink::SetLastPageText(const std::string& Text) { SetLinkText(FLastPageText, Text, ArrowLastPage); }

// Kinds 1 to 4 are first, prior, next and last page, the numbers the navigation bar puts in its
// cells; any other gives an empty text. The result is already escaped, so callers wrap it with
// WrapMarkup, not HTMFont.
std::string TLNHTMLink::GetLinkText(int Kind) const {
    switch (Kind) {
        case 1: return ConvertChar(FFirstPageText);
        case 2: return ConvertChar(FPriorPageText);
        case 3: return ConvertChar(FNextPageText);
        case 4: return ConvertChar(FLastPageText);
        default: return std::string();
    }
}

// Accented letters pass through as their single bytes, so they show correctly only if the page
// declares a matching charset.
std::string TLNHTMLink::ConvertChar(const std::string& Text) { return HtmlEscape(Text); }

void TLNHTMLink::Assign(const TPersistent* Source) {
    const auto* src = dynamic_cast<const TLNHTMLink*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this) return;
    FLinkFont->Assign(src->FLinkFont.get());
    FFirstPageText = src->FFirstPageText;
    FPriorPageText = src->FPriorPageText;
    FNextPageText = src->FNextPageText;
    FLastPageText = src->FLastPageText;
}

void TLNHTMLink::AssignTo(TPersistent* Dest) const {
    if (auto* target = dynamic_cast<TLNHTMLink*>(Dest)) {
        // Assign recognises this object's type and copies directly, so the call does not come back
        // here through the base class.
        target->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}

}  // namespace linhagrafo
