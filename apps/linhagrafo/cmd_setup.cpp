// linhagrafo setup: the printer dialog on the stored settings.
#include <iostream>

#include "cli.h"
#include "dialogs.h"
#include "form_runner.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_list.h"
#include "linhagrafo/report/printer_setup.h"

namespace linhagrafo::cli {
namespace {

const char* const kHelp = TrMark(
    "usage: linhagrafo setup\n"
    "\n"
    "Opens the printer dialog (\"Imprimir\") on the stored settings: the printer or the output file\n"
    "(\"Arquivo\", whose \"Procurar...\" picks the file), printing without the spool server, and\n"
    "the driver model, which \"Adicionar\", \"Editar\" and \"Excluir\" change in the driver editor.\n"
    "What the person confirms with \"Ok\" is kept: spool use and driver in the settings; the output\n"
    "file and the drivers are kept when they are chosen, as the dialog does. The printer is kept as\n"
    "the current one of the settings' printer list; with CUPS the current printer is CUPS's default\n"
    "destination (lpoptions -d QUEUE), and 'linhagrafo print --printer NAME' chooses one per run.\n"
    "Exit status 1 when the dialog was cancelled.\n"
    "\n"
    "Needs a display (DISPLAY or WAYLAND_DISPLAY). Settings are read from $LINHAGRAFO_CONFIG_DIR,\n"
    "else $XDG_CONFIG_HOME/linhagrafo.\n");

// The dialog works on the manager's settings. This function adds the checks before it, the stored
// choice of current printer after it, and a summary of what is now in force.
int Run(const std::vector<std::string>& Words) {
    if (WantsHelp(Words)) {
        std::cout << Tr(kHelp);
        return 0;
    }
    const TParsedArgs args = ParseArgs(Words, {}, {});
    if (!args.Positional.empty()) throw TUsageError{TrFormat("unexpected argument '%1'", {args.Positional[0]})};
    // Comes before the manager is fetched, so a call without a display ends before printer
    // settings are involved.
    RequireDialogs("linhagrafo setup");
    TPrinterDriverManager& m = PrnManager();
    TPrinterDialogData data(nullptr);
    data.AllowPageRange = false;  // the range belongs to one run, not to the settings
    // Cancelling returns here, ahead of the code that writes the printer list, so that list is not
    // stored again. Status 1 lets a script tell it from a confirmed dialog.
    if (!ExecutePrinterDialog(data)) {
        Status() << Tr("cancelled: spool use and driver are as they were") << '\n';
        return 1;
    }
    // Fetched after the dialog, because the dialog may have changed the index. The pointer can be
    // null when no printer matches, so each later use tests it first.
    const TOxPrinterInfo* printer = m.PrinterInfo(m.PrinterIndex());
    // The settings' printer list keeps its current printer: the choice stays for the next runs.
    if (m.PrinterSourceName() == "settings" && printer && printer->DeviceName != FileDeviceName) {
        // The list is read afresh and written back whole, so its other entries are kept and only
        // Current changes.
        TSettingsPrinterList source(m.ConfigFolder());
        TSystemPrinterList list = source.Read();
        // The match is by device name because the manager's list also has the file entry, and its
        // indexes need not agree with those of the stored list. If the chosen device is the second
        // stored printer, Current becomes 1. Without a match Current stays as read; with equal
        // names the last one wins.
        for (size_t i = 0; i < list.Printers.size(); ++i)
            if (list.Printers[i].DeviceName == printer->DeviceName) list.Current = static_cast<int>(i);
        TSettingsPrinterList::Store(m.ConfigFolder(), list);
    }
    // A missing printer gives an empty port between the parentheses instead of a null access.
    Status() << TrFormat("printer: %1 (%2)", {Cp1252ToUtf8(m.PrinterDisplayName(m.PrinterIndex())),
                                              printer ? Cp1252ToUtf8(printer->PortName) : std::string()})
             << '\n'
             << TrFormat("driver: %1, spool: %2", {Cp1252ToUtf8(m.DriverName()), m.UseSpool() ? Tr("yes") : Tr("no")})
             << '\n';
    // With CUPS the choice made in the dialog is not stored by the block above, so the person is
    // told what decides the printer of later runs. The file entry needs no such note.
    if (m.PrinterSourceName() == "cups" && printer && printer->DeviceName != FileDeviceName)
        Status() << Tr("the printer of a run is CUPS's default destination or --printer NAME") << '\n';
    return 0;
}

const TCommandRegistration kRegistration{{"setup", TrMark("choose printer, output file, spool use and driver in the printer dialog"), Run}};

}  // namespace
}  // namespace linhagrafo::cli
