/*
 * Prints totals in report cells, with the name of a cell's OnPrint handler deciding what is added
 * up: a prefix gives the kind of total and the rest names the field. ForReport scans the bands and
 * sets up one accumulator for each cell with such a name. RecordPrinted then feeds records into
 * the accumulators, and the registered handler calls Take to turn the gathered values into the
 * cell's text and start the next span. Totals for a whole group come instead from an earlier run,
 * reached through FForecast, so that a group's header can show them before its records print. Page
 * counts have their own handler, which fills placeholders in the cell's text.
 */
#include "linhagrafo/report/totals.h"

#include <algorithm>
#include <functional>
#include <map>

#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {
// WholeGroup separates a total over the complete group from one over the records since the cell
// last printed; both share the same Kind.
struct TPrefix {
    std::string_view Prefix;
    TLNTotalKind Kind;
    bool WholeGroup;
};
// Names are matched from their first character and no prefix here begins another, so the order of
// entries does not matter. A new prefix must keep that true or stand before the shorter one.
const TPrefix kPrefixes[] = {
    {"Sum_", tkSum, false},           {"Count_", tkCount, false},       {"Avg_", tkAvg, false},
    {"Min_", tkMin, false},           {"Max_", tkMax, false},           {"RunningSum_", tkRunningSum, false},
    {"LastPrinted_", tkLastPrinted, false},
    {"GroupSum_", tkSum, true},       {"GroupCount_", tkCount, true},   {"GroupAvg_", tkAvg, true},
    {"GroupMin_", tkMin, true},       {"GroupMax_", tkMax, true},
};
}  // namespace

// Built on the first call and kept for the life of the program. The views point at string
// literals, so they stay valid.
const std::vector<std::string_view>& TotalHandlerPrefixes() {
    static const std::vector<std::string_view> prefixes = [] {
        std::vector<std::string_view> r;
        for (const TPrefix& p : kPrefixes) r.push_back(p.Prefix);
        return r;
    }();
    return prefixes;
}

// The match is case-sensitive and needs at least one character after the prefix: "GroupSum_Amount"
// gives tkSum, "Amount" and true, while "Sum_" alone gives nothing.
std::optional<TLNTotalRequest> ParseTotalHandlerName(std::string_view Name) {
    for (const TPrefix& p : kPrefixes) {
        if (Name.size() <= p.Prefix.size() || Name.substr(0, p.Prefix.size()) != p.Prefix) continue;
        return TLNTotalRequest{p.Kind, std::string(Name.substr(p.Prefix.size())), p.WholeGroup};
    }
    return std::nullopt;
}

// Returns false and registers nothing when the name is not that of a total. One handler serves all
// cells bound to the name; the sender tells it which accumulator to ask.
bool RegisterTotalHandler(const std::string& Name) {
    if (!ParseTotalHandlerName(Name)) return false;
    // Name is captured by copy because the handler outlives this call.
    std::function<void(TPersistent*, std::string&)> handler = [Name](TPersistent* Sender, std::string& Text) {
        auto* cell = dynamic_cast<TTextCell*>(Sender);
        if (!cell) throw EReportError(TrFormat("handler %1 is bound to something that is not a cell", {Name}));
        TLinhagrafo* report = cell->Report();
        TLNRunTotals* totals = report ? report->RunTotals() : nullptr;
        // Lines that continue a memo print blanks in the other cells: the total was on the first.
        if (!totals || report->LineState() == lsMultLine) return;
        // The page and the line being built name this print of the cell.
        const uint64_t stamp =
            (static_cast<uint64_t>(report->PageNumber()) << 32) | static_cast<uint32_t>(report->LineNumber());
        // A cell without an accumulator gets no text from Take, and its Text stays as it was.
        if (auto text = totals->Take(cell, stamp)) Text = std::move(*text);
    };
    TEventRegistry::Instance().Register(Name, handler);
    return true;
}

