#include "linhagrafo/printer/driver_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_transfer.h"

namespace fs = std::filesystem;
using namespace linhagrafo;

namespace {

std::string Hex(std::string_view Bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (const char ch : Bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// A private settings folder and a manager over it with a fixed printer list.
class DriverManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-drivers-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Folder = tmpl;
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::unique_ptr<TPrinterDriverManager> Make(TSystemPrinterList Printers = {}) {
        return std::make_unique<TPrinterDriverManager>(Folder, std::make_unique<TFixedPrinterList>(std::move(Printers)));
    }
    std::string MachineFile() const {
        std::ifstream in(Folder + "/machine.reg", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names of the values stored in the driver key, in file order.
    std::vector<std::string> StoredDrivers() {
        TRegistry r(srMachine, Folder);
        if (!r.OpenKey(DriversKey, false)) return {};
        return r.GetValueNames();
    }
    std::vector<std::string> ListedDrivers(const TPrinterDriverManager& M) {
        std::vector<std::string> out;
        for (int i = 0; i < M.DriverCount(); ++i) out.push_back(M.GetDriverName(i));
        return out;
    }
    static TPrinterPage Page(const std::string& Name, const std::string& DraftText = "27;120;48") {
        TPrinterPage p = NewModelPage(0);
        p.Name.Set(Name);
        p.DraftText.Set(DraftText);
        TPrinterDriverManager::Translate(p);
        return p;
    }
    void StoreDriver(const std::string& ValueName, const std::string& Bytes) {
        TRegistry r(srMachine, Folder);
        r.OpenKey(DriversKey, true);
        r.WriteBinaryData(ValueName, Bytes);
    }

    std::string Folder;
};

}  // namespace

TEST_F(DriverManagerTest, EmptyStoreYieldsPadraoWrittenBackAtOnceAndPreviewAppended) {
    auto m = Make();
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"PADRAO", "PREVIEW"}));
    // Written before anything else happens, and only the real model: PREVIEW is never stored.
    EXPECT_EQ(StoredDrivers(), std::vector<std::string>{"PADRAO"});
    TRegistry r(srMachine, Folder);
    r.OpenKey(DriversKey, false);
    TPrinterPage expected = NewModelPage(0);
    expected.Name.Set("PADRAO");
    EXPECT_EQ(r.ReadBinaryData("PADRAO"), expected.ToBytes());
    TPrinterPage page;
    m->GetDriver("", page);  // empty name means PADRAO
    EXPECT_EQ(Hex(page.DraftCmd.View()), "1B 78 30");
    m->GetDriver("PREVIEW", page);
    EXPECT_EQ(page, PreviewPage());
    // Defaults of the printer settings, and the key opened with creation.
    EXPECT_EQ(m->DriverName(), "PADRAO");
    EXPECT_TRUE(m->UseSpool());
    EXPECT_EQ(m->OutFile(), "");
    EXPECT_TRUE(r.KeyExists(PrinterSettingsKey));
}

TEST_F(DriverManagerTest, OnlyBinaryValuesOfTheRecordSizeLoad) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    StoreDriver("CURTO", std::string(1468, 'x'));  // one byte short: another layout
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(DriversKey, false);
        r.WriteString("TEXTO", std::string(1469, 'x'));  // right size, wrong type
        r.WriteInteger("NUMERO", 1);
    }
    auto m = Make();
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"EPSON", "PREVIEW"}));
    // The key had values, so no PADRAO is made up and nothing is rewritten.
    EXPECT_EQ(StoredDrivers(), (std::vector<std::string>{"EPSON", "CURTO", "TEXTO", "NUMERO"}));
    EXPECT_FALSE(m->IsDriver("PADRAO"));
    EXPECT_TRUE(m->IsDriver("epson"));  // lookups ignore letter case
}

TEST_F(DriverManagerTest, PrinterListPortRuleAndTheFileEntry) {
    TSystemPrinterList sys;
    sys.Printers = {
        {"Serial", "COM1"},                       // not a port the engine writes to: NUL:, invalid
        {"Paralela", "LPT1:"},                    // parallel port: valid
        {"Rede", "\\\\server\\printer"},          // network path: valid
        {"Minuscula", "lpt2:"},                   // the rule is case-sensitive: NUL:
        {"Arquivo de rede", "FILE:/tmp/x.prn"},  // begins with FILE: valid
    };
    sys.Current = 2;
    TRegistry r(srMachine, Folder);
    r.OpenKey(PrinterSettingsKey, true);
    r.WriteString("OutFile", "/tmp/saida.prn");
    auto m = Make(sys);
    ASSERT_EQ(m->PrinterCount(), 6);
    struct Row {
        const char* Name;
        const char* Port;
        bool Valid;
    };
    const Row rows[] = {{"Serial", "NUL:", false},      {"Paralela", "LPT1:", true},
                        {"Rede", "\\\\server\\printer", true}, {"Minuscula", "NUL:", false},
                        {"Arquivo de rede", "FILE:/tmp/x.prn", true},
                        {"Arquivo", "/tmp/saida.prn", true}};  // last, output file as port
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(m->PrinterDisplayName(i), rows[i].Name);
        EXPECT_EQ(m->PrinterInfo(i)->PortName, rows[i].Port);
        EXPECT_EQ(m->PrinterInfo(i)->IsValid, rows[i].Valid);
    }
    EXPECT_EQ(m->PrinterInfo(5)->DeviceName, "FILE:");
    EXPECT_EQ(m->PrinterIndex(), 2);  // the system's current printer
    EXPECT_EQ(m->PrinterPort(), "\\\\server\\printer");
    EXPECT_TRUE(m->ValidPort());
    m->SetPrinterIndex(0);
    EXPECT_FALSE(m->ValidPort());
    m->SetPrinterIndex(6);  // past the end: none selected
    EXPECT_EQ(m->PrinterIndex(), -1);
    EXPECT_EQ(m->PrinterName(), "");
    EXPECT_EQ(m->PrinterPort(), "");
    EXPECT_FALSE(m->ValidPort());
}

