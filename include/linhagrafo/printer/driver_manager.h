#pragma once
// The printer driver manager: one per process, shared by every printing component. It holds the
// drivers (one command page per printer model), the system's printers plus the file entry
// "Arquivo", and the user's choice of printer, driver, output file and spool use; it writes every
// change to the machine settings at once:
//   \SOFTWARE\KRV\Enum\Printers   one 1469-byte binary value per model, named by the model
//   \SOFTWARE\KRV\Enum\Printer    "OutFile" (string), "UseSpool" (dword 0/1), "Driver" (string)
// The pseudo-driver "PREVIEW" is appended after every load and never stored.
//
// Single-threaded: used from the application's main thread. Settings errors (a file that does not
// parse, a folder that cannot be written) propagate as ESettingsError.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/printer/driver_values.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/printer/printer_info.h"
#include "linhagrafo/printer/printer_list.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo {

class TStringList;
class TSettingsTree;

// One driver: a copy of its command page, the character table its printer is set to and its
// optional values (kept apart from the page, so the page keeps the 1469-byte layout that Windows
// installations share).
class LINHAGRAFO_EXPORT TDrvItem {
public:
    TDrvItem() = default;
    explicit TDrvItem(const TPrinterPage& APage) : Page(APage) {}
    TPrinterPage Page;
    TDriverCharTable CharTable;
    TDriverValues Values;
};

// What the driver editor form ("TFmPrnEdit") works on: the manager fills it, shows the form
// through UI().ShowForm with this object as subject, and reads it back. The editor works on the
// manager's own items (changing their pages only when applying), may rename entries (name and
// page name) and remove entries from Models; it sets Applied when the user applied.
class LINHAGRAFO_EXPORT TDriverEditorState : public TComponent {
public:
    struct TModel {
        std::string Name;
        TDrvItem* Item;  // owned by the manager
    };
    TDriverEditorState() : TComponent(nullptr) {}

    std::vector<TModel> Models;  // the model selector's entries, in list order
    int ItemIndex = 0;           // selected entry
    std::string Caption;         // window title
    bool AddMode = false;        // a new model (the last entry) is being added
    bool SelectorEnabled = true;
    bool DeleteEnabled = true;
    bool RenameEnabled = true;
    bool Applied = false;  // the result: true only when the user applied
};

inline constexpr const char* DriverEditorFormClass = "TFmPrnEdit";
inline constexpr const char* DriversKey = "\\SOFTWARE\\KRV\\Enum\\Printers";
inline constexpr const char* PrinterSettingsKey = "\\SOFTWARE\\KRV\\Enum\\Printer";
// The character table of each driver that names one: a string value named by the model, holding
// the table's name ("PC850"), and one holding the command text that selects it ("27;40;...").
inline constexpr const char* CharTablesKey = "\\SOFTWARE\\KRV\\Enum\\CharTables";
inline constexpr const char* CharTableCommandsKey = "\\SOFTWARE\\KRV\\Enum\\CharTableCommands";
// The optional values of the drivers (driver_values.h): one subkey per value, named by the value
// ("...\\DriverValues\\PageLengthText"), holding a string value per model that has it.
inline constexpr const char* DriverValuesKey = "\\SOFTWARE\\KRV\\Enum\\DriverValues";
// The line and column offsets of the printers that have them: a string value per printer, named
// by its display name, holding "LINE;COLUMN" ("1;-2").
inline constexpr const char* PrinterOffsetsKey = "\\SOFTWARE\\KRV\\Enum\\PrinterOffsets";

// Where a printer puts the first character of a form, against where the form wants it: every
// page (report, direct print, fiscal document) sent to it starts Line lines lower (0 or more:
// paper is not fed backwards) and every line Column columns to the right (or, negative, to the
// left: that many leading blanks are left out).
struct LINHAGRAFO_EXPORT TPrinterOffsets {
    int Line = 0;
    int Column = 0;
    bool operator==(const TPrinterOffsets&) const = default;
    bool Empty() const { return Line == 0 && Column == 0; }
};

// The most lines or columns an offset moves a form by (SetPrinterOffsets refuses more).
inline constexpr int MostPrinterOffset = 99;

