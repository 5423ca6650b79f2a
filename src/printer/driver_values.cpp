/*
 * Keeps the table of values a printer driver can hold, checks their text and turns them into the
 * bytes sent to the printer. A command is written as byte numbers parted by semicolons, such as
 * 27;64. DriverValueError judges such a text, while TDriverValues stores what it is given without
 * that check, under the table's own spelling of the name. Commands then joins the bytes of the
 * values due at one moment, and a word such as the language yields no bytes.
 */
#include "linhagrafo/printer/driver_values.h"

#include <sstream>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo {

namespace {

// One line per value. The sending order of the values of one moment is the order here: line
// spacing before page length, since a page length in lines counts lines of the spacing in force.
const std::vector<TDriverValueInfo> kValues = {
    {"InitText", TDriverValueKind::Command, TDriverValueWhen::BeforeStart,
     "printer initialise (reset), the first bytes of every document"},
    {"LineSpacing6Text", TDriverValueKind::Command, TDriverValueWhen::AfterStart,
     "line spacing 1/6 inch, sent at the start of every document"},
    {"LineSpacing8Text", TDriverValueKind::Command, TDriverValueWhen::Never,
     "line spacing 1/8 inch (for forms' own commands; not sent by itself)"},
    {"PageLengthText", TDriverValueKind::CountCommand, TDriverValueWhen::AfterStart,
     "page length in lines, n standing for the document's page lines; not sent without page lines"},
    {"EndText", TDriverValueKind::Command, TDriverValueWhen::EndOfDocument,
     "end of document, after its last page (on a receipt printer: feed to the cutter and cut)"},
    {"DrawerText", TDriverValueKind::Command, TDriverValueWhen::Never,
     "cash drawer kick, sent after the document when a run asks for it (print --drawer)"},
    {"Language", TDriverValueKind::Word, TDriverValueWhen::Never,
     "printer language: ESC/P, ESC/P2, Proprinter or ESC/POS (QR codes, barcodes, form feeds, drivers check)"},
};

bool IsCountPiece(std::string_view Piece) { return Piece == "n" || Piece == "N"; }

}  // namespace

const std::vector<TDriverValueInfo>& DriverValues() { return kValues; }

// The result points into kValues, so callers may keep it and must not free it; an unknown name
// gives null.
const TDriverValueInfo* FindDriverValue(std::string_view Name) {
    for (const auto& v : kValues)
        if (SameText(v.Name, Name)) return &v;
    return nullptr;
}

// Returns the reason the text is refused, or an empty string when it is accepted. The length limit
// comes first and holds for words and commands alike.
std::string DriverValueError(const TDriverValueInfo& Info, const std::string& Text) {
    if (Text.size() > TPrinterPage::CommandCapacity)
        return "longer than " + std::to_string(TPrinterPage::CommandCapacity) + " characters";
    if (Info.Kind == TDriverValueKind::Word) {
        TPrinterLanguage language;
        // An empty language passes, because FindPrinterLanguage takes it as no language chosen.
        if (SameText(Info.Name, "Language") && !FindPrinterLanguage(Text, language))
            return "not a printer language (ESC/P, ESC/P2, Proprinter or ESC/POS)";
        return {};
    }
    // Both texts are valid and make DriverValueBytes send nothing.
    if (Text == "*" || Text.empty()) return {};
    std::stringstream pieces(Text);
    std::string piece;
    while (std::getline(pieces, piece, ';')) {
        if (Info.Kind == TDriverValueKind::CountCommand && IsCountPiece(piece)) continue;
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos)
            return "'" + piece + "' is not a byte value";
        // The size test comes before std::stoi, so a long run of digits is refused here instead of
        // making the conversion throw. 255 passes, 256 does not.
        if (piece.size() > 3 || std::stoi(piece) > 255) return piece + " is more than a byte (255)";
    }
    // std::getline gives no empty last piece for "27;", so the loop accepts it and the trailing
    // separator has to be caught here.
    if (Text.back() == ';') return "it ends with ';'";
    return {};
}

// Count matters only for a CountCommand. With Count 66, "27;67;n" is cut into 27, 67 and n, and n
// becomes the single byte 66.
std::string DriverValueBytes(const TDriverValueInfo& Info, const std::string& Text, int Count) {
    if (Info.Kind == TDriverValueKind::Word || Text.empty() || Text == "*") return {};
    if (Info.Kind == TDriverValueKind::Command) return StrToPrnCommand(Text);
    // The count has to fit one byte; outside 1 to 255 the whole command is left out, not just its
    // n.
    if (Count < 1 || Count > 255) return {};
    std::string bytes;
    std::string_view rest = Text;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view piece = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        bytes += IsCountPiece(piece) ? std::string(1, static_cast<char>(Count)) : StrToPrnCommand(piece);
    }
    return bytes;
}

// The reference leads to the stored string or to a shared empty one, so a later Set of the same
// name may change or end it.
const std::string& TDriverValues::Get(std::string_view Name) const {
    static const std::string none;
    const TDriverValueInfo* info = FindDriverValue(Name);
    if (!info) return none;
    const auto it = FValues.find(info->Name);
    return it == FValues.end() ? none : it->second;
}

// An empty text removes the entry, which lets Commands stop early once no value is left. Unknown
// names are ignored.
void TDriverValues::Set(std::string_view Name, const std::string& Text) {
    const TDriverValueInfo* info = FindDriverValue(Name);
    if (!info) return;
    if (Text.empty())
        FValues.erase(info->Name);
    else
        FValues[info->Name] = Text;
}

std::string TDriverValues::DrawerKick() const {
    const TDriverValueInfo* info = FindDriverValue("DrawerText");
    return info ? DriverValueBytes(*info, Get("DrawerText"), 0) : std::string();
}

// An unset value and an unknown word both end as plNone.
TPrinterLanguage TDriverValues::Language() const {
    TPrinterLanguage language = plNone;
    if (!FindPrinterLanguage(Get("Language"), language)) return plNone;
    return language;
}

std::string TDriverValues::Commands(TDriverValueWhen When, int Count) const {
    std::string bytes;
    if (FValues.empty()) return bytes;
    for (const auto& v : kValues)
        if (v.When == When) bytes += DriverValueBytes(v, Get(v.Name), Count);
    return bytes;
}

}  // namespace linhagrafo