void RegisterPageCountHandler() {
    std::function<void(TPersistent*, std::string&)> handler = [](TPersistent* Sender, std::string& Text) {
        auto* cell = dynamic_cast<TTextCell*>(Sender);
        if (!cell) throw EReportError(TrFormat("handler %1 is bound to something that is not a cell", {"PageCount"}));
        TLinhagrafo* report = cell->Report();
        // Outside a run the cell's text is left alone, placeholders included.
        if (!report || !report->Running() || report->LineState() == lsMultLine) return;
        // The first run does not know the count yet; its lines are sent nowhere.
        const int pages = report->PageCount();
        const std::string count = pages >= 0 ? IntToStr(pages) : std::string();
        // Works from the cell's own text, which keeps its placeholders for the next page; only the
        // copy is changed.
        std::string t = cell->Text();
        bool placed = false;
        // The search resumes after the inserted number. On page 3 of 12, "{page}/{pages}" becomes
        // "3/12"; the later search for "{page}" cannot hit "{pages}", since the closing brace is
        // part of the match.
        for (size_t p = t.find("{pages}"); p != std::string::npos; p = t.find("{pages}", p + count.size())) {
            t.replace(p, 7, count);
            placed = true;
        }
        const std::string page = IntToStr(report->PageNumber());
        for (size_t p = t.find("{page}"); p != std::string::npos; p = t.find("{page}", p + page.size()))
            t.replace(p, 6, page);
        // Without a {pages} placeholder the count goes at the end: "Pages: " becomes "Pages: 12".
        if (!placed) t += count;
        Text = std::move(t);
    };
    TEventRegistry::Instance().Register(std::string(PageCountHandlerName), handler);
}

// ---------------------------------------------------------------- accumulators

namespace {
// What a span of records adds up to.
struct TPartial {
    TDecimal Sum;
    // Counts non-null values only, so it is also the divisor for averages.
    int64_t Count = 0;
    // Null until the first non-null value arrives.
    TFieldValue Min, Max;
};
}  // namespace

// Holds three spans side by side: since the last print, which Take clears, and per group and whole
// run, which it leaves alone.
struct TLNRunTotals::TAccumulator {
    // Serves only as an identity to compare with; it is not dereferenced here.
    const void* Cell = nullptr;
    TDataSet* Data = nullptr;
    TLNTotalRequest Request;
    std::string Handler;
    const TLNCustomBand* Group = nullptr;  // of a whole-group total
    // Since the cell last printed:
    TDecimal Sum;
    int64_t Count = 0;
    TFieldValue Min, Max;
    // A whole-group total: each group of the run by its number (TLNCustomBand::GroupNumber).
    std::map<int, TPartial> Groups;
    // Over the whole run:
    TDecimal Running;
    // Follows the latest record even when its value is null.
    TFieldValue Last;
    // The text of the cell's current print.
    bool Taken = false;
    // Means something only once Taken is true.
    uint64_t Stamp = 0;
    std::string Text;

    // Looks the field up by name on each call and throws if the dataset or the field is missing,
    // so callers get a usable reference.
    TField& FieldOf() const {
        TField* f = Data ? Data->FindField(Request.FieldName) : nullptr;
        if (!Data) throw EReportError(TrFormat("handler %1 has no dataset to read %2 from", {Handler, Request.FieldName}));
        if (!f)
            throw EReportError(
                TrFormat("handler %1: dataset %2 has no field %3", {Handler, Data->Name(), Request.FieldName}));
        return *f;
    }
    // The other kinds accept fields that hold no numbers, such as the smallest name or a count of
    // dates.
    bool NeedsNumbers() const {
        return Request.Kind == tkSum || Request.Kind == tkAvg || Request.Kind == tkRunningSum;
    }
};

namespace {

// Numbers by value, anything else by its text: amounts as numbers, names in byte order.
int CompareValues(const TField& F, const TFieldValue& A, const TFieldValue& B) {
    // Both values must convert for a numeric comparison: 9 is then below 10, whereas as text "9"
    // would sort after "10".
    TDecimal x, y;
    if (DecimalOfValue(A, x) && DecimalOfValue(B, y)) return x.Compare(y);
    const std::string s = F.TextOf(A), t = F.TextOf(B);
    return s < t ? -1 : s > t ? 1 : 0;
}

bool IsNull(const TFieldValue& V) { return std::holds_alternative<std::monostate>(V); }

// The dataset a cell reads: its own, else its line's, else its band's.
TDataSet* CellDataSet(const TTextCell& Cell, const TLNCustomPrintable& Line, const TLNCustomBand& Band) {
    if (Cell.DataSet()) return Cell.DataSet();
    if (Line.DataSet()) return Line.DataSet();
    return Band.GetDataSet();
}

}  // namespace