// The offsets as the settings store them: "LINE;COLUMN", decimal digits with an optional '-'
// first (no blank, no '+'), LINE 0 to 99 and COLUMN -99 to 99. Anything else is no offset.
LINHAGRAFO_EXPORT std::optional<TPrinterOffsets> ParseStoredPrinterOffsets(std::string_view Text);
// A whole number of an offset as written (the stored form, 'printers set'): digits with an
// optional '-' first, nothing else; none for another text or one beyond an int.
LINHAGRAFO_EXPORT std::optional<int> ParseOffsetNumber(std::string_view Text);

// Device name of the file entry of the printer list, and its display name.
inline constexpr const char* FileDeviceName = "FILE:";
inline constexpr const char* FileEntryName = "Arquivo";

class LINHAGRAFO_EXPORT TPrinterDriverManager {
public:
    using TDriverEntry = std::pair<std::string, std::unique_ptr<TDrvItem>>;
    using TPrinterEntry = std::pair<std::string, std::unique_ptr<TOxPrinterInfo>>;

    // Over the settings folder of the environment (SettingsFolder()) and the system's printer
    // list (CUPS when a server answers, else the settings list). The list is read, and its source
    // chosen, the first time something asks for it: a print to a file never reaches the print
    // server (nor loads its client library).
    TPrinterDriverManager();
    // Over ConfigFolder with the given printer list (tests, tools). Printers null: the settings
    // list of ConfigFolder.
    TPrinterDriverManager(std::string ConfigFolder, std::unique_ptr<IPrinterListSource> Printers);
    ~TPrinterDriverManager();
    TPrinterDriverManager(const TPrinterDriverManager&) = delete;
    TPrinterDriverManager& operator=(const TPrinterDriverManager&) = delete;

    const std::string& ConfigFolder() const { return FConfigFolder; }
    // "cups", "settings" or "fixed": where LoadPrinterList takes the system's printers from.
    std::string PrinterSourceName() const;
    // Why the last LoadPrinterList found no system printers (the source failed); empty when it
    // read them. The file entry is listed in any case.
    const std::string& PrinterListError() const {
        EnsurePrinterList();
        return FPrinterListError;
    }

    // --- settings
    void LoadOutFileName();
    void SaveOutFileName();
    const std::string& OutFile() const { return FOutFile; }
    bool UseSpool() const { return FUseSpool; }
    const std::string& DriverName() const { return FDriverName; }
    // Store and save when the value differs from the current one, letter case ignored.
    void SetOutFileName(const std::string& Name);
    void SetDriverName(const std::string& Name);
    void SetUseSpool(bool Value);
    // False: the three setters above change the choice of this process only and the settings
    // file is not written (a run's own output file, driver or spool choice, which the user's
    // stored settings must not take). True again: the next change saves the three choices as
    // they are then.
    void SetSaveChoices(bool Save) { FSaveChoices = Save; }
    bool SavesChoices() const { return FSaveChoices; }
    // Called before every run. The output file is left as it is: the channel replaces a regular
    // file only when the run's document is whole (written beside it and renamed), so that a run
    // that fails leaves the earlier file as it was.
    void ClearDevice();

    // --- printers
    // Reads the system's list now (the selection becomes the list's current printer).
    void LoadPrinterList();
    // The list is read again when it is next asked for; the selection goes with it.
    void RefresPrinters();
    void ClearPrinters();
    int PrinterCount() const {
        EnsurePrinterList();
        return static_cast<int>(FPrinterList.size());
    }
    const std::vector<TPrinterEntry>& PrinterList() const {
        EnsurePrinterList();
        return FPrinterList;
    }
    // Selects the file entry ("FILE:", its port the output file) without reading the system's
    // list when it has not been read yet; its index is known once the list is read.
    void SelectFileEntry();
    // Whether a printer is selected (PrinterIndex() >= 0), answered without reading the list
    // for the file entry chosen by SelectFileEntry.
    bool HasSelectedPrinter() const;
    // PrinterDisplayName(PrinterIndex()), answered likewise for that file entry.
    std::string SelectedDisplayName() const;
    // Display name and entry at Index; empty / null out of range.
    std::string PrinterDisplayName(int Index) const;
    const TOxPrinterInfo* PrinterInfo(int Index) const;
    int PrinterIndex() const {
        EnsurePrinterList();
        return FPrinterIndex;
    }
    // Index, or -1 when negative or not below PrinterCount.
    void SetPrinterIndex(int Index);
    // Of the selected entry; empty / false when none is selected.
    std::string PrinterName() const;
    std::string GetDeviceName() const { return PrinterName(); }
    std::string PrinterPort() const;
    bool ValidPort() const;