// A list source that counts its reads (each one is a print server's round trip).
class TCountingPrinterList : public IPrinterListSource {
public:
    TCountingPrinterList(TSystemPrinterList List, int* Reads) : FList(std::move(List)), FReads(Reads) {}
    std::string Name() const override { return "counting"; }
    TSystemPrinterList Read() override {
        ++*FReads;
        return FList;
    }

private:
    TSystemPrinterList FList;
    int* FReads;
};

TEST_F(DriverManagerTest, TheSystemListIsReadWhenFirstAskedForAndNeverForAPrintToAFile) {
    int reads = 0;
    TPrinterDriverManager m(Folder, std::make_unique<TCountingPrinterList>(
                                        TSystemPrinterList{{{"Paralela", "LPT1:"}, {"Rede", "\\\\srv\\fila"}}, 1}, &reads));
    EXPECT_EQ(reads, 0) << "made without asking the server";
    m.SetSaveChoices(false);
    m.SetOutFileName("/tmp/saida.prn");
    m.SelectFileEntry();
    m.ClearDevice();  // the output file is not there: nothing to remove, nothing to read
    struct Check {
        const char* What;
        std::string Got, Want;
    };
    for (const Check& c : {Check{"name", m.PrinterName(), "FILE:"}, Check{"port", m.PrinterPort(), "/tmp/saida.prn"},
                           Check{"display name", m.SelectedDisplayName(), "Arquivo"}}) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Got, c.Want);
    }
    EXPECT_TRUE(m.HasSelectedPrinter());
    EXPECT_TRUE(m.ValidPort());
    EXPECT_EQ(reads, 0) << "a print to a file needs no system printer";

    // Asked for, the list is read once, with the file entry (after the system's printers) selected.
    EXPECT_EQ(m.PrinterIndex(), 2);
    EXPECT_EQ(m.PrinterCount(), 3);
    EXPECT_EQ(m.PrinterInfo(2)->PortName, "/tmp/saida.prn");
    EXPECT_EQ(m.PrinterSourceName(), "counting");
    EXPECT_EQ(reads, 1);

    // Read again when next asked for, the selection going with the list: the system's current.
    m.RefresPrinters();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(m.PrinterPort(), "\\\\srv\\fila");
    EXPECT_EQ(m.SelectedDisplayName(), "Rede");
    EXPECT_EQ(reads, 2);

    // Chosen after the list was read, the file entry takes the output file of now.
    m.SetOutFileName("/tmp/outra.prn");
    m.SelectFileEntry();
    EXPECT_EQ(m.PrinterPort(), "/tmp/outra.prn");
    EXPECT_EQ(m.PrinterIndex(), 2);
    EXPECT_EQ(m.PrinterInfo(2)->PortName, "/tmp/outra.prn");
    EXPECT_EQ(reads, 3);
}

TEST_F(DriverManagerTest, SystemPrinterNamedFileTakesThePlaceOfTheFileEntry) {
    auto m = Make({{{"FILE:", "FILE:"}}, -1});
    ASSERT_EQ(m->PrinterCount(), 1);
    EXPECT_EQ(m->PrinterDisplayName(0), "FILE:");
    EXPECT_EQ(m->PrinterIndex(), -1);
}

// A program's choice of output file takes effect for the next run whatever the order of the calls:
// the file entry of the list already read follows it (it kept the file of the settings, so a run
// wrote loja.prn when other.prn had been asked for, or failed with no file at all).
TEST_F(DriverManagerTest, TheFileEntryPrintsToTheFileChosenLast) {
    auto m = Make();
    ASSERT_EQ(m->PrinterCount(), 1);
    m->SetPrinterIndex(0);
    EXPECT_EQ(m->PrinterPort(), "") << "empty settings: no file yet";
    m->SetOutFileName("/tmp/loja.prn");
    EXPECT_EQ(m->PrinterPort(), "/tmp/loja.prn");
    m->SetOutFileName("/tmp/other.prn");
    EXPECT_EQ(m->PrinterPort(), "/tmp/other.prn");
    m->SetOutFileName("/tmp/Other.prn");
    EXPECT_EQ(m->PrinterPort(), "/tmp/Other.prn") << "file names differ by letter case";
    EXPECT_EQ(Make()->OutFile(), "/tmp/Other.prn") << "and the choice is stored";
}

TEST_F(DriverManagerTest, SettingsAreWrittenAtOnceAndOnlyWhenTheyChange) {
    auto m = Make();
    fs::remove(Folder + "/machine.reg");
    m->SetDriverName("padrao");  // same name in other letter case
    m->SetOutFileName("");
    m->SetUseSpool(true);
    EXPECT_FALSE(fs::exists(Folder + "/machine.reg")) << "an unchanged setting was written";
    EXPECT_EQ(m->DriverName(), "PADRAO");
    m->SetDriverName("Epson");
    m->SetOutFileName("/tmp/Saida.prn");
    m->SetUseSpool(false);
    auto again = Make();
    EXPECT_EQ(again->DriverName(), "Epson");  // stored as given
    EXPECT_EQ(again->OutFile(), "/tmp/Saida.prn");
    EXPECT_FALSE(again->UseSpool());
    // Any non-zero number reads as true.
    TRegistry r(srMachine, Folder);
    r.OpenKey(PrinterSettingsKey, false);
    r.WriteInteger("UseSpool", 5);
    EXPECT_TRUE(Make()->UseSpool());
}

