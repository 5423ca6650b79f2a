#pragma once
// `linhagrafo drivers check`: every printer font of a driver table run through the test printer
// (src/escp), which reads the bytes as the printers' command references say. A font is fine when
// its start command selects what it names and its end command brings the printer back to where it
// was: a table whose 5 cpp leaves the printer double width prints every later text expanded.
#include <string>
#include <vector>

#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/printer/driver_values.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo::cli {

// The fourteen commands of a page: the field the user types ("DraftText"), the field of its bytes,
// and what it is for ("Draft", "5 cpp", "bold on").
struct TPageCommand {
    const char* Field;
    const char* What;
    TPrinterPage::TCommand TPrinterPage::*Text;
    TPrinterPage::TCommand TPrinterPage::*Cmd;
};
const std::vector<TPageCommand>& PageCommands();

struct TDriverFinding {
    bool Error = false;    // the printer ends up in another state, or a command is not understood
    std::string Message;   // "every 5 cpp font leaves the printer double width"
};

struct TDriverCheck {
    escp::TDialect Dialect = escp::TDialect::EscP2;
    std::vector<std::string> EmptyCommands;  // "Cpp8Text (8 cpp)"
    std::vector<TDriverFinding> Findings;
    bool HasErrors() const;
};

// "ESC/P (9-pin)", "ESC/P2 (24-pin)", "IBM Proprinter", "ESC/POS (receipt printer)".
std::string DialectName(escp::TDialect Dialect);
// The printer of the tests that speaks Language (ESC/P2 for plNone, as drivers are read by default).
escp::TDialect DialectOf(TPrinterLanguage Language);

// Runs the 80 fonts (4 types, 4 styles, 5 sizes) of Page, after the command that selects Table,
// on a printer of Dialect.
TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect);
// The same, and the driver's own command values (InitText, EndText, DrawerText...) on their own:
// each must be commands the printer knows.
TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table, escp::TDialect Dialect,
                         const TDriverValues& Values);
// The same on the dialect whose commands the table uses: ESC/P (9-pin) when the 9-pin set knows
// every one, else ESC/P2 unless the table holds commands that only the Proprinter knows (and none
// it does not).
TDriverCheck CheckDriver(const TPrinterPage& Page, const TDriverCharTable& Table);
// That dialect alone, without the findings (what a form's check needs to read the form's fonts).
escp::TDialect DriverDialect(const TPrinterPage& Page, const TDriverCharTable& Table);

}  // namespace linhagrafo::cli
