/*
 * Computes totals for report cells whose print handler is named by a prefix and a field, such as
 * Sum_Valor. ForReport walks the bands, lines and cells and sets up one accumulator for each such
 * cell. RecordPrinted feeds a dataset's current record into the accumulators that read it, and the
 * handler made by RegisterTotalHandler calls Take for the cell's text, which also starts the next
 * group. A record must be recorded before the cell that totals it prints, or it falls into the
 * following total.
 */
#include "linhagrafo/report/totals.h"

#include <algorithm>
#include <functional>

#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

const std::vector<std::string_view>& TotalHandlerPrefixes() {
    // The position of a prefix is cast to TLNTotalKind, so this order must match the enumerators.
    static const std::vector<std::string_view> prefixes{"Sum_", "Count_", "Avg_", "Min_", "Max_", "RunningSum_",
                                                        "LastPrinted_"};
    return prefixes;
}

std::optional<TLNTotalRequest> ParseTotalHandlerName(std::string_view Name) {
    const auto& prefixes = TotalHandlerPrefixes();
    for (size_t k = 0; k < prefixes.size(); ++k) {
        // A bare prefix is refused because it names no field. "Sum_Valor" matches at k = 0 and
        // leaves "Valor"; "RunningSum_Valor" does not start with "Sum_", so the order of tests
        // cannot confuse the two.
        if (Name.size() <= prefixes[k].size() || Name.substr(0, prefixes[k].size()) != prefixes[k]) continue;
        return TLNTotalRequest{static_cast<TLNTotalKind>(k), std::string(Name.substr(prefixes[k].size()))};
    }
    return std::nullopt;
}

bool RegisterTotalHandler(const std::string& Name) {
    if (!ParseTotalHandlerName(Name)) return false;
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
        // A cell without an accumulator keeps the text it came with.
        if (auto text = totals->Take(cell, stamp)) Text = std::move(*text);
    };
    TEventRegistry::Instance().Register(Name, handler);
    return true;
}

// ---------------------------------------------------------------- accumulators

struct TLNRunTotals::TAccumulator {
    const void* Cell = nullptr;
    // Not owned, and may be null: the error is raised when FieldOf needs it, not when the cell is
    // watched.
    TDataSet* Data = nullptr;
    TLNTotalRequest Request;
    std::string Handler;
    // Since the cell last printed:
    TDecimal Sum;
    // Counts non-null values only, so it is also the right divisor for the average.
    int64_t Count = 0;
    TFieldValue Min, Max;
    // Over the whole run:
    TDecimal Running;
    TFieldValue Last;
    // The text of the cell's current print.
    bool Taken = false;
    uint64_t Stamp = 0;
    std::string Text;

    TField& FieldOf() const {
        TField* f = Data ? Data->FindField(Request.FieldName) : nullptr;
        if (!Data) throw EReportError(TrFormat("handler %1 has no dataset to read %2 from", {Handler, Request.FieldName}));
        if (!f)
            throw EReportError(
                TrFormat("handler %1: dataset %2 has no field %3", {Handler, Data->Name(), Request.FieldName}));
        return *f;
    }
    bool NeedsNumbers() const {
        return Request.Kind == tkSum || Request.Kind == tkAvg || Request.Kind == tkRunningSum;
    }
};

namespace {

// Numbers by value, anything else by its text: amounts as numbers, names in byte order.
int CompareValues(const TField& F, const TFieldValue& A, const TFieldValue& B) {
    TDecimal x, y;
    // Both sides must convert, or both are compared as text: 9 is below 10 as numbers, but "9"
    // comes after "10" as text.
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
TLNRunTotals::~TLNRunTotals() = default;

// Returns null when no cell has a total handler, so callers must test the result.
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
                totals->Watch(cell, CellDataSet(*cell, *line, *band), *request, handler);
            }
        }
    return totals;
}