TEST_F(DriverManagerTest, ChoicesMadeWhileSavingIsOffStayInThisProcess) {
    auto m = Make();
    m->SetOutFileName("/tmp/Guardado.prn");
    const std::string stored = MachineFile();
    m->SetSaveChoices(false);
    EXPECT_FALSE(m->SavesChoices());
    m->SetDriverName("Epson");
    m->SetOutFileName("/tmp/Desta-vez.prn");
    m->SetUseSpool(false);
    EXPECT_EQ(m->OutFile(), "/tmp/Desta-vez.prn");
    EXPECT_EQ(m->DriverName(), "Epson");
    EXPECT_FALSE(m->UseSpool());
    EXPECT_EQ(MachineFile(), stored) << "a run-only choice was written";
    auto other = Make();
    EXPECT_EQ(other->OutFile(), "/tmp/Guardado.prn");
    EXPECT_TRUE(other->UseSpool());
    // Saving again: the next change is stored with the choices of the moment.
    m->SetSaveChoices(true);
    m->SetUseSpool(true);
    auto after = Make();
    EXPECT_EQ(after->OutFile(), "/tmp/Desta-vez.prn");
    EXPECT_EQ(after->DriverName(), "Epson");
    EXPECT_TRUE(after->UseSpool());
}

// The earlier output file stays until a run's whole document replaces it (the channel's work).
TEST_F(DriverManagerTest, ClearDeviceLeavesTheEarlierOutputFile) {
    const std::string out = Folder + "/saida.prn";
    std::ofstream(out) << "old run";
    auto m = Make({{{"Paralela", "LPT1:"}}, 0});
    m->SetOutFileName(out);
    m->RefresPrinters();  // the file entry takes the new name
    for (int index : {0, 1}) {
        m->SetPrinterIndex(index);
        m->ClearDevice();
        EXPECT_EQ((std::stringstream() << std::ifstream(out).rdbuf()).str(), "old run") << m->PrinterName();
    }
}

TEST_F(DriverManagerTest, DeleteRefusesPreviewAndRemovesStoredModels) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    StoreDriver("OKI", Page("OKI").ToBytes());
    auto m = Make();
    m->Delete("preview");
    m->Delete("NAO EXISTE");
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"EPSON", "OKI", "PREVIEW"}));
    m->Delete("oki");
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"EPSON", "PREVIEW"}));
    EXPECT_EQ(StoredDrivers(), std::vector<std::string>{"EPSON"});
}

TEST(DriverTranslate, CommandTextsBecomeBytes) {
    struct Case {
        const char* Text;
        std::string Bytes;  // as hex
    };
    const Case cases[] = {
        {"*", ""},                // "no command"
        {"", ""},                 // nothing typed
        {"27;;69", "1B 45"},      // an empty piece adds nothing
        {"300", "2C"},            // 300 modulo 256 = 44
        {"27;120;48", "1B 78 30"},
        {"27;x;77", "1B 4D"},     // a piece that is not a number adds nothing
        {"256;0", "00 00"},       // values wrap, and a zero byte is a byte
    };
    for (const auto& c : cases) {
        TPrinterPage p;
        p.BoldOnText.Set(c.Text);
        p.CondensedOffText.Set(c.Text);
        p.BoldOnCmd.Set("stale");
        TPrinterDriverManager::Translate(p);
        EXPECT_EQ(Hex(p.BoldOnCmd.View()), c.Bytes) << c.Text;
        EXPECT_EQ(Hex(p.CondensedOffCmd.View()), c.Bytes) << c.Text;  // pairs are not mixed up
    }
    // Fifty numbers fit in the text field; the bytes are cut at the field's capacity too.
    std::string many;
    for (int i = 0; i < 25; ++i) many += "1;";
    TPrinterPage p;
    p.DraftText.Set(many);
    TPrinterDriverManager::Translate(p);
    EXPECT_EQ(p.DraftCmd.Length(), 25u);
    // Every pair of the new-model page translates to the bytes it carries.
    TPrinterPage fresh = NewModelPage(1), copy = fresh;
    TPrinterDriverManager::Translate(copy);
    EXPECT_EQ(copy, fresh);
}

TEST_F(DriverManagerTest, PageLookupsAndTheirFallbacks) {
    StoreDriver("EPSON", Page("EPSON", "27;1").ToBytes());
    auto m = Make();
    TPrinterPage page = Page("UNTOUCHED");
    m->GetDriver("NAO EXISTE", page);
    EXPECT_EQ(page.Name.Get(), "UNTOUCHED");  // a missing model leaves the page alone
    m->SetDriverName("EPSON");
    m->PrinterPage(page);
    EXPECT_EQ(page.Name.Get(), "EPSON");
    m->SetDriverName("SUMIU");
    m->PrinterPage(page);
    EXPECT_EQ(page.Name.Get(), "PREVIEW");  // the selected model is gone: plain text
    m->GetNewPage(page);
    EXPECT_EQ(page.Name.Get(), "NOVO MODELO2");  // two models in the list
    TStringList names;
    int changes = 0;
    names.OnChange = [&](TStringList*) { ++changes; };
    names.Add("old");
    changes = 0;
    m->GetModelosNames(&names);
    EXPECT_EQ(names.Lines(), (std::vector<std::string>{"EPSON", "PREVIEW"}));
    EXPECT_EQ(changes, 1);  // one update bracket
    m->GetModelosNames(nullptr);
}

