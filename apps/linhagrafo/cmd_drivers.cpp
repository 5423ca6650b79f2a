// linhagrafo drivers: lists, shows, makes, changes, deletes, checks, exports and imports the
// printer drivers.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli.h"
#include "dialogs.h"
#include "driver_check.h"
#include "form_runner.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/replacing_file.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/driver_transfer.h"
#include "linhagrafo/printer/driver_values.h"
#include "linhagrafo/printer/transports.h"

namespace linhagrafo::cli {
namespace {

// Runs the drivers command: Run checks the words of the command line and hands control to one
// handler per subcommand, while edit and add go to the dialogs. The handlers work on the manager
// from PrnManager(), except import, which gives the file's bytes and the settings folder to
// ImportDrivers. Names arrive as UTF-8, are turned into Windows-1252 for the lookup and back into
// UTF-8 for output. new and set build a whole TDrvItem in a local and store it with a single
// PutDriver at the end, so a refused argument leaves the stored models as they were. Wrong usage
// is thrown as TUsageError, other refusals as Exception.
const char* const kHelp = TrMark(
    "usage: linhagrafo drivers list\n"
    "       linhagrafo drivers show NAME\n"
    "       linhagrafo drivers new NAME [--from MODEL]\n"
    "       linhagrafo drivers set NAME FIELD=VALUE...\n"
    "       linhagrafo drivers delete NAME\n"
    "       linhagrafo drivers check NAME [--dialect escp|escp2|proprinter|escpos]\n"
    "       linhagrafo drivers export FILE.reg [NAME...]\n"
    "       linhagrafo drivers import FILE.reg\n"
    "       linhagrafo drivers edit [NAME]\n"
    "       linhagrafo drivers add\n"
    "\n"
    "A driver is the table of escape sequences of one printer model.\n"
    "\n"
    "  list    every model name, the selected one marked with * (PREVIEW is built in and prints\n"
    "          plain text)\n"
    "  show    the fourteen commands of model NAME (letter case ignored), as typed and as bytes,\n"
    "          its character table and its document's commands\n"
    "  new     makes model NAME (upper-cased) with the commands of a common dot-matrix printer,\n"
    "          or a copy of MODEL with --from\n"
    "  set     changes fields of model NAME: a command field by its name (DraftText, RomanText,\n"
    "          SansSerifText, LetterText, Cpp5Text, Cpp8Text, Cpp10Text, Cpp12Text,\n"
    "          CondensedOnText, CondensedOffText, ItalicOnText, ItalicOffText, BoldOnText,\n"
    "          BoldOffText) set to decimal byte values separated by ';' (27;120;48) or '*' for\n"
    "          none; CharTable=TABLE for the character table the printer is set to (PC437,\n"
    "          PC850, PC860, ISO8859-1, WINDOWS-1252, or none), whose selecting command is sent\n"
    "          at the start of every document (CharTableText=... to give it yourself); the\n"
    "          document's commands InitText (initialise, the first bytes of every document),\n"
    "          LineSpacing6Text, LineSpacing8Text and PageLengthText (page length in lines, n\n"
    "          standing for the document's page lines: 27;67;n), empty to remove one\n"
    "  delete  removes model NAME (PADRAO and PREVIEW cannot be removed)\n"
    "  check   runs every font of model NAME through a printer of the ESC/P, ESC/P2, IBM\n"
    "          Proprinter or ESC/POS command set (the Language the driver names, else the one\n"
    "          its commands are of, unless --dialect says), and its own commands (InitText...):\n"
    "          fonts that leave the printer in another state (error), that do not print as\n"
    "          they say and empty commands (warnings). Exit status 1 when it found an error\n"
    "  export  writes every stored model (or the models NAME...) to FILE.reg (REGEDIT4), as a\n"
    "          Windows machine stores them, with their character tables and document's commands\n"
    "  import  takes the models of the driver key of FILE.reg (REGEDIT4 or a Unicode regedit\n"
    "          export): each 1469-byte binary value becomes a model, replacing one of the same\n"
    "          name; every other value is reported and skipped. Settings without drivers keep\n"
    "          PADRAO beside the imported ones. A file that does not parse imports nothing.\n"
    "          Exit status 1 when nothing was imported\n"
    "  edit    opens the driver editor over every model, at NAME (the selected driver without\n"
    "          one); applied changes, new names and deletions are saved. Exit status 1 when\n"
    "          nothing changed. Needs a display (DISPLAY or WAYLAND_DISPLAY)\n"
    "  add     opens the driver editor on a new model, named on \"Aplicar\". Exit status 1 when\n"
    "          none was added. Needs a display\n"
    "\n"
    "docs/drivers.md tells the fields, the .reg layout and how to check a table.\n"
    "Settings are read from $LINHAGRAFO_CONFIG_DIR, else $XDG_CONFIG_HOME/linhagrafo.\n");

// Two upper-case digits per byte with a space between bytes, so the bytes 27, 120, 48 give "1B 78
// 30"; no bytes give an empty string, which the callers show as "(none)".
std::string Hex(std::string_view Bytes) {
    std::string out;
    // Four is the exact need: a space, two digits and the closing zero.
    char buf[4];
    for (const char c : Bytes) {
        // The cast keeps a byte above 127 from being sign-extended, which would print FFFFFFE9 for
        // E9 and be cut off by the buffer.
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

// Binary mode matters because a .reg file may be UTF-16, whose bytes must reach the parser
// unchanged. An empty file comes back as an empty string: inserting nothing sets the fail state of
// s, not of in, and s is not tested.
std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw Exception(TrFormat("cannot open %1", {Path}));
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw Exception(TrFormat("cannot read %1", {Path}));
    return s.str();
}

// The mark compares names without regard to letter case, so a selected name stored in another case
// still finds its model.
int List() {
    TPrinterDriverManager& m = PrnManager();
    for (int i = 0; i < m.DriverCount(); ++i) {
        const std::string name = m.GetDriverName(i);
        std::cout << (SameText(name, m.DriverName()) ? "* " : "  ") << Cp1252ToUtf8(name) << '\n';
    }
    return 0;
}

// Prints three groups in one layout: the page's commands, the character table, then the optional
// values that are set. Each row has a label, the text as typed and the bytes it stands for, so a
// mistyped sequence can be seen next to its result.
int Show(const std::string& Name) {
    TPrinterDriverManager& m = PrnManager();
    const std::string name = Utf8ToCp1252(Name);
    const TDrvItem* item = m.FindDriver(name);
    if (!item) throw Exception(TrFormat("no driver named \"%1\" (see 'linhagrafo drivers list')", {Name}));
    const TPrinterPage& p = item->Page;
    std::cout << TrFormat("driver: %1", {Cp1252ToUtf8(p.Name.Get())}) << '\n';
    for (const auto& c : PageCommands()) {
        std::string label = c.What;
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        // resize both pads and cuts: a shorter label is filled up to 15 columns, a longer one
        // loses its end.
        label.resize(15, ' ');
        const std::string text = Cp1252ToUtf8((p.*c.Text).Get());
        std::cout << label << text;
        // A text of 24 bytes or more gets no padding here; the single space written next still
        // keeps it apart from the bytes.
        for (size_t i = text.size(); i < 24; ++i) std::cout << ' ';
        std::cout << ' ' << ((p.*c.Cmd).Empty() ? std::string(Tr("(none)")) : Hex((p.*c.Cmd).View())) << '\n';
    }
    const TDriverCharTable& t = item->CharTable;
    std::string label = Tr("Char table");
    label.resize(15, ' ');
    // Without a table there is no selecting command to show, so the row says instead how the text
    // is sent.
    if (t.Empty()) {
        std::cout << label << Tr("(none: text is sent as Windows-1252)") << '\n';
    } else {
        std::string text = t.Name + " " + t.SelectText;
        std::cout << label << text;
        for (size_t i = text.size(); i < 24; ++i) std::cout << ' ';
        const std::string cmd = t.SelectCmd();
        std::cout << ' ' << (cmd.empty() ? std::string(Tr("(none)")) : Hex(cmd)) << '\n';
    }
    // The optional values the driver has (none: nothing more is sent than the above).
    for (const auto& info : DriverValues()) {
        const std::string& text = item->Values.Get(info.Name);
        if (text.empty()) continue;
        std::string valueLabel = info.Name;
        // These labels are field names that the user types back into set, so they must not be cut.
        // LineSpacing6Text has 16 characters and becomes 17 with its space, pushing the row to the
        // right; InitText has 8 and is padded to 15.
        if (valueLabel.size() >= 15) valueLabel += ' ';
        valueLabel.resize(std::max<size_t>(valueLabel.size(), 15), ' ');
        std::cout << valueLabel << text;
        for (size_t i = text.size(); i < 24; ++i) std::cout << ' ';
        std::string shown;
        if (info.Kind == TDriverValueKind::CountCommand) {
            // The bytes with the number of lines left as n: each document gives its own.
            std::stringstream pieces(text);
            std::string piece;
            while (std::getline(pieces, piece, ';')) {
                // The pieces are converted one by one because n is no byte value and has to
                // survive as a letter: 27;67;n is shown as "1B 43 n". A piece that yields no bytes
                // adds neither text nor a space.
                const std::string b = piece == "n" || piece == "N" ? std::string("n") : Hex(StrToPrnCommand(piece));
                if (!b.empty()) shown += (shown.empty() ? "" : " ") + b;
            }
        } else if (info.Kind == TDriverValueKind::Command) {
            shown = Hex(DriverValueBytes(info, text, 0));
        } else {
            // A value that is not a command has no bytes, so its text is repeated in the last
            // column.
            shown = text;
        }
        std::cout << ' ' << (shown.empty() ? std::string(Tr("(none)")) : shown) << '\n';
    }
    return 0;
}

// A command text as the driver editor lets one type it: decimal byte values (0 to 255)
// separated by ";", or "*" for none; at most 50 characters, the size of the field.
void CheckCommandText(const std::string& Field, const std::string& Text) {
    // Throws on each call, so the checks below need no return after it and the first fault found
    // is the one reported.
    auto bad = [&](const std::string& Why) {
        throw Exception(TrFormat("%1=%2: %3 (decimal byte values separated by ';', as 27;120;48, or * for none)",
                                 {Field, Text, Why}));
    };
    // The length is checked before anything else, since the text is later put into a field of this
    // capacity.
    if (Text.size() > TPrinterPage::CommandCapacity)
        bad("longer than " + std::to_string(TPrinterPage::CommandCapacity) + " characters");
    if (Text == "*" || Text.empty()) return;
    std::stringstream pieces(Text);
    std::string piece;
    while (std::getline(pieces, piece, ';')) {
        // An empty piece catches a doubled separator, as in 27;;48. Letting only digits through
        // also rules out signs and spaces, which stoi would accept.
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) bad("'" + piece + "' is not a byte value");
        // The length test comes first and guards stoi: at most three digits are converted, so the
        // call cannot overflow. 255 passes, while 256 and 0027 are refused.
        if (piece.size() > 3 || std::stoi(piece) > 255) bad(piece + " is more than a byte (255)");
    }
    // getline gives no empty last piece after a final separator, so "27;120;" would pass the loop
    // with two good pieces; it has to be caught here.
    if (Text.back() == ';') bad("it ends with ';'");
}

// Looks the model up or throws, so callers need no null check. The reference leads to the item the
// manager found, not to a copy: New and Set copy it into a local before changing anything, Check
// reads it through a const reference, and Delete calls this just for the exception. Writing
// through the result would change the model without going through PutDriver.
TDrvItem& ExistingModel(TPrinterDriverManager& M, const std::string& Name) {
    const TDrvItem* item = M.FindDriver(Utf8ToCp1252(Name));
    if (!item) throw Exception(TrFormat("no driver named \"%1\" (see 'linhagrafo drivers list')", {Name}));
    return const_cast<TDrvItem&>(*item);
}

int New(const std::string& Name, const std::string& From) {
    TPrinterDriverManager& m = PrnManager();
    // Converting first makes the later length check count Windows-1252 bytes, the form that is
    // stored: an accented letter such as É counts as one there, but as two in UTF-8.
    const std::string name = UpperCase(Utf8ToCp1252(Name));
    if (name.empty()) throw TUsageError{Tr("new needs a driver name")};
    if (name.size() > TPrinterPage::NameCapacity)
        throw Exception(TrFormat("\"%1\": a driver name has at most %2 characters",
                                 {Name, std::to_string(TPrinterPage::NameCapacity)}));
    if (name == PreviewDriverName) throw Exception(Tr("PREVIEW is built in and prints plain text"));
    // PutDriver is also what Set uses to store a changed model, so an existing name is turned away
    // here, before it gets that far.
    if (m.FindDriver(name))
        throw Exception(TrFormat("a driver named \"%1\" exists (change it with 'linhagrafo drivers set')", {Name}));
    // With --from the whole item is copied, character table and optional values included; without
    // it just the page is filled and the other two stay as a new TDrvItem has them.
    TDrvItem item;
    if (!From.empty())
        item = ExistingModel(m, From);
    else
        item.Page = NewModelPage(0);
    // Must follow the copy, which brought the source model's name with it; otherwise the item
    // would be stored under that name.
    item.Page.Name.Set(name);
    m.PutDriver(item);
    Status() << (From.empty() ? TrFormat("created %1", {Cp1252ToUtf8(name)})
                              : TrFormat("created %1 from %2", {Cp1252ToUtf8(name), From}))
             << '\n';
    return 0;
}

// Applies the assignments in order to a copy and stores it once at the end, so an error in the
// third assignment also drops the first two. When a field is given twice, the later value stands.
// The character table and its selecting command depend on each other and on the language, so they
// are settled after the loop, whatever the order of the words.
int Set(const std::string& Name, const std::vector<std::string>& Assignments) {
    TPrinterDriverManager& m = PrnManager();
    if (SameText(Name, PreviewDriverName))
        throw Exception(Tr("PREVIEW is built in and prints plain text: it has no commands to set"));
    TDrvItem item = ExistingModel(m, Name);
    // These record what this command line gave, as opposed to what the model already had; the
    // steps after the loop need that difference.
    bool tableGiven = false, tableTextGiven = false;
    for (const auto& a : Assignments) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos) throw TUsageError{TrFormat("'%1' is not FIELD=VALUE", {a})};
        // Splits at the first '=', so a further one stays in the value. BoldOnText=27;69 has it at
        // index 10, giving the field BoldOnText and the value 27;69.
        const std::string field = a.substr(0, eq), value = a.substr(eq + 1);
        if (SameText(field, "CharTable")) {
            tableGiven = true;
            if (value.empty() || SameText(value, "none")) {
                // Drops the table's name and its selecting command together.
                item.CharTable = {};
                continue;
            }
            const TCharTableInfo* info = FindCharTable(value);
            if (!info) {
                std::string names;
                for (const auto& t : CharTables()) names += std::string(names.empty() ? "" : ", ") + t.Name;
                throw Exception(TrFormat("CharTable=%1: no such character table (%2 or none)", {value, names}));
            }
            // Takes the spelling of the known table, not the one typed. The selecting command
            // still belongs to the previous table at this point and is replaced after the loop
            // unless CharTableText is given.
            item.CharTable.Name = info->Name;
            continue;
        }
        if (const TDriverValueInfo* info = FindDriverValue(field)) {
            // An empty answer means the value is accepted. The hint about byte values is left out
            // for a Word, which is not written as bytes.
            if (const std::string why = DriverValueError(*info, value); !why.empty()) {
                if (info->Kind == TDriverValueKind::Word)
                    throw Exception(TrFormat("%1=%2: %3", {info->Name, value, why}));
                throw Exception(TrFormat("%1=%2: %3 (decimal byte values separated by ';', as 27;120;48, or * for none)",
                                         {info->Name, value, why}));
            }
            item.Values.Set(info->Name, value);
            continue;
        }
        if (SameText(field, "CharTableText")) {
            CheckCommandText(field, value);
            tableTextGiven = true;
            // An empty value is stored as "*", the mark for no command, so the table is kept and
            // nothing selects it.
            item.CharTable.SelectText = value.empty() ? "*" : value;
            continue;
        }
        const auto& commands = PageCommands();
        const auto c = std::find_if(commands.begin(), commands.end(), [&](const TPageCommand& p) { return SameText(p.Field, field); });
        if (c == commands.end())
            throw TUsageError{TrFormat("unknown field '%1' (see 'linhagrafo drivers --help')", {field})};
        CheckCommandText(c->Field, value);
        (item.Page.*c->Text).Set(value);
    }
    // A newly named table without a command of its own gets the known command for the printer's
    // command set. A model that merely has other fields changed keeps the command it has.
    if (!item.CharTable.Empty() && tableGiven && !tableTextGiven) {
        // The selecting command of the command set the table's own commands are of.
        const TCharTableInfo* info = FindCharTable(item.CharTable.Name);
        // A copy is translated so that CheckDriver sees the commands as just edited, while
        // item.Page keeps just the edits made above.
        TPrinterPage translated = item.Page;
        TPrinterDriverManager::Translate(translated);
        const TPrinterLanguage language = item.Values.Language();
        // The language named by the driver decides; the commands are examined for their command
        // set when it names none. The check gets an empty character table because the command for
        // the new one is still to be chosen.
        const bool ibm = language == plProprinter ||
                         (language == plNone && CheckDriver(translated, {}).Dialect == escp::TDialect::Proprinter);
        // ESC/POS is tested first, then Proprinter; the remaining languages, and a driver whose
        // commands are not found to be Proprinter, take the ESC/P command.
        item.CharTable.SelectText = language == plEscPos ? info->EscPosSelectText
                                    : ibm                ? info->ProprinterSelectText
                                                         : info->EscPSelectText;
    }
    // A selecting command cannot stand without a table. CharTableText alone on a model with no
    // table is refused; together with CharTable=none it is accepted and the text is cleared.
    if (item.CharTable.Empty()) {
        if (tableTextGiven && !tableGiven)
            throw Exception(TrFormat("CharTableText: %1 names no character table (set CharTable=... with it)", {Name}));
        item.CharTable.SelectText.clear();
    }
    m.PutDriver(item);
    Status() << TrFormat("changed %1", {Cp1252ToUtf8(item.Page.Name.Get())}) << '\n';
    return 0;
}