TLNRunTotals::TLNRunTotals() = default;
// Defined here, where TAccumulator is complete, because destroying the owned accumulators needs
// the full type.
TLNRunTotals::~TLNRunTotals() = default;

// Returns null when no cell asks for a total, and the handlers accept that.
std::unique_ptr<TLNRunTotals> TLNRunTotals::ForReport(const TLinhagrafo& Report) {
    std::unique_ptr<TLNRunTotals> totals;
    for (const TLNCustomBand* band : Report.Bands())
        for (const TLNCustomPrintable* line : band->CompoList()) {
            const TTextCells* cells = line->Cells();
            for (int i = 0; cells && i < cells->Count(); ++i) {
                const TTextCell* cell = cells->GetItem(i);
                const std::string& handler = cell->OnPrint.HandlerName();
                const auto request = ParseTotalHandlerName(handler);
                if (!request) continue;
                if (!totals) totals = std::make_unique<TLNRunTotals>();
                totals->Watch(cell, CellDataSet(*cell, *line, *band), *request, handler,
                              request->WholeGroup ? GroupOfBand(Report, *band) : nullptr);
            }
        }
    return totals;
}

// Page counts and whole-group totals are known only after everything has printed once, so a single
// such cell is enough to require the extra run.
bool TLNRunTotals::NeedsFirstRun(const TLinhagrafo& Report) {
    for (const TLNCustomBand* band : Report.Bands())
        for (const TLNCustomPrintable* line : band->CompoList()) {
            const TTextCells* cells = line->Cells();
            for (int i = 0; cells && i < cells->Count(); ++i) {
                const std::string& handler = cells->GetItem(i)->OnPrint.HandlerName();
                if (handler == PageCountHandlerName) return true;
                if (const auto request = ParseTotalHandlerName(handler); request && request->WholeGroup) return true;
            }
        }
    return false;
}

// A group band is its own group, and a footer belongs to the group band that names it as footer.
// For other bands the result is null, and a whole-group total there prints empty.
const TLNCustomBand* TLNRunTotals::GroupOfBand(const TLinhagrafo& Report, const TLNCustomBand& Band) {
    if (dynamic_cast<const TLNGroupBand*>(&Band)) return &Band;
    for (const TLNCustomBand* b : Report.Bands())
        if (dynamic_cast<const TLNGroupBand*>(b) && b->FooterBand() == &Band) return b;
    return nullptr;
}

// Does not check the dataset or field; a wrong name throws when the first record is recorded or
// the cell first prints.
void TLNRunTotals::Watch(const void* Cell, TDataSet* Data, const TLNTotalRequest& Request, const std::string& Handler,
                         const TLNCustomBand* Group) {
    auto a = std::make_unique<TAccumulator>();
    a->Cell = Cell;
    a->Data = Data;
    a->Request = Request;
    a->Handler = Handler;
    a->Group = Group;
    FAccumulators.push_back(std::move(a));
}

const TLNRunTotals::TAccumulator* TLNRunTotals::Find(const void* Cell) const {
    auto it = std::find_if(FAccumulators.begin(), FAccumulators.end(), [Cell](const auto& a) { return a->Cell == Cell; });
    return it == FAccumulators.end() ? nullptr : it->get();
}

bool TLNRunTotals::Watches(const void* Cell) const {
    return std::any_of(FAccumulators.begin(), FAccumulators.end(), [Cell](const auto& a) { return a->Cell == Cell; });
}