namespace {

// The scripted stand-in of the driver editor: renames, deletes and edits, then applies.
struct TScriptedEditor {
    std::function<void(TDriverEditorState&)> Script;
    bool Apply = true;
    TDriverEditorState Seen;  // what the manager showed

    void Install(TScriptedInteraction& UI) {
        UI.Forms[DriverEditorFormClass] = [this](TComponent* Subject) {
            auto* s = dynamic_cast<TDriverEditorState*>(Subject);
            if (!s) return mrCancel;
            Seen.Models = s->Models;
            Seen.ItemIndex = s->ItemIndex;
            Seen.Caption = s->Caption;
            Seen.AddMode = s->AddMode;
            Seen.SelectorEnabled = s->SelectorEnabled;
            Seen.DeleteEnabled = s->DeleteEnabled;
            Seen.RenameEnabled = s->RenameEnabled;
            if (Script) Script(*s);
            s->Applied = Apply;
            return Apply ? mrOk : mrCancel;
        };
    }
};

void Rename(TDriverEditorState& S, size_t Index, const std::string& Name) {
    S.Models.at(Index).Name = Name;
    S.Models.at(Index).Item->Page.Name.Set(Name);
}

}  // namespace

TEST_F(DriverManagerTest, EditAppliedThroughTheEditorStoresExactlyTheListedModels) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    StoreDriver("OKI", Page("OKI").ToBytes());
    StoreDriver("RIMA", Page("RIMA").ToBytes());
    auto m = Make();
    auto ui = std::make_shared<TScriptedInteraction>();
    TScopedInteraction scoped(ui);
    TScriptedEditor editor;
    editor.Script = [](TDriverEditorState& s) {
        Rename(s, 0, "EPSON LX");
        s.Models[0].Item->Page.BoldOnText.Set("27;;71");  // translated on apply
        s.Models.erase(s.Models.begin() + 1);             // OKI deleted
    };
    editor.Install(*ui);
    m->Edit(7);  // out of range: starts at the first model
    EXPECT_EQ(editor.Seen.ItemIndex, 0);
    // The window's caption, in the language of the messages (English here; the driver editor's
    // tests see its Portuguese).
    EXPECT_EQ(editor.Seen.Caption, "Printer Properties");
    EXPECT_FALSE(editor.Seen.AddMode);
    EXPECT_EQ(editor.Seen.Models.size(), 4u);  // with PREVIEW
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"EPSON LX", "RIMA", "PREVIEW"}));
    EXPECT_EQ(StoredDrivers(), (std::vector<std::string>{"EPSON LX", "RIMA"}));
    TPrinterPage page;
    m->GetDriver("EPSON LX", page);
    EXPECT_EQ(Hex(page.BoldOnCmd.View()), "1B 47");
    EXPECT_GE(ui->ProcessMessagesCalls, 1);
    // A fresh manager reads the same list back.
    EXPECT_EQ(ListedDrivers(*Make()), (std::vector<std::string>{"EPSON LX", "RIMA", "PREVIEW"}));
}

TEST_F(DriverManagerTest, EditNotAppliedChangesNothing) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    auto m = Make();
    const std::string before = MachineFile();
    auto ui = std::make_shared<TScriptedInteraction>();
    TScopedInteraction scoped(ui);
    TScriptedEditor editor;
    editor.Apply = false;
    editor.Script = [](TDriverEditorState& s) { s.Models.clear(); };
    editor.Install(*ui);
    m->Edit(0);
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"EPSON", "PREVIEW"}));
    EXPECT_EQ(MachineFile(), before);
}

TEST_F(DriverManagerTest, AddThroughTheEditorNamesAndStoresTheNewModel) {
    auto m = Make();
    auto ui = std::make_shared<TScriptedInteraction>();
    TScopedInteraction scoped(ui);
    TScriptedEditor editor;
    editor.Script = [](TDriverEditorState& s) {
        s.Models.back().Item->Page.Cpp8Text.Set("27;80;15");
        Rename(s, s.Models.size() - 1, "MATRICIAL");
    };
    editor.Install(*ui);
    std::string name = "junk";
    m->Add(name);
    EXPECT_EQ(name, "MATRICIAL");
    ASSERT_EQ(editor.Seen.Models.size(), 3u);
    EXPECT_EQ(editor.Seen.Models.back().Name, "NOVO MODELO2");  // two models before it
    EXPECT_EQ(editor.Seen.ItemIndex, 2);
    EXPECT_TRUE(editor.Seen.AddMode);
    EXPECT_FALSE(editor.Seen.SelectorEnabled || editor.Seen.DeleteEnabled || editor.Seen.RenameEnabled);
    EXPECT_EQ(editor.Seen.Caption, "Adding Printer Model");
    EXPECT_EQ(StoredDrivers(), (std::vector<std::string>{"PADRAO", "MATRICIAL"}));
    TPrinterPage page;
    m->GetDriver("MATRICIAL", page);
    EXPECT_EQ(Hex(page.Cpp8Cmd.View()), "1B 50 0F");
}

TEST_F(DriverManagerTest, AddAndEditOnANonInteractiveInterfaceChangeNothing) {
    auto m = Make();
    const std::string before = MachineFile();
    std::string name = "junk";
    m->Add(name);  // the default interface answers Cancel
    EXPECT_EQ(name, "");
    m->Edit(0);
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"PADRAO", "PREVIEW"}));
    EXPECT_EQ(MachineFile(), before);
}