    // The offsets of printer Printer (a display name, letter case ignored); none when it has none.
    TPrinterOffsets GetPrinterOffsets(const std::string& Printer) const;
    // Stores them at once (none removes the value). Raises Exception for a negative line offset
    // or an offset of more than 99.
    void SetPrinterOffsets(const std::string& Printer, const TPrinterOffsets& Offsets);
    // Those of the selected printer.
    TPrinterOffsets SelectedPrinterOffsets() const;

    // --- drivers
    void LoadDriverList();
    void SaveDriverList();
    // Saves only when there is more than one driver ("PREVIEW" counts).
    void SaveConfigFile();
    void RemoveFromRegistry(const std::string& Name);
    void ClearModelos();
    int DriverCount() const { return static_cast<int>(FDriverList.size()); }
    const std::vector<TDriverEntry>& DriverList() const { return FDriverList; }
    // The name at Index; empty out of range.
    std::string GetDriverName(int Index) const;
    // The item of that model (letter case ignored), or null.
    const TDrvItem* FindDriver(const std::string& Name) const;
    // Replaces Strings by every model name in list order; a null Strings is ignored.
    void GetModelosNames(TStringList* Strings) const;
    bool IsDriver(const std::string& Name) const;
    // An empty Name means "PADRAO". Page gets a copy of the model's page; unchanged when missing.
    void GetDriver(const std::string& Name, TPrinterPage& Page) const;
    // The page of DriverName, else of "PREVIEW", else of the first model; unchanged when empty.
    void PrinterPage(TPrinterPage& Page) const;
    // The new-model page named "NOVO MODELO" + DriverCount.
    void GetNewPage(TPrinterPage& Page) const;
    void GetPreview(TPrinterPage& Page) const;
    // The fourteen ...Cmd fields from their ...Text fields: "*" or empty gives no bytes, else
    // every ";"-separated decimal number gives its value modulo 256, other pieces nothing; cut to
    // 50 bytes.
    static void Translate(TPrinterPage& Page);
    void TranslateAll();
    // The character table of model Name (letter case ignored); empty when it names none or the
    // model is missing.
    TDriverCharTable GetCharTable(const std::string& Name) const;
    // The printer language of driver Name; plNone when it names none or there is no such driver.
    TPrinterLanguage GetLanguage(const std::string& Name) const;
    // Names the printer language of driver Name (its value Language; plNone: none) and saves it
    // at once. False for PREVIEW, which prints plain text, and for a name that is no driver.
    bool SetLanguage(const std::string& Name, TPrinterLanguage Language);
    // Names (or, with an empty Table.Name, clears) the character table of an existing model and
    // saves it at once; false when there is no such model. "PREVIEW" prints plain text and takes
    // none. Raises Exception for a table name that FindCharTable does not know.
    bool SetCharTable(const std::string& Name, const TDriverCharTable& Table);
    // The optional values of model Name (letter case ignored); empty when it has none or is missing.
    TDriverValues GetDriverValues(const std::string& Name) const;
    // Stores Item as the model named by its page's Name: replaces the model of that name (letter
    // case ignored) or appends it, translates its commands and saves the driver key at once (the
    // tools' way of making and changing models without the editor). "PREVIEW" is refused with
    // an Exception.
    void PutDriver(const TDrvItem& Item);
    // Removes the model and its stored value; "PREVIEW" and unknown names do nothing.
    void Delete(const std::string& Name);
    // Runs the driver editor to create a model. NewName gets the new model's name, or empty when
    // the user did not apply (always on a non-interactive interface).
    void Add(std::string& NewName);
    // Runs the driver editor over every model, starting at Index (0 when out of range); applied
    // changes (edits, renames, deletions) are translated and saved, others discarded.
    void Edit(int Index);

private:
    TDrvItem* FindItem(const std::string& Name) const;
    // Reads the list (LoadPrinterList) when it has not been read since the start or RefresPrinters.
    void EnsurePrinterList() const;
    // The file entry chosen before the list was read: the list is still unread.
    bool FileChosenUnread() const { return FFileChosen && !FListRead.load(std::memory_order_acquire); }
    void LoadCharTables(const TSettingsTree& Tree);
    static void StoreCharTable(TSettingsTree& Tree, const TDrvItem& Item);
    void LoadDriverValues(const TSettingsTree& Tree);
    static void StoreDriverValues(TSettingsTree& Tree, const TDrvItem& Item);
    void ReplaceDriverList(const TDriverEditorState& Editor);