void TLNRunTotals::Watch(const void* Cell, TDataSet* Data, const TLNTotalRequest& Request, const std::string& Handler) {
    auto a = std::make_unique<TAccumulator>();
    a->Cell = Cell;
    a->Data = Data;
    a->Request = Request;
    a->Handler = Handler;
    FAccumulators.push_back(std::move(a));
}

bool TLNRunTotals::Watches(const void* Cell) const {
    return std::any_of(FAccumulators.begin(), FAccumulators.end(), [Cell](const auto& a) { return a->Cell == Cell; });
}

void TLNRunTotals::RecordPrinted(const TDataSet& Data) {
    for (auto& p : FAccumulators) {
        TAccumulator& a = *p;
        // Matched by address: two cells on one dataset are both fed, each into its own
        // accumulator.
        if (a.Data != &Data) continue;
        const TField& f = a.FieldOf();
        const TFieldValue& v = f.Value();
        // Set before the null test, so a null in the latest record replaces the earlier value; the
        // other totals skip nulls.
        a.Last = v;
        if (IsNull(v)) continue;
        ++a.Count;
        if (a.NeedsNumbers()) {
            TDecimal d;
            if (!DecimalOfValue(v, d))
                throw EReportError(TrFormat("handler %1: '%2' in field %3 of %4 is no number",
                                         {a.Handler, f.AsString(), f.FieldName(), Data.Name()}));
            a.Sum += d;
            // Grows together with Sum, but Take never clears it.
            a.Running += d;
        }
        // A null Min means no value yet, so the first one seeds it; on a tie the earlier value
        // stays.
        if (a.Request.Kind == tkMin && (IsNull(a.Min) || CompareValues(f, v, a.Min) < 0)) a.Min = v;
        if (a.Request.Kind == tkMax && (IsNull(a.Max) || CompareValues(f, v, a.Max) > 0)) a.Max = v;
    }
}

std::optional<std::string> TLNRunTotals::Take(const void* Cell, uint64_t Stamp) {
    auto it = std::find_if(FAccumulators.begin(), FAccumulators.end(), [Cell](const auto& a) { return a->Cell == Cell; });
    if (it == FAccumulators.end()) return std::nullopt;
    TAccumulator& a = **it;
    // A second call for the same print must repeat the text, since the first one cleared the sums:
    // a total of 15 would otherwise turn into 0.
    if (a.Taken && a.Stamp == Stamp) return a.Text;
    const TField& f = a.FieldOf();
    const TFieldType kind = f.DataType();
    switch (a.Request.Kind) {
        case tkSum: a.Text = f.DisplayTextOf(ValueOfDecimal(a.Sum, kind)); break;
        case tkCount: a.Text = IntToStr(a.Count); break;
        case tkAvg: {
            // Six decimals beyond the values' own, then the zeros at the end dropped: 2.5, 3.333333.
            const int scale = std::min(TDecimal::MaxScale, a.Sum.Scale() + 6);
            // With no values the average is blank, which also avoids dividing by zero.
            a.Text = a.Count == 0 ? std::string()
                                  : f.DisplayTextOf(ValueOfDecimal(a.Sum.DividedBy(a.Count, scale).Normalized(), kind));
            break;
        }
        case tkMin: a.Text = f.DisplayTextOf(a.Min); break;
        case tkMax: a.Text = f.DisplayTextOf(a.Max); break;
        case tkRunningSum: a.Text = f.DisplayTextOf(ValueOfDecimal(a.Running, kind)); break;
        case tkLastPrinted: a.Text = f.DisplayTextOf(a.Last); break;
    }
    // Starts the next group; Running and Last carry on. With 10 and 5 before one print and 7
    // before the next, a sum gives 15 then 7, a running sum 15 then 22.
    a.Sum = TDecimal();
    a.Count = 0;
    a.Min = a.Max = TFieldValue{};
    a.Taken = true;
    a.Stamp = Stamp;
    return a.Text;
}

}  // namespace linhagrafo