TEST_F(DriverManagerTest, PrinterControlTakesPagesFromTheProcessWideManager) {
    StoreDriver("EPSON", Page("EPSON", "27;9").ToBytes());
    TScopedPrnManager scoped(Folder);
    EXPECT_EQ(&PrnManager(), &scoped.Manager());
    TPrinterControl a;
    EXPECT_EQ(a.PrnDriverName(), "PADRAO");
    EXPECT_TRUE(a.Page().Name.Empty());  // no PADRAO in this store: the empty page stays
    a.SetPrnDriver("NAO EXISTE");
    EXPECT_EQ(a.PrnDriverName(), "PADRAO");
    a.SetPrnDriver("EPSON");
    EXPECT_EQ(Hex(a.Page().DraftCmd.View()), "1B 09");
    // A snapshot: later edits of the driver reach it only when the name is set again.
    PrnManager().Delete("EPSON");
    EXPECT_EQ(Hex(a.Page().DraftCmd.View()), "1B 09");

    TPrinterControl b;
    a.Font()->SetFontSize(fszCondensed);
    PrnManager().LoadDriverList();  // EPSON was deleted: the store is empty again, PADRAO comes
    b.SetPrnDriver("PREVIEW");
    b.Assign(&a);  // PrnDriverName "EPSON" no longer exists: b keeps PREVIEW
    EXPECT_EQ(b.Font()->FontSize(), fszCondensed);
    EXPECT_EQ(b.PrnDriverName(), "PREVIEW");
    TOXCustomManager c;  // PADRAO exists now
    EXPECT_EQ(c.Page().Name.Get(), "PADRAO");
    EXPECT_THROW(b.Assign(&c), EConvertError);
}

TEST_F(DriverManagerTest, ScopedManagerRestoresThePreviousOne) {
    TPrinterDriverManager* before = GlobalPrnManager;
    {
        TScopedPrnManager outer(Folder);
        TPrinterDriverManager* o = GlobalPrnManager;
        {
            TScopedPrnManager inner(Folder, {{{"X", "LPT1:"}}, 0});
            EXPECT_EQ(PrnManager().PrinterName(), "X");
        }
        EXPECT_EQ(GlobalPrnManager, o);
    }
    EXPECT_EQ(GlobalPrnManager, before);
}

TEST_F(DriverManagerTest, RegRoundTripIsExactAndRejectsWhatIsNotADriver) {
    StoreDriver("EPSON", Page("EPSON", "27;64").ToBytes());
    auto m = Make();
    std::string added;
    {
        auto ui = std::make_shared<TScriptedInteraction>();
        TScopedInteraction scoped(ui);
        TScriptedEditor editor;
        editor.Install(*ui);
        m->Add(added);  // saved by the manager: the whole key rewritten
    }
    ASSERT_EQ(added, "NOVO MODELO2");
    const std::string exported = ExportDrivers(*m);

    char tmpl[] = "/tmp/lg-import-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string empty = tmpl;
    TDriverImportResult r = ImportDrivers(exported, "drivers.reg", empty);
    EXPECT_EQ(r.Imported, (std::vector<std::string>{"EPSON", "NOVO MODELO2"}));
    EXPECT_TRUE(r.Skipped.empty());
    TSettingsFile a(Folder, srMachine), b(empty, srMachine);
    const TRegKey* ka = a.Read().FindKey(DriversKey);
    const TRegKey* kb = b.Read().FindKey(DriversKey);
    ASSERT_TRUE(ka && kb);
    // The store had no driver: it keeps the default table first, then the imported ones.
    ASSERT_EQ(ka->Values.size() + 1, kb->Values.size());
    EXPECT_EQ(kb->Values[0].Name, "PADRAO");
    for (size_t i = 0; i < ka->Values.size(); ++i) {
        EXPECT_EQ(ka->Values[i].Name, kb->Values[i + 1].Name);
        EXPECT_EQ(ka->Values[i].Data, kb->Values[i + 1].Data);  // byte for byte
    }
    // The export of the imported store is the same file again.
    auto other = std::make_unique<TPrinterDriverManager>(empty, std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
    EXPECT_EQ(ExportDrivers(*other, {"EPSON", "NOVO MODELO2"}), exported);

    // A file that does not parse imports nothing.
    const std::string before = MachineFile();
    std::string broken = exported;
    broken.insert(broken.find("hex:") + 4, "zz,");
    EXPECT_THROW(ImportDrivers(broken, "broken.reg", Folder), ESettingsError);
    EXPECT_THROW(ImportDrivers("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n", "other.reg", Folder), ESettingsError);
    EXPECT_EQ(MachineFile(), before);
    fs::remove_all(empty);
}

TEST_F(DriverManagerTest, UnicodeRegeditExportImportsItsDriversAndReportsTheRest) {
    // As a 64-bit Windows exports the key: UTF-16LE, the WOW6432Node path, a string among the
    // values, a short binary and the PREVIEW name.
    const std::string page = Page("EPSON \xC3", "27;5").ToBytes();
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                          u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\KRV\\Enum\\Printers]\r\n"
                          u"\"EPSON \u00C3\"=hex:";
    for (size_t i = 0; i < page.size(); ++i) {
        static const char* d = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(page[i]);
        text += static_cast<char16_t>(d[b >> 4]);
        text += static_cast<char16_t>(d[b & 15]);
        if (i + 1 < page.size()) text += (i % 24 == 23) ? u",\\\r\n  " : u",";
    }
    text += u"\r\n\"Nota\"=\"texto\"\r\n\"CURTO\"=hex:01,02\r\n\"PREVIEW\"=hex:";
    for (size_t i = 0; i < page.size(); ++i) text += i ? u",00" : u"00";
    text += u"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printer]\r\n\"Driver\"=\"EPSON\"\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    TDriverImportResult r = ImportDrivers(bytes, "win.reg", Folder);
    EXPECT_EQ(r.Imported, std::vector<std::string>{"EPSON \xC3"});
    ASSERT_EQ(r.Skipped.size(), 4u);
    EXPECT_EQ(r.Skipped[0], "\"Nota\": not binary data");
    EXPECT_EQ(r.Skipped[1], "\"CURTO\": 2 bytes, a driver has 1469");
    EXPECT_EQ(r.Skipped[2], "\"PREVIEW\": the preview driver is built in");
    EXPECT_EQ(r.Skipped[3], "key [HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printer]: not the driver key");
    auto m = Make();
    EXPECT_EQ(ListedDrivers(*m), (std::vector<std::string>{"PADRAO", "EPSON \xC3", "PREVIEW"}));
    TPrinterPage p;
    m->GetDriver("epson \xC3", p);
    EXPECT_EQ(p.ToBytes(), page);
}

