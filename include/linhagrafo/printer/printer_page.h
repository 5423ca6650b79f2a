#pragma once
// The driver command page: the escape sequences of one printer model, as the user typed them and
// as the bytes sent to the printer. The driver store keeps each page as a binary value of exactly
// this layout, so the record is byte-packed and its offsets never move.
#include "linhagrafo/config.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linhagrafo {

// A length-prefixed string of at most N bytes: one length byte followed by N character bytes.
// Only the bytes up to the length are significant; a length byte above N (a damaged or foreign
// value) is read as N, so no reader ever goes past the field.
template <std::size_t N>
struct TShortString {
    static_assert(N > 0 && N <= 255, "a short string holds 1 to 255 bytes");
    static constexpr std::size_t Capacity = N;

    std::uint8_t FLength = 0;
    char FData[N] = {};

    std::size_t Length() const { return FLength > N ? N : FLength; }
    bool Empty() const { return Length() == 0; }
    // The significant bytes; valid while the record lives and is not changed.
    std::string_view View() const { return std::string_view(FData, Length()); }
    std::string Get() const { return std::string(View()); }
    // Stores the first N bytes of Value; the rest is cut. Bytes after the new length are zeroed so
    // that stored values do not carry leftovers of an earlier, longer text.
    void Set(std::string_view Value) {
        const std::size_t n = Value.size() > N ? N : Value.size();
        for (std::size_t i = 0; i < N; ++i) FData[i] = i < n ? Value[i] : '\0';
        FLength = static_cast<std::uint8_t>(n);
    }
    bool operator==(const TShortString& Other) const { return View() == Other.View(); }
};

#pragma pack(push, 1)
// The field order is the stored layout; see the static_asserts in printer_page.cpp.
struct LINHAGRAFO_EXPORT TPrinterPage {
    static constexpr std::size_t RecordSize = 1469;
    static constexpr std::size_t NameCapacity = 40;
    static constexpr std::size_t CommandCapacity = 50;
    using TName = TShortString<NameCapacity>;
    using TCommand = TShortString<CommandCapacity>;

    TName Name;  // model name; the value name in the driver store
    TCommand DraftText;
    TCommand DraftCmd;
    TCommand RomanText;
    TCommand RomanCmd;
    TCommand SansSerifText;
    TCommand SansSerifCmd;
    TCommand LetterText;
    TCommand LetterCmd;
    TCommand Cpp5Text;
    TCommand Cpp5Cmd;
    TCommand Cpp8Text;
    TCommand Cpp8Cmd;
    TCommand Cpp10Text;
    TCommand Cpp10Cmd;
    TCommand Cpp12Text;
    TCommand Cpp12Cmd;
    TCommand CondensedOnText;
    TCommand CondensedOffText;
    TCommand CondensedOnCmd;
    TCommand CondensedOffCmd;
    TCommand ItalicOnText;
    TCommand ItalicOffText;
    TCommand ItalicOnCmd;
    TCommand ItalicOffCmd;
    TCommand BoldOnText;
    TCommand BoldOffText;
    TCommand BoldOnCmd;
    TCommand BoldOffCmd;

    // The 1469 stored bytes, for the driver store's binary value.
    std::string ToBytes() const;
    // Replaces this page with a stored value. Returns false, leaving the page unchanged, when
    // Bytes is not exactly RecordSize long (a value of another layout).
    bool FromBytes(std::string_view Bytes);

    // Pages are equal when every field's significant bytes are.
    bool operator==(const TPrinterPage& Other) const;
};
#pragma pack(pop)

// One field of the page, for code that walks the layout (the driver editor, the store, tests).
struct LINHAGRAFO_EXPORT TPrinterPageField {
    const char* Name;      // member name, "DraftText"
    std::size_t Offset;    // of the length byte in the record
    std::size_t Capacity;  // 40 for Name, 50 for the commands
    int EditorTag;         // Tag of the driver editor's edit box for a text field; 0 for the others
};

// The 29 fields in record order.
constexpr std::size_t PrinterPageFieldCount = 29;
LINHAGRAFO_EXPORT const TPrinterPageField& PrinterPageFieldInfo(std::size_t Index);
// Reads or writes field Index (record order) of Page as text; Set cuts at the field's capacity.
// Both raise EPrinterError for an Index of PrinterPageFieldCount or more.
LINHAGRAFO_EXPORT std::string GetPrinterPageField(const TPrinterPage& Page, std::size_t Index);
LINHAGRAFO_EXPORT void SetPrinterPageField(TPrinterPage& Page, std::size_t Index, std::string_view Value);

// Name of the pseudo-driver whose pages carry no command at all: preview runs print through it.
inline constexpr const char* PreviewDriverName = "PREVIEW";
// Name given to the first model of an empty driver store.
inline constexpr const char* DefaultDriverName = "PADRAO";

// The page of a newly created model: "NOVO MODELO" followed by ModelCount (the number of models
// in the list at that moment, without a space; cut at 40 characters) and the fourteen commands
// of a common dot-matrix printer, as text and as bytes.
LINHAGRAFO_EXPORT TPrinterPage NewModelPage(int ModelCount);
// The "PREVIEW" page: that name and every command empty.
LINHAGRAFO_EXPORT TPrinterPage PreviewPage();

}  // namespace linhagrafo