int Delete(const std::string& Name) {
    TPrinterDriverManager& m = PrnManager();
    // Upper-cased before the comparison, so "padrao" is refused just as PADRAO is.
    const std::string name = UpperCase(Utf8ToCp1252(Name));
    // As the driver editor refuses it: every run falls back on these two.
    if (name == DefaultDriverName || name == PreviewDriverName)
        throw Exception("o Modelo " + Name + " não pode ser excluido !");
    // Called for its exception: a name that is not stored ends here with a message instead of a
    // report of a deletion.
    ExistingModel(m, Name);
    m.Delete(name);
    Status() << TrFormat("deleted %1", {Cp1252ToUtf8(name)}) << '\n';
    return 0;
}

// Prints the findings and returns 1 when there is at least one error; warnings alone give 0, so a
// script can test the exit status.
int Check(const std::string& Name, const std::string& Dialect) {
    TPrinterDriverManager& m = PrnManager();
    const TDrvItem& item = ExistingModel(m, Name);
    // Filled by exactly one branch of the chain below; an unknown dialect throws before anything
    // is printed. r.Dialect then tells which command set was used, also when CheckDriver chose it
    // itself.
    TDriverCheck r;
    // A driver that names its printer language is read in it; one that does not, in the command
    // set its commands are of.
    const TPrinterLanguage language = item.Values.Language();
    if (Dialect.empty() && language != plNone)
        r = CheckDriver(item.Page, item.CharTable, DialectOf(language), item.Values);
    else if (Dialect.empty())
        r = CheckDriver(item.Page, item.CharTable);
    else if (Dialect == "escpos")
        r = CheckDriver(item.Page, item.CharTable, escp::TDialect::EscPos, item.Values);
    else if (Dialect == "escp")
        r = CheckDriver(item.Page, item.CharTable, escp::TDialect::EscP);
    else if (Dialect == "escp2")
        r = CheckDriver(item.Page, item.CharTable, escp::TDialect::EscP2);
    else if (Dialect == "proprinter")
        r = CheckDriver(item.Page, item.CharTable, escp::TDialect::Proprinter);
    else
        throw TUsageError{TrFormat("--dialect %1: escp, escp2, proprinter or escpos", {Dialect})};
    std::cout << TrFormat("driver %1, read as %2 commands, character table %3",
                          {Cp1252ToUtf8(item.Page.Name.Get()), DialectName(r.Dialect),
                           item.CharTable.Empty() ? std::string(Tr("none")) : item.CharTable.Name})
              << '\n';
    int errors = 0, warnings = 0;
    for (const auto& e : r.EmptyCommands) {
        std::cout << TrFormat("warning: empty command %1", {e}) << '\n';
        ++warnings;
    }
    for (const auto& f : r.Findings) {
        std::cout << TrFormat(f.Error ? TrMark("error: %1") : TrMark("warning: %1"), {f.Message}) << '\n';
        // The conditional yields the counter itself, not its value, so the increment reaches the
        // right one.
        ++(f.Error ? errors : warnings);
    }
    // The errors are put into words first and then inserted into the warnings sentence, because
    // one plural form cannot serve two counts: 1 and 2 give "1 error, 2 warnings".
    const std::string errorCount =
        TrFormatPlural("%1 error", "%1 errors", static_cast<unsigned long>(errors), {std::to_string(errors)});
    std::cout << TrFormatPlural("%1, %2 warning", "%1, %2 warnings", static_cast<unsigned long>(warnings),
                                {errorCount, std::to_string(warnings)})
              << '\n';
    return errors ? 1 : 0;
}