// A driver has one name: the value's, which the record takes too, so that an export of the
// imported driver and an import elsewhere keep it; a name with control bytes is refused and
// shown with them escaped.
TEST_F(DriverManagerTest, AnImportedDriverKeepsOneNameThroughExportAndImport) {
    auto reg = [](const std::string& Name, const std::string& Page) {
        std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printers]\r\n\"" + Name + "\"=hex:";
        for (size_t i = 0; i < Page.size(); ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(static_cast<unsigned char>(Page[i])));
            text += std::string(i ? "," : "") + b;
        }
        return text + "\r\n";
    };
    // The record calls itself OUTRO; the value names it MINHA.
    TDriverImportResult r = ImportDrivers(reg("MINHA", Page("OUTRO", "27;5").ToBytes()), "a.reg", Folder);
    EXPECT_EQ(r.Imported, std::vector<std::string>{"MINHA"});
    auto m = Make();
    const std::string exported = ExportDrivers(*m, {"MINHA"});
    EXPECT_NE(exported.find("\"MINHA\"=hex:"), std::string::npos) << exported;
    char tmpl[] = "/tmp/lg-import-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string other = tmpl;
    EXPECT_EQ(ImportDrivers(exported, "b.reg", other).Imported, std::vector<std::string>{"MINHA"});
    fs::remove_all(other);

    TDriverImportResult bad = ImportDrivers(reg(std::string("A\x1b[2J\0", 6), Page("A").ToBytes()) +
                                                "\"" + std::string(41, 'N') + "\"=hex:00\r\n",
                                            "c.reg", Folder);
    EXPECT_TRUE(bad.Imported.empty());
    ASSERT_EQ(bad.Skipped.size(), 2u);
    EXPECT_EQ(bad.Skipped[0], "\"A\\x1B[2J\\x00\": a driver's name holds no control characters");
    EXPECT_NE(bad.Skipped[1].find("bytes, a driver has"), std::string::npos) << bad.Skipped[1];
}

TEST_F(DriverManagerTest, CharacterTablesAreKeptBesideThePagesAndFollowTheList) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    StoreDriver("LQ", Page("LQ").ToBytes());
    auto m = Make();
    // A store without tables loads none and gets no table key from loading or saving.
    EXPECT_TRUE(m->GetCharTable("EPSON").Empty());
    m->SaveDriverList();
    {
        TSettingsFile f(Folder, srMachine);
        EXPECT_EQ(f.Read().FindKey(CharTablesKey), nullptr);
        EXPECT_EQ(f.Read().FindKey(CharTableCommandsKey), nullptr);
    }

    // The ESC/P command is the default; an explicit one is kept as typed; aliases are stored by
    // the table's own name.
    ASSERT_TRUE(m->SetCharTable("epson", {"cp850", ""}));
    ASSERT_TRUE(m->SetCharTable("LQ", {"PC860", "27;116;1"}));
    EXPECT_EQ(m->GetCharTable("EPSON"), (TDriverCharTable{"PC850", "27;40;116;3;0;1;3;0;27;116;1"}));
    EXPECT_FALSE(m->SetCharTable("NAO EXISTE", {"PC850", ""}));
    EXPECT_FALSE(m->SetCharTable("PREVIEW", {"PC850", ""}));
    EXPECT_THROW(m->SetCharTable("EPSON", {"PC999", ""}), Exception);
    // The pages' bytes are what they were: the table is a value of its own.
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(DriversKey, false);
        EXPECT_EQ(r.ReadBinaryData("EPSON"), Page("EPSON").ToBytes());
        r.OpenKey(CharTablesKey, false);
        EXPECT_EQ(r.ReadString("EPSON"), "PC850");
        r.OpenKey(CharTableCommandsKey, false);
        EXPECT_EQ(r.ReadString("LQ"), "27;116;1");
    }

    // Another process sees them; a report's printer settings take them with the page.
    {
        TScopedPrnManager scoped(Folder);
        EXPECT_EQ(PrnManager().GetCharTable("LQ"), (TDriverCharTable{"PC860", "27;116;1"}));
        TPrinterControl c;
        c.SetPrnDriver("EPSON");
        EXPECT_EQ(c.CharTable().Name, "PC850");
        EXPECT_EQ(Hex(c.CharTable().SelectCmd()), "1B 28 74 03 00 01 03 00 1B 74 01");
    }

    // Rewriting the list keeps them; a renamed model (as the editor renames: the page's name)
    // keeps its table under the new name only; deleting a model drops its table; clearing one
    // drops it.
    m->SaveDriverList();
    EXPECT_EQ(Make()->GetCharTable("EPSON").Name, "PC850");
    const_cast<TDrvItem*>(m->FindDriver("EPSON"))->Page.Name.Set("EPSON LX");
    m->SaveDriverList();
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(CharTablesKey, false);
        EXPECT_EQ(r.GetValueNames(), (std::vector<std::string>{"EPSON LX", "LQ"}));
    }
    EXPECT_EQ(Make()->GetCharTable("EPSON LX").Name, "PC850");
    const_cast<TDrvItem*>(m->FindDriver("EPSON"))->Page.Name.Set("EPSON");
    m->SaveDriverList();
    m->Delete("LQ");
    EXPECT_TRUE(Make()->GetCharTable("LQ").Empty());
    ASSERT_TRUE(m->SetCharTable("EPSON", {}));
    auto reloaded = Make();
    EXPECT_TRUE(reloaded->GetCharTable("EPSON").Empty());
    // A stored table this build does not know is left out, not guessed.
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(CharTablesKey, true);
        r.WriteString("EPSON", "KLINGON");
    }
    EXPECT_TRUE(Make()->GetCharTable("EPSON").Empty());
}