// Must be called while the dataset still stands on the printed record, because the current field
// value is read here. Datasets are matched by address.
void TLNRunTotals::RecordPrinted(const TDataSet& Data) {
    for (auto& p : FAccumulators) {
        TAccumulator& a = *p;
        if (a.Data != &Data) continue;
        const TField& f = a.FieldOf();
        const TFieldValue& v = f.Value();
        a.Last = v;
        // A whole-group total adds the record to the group its band is printing now.
        TPartial* group = a.Request.WholeGroup && a.Group ? &a.Groups[a.Group->GroupNumber()] : nullptr;
        // Nulls are skipped: 10, null, 20 give a count of 2 and an average of 15. The group's
        // entry already exists by now, so a group with only nulls shows a count of 0 and not a
        // blank.
        if (IsNull(v)) continue;
        ++a.Count;
        if (group) ++group->Count;
        if (a.NeedsNumbers()) {
            TDecimal d;
            if (!DecimalOfValue(v, d))
                throw EReportError(TrFormat("handler %1: '%2' in field %3 of %4 is no number",
                                         {a.Handler, f.AsString(), f.FieldName(), Data.Name()}));
            a.Sum += d;
            // Take clears Sum but not Running: with 5 and 7, a print, then 3 and another print,
            // Sum gives 12 and 3 while Running gives 12 and 15.
            a.Running += d;
            if (group) group->Sum += d;
        }
        // The null test lets the first value in; on a tie the earlier value stays.
        if (a.Request.Kind == tkMin && (IsNull(a.Min) || CompareValues(f, v, a.Min) < 0)) a.Min = v;
        if (a.Request.Kind == tkMax && (IsNull(a.Max) || CompareValues(f, v, a.Max) > 0)) a.Max = v;
        if (group && a.Request.Kind == tkMin && (IsNull(group->Min) || CompareValues(f, v, group->Min) < 0))
            group->Min = v;
        if (group && a.Request.Kind == tkMax && (IsNull(group->Max) || CompareValues(f, v, group->Max) > 0))
            group->Max = v;
    }
}

std::optional<std::string> TLNRunTotals::Take(const void* Cell, uint64_t Stamp) {
    auto it = std::find_if(FAccumulators.begin(), FAccumulators.end(), [Cell](const auto& a) { return a->Cell == Cell; });
    if (it == FAccumulators.end()) return std::nullopt;
    TAccumulator& a = **it;
    // A repeated request for the same print gets the stored text. Computing again would show an
    // empty span, since the first call cleared the sums.
    if (a.Taken && a.Stamp == Stamp) return a.Text;
    const TField& f = a.FieldOf();
    const TFieldType kind = f.DataType();
    // The span comes in as arguments so that one formatter serves both the values since the last
    // print and a group's values. The running sum and last value are read from the accumulator
    // itself.
    auto textOf = [&](const TDecimal& Sum, int64_t Count, const TFieldValue& Min, const TFieldValue& Max) {
        switch (a.Request.Kind) {
            case tkSum: return f.DisplayTextOf(ValueOfDecimal(Sum, kind));
            case tkCount: return IntToStr(Count);
            case tkAvg: {
                // Six decimals beyond the values' own, then the zeros at the end dropped: 2.5, 3.333333.
                const int scale = std::min(TDecimal::MaxScale, Sum.Scale() + 6);
                // The zero test comes before the division, so an empty span prints blank. A sum of
                // 10.00 over 4 values is divided at scale 8, if MaxScale allows it, and 2.50000000
                // is shortened to 2.5.
                return Count == 0 ? std::string()
                                  : f.DisplayTextOf(ValueOfDecimal(Sum.DividedBy(Count, scale).Normalized(), kind));
            }
            case tkMin: return f.DisplayTextOf(Min);
            case tkMax: return f.DisplayTextOf(Max);
            case tkRunningSum: return f.DisplayTextOf(ValueOfDecimal(a.Running, kind));
            case tkLastPrinted: return f.DisplayTextOf(a.Last);
        }
        return std::string();
    };
    if (a.Request.WholeGroup) {
        // What the first run gathered for the group being printed; nothing known, nothing shown
        // (the first run itself, a group the first run did not have).
        a.Text.clear();
        // The earlier run's accumulator is found by the same cell pointer and its entry by group
        // number, so both runs must use the same cells and number their groups alike.
        const TAccumulator* known = FForecast && a.Group ? FForecast->Find(Cell) : nullptr;
        if (known) {
            auto g = known->Groups.find(a.Group->GroupNumber());
            if (g != known->Groups.end())
                a.Text = textOf(g->second.Sum, g->second.Count, g->second.Min, g->second.Max);
        }
    } else {
        a.Text = textOf(a.Sum, a.Count, a.Min, a.Max);
    }
    // Starts the next span, and must follow the formatting above, which reads these values.
    // Running, Last and Groups carry on.
    a.Sum = TDecimal();
    a.Count = 0;
    a.Min = a.Max = TFieldValue{};
    a.Taken = true;
    a.Stamp = Stamp;
    return a.Text;
}

}  // namespace linhagrafo
