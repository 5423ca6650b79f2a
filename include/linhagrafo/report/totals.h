#pragma once
// Totals for stored reports: a data cell whose OnPrint is bound to a handler named for a total
// prints it in place of its field's value, with no code of the application's.
//
//   Sum_<FIELD>          the sum of FIELD over the records printed since this cell last printed;
//                        in a group footer that is the group's total, in a page footer the page's,
//                        in the summary the report's
//   Count_<FIELD>        how many of those records have FIELD not null
//   Avg_<FIELD>          their average (blank when there is none)
//   Min_<FIELD>, Max_<FIELD>  the least and the greatest value (blank when there is none)
//   RunningSum_<FIELD>   the sum over every record printed so far in the run; never resets
//   LastPrinted_<FIELD>  FIELD in the last record printed (a group footer names the group that
//                        ended, not the record the dataset already stands on)
//   GroupSum_, GroupCount_, GroupAvg_, GroupMin_, GroupMax_<FIELD>  in a group band (its header)
//                        or in its group footer: that total over the whole group the band is
//                        printing, the header's before any of its records has printed. The report
//                        learns them from a first run that sends nothing (TLinhagrafo::FirstRun).
//
// FIELD belongs to the cell's dataset (the cell's DataSet, else its line's, else its band's). A
// record counts when a detail or sub-detail band over that dataset prints it, once: memo lines that
// continue it do not count it again, and a band whose BeforePrint refuses it does not count it.
// Sums are exact decimals (data/decimal.h), so amounts add up to the cent. Each result is written
// as the field writes its own values: its display format, else the locale's number form; a count
// is a plain whole number.
#include "linhagrafo/config.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/decimal.h"

namespace linhagrafo {

class TLinhagrafo;
class TLNCustomBand;
class TTextCell;

enum TLNTotalKind { tkSum, tkCount, tkAvg, tkMin, tkMax, tkRunningSum, tkLastPrinted };

// What a handler name asks for: "Sum_total" is {tkSum, "total"}; "GroupSum_total" is {tkSum,
// "total", WholeGroup}.
struct LINHAGRAFO_EXPORT TLNTotalRequest {
    TLNTotalKind Kind = tkSum;
    std::string FieldName;
    bool WholeGroup = false;  // the total of the group being printed, known from a first run
};

// The cell OnPrint handler that shows the report's page count: the cell's Text with "{page}"
// replaced by the page number and "{pages}" by the number of pages ("Página {page} de {pages}");
// a Text without "{pages}" is followed by the count. The count comes from a first run.
inline constexpr std::string_view PageCountHandlerName = "PageCount";
// Registers PageCount in TEventRegistry.
LINHAGRAFO_EXPORT void RegisterPageCountHandler();

// The prefixes of the handler names: "Sum_" to "LastPrinted_" in the order of TLNTotalKind, then
// "GroupSum_" to "GroupMax_".
LINHAGRAFO_EXPORT const std::vector<std::string_view>& TotalHandlerPrefixes();
// The request a handler name stands for, or nothing when it is no total's name (or names no field).
LINHAGRAFO_EXPORT std::optional<TLNTotalRequest> ParseTotalHandlerName(std::string_view Name);

// Registers Name in TEventRegistry as a cell OnPrint handler that prints the total it names.
// Returns false (and registers nothing) for a name that is no total's.
LINHAGRAFO_EXPORT bool RegisterTotalHandler(const std::string& Name);

// The totals of one run: one accumulator per cell that shows a total. A plain class, so that it is
// tested without a report.
class LINHAGRAFO_EXPORT TLNRunTotals {
public:
    TLNRunTotals();
    ~TLNRunTotals();
    TLNRunTotals(const TLNRunTotals&) = delete;
    TLNRunTotals& operator=(const TLNRunTotals&) = delete;

    // The accumulators for every cell of Report whose OnPrint handler names a total; null when
    // there is none, so a report without totals pays nothing.
    static std::unique_ptr<TLNRunTotals> ForReport(const TLinhagrafo& Report);
    // Whether a run of Report needs to know what comes later: a cell shows the page count
    // ("PageCount") or the total of a whole group ("GroupSum_..."). Such a report is run once
    // without output first (TLinhagrafo::FirstRun).
    static bool NeedsFirstRun(const TLinhagrafo& Report);
    // The group band whose groups a cell of Band totals with a whole-group total: Band itself when
    // it is a group band, else the group band whose FooterBand Band is; null for any other band.
    static const TLNCustomBand* GroupOfBand(const TLinhagrafo& Report, const TLNCustomBand& Band);

    // The totals of the first run of the same report: a whole-group total shows what they gathered
    // for the group being printed (none: blank). Not owned.
    void SetForecast(const TLNRunTotals* Forecast) { FForecast = Forecast; }

    // Adds the accumulator of Cell (any address that names it), over the records of Data. Handler
    // is the handler's name, for messages.
    // Group is the group band of a whole-group total.
    void Watch(const void* Cell, TDataSet* Data, const TLNTotalRequest& Request, const std::string& Handler,
               const TLNCustomBand* Group = nullptr);
    bool Watches(const void* Cell) const;

    // A band of Data printed Data's current record: every accumulator over Data takes its value.
    // Raises Exception naming the handler when the dataset has no such field, and when a sum or an
    // average meets a value that is no number.
    void RecordPrinted(const TDataSet& Data);

    // The text Cell shows now, and the start of its next span (the records it counts begin again;
    // RunningSum_ and LastPrinted_ keep theirs). Asked again with the same Stamp (the same print of
    // the cell: its handler is called twice per print) it gives the same text without starting
    // again. A cell that is not watched gives nothing.
    std::optional<std::string> Take(const void* Cell, uint64_t Stamp);

private:
    struct TAccumulator;
    const TAccumulator* Find(const void* Cell) const;
    std::vector<std::unique_ptr<TAccumulator>> FAccumulators;
    const TLNRunTotals* FForecast = nullptr;
};

}  // namespace linhagrafo