TEST_F(DriverManagerTest, CharacterTablesTravelWithTheirDriversInRegFiles) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    auto m = Make();
    // Without a table the export is the driver key alone, as before.
    EXPECT_EQ(ExportDrivers(*m).find("CharTables"), std::string::npos);
    m->SetCharTable("EPSON", {"PC850", ""});
    const std::string exported = ExportDrivers(*m);
    EXPECT_NE(exported.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\CharTables]\r\n\"EPSON\"=\"PC850\""),
              std::string::npos)
        << exported;

    char tmpl[] = "/tmp/lg-import-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string other = tmpl;
    TDriverImportResult r = ImportDrivers(exported, "drivers.reg", other);
    EXPECT_EQ(r.Imported, std::vector<std::string>{"EPSON"});
    EXPECT_TRUE(r.Skipped.empty());
    auto o = std::make_unique<TPrinterDriverManager>(other, std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
    EXPECT_EQ(o->GetCharTable("EPSON"), m->GetCharTable("EPSON"));
    EXPECT_EQ(ExportDrivers(*o, {"EPSON"}), exported);

    // A table for a driver the file does not carry, or of an unknown name, is reported.
    const std::string stray =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printers]\r\n"
        "\"X\"=hex:00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\CharTables]\r\n\"EPSON\"=\"PC437\"\r\n"
        "\"X\"=\"PC999\"\r\n";
    r = ImportDrivers(stray, "stray.reg", other);
    EXPECT_TRUE(r.Imported.empty());
    EXPECT_EQ(r.Skipped, (std::vector<std::string>{"\"X\": 1 bytes, a driver has 1469",
                                                   "character table \"EPSON\": no driver of that name in the file",
                                                   "character table \"X\": no driver of that name in the file"}));
    EXPECT_EQ(o->GetCharTable("EPSON").Name, "PC850");
    fs::remove_all(other);
}

