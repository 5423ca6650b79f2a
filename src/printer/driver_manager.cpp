/*
 * Keeps the printer choice, the printer list and the list of printer models, and stores what must
 * last in the settings. The models are read by the constructor; the printer list waits until it is
 * needed and is then read under a mutex. Character tables and optional values live in keys of
 * their own, tied to a model by its name, so loading attaches them after the models and saving
 * rewrites them with the models. One process-wide manager is made on first use or swapped in for a
 * scope, and the components at the end copy their driver's data out of it.
 */
#include "linhagrafo/printer/driver_manager.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"

namespace linhagrafo {

namespace {

// The (text, bytes) pairs of a page, in the order Translate walks them.
using TCommandField = TPrinterPage::TCommand TPrinterPage::*;
// Translate fills a byte command only through its pair here, so a text field left out of the table
// would never reach its command.
const std::pair<TCommandField, TCommandField> kCommandPairs[] = {
    {&TPrinterPage::DraftText, &TPrinterPage::DraftCmd},
    {&TPrinterPage::RomanText, &TPrinterPage::RomanCmd},
    {&TPrinterPage::SansSerifText, &TPrinterPage::SansSerifCmd},
    {&TPrinterPage::LetterText, &TPrinterPage::LetterCmd},
    {&TPrinterPage::Cpp5Text, &TPrinterPage::Cpp5Cmd},
    {&TPrinterPage::Cpp8Text, &TPrinterPage::Cpp8Cmd},
    {&TPrinterPage::Cpp10Text, &TPrinterPage::Cpp10Cmd},
    {&TPrinterPage::Cpp12Text, &TPrinterPage::Cpp12Cmd},
    {&TPrinterPage::CondensedOnText, &TPrinterPage::CondensedOnCmd},
    {&TPrinterPage::CondensedOffText, &TPrinterPage::CondensedOffCmd},
    {&TPrinterPage::ItalicOnText, &TPrinterPage::ItalicOnCmd},
    {&TPrinterPage::ItalicOffText, &TPrinterPage::ItalicOffCmd},
    {&TPrinterPage::BoldOnText, &TPrinterPage::BoldOnCmd},
    {&TPrinterPage::BoldOffText, &TPrinterPage::BoldOffCmd},
};

// The test is on the start of the name and minds case: "LPT1:" and "\\server\queue" pass, "lpt1:"
// and "COM1:" do not.
bool PortIsUsable(const std::string& Port) {
    // Parallel ports, network paths and the file entry; serial ports and anything else cannot
    // take a raw byte stream from here.
    return Port.rfind("LPT", 0) == 0 || Port.rfind("\\\\", 0) == 0 || Port.rfind("FILE", 0) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TPrinterDriverManager::TPrinterDriverManager() : TPrinterDriverManager(SettingsFolder(), nullptr) {}

// Only the settings and the models are read here. The printer list waits for EnsurePrinterList,
// and a null Printers means that the source, too, is chosen then.
TPrinterDriverManager::TPrinterDriverManager(std::string ConfigFolder, std::unique_ptr<IPrinterListSource> Printers)
    : FConfigFolder(std::move(ConfigFolder)), FPrinterSource(std::move(Printers)) {
    LoadOutFileName();
    LoadDriverList();
}

TPrinterDriverManager::~TPrinterDriverManager() {
    ClearModelos();
    ClearPrinters();
}

// With no source given to the constructor, FPrinterSource is null until the list has been read, so
// the read has to come first.
std::string TPrinterDriverManager::PrinterSourceName() const {
    EnsurePrinterList();
    return FPrinterSource->Name();
}

// --- settings ------------------------------------------------------------------------------------

void TPrinterDriverManager::LoadOutFileName() {
    TRegistry reg(srMachine, FConfigFolder);
    reg.OpenKey(PrinterSettingsKey, true);
    // A value of another type is treated as missing: the next save writes it with its right type.
    auto out = reg.ReadValue("OutFile");
    FOutFile = out && out->Type == rvString ? out->Data : std::string();
    auto spool = reg.ReadValue("UseSpool");
    // The spool is on unless an integer 0 is stored: a missing value or one of another type also
    // gives true.
    FUseSpool = spool && spool->Type == rvInteger ? spool->AsInteger() != 0 : true;
    auto driver = reg.ReadValue("Driver");
    FDriverName = driver && driver->Type == rvString ? driver->Data : std::string(DefaultDriverName);
}

void TPrinterDriverManager::SaveOutFileName() {
    // One write for the three values, so that no reader sees a half-saved choice.
    TSettingsFile file(FConfigFolder, srMachine);
    file.Modify([this](TSettingsTree& t) {
        TRegKey& k = t.EnsureKey(PrinterSettingsKey);
        k.SetValue({"OutFile", rvString, FOutFile, false});
        // Stored as an integer, 1 or 0, because LoadOutFileName ignores a UseSpool value of any
        // other type.
        k.SetValue({"UseSpool", rvInteger, EncodeInteger(FUseSpool ? 1 : 0), false});
        k.SetValue({"Driver", rvString, FDriverName, false});
    });
}

void TPrinterDriverManager::SetOutFileName(const std::string& Name) {
    // The file entry of the list already read prints to the file chosen last, whatever the order
    // of the calls: a run must never write to the file of an earlier choice.
    for (auto& entry : FPrinterList)
        if (entry.first == FileEntryName && entry.second->DeviceName == FileDeviceName) entry.second->PortName = Name;
    // Tested after the loop, so that even an unchanged name reaches an entry holding another port,
    // while the settings are left alone.
    if (Name == FOutFile) return;
    FOutFile = Name;
    // With FSaveChoices off the choice holds for this manager only and nothing is written; the
    // other two setters follow the same rule.
    if (FSaveChoices) SaveOutFileName();
}

// A name that differs only in case counts as the same and is not stored again. The name is not
// looked up here: PrinterPage falls back to another model when it finds none.
void TPrinterDriverManager::SetDriverName(const std::string& Name) {
    if (SameText(Name, FDriverName)) return;
    FDriverName = Name;
    if (FSaveChoices) SaveOutFileName();
}

void TPrinterDriverManager::SetUseSpool(bool Value) {
    if (Value == FUseSpool) return;
    FUseSpool = Value;
    if (FSaveChoices) SaveOutFileName();
}

void TPrinterDriverManager::ClearDevice() {
    // The earlier output file is no longer removed before a run: the channel writes a regular
    // file under a temporary name and renames it into place when the document is whole, so that
    // a run that fails half-way (a dataset error, a full disk) leaves the earlier file as it was.
}

// --- printers ------------------------------------------------------------------------------------

void TPrinterDriverManager::EnsurePrinterList() const {
    // Once the list is read, callers pass here without the lock. The acquire pairs with the
    // release store in LoadPrinterList, so a thread that sees true also sees the entries.
    if (FListRead.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(FListMutex);
    // Another thread may have read the list while this one waited. The mutex already orders the
    // two, so a relaxed load is enough.
    if (FListRead.load(std::memory_order_relaxed)) return;
    auto* self = const_cast<TPrinterDriverManager*>(this);
    // Taken before the call because LoadPrinterList clears FFileChosen.
    const bool fileChosen = FFileChosen;
    self->LoadPrinterList();
    if (fileChosen) {
        // An earlier SelectFileEntry becomes an index now that there is a list, and replaces the
        // system's current printer as the selection.
        for (int i = 0; i < static_cast<int>(FPrinterList.size()); ++i)
            if (FPrinterList[static_cast<size_t>(i)].second->DeviceName == FileDeviceName) self->FPrinterIndex = i;
    }
}

// Nothing is read here: the entries are freed and the next getter that needs them reads again. The
// file choice is dropped too, so that read selects the system's current printer.
void TPrinterDriverManager::RefresPrinters() {
    std::lock_guard<std::mutex> lock(FListMutex);
    ClearPrinters();
    FFileChosen = false;
    FListRead.store(false, std::memory_order_release);
}

void TPrinterDriverManager::SelectFileEntry() {
    // A list read before holds the file entry with the output file of then: it is read again
    // when next asked for, with the file entry selected.
    if (FListRead.load(std::memory_order_acquire)) RefresPrinters();
    // Set after RefresPrinters, which clears it. The next EnsurePrinterList turns the flag into
    // the index of the file entry.
    FFileChosen = true;
}

// While FileChosenUnread holds, the file entry counts as the selection, although no index stands
// for it yet.
bool TPrinterDriverManager::HasSelectedPrinter() const { return FileChosenUnread() || PrinterIndex() >= 0; }

// The constant is the name LoadPrinterList gives the entry it adds, so the answer does not change
// once the list is read.
std::string TPrinterDriverManager::SelectedDisplayName() const {
    return FileChosenUnread() ? std::string(FileEntryName) : PrinterDisplayName(PrinterIndex());
}

void TPrinterDriverManager::LoadPrinterList() {
    ClearPrinters();
    FFileChosen = false;
    // The source is chosen as the list is first needed: asking whether a CUPS server answers
    // loads libcups and connects.
    if (!FPrinterSource) FPrinterSource = DefaultPrinterListSource(FConfigFolder);
    // Stays empty when Read throws, so the list then gets the file entry alone and the index
    // becomes -1.
    TSystemPrinterList system;
    FPrinterListError.clear();
    try {
        system = FPrinterSource->Read();
    } catch (const EPrinterListError& e) {
        // Without the system's printers the file entry still lets the user print.
        FPrinterListError = e.what();
    }
    // A printer whose port cannot be used is still listed, with the port "NUL:" and marked not
    // valid, because system.Current counts positions in the system's list. Leaving out "COM1:" at
    // position 0 would shift the printers after it by one.
    for (const auto& p : system.Printers) {
        std::string port = PortIsUsable(p.Port) ? p.Port : std::string("NUL:");
        FPrinterList.emplace_back(p.DeviceName, std::make_unique<TOxPrinterInfo>(port != "NUL:", p.DeviceName, port));
    }
    // Not SetPrinterIndex: that asks for the list this is reading.
    FPrinterIndex = system.Current < 0 || system.Current >= static_cast<int>(FPrinterList.size()) ? -1 : system.Current;
    const bool hasFile = std::any_of(FPrinterList.begin(), FPrinterList.end(),
                                     [](const TPrinterEntry& e) { return e.first == FileDeviceName; });
    // Added after the index was checked against the system's printers alone: with three of them a
    // Current of 3 gives -1 and does not fall on the file entry.
    if (!hasFile)
        FPrinterList.emplace_back(FileEntryName, std::make_unique<TOxPrinterInfo>(true, FileDeviceName, FOutFile));
    // Set once the entries are in place, since from here on other threads may use them without the
    // lock.
    FListRead.store(true, std::memory_order_release);
}

void TPrinterDriverManager::ClearPrinters() {
    FPrinterList.clear();
    FPrinterIndex = -1;
}

// An index outside the list, such as the -1 of no selection, gives an empty name.
std::string TPrinterDriverManager::PrinterDisplayName(int Index) const {
    EnsurePrinterList();
    if (Index < 0 || Index >= PrinterCount()) return {};
    return FPrinterList[static_cast<size_t>(Index)].first;
}

// Null for an index outside the list. The object belongs to the list, so the pointer ends with the
// next RefresPrinters, or with a SelectFileEntry made after the list was read.
const TOxPrinterInfo* TPrinterDriverManager::PrinterInfo(int Index) const {
    EnsurePrinterList();
    if (Index < 0 || Index >= PrinterCount()) return nullptr;
    return FPrinterList[static_cast<size_t>(Index)].second.get();
}

// An index outside the list means no selection: with three entries, both -2 and 3 are kept as -1.
// A choice by index also replaces an earlier SelectFileEntry.
void TPrinterDriverManager::SetPrinterIndex(int Index) {
    FPrinterIndex = Index < 0 || Index >= PrinterCount() ? -1 : Index;
    FFileChosen = false;
}

// While FileChosenUnread holds, the answer is known without PrinterInfo, which would read the
// printer list. PrinterPort and ValidPort take the same way out. With nothing selected the name is
// empty.
std::string TPrinterDriverManager::PrinterName() const {
    if (FileChosenUnread()) return FileDeviceName;
    const TOxPrinterInfo* i = PrinterInfo(PrinterIndex());
    return i ? i->DeviceName : std::string();
}

std::string TPrinterDriverManager::PrinterPort() const {
    // The file entry's port is the output file (LoadPrinterList makes it so).
    if (FileChosenUnread()) return FOutFile;
    const TOxPrinterInfo* i = PrinterInfo(PrinterIndex());
    return i ? i->PortName : std::string();
}

// False with no printer selected, and false for one whose port LoadPrinterList replaced by "NUL:".
bool TPrinterDriverManager::ValidPort() const {
    if (FileChosenUnread()) return true;
    const TOxPrinterInfo* i = PrinterInfo(PrinterIndex());
    return i && i->IsValid;
}

// --- printer offsets -----------------------------------------------------------------------------

std::optional<int> ParseOffsetNumber(std::string_view Text) {
    int n = 0;
    const char* end = Text.data() + Text.size();
    // from_chars takes an optional '-' and digits only: no blank before them, no '+'.
    const auto [ptr, ec] = std::from_chars(Text.data(), end, n);
    // The number must take up the whole text: "12" gives 12, while "12a" stops at the letter and
    // is refused, as are an empty text and a number too large for an int.
    if (Text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

std::optional<TPrinterOffsets> ParseStoredPrinterOffsets(std::string_view Text) {
    const size_t semi = Text.find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    const auto line = ParseOffsetNumber(Text.substr(0, semi));
    const auto column = ParseOffsetNumber(Text.substr(semi + 1));
    if (!line || !column || *line < 0 || *line > MostPrinterOffset || *column < -MostPrinterOffset ||
        *column > MostPrinterOffset)
        return std::nullopt;
    return TPrinterOffsets{*line, *column};
}

// A missing key or value, a value that is not text and a text that does not parse all give the
// default offsets, so a damaged entry never stops a print.
TPrinterOffsets TPrinterDriverManager::GetPrinterOffsets(const std::string& Printer) const {
    TSettingsFile file(FConfigFolder, srMachine);
    const TRegKey* key = file.Read().FindKey(PrinterOffsetsKey);
    const TRegValue* v = key ? key->FindValue(Printer) : nullptr;
    TPrinterOffsets o;
    if (!v || v->Type != rvString) return o;
    return ParseStoredPrinterOffsets(v->Data).value_or(o);
}

// The limits are those of ParseStoredPrinterOffsets, so whatever is stored here can be read back.
// A change to one must be made in the other.
void TPrinterDriverManager::SetPrinterOffsets(const std::string& Printer, const TPrinterOffsets& Offsets) {
    if (Offsets.Line < 0)
        throw EPrinterError(Tr("a line offset cannot be negative: paper is not fed backwards (move the form up, "
                               "or give the other printers the offset)"));
    if (Offsets.Line > MostPrinterOffset || Offsets.Column < -MostPrinterOffset || Offsets.Column > MostPrinterOffset)
        throw EPrinterError(Tr("an offset is at most 99 lines or columns"));
    TSettingsFile file(FConfigFolder, srMachine);
    file.Modify([&](TSettingsTree& t) {
        // Offsets that are empty are stored as no value at all. FindKey is used so that the
        // deletion does not create the key.
        if (Offsets.Empty()) {
            if (TRegKey* k = t.FindKey(PrinterOffsetsKey)) k->DeleteValue(Printer);
            return;
        }
        t.EnsureKey(PrinterOffsetsKey)
            .SetValue({Printer, rvString, std::to_string(Offsets.Line) + ";" + std::to_string(Offsets.Column), false});
    });
}

// The offsets are kept under the display name, not the device name, so callers of
// SetPrinterOffsets have to pass the display name for them to be found here.
TPrinterOffsets TPrinterDriverManager::SelectedPrinterOffsets() const {
    if (!HasSelectedPrinter()) return {};
    return GetPrinterOffsets(SelectedDisplayName());
}

// --- drivers -------------------------------------------------------------------------------------

void TPrinterDriverManager::LoadDriverList() {
    ClearModelos();
    TRegistry reg(srMachine, FConfigFolder);
    reg.OpenKey(DriversKey, true);
    // Any stored value, even one the loop skips, keeps the default model from being written. A key
    // with only skipped values therefore leaves PREVIEW as the sole entry.
    if (reg.HasValues()) {
        if (const TRegKey* key = reg.File().Read().FindKey(DriversKey)) {
            for (const auto& v : key->Values) {
                // Values of another layout (or type) are not drivers; they stay in the store
                // untouched until the key is rewritten.
                if (v.Type != rvBinary || v.Data.size() != TPrinterPage::RecordSize) continue;
                auto item = std::make_unique<TDrvItem>();
                // The size was checked above, so FromBytes gets exactly one record.
                item->Page.FromBytes(v.Data);
                FDriverList.emplace_back(v.Name, std::move(item));
            }
        }
    } else {
        // A first start: the default model is made and stored at once, so the next load takes the
        // other branch. The list is empty here, so GetNewPage works with a count of 0, and the
        // name it gives is replaced.
        auto item = std::make_unique<TDrvItem>();
        GetNewPage(item->Page);
        item->Page.Name.Set(DefaultDriverName);
        reg.WriteBinaryData(DefaultDriverName, item->Page.ToBytes());
        FDriverList.emplace_back(DefaultDriverName, std::move(item));
    }
    // Both find their models by name, so they come after the models are listed. They also come
    // before the built-in preview is added, which keeps stored tables and values from being
    // attached to it.
    LoadCharTables(reg.File().Read());
    LoadDriverValues(reg.File().Read());
    auto preview = std::make_unique<TDrvItem>();
    GetPreview(preview->Page);
    FDriverList.emplace_back(PreviewDriverName, std::move(preview));
}

void TPrinterDriverManager::LoadCharTables(const TSettingsTree& Tree) {
    const TRegKey* tables = Tree.FindKey(CharTablesKey);
    if (!tables) return;
    const TRegKey* commands = Tree.FindKey(CharTableCommandsKey);
    for (const auto& v : tables->Values) {
        // A table this build does not know prints nothing wrong if it is left out: the text goes
        // out as it is, as without a table.
        if (v.Type != rvString) continue;
        const TCharTableInfo* info = FindCharTable(v.Data);
        TDrvItem* item = FindItem(v.Name);
        if (!info || !item) continue;
        // The name is taken from the known table, not from the store, so one spelling is used from
        // here on.
        item->CharTable.Name = info->Name;
        const TRegValue* cmd = commands ? commands->FindValue(v.Name) : nullptr;
        // A stored command wins, even an empty one; the table's usual ESC/P command stands in only
        // when none is stored as text.
        item->CharTable.SelectText = cmd && cmd->Type == rvString ? cmd->Data : info->EscPSelectText;
    }
}

// The table's name and its select command go into two keys, both under the model's own name. They
// are set or deleted together, so that no command stays behind without its table.
void TPrinterDriverManager::StoreCharTable(TSettingsTree& Tree, const TDrvItem& Item) {
    const std::string name = Item.Page.Name.Get();
    if (Item.CharTable.Empty()) {
        if (TRegKey* k = Tree.FindKey(CharTablesKey)) k->DeleteValue(name);
        if (TRegKey* k = Tree.FindKey(CharTableCommandsKey)) k->DeleteValue(name);
        return;
    }
    Tree.EnsureKey(CharTablesKey).SetValue({name, rvString, Item.CharTable.Name, false});
    Tree.EnsureKey(CharTableCommandsKey).SetValue({name, rvString, Item.CharTable.SelectText, false});
}

// Each kind of value has a key of its own, and in it one value per model: a kind named X lies
// under DriverValuesKey\X, with the model's name as the value name.
void TPrinterDriverManager::LoadDriverValues(const TSettingsTree& Tree) {
    for (const auto& info : DriverValues()) {
        const TRegKey* key = Tree.FindKey(std::string(DriverValuesKey) + "\\" + info.Name);
        if (!key) continue;
        for (const auto& v : key->Values) {
            // A value that is not text, or not a text of its kind, is left out: the driver then
            // prints as without it.
            TDrvItem* item = FindItem(v.Name);
            // DriverValueError returns an empty text for a valid value, so a message here means
            // that the value is refused.
            if (!item || v.Type != rvString || !DriverValueError(info, v.Data).empty()) continue;
            item->Values.Set(info.Name, v.Data);
        }
    }
}

void TPrinterDriverManager::StoreDriverValues(TSettingsTree& Tree, const TDrvItem& Item) {
    const std::string name = Item.Page.Name.Get();
    // Every kind is visited, not only those set, so a value emptied in memory also disappears from
    // the store.
    for (const auto& info : DriverValues()) {
        const std::string path = std::string(DriverValuesKey) + "\\" + info.Name;
        const std::string& text = Item.Values.Get(info.Name);
        if (text.empty()) {
            if (TRegKey* k = Tree.FindKey(path)) k->DeleteValue(name);
        } else {
            Tree.EnsureKey(path).SetValue({name, rvString, text, false});
        }
    }
}

// An empty name means the default driver, as in GetCharTable, GetLanguage and GetDriver. An
// unknown name gives empty values, and the result is a copy that later changes to the model do not
// reach.
TDriverValues TPrinterDriverManager::GetDriverValues(const std::string& Name) const {
    const TDrvItem* item = FindItem(Name.empty() ? std::string(DefaultDriverName) : Name);
    return item ? item->Values : TDriverValues{};
}

TDriverCharTable TPrinterDriverManager::GetCharTable(const std::string& Name) const {
    const TDrvItem* item = FindItem(Name.empty() ? std::string(DefaultDriverName) : Name);
    return item ? item->CharTable : TDriverCharTable{};
}

TPrinterLanguage TPrinterDriverManager::GetLanguage(const std::string& Name) const {
    const TDrvItem* item = FindItem(Name.empty() ? std::string(DefaultDriverName) : Name);
    return item ? item->Values.Language() : plNone;
}

// False for an unknown model and for PREVIEW, which is built anew by each load and never stored.
// Unlike in GetLanguage, an empty name does not stand for the default driver.
bool TPrinterDriverManager::SetLanguage(const std::string& Name, TPrinterLanguage Language) {
    TDrvItem* item = FindItem(Name);
    if (!item || SameText(Name, PreviewDriverName)) return false;
    item->Values.Set("Language", PrinterLanguageName(Language));
    TSettingsFile file(FConfigFolder, srMachine);
    // Only this model's optional values are written; the other models and the driver records in
    // the store stay as they are.
    file.Modify([&](TSettingsTree& tree) { StoreDriverValues(tree, *item); });
    return true;
}

bool TPrinterDriverManager::SetCharTable(const std::string& Name, const TDriverCharTable& Table) {
    TDrvItem* item = FindItem(Name);
    if (!item || SameText(Name, PreviewDriverName)) return false;
    // The checks work on a copy, so an unknown table throws before the model or the store has
    // changed.
    TDriverCharTable t = Table;
    if (!t.Name.empty()) {
        const TCharTableInfo* info = FindCharTable(t.Name);
        if (!info) throw EPrinterError(TrFormat("unknown character table \"%1\"", {t.Name}));
        t.Name = info->Name;
        // A caller may give the table's name alone and gets its usual ESC/P command; a command
        // passed with the name is kept.
        if (t.SelectText.empty()) t.SelectText = info->EscPSelectText;
    } else {
        // Without a table there is nothing to select, so a command passed alone is dropped.
        t.SelectText.clear();
    }
    item->CharTable = t;
    TSettingsFile file(FConfigFolder, srMachine);
    file.Modify([&](TSettingsTree& tree) { StoreCharTable(tree, *item); });
    return true;
}

void TPrinterDriverManager::SaveDriverList() {
    // The key is rewritten as a whole in one write: readers see the old list or the new one.
    TSettingsFile file(FConfigFolder, srMachine);
    file.Modify([this](TSettingsTree& t) {
        // Deleting first is what makes removed and renamed models disappear: only what the list
        // holds is written back.
        t.DeleteKey(DriversKey);
        TRegKey& k = t.EnsureKey(DriversKey);
        for (const auto& [name, item] : FDriverList) {
            if (name == PreviewDriverName) continue;
            // The value is named after the page, not after the list entry. StoreCharTable and
            // StoreDriverValues use the same name, which is how the next load brings the parts of
            // a model together.
            k.SetValue({item->Page.Name.Get(), rvBinary, item->Page.ToBytes(), false});
        }
        // The character tables follow the list too: a renamed model keeps its table under its
        // new name, a deleted one loses it. Without any table named, nothing of this is written.
        if (t.FindKey(CharTablesKey) || t.FindKey(CharTableCommandsKey)) {
            // The models' tables are still in memory, and the loop below writes them back.
            t.DeleteKey(CharTablesKey);
            t.DeleteKey(CharTableCommandsKey);
        }
        for (const auto& [name, item] : FDriverList)
            if (name != PreviewDriverName && !item->CharTable.Empty()) StoreCharTable(t, *item);
        // So do the optional values, each key rewritten from the list.
        for (const auto& info : DriverValues()) t.DeleteKey(std::string(DriverValuesKey) + "\\" + info.Name);
        // With its subkeys gone the parent key may be empty, and is then removed as well; a value
        // or another subkey under it keeps it.
        if (const TRegKey* values = t.FindKey(DriverValuesKey);
            values && values->Values.empty() && t.SubKeyNames(DriverValuesKey).empty())
            t.DeleteKey(DriverValuesKey);
        for (const auto& [name, item] : FDriverList)
            if (name != PreviewDriverName && !item->Values.Empty()) StoreDriverValues(t, *item);
    });
}

// Every load appends PREVIEW, so a count of 1 means that there is no model to save, and a save
// would only empty the key.
void TPrinterDriverManager::SaveConfigFile() {
    if (DriverCount() > 1) SaveDriverList();
}

void TPrinterDriverManager::RemoveFromRegistry(const std::string& Name) {
    TRegistry reg(srMachine, FConfigFolder);
    reg.OpenKey(DriversKey, true);
    reg.DeleteValue(Name);
    // A table or value left behind would be attached by name to a later model called the same.
    for (const char* key : {CharTablesKey, CharTableCommandsKey})
        if (reg.OpenKey(key, false)) reg.DeleteValue(Name);
    for (const auto& info : DriverValues())
        if (reg.OpenKey(std::string(DriverValuesKey) + "\\" + info.Name, false)) reg.DeleteValue(Name);
}

void TPrinterDriverManager::ClearModelos() { FDriverList.clear(); }

std::string TPrinterDriverManager::GetDriverName(int Index) const {
    if (Index < 0 || Index >= DriverCount()) return {};
    return FDriverList[static_cast<size_t>(Index)].first;
}

// Finds the first entry whose name matches without regard to case, or null. The list owns the
// item, so the pointer ends when the entry is deleted, replaced by PutDriver or dropped by
// ReplaceDriverList.
TDrvItem* TPrinterDriverManager::FindItem(const std::string& Name) const {
    for (const auto& [name, item] : FDriverList)
        if (SameText(name, Name)) return item.get();
    return nullptr;
}

const TDrvItem* TPrinterDriverManager::FindDriver(const std::string& Name) const { return FindItem(Name); }

void TPrinterDriverManager::GetModelosNames(TStringList* Strings) const {
    if (!Strings) return;
    // One change notification for the whole refill.
    auto onChange = std::move(Strings->OnChange);
    // A moved-from handler is not promised to be empty, so it is cleared by hand; otherwise Clear
    // and each Add could still call it.
    Strings->OnChange = nullptr;
    Strings->Clear();
    for (const auto& e : FDriverList) Strings->Add(e.first);
    Strings->OnChange = std::move(onChange);
    if (Strings->OnChange) Strings->OnChange(Strings);
}

// PREVIEW counts as a driver here, being an entry of the list. An empty name is not taken as the
// default driver.
bool TPrinterDriverManager::IsDriver(const std::string& Name) const { return FindItem(UpperCase(Name)) != nullptr; }

// An unknown name leaves Page as the caller had it, without any sign of the miss.
void TPrinterDriverManager::GetDriver(const std::string& Name, TPrinterPage& Page) const {
    if (const TDrvItem* item = FindItem(Name.empty() ? std::string(DefaultDriverName) : Name)) Page = item->Page;
}

// Takes the chosen driver, then PREVIEW, then the first entry, so a driver name whose model was
// deleted still gives a page. Only an empty list leaves Page untouched.
void TPrinterDriverManager::PrinterPage(TPrinterPage& Page) const {
    const TDrvItem* item = FindItem(FDriverName);
    if (!item) item = FindItem(PreviewDriverName);
    if (!item && !FDriverList.empty()) item = FDriverList.front().second.get();
    if (item) Page = item->Page;
}

void TPrinterDriverManager::GetNewPage(TPrinterPage& Page) const { Page = NewModelPage(DriverCount()); }

void TPrinterDriverManager::GetPreview(TPrinterPage& Page) const { Page = PreviewPage(); }

// Rebuilds the byte commands from their texts, overwriting what they held. An empty text and "*"
// both give an empty command.
void TPrinterDriverManager::Translate(TPrinterPage& Page) {
    for (const auto& [text, cmd] : kCommandPairs) {
        const std::string_view t = (Page.*text).View();
        // TShortString::Set cuts at the field's 50 bytes.
        (Page.*cmd).Set(t.empty() || t == "*" ? std::string() : StrToPrnCommand(t));
    }
}

void TPrinterDriverManager::TranslateAll() {
    for (auto& e : FDriverList) Translate(e.second->Page);
}

void TPrinterDriverManager::Delete(const std::string& Name) {
    // The preview driver is built in and cannot be deleted, in whatever case its name is given.
    if (UpperCase(Name) == PreviewDriverName) return;
    for (auto it = FDriverList.begin(); it != FDriverList.end(); ++it) {
        if (!SameText(it->first, Name)) continue;
        // The erase ends the use of the iterator, so the loop is left right after it. An unknown
        // name never gets here and leaves the store untouched.
        FDriverList.erase(it);
        RemoveFromRegistry(Name);
        return;
    }
}

void TPrinterDriverManager::PutDriver(const TDrvItem& Item) {
    const std::string name = Item.Page.Name.Get();
    if (name.empty() || SameText(name, PreviewDriverName))
        throw EPrinterError(TrFormat(name.empty()
                                     ? TrMark("the model \"%1\" cannot be stored: it has no name")
                                     : TrMark("the model \"%1\" cannot be stored: the preview driver is built in"),
                                 {name}));
    // The commands are translated in a copy: the caller's item keeps its own, and the list never
    // holds bytes that do not match their texts.
    auto item = std::make_unique<TDrvItem>(Item);
    Translate(item->Page);
    // A match ignoring case is replaced where it stands, taking the new spelling of the name; the
    // old item is freed.
    auto it = std::find_if(FDriverList.begin(), FDriverList.end(), [&](const TDriverEntry& e) { return SameText(e.first, name); });
    if (it != FDriverList.end()) {
        *it = TDriverEntry(name, std::move(item));
    } else {
        // Before "PREVIEW", which stays last as every load puts it.
        auto preview = std::find_if(FDriverList.begin(), FDriverList.end(),
                                    [](const TDriverEntry& e) { return e.first == PreviewDriverName; });
        // A list of A, B and PREVIEW becomes A, B, C and PREVIEW when C is stored. Without a
        // PREVIEW the search ends at the end of the list, and the model is appended.
        FDriverList.insert(preview, TDriverEntry(name, std::move(item)));
    }
    SaveDriverList();
}

void TPrinterDriverManager::ReplaceDriverList(const TDriverEditorState& Editor) {
    // The editor lists the manager's own items (and, when adding, the new one, already moved into
    // FDriverList by the caller); items it no longer lists were deleted there and are freed here.
    std::vector<TDriverEntry> next;
    for (const auto& m : Editor.Models) {
        // Matched by the item's address and not by name, so a model renamed in the editor is still
        // found.
        auto it = std::find_if(FDriverList.begin(), FDriverList.end(),
                               [&](const TDriverEntry& e) { return e.second.get() == m.Item; });
        // An entry already taken holds null, so a second listing of the same item finds nothing.
        // The second test stops a null Item from matching such a taken entry.
        if (it == FDriverList.end() || !it->second) continue;  // not ours, or listed twice
        next.emplace_back(m.Name, std::move(it->second));
    }
    // The order is now the editor's. Only ownership moved, so the items kept have the same
    // addresses as before.
    FDriverList = std::move(next);
}

void TPrinterDriverManager::Add(std::string& NewName) {
    NewName.clear();
    TDriverEditorState editor;
    for (const auto& [name, item] : FDriverList) editor.Models.push_back({name, item.get()});
    // The new item stays outside FDriverList while the form is open, so a cancelled dialog leaves
    // the list as it was.
    auto fresh = std::make_unique<TDrvItem>();
    GetNewPage(fresh->Page);
    editor.Models.push_back({fresh->Page.Name.Get(), fresh.get()});
    editor.ItemIndex = static_cast<int>(editor.Models.size()) - 1;
    editor.SelectorEnabled = false;
    editor.AddMode = true;
    editor.DeleteEnabled = false;
    editor.RenameEnabled = false;
    editor.Caption = Tr("Adding Printer Model");
    UI().ShowForm(DriverEditorFormClass, &editor);
    if (!editor.Applied || editor.Models.empty()) return;  // the new item is freed with `fresh`
    // The new model was put last in the editor's list, so its final name is read from there.
    NewName = editor.Models.back().Name;
    UI().ProcessMessages();
    // Handed to the list under an empty name, because ReplaceDriverList finds it by address and
    // then takes the name from the editor. Without this step it would be passed over as not
    // belonging to the list.
    FDriverList.emplace_back(std::string(), std::move(fresh));
    ReplaceDriverList(editor);
    // The editor may have changed command texts, so the bytes are rebuilt before the pages are
    // stored.
    TranslateAll();
    SaveDriverList();
}

void TPrinterDriverManager::Edit(int Index) {
    // An index outside the list opens the editor on the first model.
    if (Index < 0 || Index >= DriverCount()) Index = 0;
    TDriverEditorState editor;
    // The editor gets plain pointers to the list's own items; ownership stays here, and
    // ReplaceDriverList settles afterwards which of them remain.
    for (const auto& [name, item] : FDriverList) editor.Models.push_back({name, item.get()});
    editor.ItemIndex = Index;
    editor.Caption = Tr("Printer Properties");
    UI().ShowForm(DriverEditorFormClass, &editor);
    if (!editor.Applied) return;
    UI().ProcessMessages();
    ReplaceDriverList(editor);
    TranslateAll();
    SaveDriverList();
}

// --- the process-wide manager --------------------------------------------------------------------

std::atomic<TPrinterDriverManager*> GlobalPrnManager{nullptr};

namespace {
// A static inside a function is made on the first call, so the manager can be asked for while
// other static objects are still being set up.
std::unique_ptr<TPrinterDriverManager>& OwnedGlobal() {
    static std::unique_ptr<TPrinterDriverManager> m;
    return m;
}
// Guards the creation and replacement of the process-wide manager.
std::mutex& GlobalMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

// The usual call takes only the atomic load. The first one creates the manager under the mutex,
// testing again because another thread may have been quicker. The reference holds until
// SetGlobalPrnManager or FreePrnManager replaces the manager.
TPrinterDriverManager& PrnManager() {
    if (TPrinterDriverManager* m = GlobalPrnManager.load(std::memory_order_acquire)) return *m;
    std::lock_guard<std::mutex> lock(GlobalMutex());
    if (!OwnedGlobal()) {
        OwnedGlobal() = std::make_unique<TPrinterDriverManager>();
        GlobalPrnManager.store(OwnedGlobal().get(), std::memory_order_release);
    }
    return *OwnedGlobal();
}

// The returned owner is dropped at once, which frees the manager. The next PrnManager call creates
// a new one from the settings.
void FreePrnManager() { SetGlobalPrnManager(nullptr); }

// Hands the earlier manager to the caller, who decides whether it lives on. A null Manager is
// allowed: the stored null pointer sends the next PrnManager call to the path that creates one.
std::unique_ptr<TPrinterDriverManager> SetGlobalPrnManager(std::unique_ptr<TPrinterDriverManager> Manager) {
    std::lock_guard<std::mutex> lock(GlobalMutex());
    std::unique_ptr<TPrinterDriverManager> previous = std::move(OwnedGlobal());
    OwnedGlobal() = std::move(Manager);
    GlobalPrnManager.store(OwnedGlobal().get(), std::memory_order_release);
    return previous;
}

// The printer list is the one given here, so the system's is not read; settings and models come
// from ConfigFolder.
TScopedPrnManager::TScopedPrnManager(const std::string& ConfigFolder, TSystemPrinterList Printers)
    : TScopedPrnManager(std::make_unique<TPrinterDriverManager>(
          ConfigFolder, std::make_unique<TFixedPrinterList>(std::move(Printers)))) {}

TScopedPrnManager::TScopedPrnManager(std::unique_ptr<TPrinterDriverManager> Manager)
    : FPrevious(SetGlobalPrnManager(std::move(Manager))) {}

// Puts the earlier manager back and frees the one of this scope. Nested scopes must end in reverse
// order, or an outer one would restore over an inner one.
TScopedPrnManager::~TScopedPrnManager() { SetGlobalPrnManager(std::move(FPrevious)); }

// --- per-component driver choice -----------------------------------------------------------------

LG_DEFINE_CLASS(TOXCustomManager, TPersistent, [](auto& c) {
    // Always stored: a form names its driver even when it is the default one.
    c.String("PrnDriverName", &TOXCustomManager::PrnDriverName, &TOXCustomManager::SetPrnDriver)
        .Stored([](const TPersistent*) { return true; });
})

TOXCustomManager::TOXCustomManager() {
    // The page, table and values are copies taken now. A model edited later in the manager does
    // not change them until SetPrnDriver is called with a different name.
    PrnManager().GetDriver(DefaultDriverName, FPage);
    FCharTable = PrnManager().GetCharTable(DefaultDriverName);
    FValues = PrnManager().GetDriverValues(DefaultDriverName);
}

void TOXCustomManager::SetPrnDriver(const std::string& Name) {
    // An unknown name is ignored and the earlier driver stays whole. Setting the name already held
    // does not read the model again.
    if (Name == FPrnDriverName || !PrnManager().IsDriver(Name)) return;
    FPrnDriverName = Name;
    PrnManager().GetDriver(Name, FPage);
    FCharTable = PrnManager().GetCharTable(Name);
    FValues = PrnManager().GetDriverValues(Name);
}

LG_DEFINE_CLASS(TPrinterControl, TOXCustomManager, [](auto& c) {
    c.Object("Font", TPrinterFont::StaticClassInfo(), &TPrinterControl::Font);
})

TPrinterControl::TPrinterControl() : FFont(std::make_unique<TPrinterFont>()) {}

TPrinterControl::~TPrinterControl() = default;

// The component keeps its own font object and copies into it; null leaves the font as it is.
void TPrinterControl::SetFont(const TPrinterFont* Value) {
    if (Value) FFont->Assign(Value);
}

void TPrinterControl::Assign(const TPersistent* Source) {
    if (const auto* other = dynamic_cast<const TPrinterControl*>(Source)) {
        FFont->Assign(other->Font());
        // Only the driver's name is taken from the source. Its page, table and values are read
        // anew from the process-wide manager, and if the name is no driver there, this component
        // keeps its own.
        SetPrnDriver(other->PrnDriverName());
        return;
    }
    TOXCustomManager::Assign(Source);
}

}  // namespace linhagrafo