// The export is built in memory before the target is opened, so a failure in ExportDrivers leaves
// the target untouched. From there two ways lead to a descriptor, a replacing file or the path
// itself, and both share the writing and closing below.
int Export(const std::string& Path, const std::vector<std::string>& Names) {
    std::vector<std::string> names;
    for (const auto& n : Names) names.push_back(Utf8ToCp1252(n));
    const std::string bytes = ExportDrivers(PrnManager(), names);
    // Written beside the file and renamed onto it once whole: a full disk leaves an earlier
    // export as it was. Each failure names the file and the system's reason.
    // A device or a FIFO (/dev/stdout) is written as it is.
    const bool replacing = TReplacingFile::Replaces(Path);
    TReplacingFile out(Path);
    // There is no O_CREAT because this way is for a target that is already there, such as a
    // device. O_NOCTTY keeps a terminal opened here from becoming the controlling one.
    const int fd = replacing ? out.Open() : ::open(Path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw Exception(TrFormat("cannot create %1: %2", {Path, std::strerror(errno)}));
    try {
        WriteFully(Path, bytes, [fd](const char* P, size_t N) { return ::write(fd, P, N); });
    } catch (...) {
        ::close(fd);
        // The descriptor is closed by hand since nothing owns it here; rethrowing skips Commit, so
        // a half-written export does not take the place of the earlier file.
        throw;
    }
    // Closing can report a write error that write itself did not, so it is checked, and it comes
    // before Commit: the rename happens after the data was accepted. Commit returns its error
    // number, whereas close leaves it in errno.
    if (::close(fd) != 0) throw Exception(TrFormat("cannot write %1: %2", {Path, std::strerror(errno)}));
    if (const int err = replacing ? out.Commit() : 0; err != 0)
        throw Exception(TrFormat("cannot write %1: %2", {Path, std::strerror(err)}));
    return 0;
}

int Import(const std::string& Path) {
    const std::string bytes = ReadFile(Path);
    TDriverImportResult r = ImportDrivers(bytes, Path, SettingsFolder());
    // Skipped entries are listed first, and on standard error, so the user sees them even when the
    // run ends below with nothing imported.
    for (const auto& s : r.Skipped)
        std::cerr << "linhagrafo drivers import: " << TrFormat("skipped %1", {Cp1252ToUtf8(s)}) << '\n';
    for (const auto& n : r.Imported) {
        // Imported holds the replaced names too; a name that is also in Replaced is just reported
        // with another word.
        const bool replaced = std::find(r.Replaced.begin(), r.Replaced.end(), n) != r.Replaced.end();
        Status() << TrFormat(replaced ? TrMark("replaced %1") : TrMark("imported %1"), {Cp1252ToUtf8(n)}) << '\n';
    }
    // The plural follows the number of skipped entries, since one form cannot follow two numbers;
    // the drivers are written as "driver(s)" for that reason. The line comes before the check for
    // an empty result, so a failed import still shows its counts.
    Status() << TrFormatPlural("%1 driver(s) imported, %2 entry skipped", "%1 driver(s) imported, %2 entries skipped",
                               r.Skipped.size(), {std::to_string(r.Imported.size()), std::to_string(r.Skipped.size())})
             << '\n';
    // A run that changed nothing did not do what was asked.
    if (r.Imported.empty()) throw Exception(TrFormat("nothing imported from %1", {Path}));
    return 0;
}

// Checks the subcommand, its options and its number of arguments before calling a handler, so the
// handlers can index and use their arguments without checking the count.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs parsed = ParseArgs(Words, {"--from", "--dialect"}, {});
    const std::vector<std::string>& Args = parsed.Positional;
    if (Args.empty())
        throw TUsageError{Tr("a subcommand is needed: list, show, new, set, delete, check, export, import, edit or add")};
    const std::string& sub = Args[0];
    static const std::vector<std::string> subs = {"list", "show", "new", "set", "delete", "check", "export", "import", "edit", "add"};
    if (std::find(subs.begin(), subs.end(), sub) == subs.end())
        throw TUsageError{TrFormat("unknown subcommand '%1'", {sub})};
    // The parser accepts both options for every subcommand; these two tests stop one from being
    // silently ignored where it has no meaning.
    if (parsed.Has("--from") && sub != "new") throw TUsageError{Tr("--from belongs to 'drivers new'")};
    if (parsed.Has("--dialect") && sub != "check") throw TUsageError{Tr("--dialect belongs to 'drivers check'")};
    // The driver editor: a model name at most, and a new model needs none.
    if (sub == "edit" || sub == "add") {
        // The count includes the subcommand itself, so Args[most] is the first word too many: for
        // "edit A B" the limit is 2 and B is reported.
        const size_t most = sub == "edit" ? 2 : 1;
        if (Args.size() > most) throw TUsageError{TrFormat("unexpected argument '%1'", {Args[most]})};
        return sub == "add" ? AddDriver() : EditDrivers(Args.size() > 1 ? Args[1] : std::string());
    }
    const bool file = sub == "export" || sub == "import";
    if (sub != "list" && Args.size() < 2)
        throw TUsageError{TrFormat(file ? TrMark("%1 needs a file name") : TrMark("%1 needs a driver name"), {sub})};
    if (sub == "set") {
        // Needs its own minimum: the general test above is content with a name, and Set without
        // assignments would store the model unchanged and report a change.
        if (Args.size() < 3) throw TUsageError{Tr("set needs FIELD=VALUE after the driver name")};
        return Set(Args[1], std::vector<std::string>(Args.begin() + 2, Args.end()));
    }
    // Leaves before the upper limit below because it takes a list of names, which may be empty.
    if (sub == "export") return Export(Args[1], std::vector<std::string>(Args.begin() + 2, Args.end()));
    const size_t want = sub == "list" ? 1 : 2;
    if (Args.size() > want) throw TUsageError{TrFormat("unexpected argument '%1'", {Args[want]})};
    if (sub == "list") return List();
    if (sub == "show") return Show(Args[1]);
    if (sub == "new") return New(Args[1], parsed.Get("--from"));
    if (sub == "delete") return Delete(Args[1]);
    if (sub == "check") return Check(Args[1], parsed.Get("--dialect"));
    // Reached by import alone, as the other subcommands have returned by now. A name added to subs
    // without a line of its own above would end up here and be run as an import.
    return Import(Args[1]);
}

// Constructed during start-up, before main runs, which is how the command's name, summary and Run
// become known without a call from elsewhere in this code.
const TCommandRegistration kRegistration{
    {"drivers", TrMark("list, show, make, change, check, export and import printer drivers"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