// The optional values of a driver: texts of their kind, the bytes they send (a page length's n is
// the document's count, and no count sends none), stored beside the pages under a key per value,
// following renames and deletions, and carried by .reg files with their drivers only.
TEST(DriverValuesTest, TextsOfTheirKindAndTheBytesTheySend) {
    const TDriverValueInfo* length = FindDriverValue("pagelengthtext");
    const TDriverValueInfo* init = FindDriverValue("InitText");
    ASSERT_TRUE(length && init);
    EXPECT_EQ(FindDriverValue("NoSuchText"), nullptr);
    struct TCase {
        const TDriverValueInfo* Info;
        const char* Text;
        int Count;
        const char* Error;  // "" when valid
        const char* Bytes;  // Hex
    } const cases[] = {
        {length, "27;67;n", 66, "", "1B 43 42"},
        {length, "27;67;N", 12, "", "1B 43 0C"},
        {length, "27;67;n", 0, "", ""},    // continuous paper: no page length
        {length, "27;67;n", 256, "", ""},  // no single byte says it
        {length, "*", 66, "", ""},
        {length, "27;67;", 66, "it ends with ';'", ""},
        {length, "27;67;x", 66, "'x' is not a byte value", ""},
        {init, "27;64", 66, "", "1B 40"},
        {init, "27;n", 66, "'n' is not a byte value", ""},
        {init, "27;300", 66, "300 is more than a byte (255)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Info->Name) + "=" + c.Text);
        EXPECT_EQ(DriverValueError(*c.Info, c.Text), c.Error);
        if (!*c.Error) {
            EXPECT_EQ(Hex(DriverValueBytes(*c.Info, c.Text, c.Count)), c.Bytes);
        }
    }
    TDriverValues v;
    EXPECT_TRUE(v.Empty());
    v.Set("PageLengthText", "27;67;n");
    v.Set("linespacing6text", "27;50");
    v.Set("InitText", "27;64");
    v.Set("Unknown", "1");
    EXPECT_EQ(v.All().size(), 3u);
    // Line spacing before page length: the length counts lines of the spacing in force.
    EXPECT_EQ(Hex(v.Commands(TDriverValueWhen::AfterStart, 66)), "1B 32 1B 43 42");
    EXPECT_EQ(Hex(v.Commands(TDriverValueWhen::AfterStart, 0)), "1B 32");
    EXPECT_EQ(Hex(v.Commands(TDriverValueWhen::BeforeStart, 66)), "1B 40");
    v.Set("InitText", "");
    EXPECT_EQ(v.Get("InitText"), "");
}

TEST_F(DriverManagerTest, DriverValuesAreKeptBesideThePagesAndTravelWithTheirDrivers) {
    StoreDriver("EPSON", Page("EPSON").ToBytes());
    StoreDriver("LQ", Page("LQ").ToBytes());
    auto m = Make();
    // Without values nothing of them is written.
    m->SaveDriverList();
    {
        TSettingsFile f(Folder, srMachine);
        EXPECT_EQ(f.Read().FindKey(DriverValuesKey), nullptr);
    }
    EXPECT_EQ(ExportDrivers(*m).find("DriverValues"), std::string::npos);
    TDrvItem item = *m->FindDriver("EPSON");
    item.Values.Set("PageLengthText", "27;67;n");
    item.Values.Set("InitText", "27;64");
    m->PutDriver(item);
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(DriversKey, false);
        EXPECT_EQ(r.ReadBinaryData("EPSON"), Page("EPSON").ToBytes()) << "the page keeps its bytes";
        r.OpenKey(std::string(DriverValuesKey) + "\\PageLengthText", false);
        EXPECT_EQ(r.ReadString("EPSON"), "27;67;n");
    }
    EXPECT_EQ(Make()->GetDriverValues("epson").Get("InitText"), "27;64");
    {
        TScopedPrnManager scoped(Folder);
        TPrinterControl c;
        c.SetPrnDriver("EPSON");
        EXPECT_EQ(Hex(c.Values().Commands(TDriverValueWhen::AfterStart, 33)), "1B 43 21");
    }
    // A stored text that is not one of its kind is left out.
    {
        TRegistry r(srMachine, Folder);
        r.OpenKey(std::string(DriverValuesKey) + "\\InitText", true);
        r.WriteString("LQ", "27;x");
    }
    EXPECT_TRUE(Make()->GetDriverValues("LQ").Empty());

    // Export and import: the values go with their drivers, into another store.
    const std::string exported = ExportDrivers(*m, {"EPSON"});
    EXPECT_NE(exported.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\DriverValues\\PageLengthText]\r\n"
                            "\"EPSON\"=\"27;67;n\""),
              std::string::npos)
        << exported;
    char tmpl[] = "/tmp/lg-import-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string other = tmpl;
    const std::string extra = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\DriverValues\\InitText]\r\n"
                              "\"NINGUEM\"=\"27;64\"\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\DriverValues\\LineSpacing6Text]\r\n"
                              "\"EPSON\"=\"27;x\"\r\n\r\n";
    const TDriverImportResult r = ImportDrivers(exported + extra, "x.reg", other);
    EXPECT_EQ(r.Imported, (std::vector<std::string>{"EPSON"}));
    EXPECT_EQ(r.Skipped, (std::vector<std::string>{"InitText \"NINGUEM\": no driver of that name in the file",
                                                   "LineSpacing6Text \"EPSON\": 'x' is not a byte value"}));
    auto o = std::make_unique<TPrinterDriverManager>(other, std::make_unique<TFixedPrinterList>(TSystemPrinterList{}));
    EXPECT_EQ(o->GetDriverValues("EPSON").Get("PageLengthText"), "27;67;n");
    EXPECT_EQ(o->GetDriverValues("EPSON").Get("InitText"), "27;64");
    EXPECT_EQ(o->GetDriverValues("EPSON").Get("LineSpacing6Text"), "");
    fs::remove_all(other);

    // A renamed model keeps its values under its new name; a deleted one loses them.
    const_cast<TDrvItem*>(m->FindDriver("EPSON"))->Page.Name.Set("EPSON LX");
    m->SaveDriverList();
    EXPECT_EQ(Make()->GetDriverValues("EPSON LX").Get("InitText"), "27;64");
    EXPECT_TRUE(Make()->GetDriverValues("EPSON").Empty());
    const_cast<TDrvItem*>(m->FindDriver("EPSON"))->Page.Name.Set("EPSON");
    m->SaveDriverList();
    m->Delete("EPSON");
    EXPECT_TRUE(Make()->GetDriverValues("EPSON").Empty());
    EXPECT_TRUE(Make()->GetDriverValues("EPSON LX").Empty());
}


// The offsets of a printer as the settings store them, and as 'printers set' writes their
// numbers: digits with an optional '-' first, within the bounds; anything else is no offset
// (the printer then prints where the form says).
TEST(PrinterOffsets, OnlyTheStoredFormReadsAsOffsets) {
    const struct {
        const char* text;
        std::optional<TPrinterOffsets> offsets;
    } cases[] = {
        {"1;2", TPrinterOffsets{1, 2}},
        {"0;-99", TPrinterOffsets{0, -99}},
        {"99;99", TPrinterOffsets{99, 99}},
        {"100;0", std::nullopt},          // beyond the most a printer is moved
        {"0;-100", std::nullopt},
        {"-1;0", std::nullopt},           // paper is not fed backwards
        {" 1;2", std::nullopt},           // a blank before a number
        {"1; 2", std::nullopt},
        {"+1;2", std::nullopt},
        {"1;2;3", std::nullopt},
        {"1;2x", std::nullopt},
        {"1", std::nullopt},
        {";", std::nullopt},
        {"99999999999;0", std::nullopt},  // beyond an int: no wrapped value
    };
    for (const auto& c : cases) EXPECT_EQ(ParseStoredPrinterOffsets(c.text), c.offsets) << c.text;
    EXPECT_EQ(ParseOffsetNumber("-0"), 0);
    EXPECT_EQ(ParseOffsetNumber("2147483648"), std::nullopt);
    EXPECT_EQ(ParseOffsetNumber(""), std::nullopt);
}
