/*
 * Implements the printer driver page, a fixed-size record of length-prefixed strings that is
 * stored byte for byte as it lies in memory. The assertions pin that layout. The kFields table
 * gives each field an index with its name, offset and capacity, and both the access by index and
 * the comparison run through it. Ready-made pages for a new model and for the preview are built at
 * the end.
 */
#include "linhagrafo/printer/printer_page.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/printer_error.h"

namespace linhagrafo {

// Stored driver tables are read back with this exact layout, so any drift is a build error.
static_assert(std::is_standard_layout_v<TPrinterPage>);
// ToBytes and FromBytes treat the object as raw bytes, and copying into it that way is allowed
// only for a trivially copyable type.
static_assert(std::is_trivially_copyable_v<TPrinterPage>);
// One length byte and 40 characters; a command or text field has one and 50.
static_assert(sizeof(TPrinterPage::TName) == 41);
static_assert(sizeof(TPrinterPage::TCommand) == 51);
static_assert(sizeof(TPrinterPage) == TPrinterPage::RecordSize);
static_assert(offsetof(TPrinterPage, Name) == 0);
// Each offset is the previous one plus that field's size, with no padding: 0 + 41 = 41, 41 + 51 =
// 92, and so on to 1418, where the last field ends at 1469.
static_assert(offsetof(TPrinterPage, DraftText) == 41);
static_assert(offsetof(TPrinterPage, DraftCmd) == 92);
static_assert(offsetof(TPrinterPage, RomanText) == 143);
static_assert(offsetof(TPrinterPage, RomanCmd) == 194);
static_assert(offsetof(TPrinterPage, SansSerifText) == 245);
static_assert(offsetof(TPrinterPage, SansSerifCmd) == 296);
static_assert(offsetof(TPrinterPage, LetterText) == 347);
static_assert(offsetof(TPrinterPage, LetterCmd) == 398);
static_assert(offsetof(TPrinterPage, Cpp5Text) == 449);
static_assert(offsetof(TPrinterPage, Cpp5Cmd) == 500);
static_assert(offsetof(TPrinterPage, Cpp8Text) == 551);
static_assert(offsetof(TPrinterPage, Cpp8Cmd) == 602);
static_assert(offsetof(TPrinterPage, Cpp10Text) == 653);
static_assert(offsetof(TPrinterPage, Cpp10Cmd) == 704);
static_assert(offsetof(TPrinterPage, Cpp12Text) == 755);
static_assert(offsetof(TPrinterPage, Cpp12Cmd) == 806);
static_assert(offsetof(TPrinterPage, CondensedOnText) == 857);
static_assert(offsetof(TPrinterPage, CondensedOffText) == 908);
static_assert(offsetof(TPrinterPage, CondensedOnCmd) == 959);
static_assert(offsetof(TPrinterPage, CondensedOffCmd) == 1010);
static_assert(offsetof(TPrinterPage, ItalicOnText) == 1061);
static_assert(offsetof(TPrinterPage, ItalicOffText) == 1112);
static_assert(offsetof(TPrinterPage, ItalicOnCmd) == 1163);
static_assert(offsetof(TPrinterPage, ItalicOffCmd) == 1214);
static_assert(offsetof(TPrinterPage, BoldOnText) == 1265);
static_assert(offsetof(TPrinterPage, BoldOffText) == 1316);
static_assert(offsetof(TPrinterPage, BoldOnCmd) == 1367);
static_assert(offsetof(TPrinterPage, BoldOffCmd) == 1418);

namespace {

// Name, offset and capacity all derive from the one member name, so a row cannot mix two fields;
// only Tag is given by hand.
#define LG_PAGE_FIELD(F, Tag) \
    TPrinterPageField { #F, offsetof(TPrinterPage, F), decltype(TPrinterPage::F)::Capacity, Tag }

// A row's position is the index callers pass, so moving a row changes what their indexes mean. The
// tags do not follow this order: italic has 13 and 14, bold after it 11 and 12.
const TPrinterPageField kFields[PrinterPageFieldCount] = {
    LG_PAGE_FIELD(Name, 0),
    LG_PAGE_FIELD(DraftText, 1),        LG_PAGE_FIELD(DraftCmd, 0),
    LG_PAGE_FIELD(RomanText, 2),        LG_PAGE_FIELD(RomanCmd, 0),
    LG_PAGE_FIELD(SansSerifText, 3),    LG_PAGE_FIELD(SansSerifCmd, 0),
    LG_PAGE_FIELD(LetterText, 4),       LG_PAGE_FIELD(LetterCmd, 0),
    LG_PAGE_FIELD(Cpp5Text, 5),         LG_PAGE_FIELD(Cpp5Cmd, 0),
    LG_PAGE_FIELD(Cpp8Text, 6),         LG_PAGE_FIELD(Cpp8Cmd, 0),
    LG_PAGE_FIELD(Cpp10Text, 7),        LG_PAGE_FIELD(Cpp10Cmd, 0),
    LG_PAGE_FIELD(Cpp12Text, 8),        LG_PAGE_FIELD(Cpp12Cmd, 0),
    LG_PAGE_FIELD(CondensedOnText, 9),  LG_PAGE_FIELD(CondensedOffText, 10),
    LG_PAGE_FIELD(CondensedOnCmd, 0),   LG_PAGE_FIELD(CondensedOffCmd, 0),
    LG_PAGE_FIELD(ItalicOnText, 13),    LG_PAGE_FIELD(ItalicOffText, 14),
    LG_PAGE_FIELD(ItalicOnCmd, 0),      LG_PAGE_FIELD(ItalicOffCmd, 0),
    LG_PAGE_FIELD(BoldOnText, 11),      LG_PAGE_FIELD(BoldOffText, 12),
    LG_PAGE_FIELD(BoldOnCmd, 0),        LG_PAGE_FIELD(BoldOffCmd, 0),
};

#undef LG_PAGE_FIELD

// Reads and writes a field through its offset: every field is a length byte and Capacity bytes,
// whatever its declared type, so one routine serves them all without casting between types.
std::string_view FieldView(const TPrinterPage& Page, const TPrinterPageField& F) {
    const auto* base = reinterpret_cast<const unsigned char*>(&Page) + F.Offset;
    // FromBytes may bring in a length byte above the capacity. A 200 in a 50-byte field is read as
    // 50, which keeps the view inside the field.
    const std::size_t len = base[0] > F.Capacity ? F.Capacity : base[0];
    return std::string_view(reinterpret_cast<const char*>(base + 1), len);
}

void SetField(TPrinterPage& Page, const TPrinterPageField& F, std::string_view Value) {
    auto* base = reinterpret_cast<unsigned char*>(&Page) + F.Offset;
    // A longer value is cut without an error: 60 characters leave the first 50 in a command field.
    const std::size_t n = Value.size() > F.Capacity ? F.Capacity : Value.size();
    // Clears the tail of a longer old value, so that equal values written here are also stored as
    // equal bytes.
    std::memset(base + 1, 0, F.Capacity);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(base + 1, Value.data(), n);
    base[0] = static_cast<unsigned char>(n);
}

const TPrinterPageField& CheckedField(std::size_t Index) {
    if (Index >= PrinterPageFieldCount)
        throw EPrinterError(TrFormat("printer page field %1 does not exist", {std::to_string(Index)}));
    return kFields[Index];
}

}  // namespace

std::string TPrinterPage::ToBytes() const {
    return std::string(reinterpret_cast<const char*>(this), RecordSize);
}

// Any other size returns false and leaves the page untouched. The contents are not checked, length
// bytes included.
bool TPrinterPage::FromBytes(std::string_view Bytes) {
    if (Bytes.size() != RecordSize) return false;
    std::memcpy(static_cast<void*>(this), Bytes.data(), RecordSize);
    return true;
}

// Bytes beyond a field's length do not count, so equal pages can still differ in ToBytes.
bool TPrinterPage::operator==(const TPrinterPage& Other) const {
    for (const auto& f : kFields)
        if (FieldView(*this, f) != FieldView(Other, f)) return false;
    return true;
}

const TPrinterPageField& PrinterPageFieldInfo(std::size_t Index) { return CheckedField(Index); }

std::string GetPrinterPageField(const TPrinterPage& Page, std::size_t Index) {
    return std::string(FieldView(Page, CheckedField(Index)));
}

// Changes this one field: after setting a text, the caller has to set the matching command as
// well.
void SetPrinterPageField(TPrinterPage& Page, std::size_t Index, std::string_view Value) {
    SetField(Page, CheckedField(Index), Value);
}

TPrinterPage NewModelPage(int ModelCount) {
    TPrinterPage p;
    // The 11 letters and at most 11 characters of a 32-bit number fit the 40 of the name.
    p.Name.Set("NOVO MODELO" + std::to_string(ModelCount));
    // The bytes are the texts' translation, written out so the page needs no parser.
    p.DraftText.Set("27;120;48");     p.DraftCmd.Set("\x1B\x78\x30");
    // The texts list the command's bytes in decimal: 27;107;48 is 1B 6B 30.
    p.RomanText.Set("27;107;48");     p.RomanCmd.Set("\x1B\x6B\x30");
    p.SansSerifText.Set("27;107;1");  p.SansSerifCmd.Set("\x1B\x6B\x01");
    p.LetterText.Set("27;120;1");     p.LetterCmd.Set("\x1B\x78\x01");
    p.Cpp5Text.Set("27;33;32");       p.Cpp5Cmd.Set("\x1B\x21\x20");
    p.Cpp8Text.Set("*");              // no 8 cpp command on such printers
    p.Cpp10Text.Set("27;80");         p.Cpp10Cmd.Set("\x1B\x50");
    p.Cpp12Text.Set("27;77");         p.Cpp12Cmd.Set("\x1B\x4D");
    p.CondensedOnText.Set("15");      p.CondensedOnCmd.Set("\x0F");
    p.CondensedOffText.Set("18");     p.CondensedOffCmd.Set("\x12");
    p.ItalicOnText.Set("27;52");      p.ItalicOnCmd.Set("\x1B\x34");
    p.ItalicOffText.Set("27;53");     p.ItalicOffCmd.Set("\x1B\x35");
    p.BoldOnText.Set("27;69");        p.BoldOnCmd.Set("\x1B\x45");
    p.BoldOffText.Set("27;70");       p.BoldOffCmd.Set("\x1B\x46");
    return p;
}

// Only the name is set here. ExportDrivers and ImportDrivers both turn that name away, so this
// page does not travel in driver files.
TPrinterPage PreviewPage() {
    TPrinterPage p;
    p.Name.Set(PreviewDriverName);
    return p;
}

}  // namespace linhagrafo