    std::vector<TDriverEntry> FDriverList;
    std::vector<TPrinterEntry> FPrinterList;
    int FPrinterIndex = -1;
    std::string FOutFile;
    bool FUseSpool = true;
    std::string FDriverName = DefaultDriverName;
    bool FSaveChoices = true;

    std::string FConfigFolder;
    std::unique_ptr<IPrinterListSource> FPrinterSource;
    std::string FPrinterListError;
    // The list is read once, by the first thread that asks; FFileChosen: SelectFileEntry came first.
    mutable std::atomic<bool> FListRead{false};
    mutable std::mutex FListMutex;
    bool FFileChosen = false;
};

// The process-wide manager; null until first use or after FreePrnManager. Every thread reads it;
// it is replaced (SetGlobalPrnManager, FreePrnManager) only while no report runs.
extern LINHAGRAFO_EXPORT std::atomic<TPrinterDriverManager*> GlobalPrnManager;
// GlobalPrnManager, created first (over the environment's settings) when missing; two threads
// asking at once get the same one.
LINHAGRAFO_EXPORT TPrinterDriverManager& PrnManager();
// Frees the process-wide manager (the next PrnManager creates a new one).
LINHAGRAFO_EXPORT void FreePrnManager();
// Installs Manager as the process-wide one and returns the previous one (null allowed both ways).
LINHAGRAFO_EXPORT std::unique_ptr<TPrinterDriverManager> SetGlobalPrnManager(std::unique_ptr<TPrinterDriverManager> Manager);

// Installs a manager as the process-wide one for its lifetime and restores the previous one
// afterwards (tests of everything that calls PrnManager()).
class LINHAGRAFO_EXPORT TScopedPrnManager {
public:
    // A manager over ConfigFolder (a test's temporary folder) with a fixed printer list.
    TScopedPrnManager(const std::string& ConfigFolder, TSystemPrinterList Printers = {});
    explicit TScopedPrnManager(std::unique_ptr<TPrinterDriverManager> Manager);
    ~TScopedPrnManager();
    TScopedPrnManager(const TScopedPrnManager&) = delete;
    TScopedPrnManager& operator=(const TScopedPrnManager&) = delete;

    TPrinterDriverManager& Manager() const { return *GlobalPrnManager.load(); }

private:
    std::unique_ptr<TPrinterDriverManager> FPrevious;
};

// A driver choice of one component: a driver name and a private copy of that driver's page,
// taken from PrnManager() at construction and whenever the name changes.
class LINHAGRAFO_EXPORT TOXCustomManager : public TPersistent {
    LG_DECLARE_CLASS(TOXCustomManager)
public:
    TOXCustomManager();

    const std::string& PrnDriverName() const { return FPrnDriverName; }
    // Takes Name (compared with letter case) when it names an existing driver, and copies its
    // page; other names are ignored without error.
    void SetPrnDriver(const std::string& Name);
    void SetPrnDriverName(const std::string& Name) { SetPrnDriver(Name); }
    // The snapshot of the driver's page (empty fields while no existing driver was named).
    const TPrinterPage& Page() const { return FPage; }
    // The snapshot of the driver's character table, taken with the page.
    const TDriverCharTable& CharTable() const { return FCharTable; }
    // The snapshot of the driver's optional values, taken with the page.
    const TDriverValues& Values() const { return FValues; }
    // The printer language the driver names, taken with the page.
    TPrinterLanguage Language() const { return FValues.Language(); }

protected:
    std::string FPrnDriverName = DefaultDriverName;
    TPrinterPage FPage;
    TDriverCharTable FCharTable;
    TDriverValues FValues;
};

// The printer settings of a report: a driver choice and a printer font.
class LINHAGRAFO_EXPORT TPrinterControl : public TOXCustomManager {
    LG_DECLARE_CLASS(TPrinterControl)
public:
    TPrinterControl();
    ~TPrinterControl() override;

    TPrinterFont* Font() const { return FFont.get(); }
    // Font->Assign(Value) when Value is given.
    void SetFont(const TPrinterFont* Value);
    // From another TPrinterControl: its font, then its driver name. Other sources raise
    // EConvertError.
    void Assign(const TPersistent* Source) override;

private:
    std::unique_ptr<TPrinterFont> FFont;
};

}  // namespace linhagrafo
