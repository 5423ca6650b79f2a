/*
 * Checks what the model dialog does without showing a window: joining paths, listing model files,
 * reading its settings, surviving a trip through form text, and answering when nobody can choose.
 * Tests that need the disk build their own temporary folder, removed at scope end. The settings
 * test passes such a folder as the configuration directory, so its reads and writes stay apart
 * from the user's own registry file.
 */
#include "linhagrafo/fiscal/layout_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/settings.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

// Owns its folder for one scope. Pass it by reference: a copy's destructor would delete the folder
// while the original still uses it.
struct TFolder {
    fs::path Path;
    TFolder() {
        std::string t = (fs::temp_directory_path() / "lglay-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so t must be writable and holds the real name only
        // afterwards. A constructor cannot use ASSERT_NE, hence the abort.
        if (!::mkdtemp(t.data())) std::abort();
        Path = t;
    }
    ~TFolder() {
        std::error_code ec;
        // The error_code overload does not throw on a file system error; an exception leaving a
        // destructor would end the whole test run.
        fs::remove_all(Path, ec);
    }
    std::string File(const std::string& Name) const {
        const std::string p = (Path / Name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p) << "x";
        return p;
    }
};

TEST(LayoutDialog, JoinsAFolderAndANameWithOneSlash) {
    struct Case {
        const char* Folder;
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"/m", "NOTA.NTF", "/m/NOTA.NTF"},
        {"/m/", "NOTA.NTF", "/m/NOTA.NTF"},   // the folder's own slash is not doubled
        {"/m//", "NOTA.NTF", "/m/NOTA.NTF"},
        {"/", "NOTA.NTF", "/NOTA.NTF"},
        {"", "NOTA.NTF", "NOTA.NTF"},         // no folder: the name alone
        {"/m", "/NOTA.NTF", "/m/NOTA.NTF"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinModelPath(c.Folder, c.Name), c.Expected) << c.Folder << " " << c.Name;
}

TEST(LayoutDialog, ListsRegularFilesOfTheExtensionInAnyCase) {
    TFolder f;
    // Three names must stay out: D.DUP has another extension, E.NTFX a longer one, and .NTF has
    // nothing before the extension.
    for (const char* n : {"b.ntf", "A.NTF", "C.Ntf", "D.DUP", "E.NTFX", ".NTF"}) f.File(n);
    // A directory is skipped even with a matching name, while the link to a regular file is listed
    // under its own name, G.
    fs::create_directory(f.Path / "F.NTF");
    fs::create_symlink(f.Path / "A.NTF", f.Path / "G.NTF");
    std::vector<std::string> names, files;
    for (const auto& e : ListModelFiles(f.Path.string(), ".NTF")) {
        names.push_back(e.Name);
        files.push_back(fs::path(e.FileName).filename().string());
    }
    // The order ignores letter case; plain byte order would give A, C, G, b.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "C", "G"}));
    // The file's own name, so a lower-case model is opened as it is written.
    EXPECT_EQ(files, (std::vector<std::string>{"A.NTF", "b.ntf", "C.Ntf", "G.NTF"}));
    EXPECT_TRUE(ListModelFiles((f.Path / "missing").string(), ".NTF").empty());
}

TEST(LayoutDialog, SettingsDefaultsAndCutExtensions) {
    TFolder config;
    const char* home = std::getenv("HOME");
    TModelDialogSettings s = ReadModelDialogSettings(config.Path.string());
    EXPECT_EQ(s.Folder, home ? std::string(home) : DefaultModelFolder());
    EXPECT_EQ(s.Extension(ltNotaFiscal), ".NTF");
    EXPECT_EQ(s.Extension(ltCobranca), ".DUP");
    EXPECT_EQ(s.Extension(ltPedido), ".MPD");
    // A value outside the known layout types falls back to the invoice extension.
    EXPECT_EQ(s.Extension(static_cast<TLNLayoutType>(7)), ".NTF");
    EXPECT_FALSE(fs::exists(config.Path / "user.reg"));  // reading wrote nothing

    TRegistry reg(srUser, config.Path.string());
    reg.OpenKey(std::string("\\") + ModelDialogKey, true);
    reg.WriteString("ModeloExt", ".NOTAS");
    reg.WriteString("DupExt", ".dp");
    reg.WriteInteger("PedVdaExt", 5);  // not a text: the default
    // Saved while reg is still open on the same directory; the next read must show both this
    // folder and the values written through reg.
    SaveModelFolder("/srv/modelos", config.Path.string());
    s = ReadModelDialogSettings(config.Path.string());
    EXPECT_EQ(s.Folder, "/srv/modelos");
    // Extensions are cut to four characters, dot included: ".NOTAS" becomes ".NOT", while the
    // shorter ".dp" keeps its length and case.
    EXPECT_EQ(s.ModeloExt, ".NOT");
    EXPECT_EQ(s.DupExt, ".dp");
    EXPECT_EQ(s.PedVdaExt, ".MPD");
}

TEST(LayoutDialog, ComponentsKeepTheirPropertiesInForms) {
    // Must come before ReadForm, which has only the class names in the text to create components
    // from.
    RegisterFiscalClasses();
    TComponent root(nullptr);
    root.SetName("Form1");
    auto* layout = new TLayOutDialog(&root);
    layout->SetName("LayOutDialog1");
    layout->SetLayoutType(ltCobranca);
    layout->SetTitle("Duplicatas");
    const std::string text = WriteForm(root);
    EXPECT_NE(text.find("LayoutType = ltCobranca"), std::string::npos) << text;
    EXPECT_NE(text.find("Title = 'Duplicatas'"), std::string::npos) << text;
    std::unique_ptr<TComponent> back(ReadForm(text, "form"));
    // The cast gives null both for a missing component and for one of another class.
    auto* read = dynamic_cast<TLayOutDialog*>(back->FindComponent("LayOutDialog1"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->LayoutType(), ltCobranca);
    EXPECT_EQ(read->Title(), "Duplicatas");
    EXPECT_EQ(read->FileName(), "");
}

TEST(LayoutDialog, WithoutAPersonNothingIsChosen) {
    TLayOutDialog d(nullptr);
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.FileName(), "");
}

}  // namespace
}  // namespace linhagrafo
