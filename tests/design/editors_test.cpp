// The design-time editors of the package: palette, the most specific registration, the four
// property editors, the component editors' verbs and the About window.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/design/editors.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/design/registration.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/html/font_list.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {
namespace {

// A designer that counts what the editors tell it.
class TTestDesigner : public IFormDesigner {
public:
    // Set by the fixture to the form it has read; the designer does not own it.
    TComponent* RootComponent = nullptr;
    // Never reset here. The fixture builds a new designer for each test, so every test counts from
    // zero.
    int ModifiedCount = 0;
    // Only the property name is kept, in call order, which is enough to tell which collection or
    // event an editor asked for.
    std::vector<std::string> CollectionsEdited;
    std::vector<std::string> EventsEdited;
    TComponent* Root() const override { return RootComponent; }
    void Modified() override { ++ModifiedCount; }
    void EditCollection(TPersistent*, const TPropInfo& Prop) override { CollectionsEdited.push_back(Prop.Name); }
    void EditEvent(TComponent*, const TPropInfo& Prop) override { EventsEdited.push_back(Prop.Name); }
};

// The first cell of Line1 is bound to Q and the second is a label without a dataset, and the tests
// rely on that contrast. DataSet = Q stands before Q is declared, so the reader has to resolve
// references after the objects exist. The query renames id, so its fields are pedido, nome and
// total.
constexpr const char* Form = R"(object Rel: TLinhagrafo
  DataSet = Q
  object Con: TSQLiteConnection
    DatabaseName = 'vendas.db'
  end
  object Q: TSQLiteQuery
    Connection = Con
    SQL.Strings = (
      'SELECT id AS pedido, nome, total FROM pedidos')
  end
  object Band1: TLNDetailBand
    DataSet = Q
    object Line1: TLNDataLine
      DataCells = <
        item
          DataSet = Q
          DataType = ctData
          FieldName = 'nome'
          Width = 20
        end
        item
          DataType = ctLabel
          Text = 'x'
          Width = 3
        end>
    end
    object Line2: TLNTextLine
    end
  end
end
)";

// Each test gets its own directory, database, driver manager and form, while the editor
// registrations are shared by the whole suite. A test that changes a registration or installs a
// global hook must therefore put the old state back itself.
class DesignEditors : public ::testing::Test {
protected:
    // Runs once before the first test, because every editor look-up below depends on these
    // registrations.
    static void SetUpTestSuite() { RegisterLinhagrafoDesign(); }
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/lg-design-XXXXXX";
        dir = mkdtemp(tmpl);
        // Created before the form is read and released after it in TearDown, so the report's
        // printer always has a manager while it lives.
        manager = std::make_unique<TScopedPrnManager>(dir + "/config");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir + "/vendas.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE pedidos(id INTEGER, nome TEXT, total REAL);"
                                   "INSERT INTO pedidos VALUES (1, 'Ana', 10.5);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // This connection only creates the data. It is closed before the form is read, and the
        // form's own connection opens the file later.
        sqlite3_close(db);
        // The path places the form beside vendas.db, which the form names without a directory.
        form = ReadForm(Form, dir + "/rel.lfm");
        designer.RootComponent = form.get();
        // The cast is unchecked and relies on the root of the form text being a TLinhagrafo.
        report = static_cast<TLinhagrafo*>(form.get());
        line = static_cast<TLNDataLine*>(form->FindComponent("Line1"));
        ASSERT_NE(line, nullptr);
    }
    void TearDown() override {
        // The form goes first, then the manager, and the directory last, when nothing that uses
        // its files is left. The error code keeps a failed removal from throwing out of TearDown.
        form.reset();
        manager.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Index 0 is the data cell on field nome, 20 wide; index 1 is the label with text 'x', 3 wide.
    TTextCell* Cell(int i) { return static_cast<TTextCell*>(line->DataCells()->Items(i)); }
    // Finds the property in the object's class information and asks for an editor on that single
    // object. Each call makes a new editor, so a test can write through one and read through
    // another to see what the object really holds.
    std::unique_ptr<TPropertyEditor> Editor(TPersistent* Obj, const std::string& Prop) {
        const TPropInfo* p = Obj->ClassInfo().FindProp(Prop);
        EXPECT_NE(p, nullptr) << Prop;
        return GetPropertyEditor(designer, {Obj}, *p);
    }

    std::string dir;
    std::unique_ptr<TScopedPrnManager> manager;
    // Owns the whole component tree. The report and line pointers below lead into it and are valid
    // only until it is reset.
    std::unique_ptr<TComponent> form;
    TLinhagrafo* report = nullptr;
    TLNDataLine* line = nullptr;
    TTestDesigner designer;
};

TEST_F(DesignEditors, PalettePageHoldsEveryUnitsComponentsInOrder) {
    // Filled in the same loop, so a position means the same entry in both: units[10] is the unit
    // of TLNPrinterDialog.
    std::vector<std::string> names, units;
    for (const auto& e : PaletteEntries(LinhagrafoPalettePage)) {
        names.push_back(e.ClassName);
        units.push_back(e.Unit);
    }
    const std::vector<std::string> expected{"TLinhagrafo", "TLNDirectPrint", "TLNTextBand", "TLNDetailBand",
                                            "TLNSubDetailBand", "TLNGroupBand", "TLNChildBand", "TLNTextLine",
                                            "TLNDataLine", "TLNHtmExport", "TLNPrinterDialog", "TLNPreview",
                                            "TLNNotaFiscal", "TLNCob", "TLayOutDialog"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(units.front(), "LN2000");
    EXPECT_EQ(units[10], "LNPrintDlg");
    EXPECT_EQ(units.back(), "LayoutDlg");
    // The engine's components can be created by the designer from their entry.
    for (size_t i = 0; i < 10; ++i) {
        // Covers the first ten names, TLinhagrafo to TLNHtmExport. An entry is only a name, so the
        // class must also be in the registry with a create function.
        const TClassInfo* c = TClassRegistry::Instance().Find(names[i]);
        ASSERT_NE(c, nullptr) << names[i];
        EXPECT_TRUE(c->Create) << names[i];
    }
    // Registering again adds nothing.
    RegisterComponents(LinhagrafoPalettePage, "LN2000", {"TLinhagrafo"});
    EXPECT_EQ(PaletteEntries(LinhagrafoPalettePage).size(), expected.size());
}

// Which editor each property gets, by the most specific registration.
TEST_F(DesignEditors, EachPropertyGetsItsMostSpecificEditor) {
    // Font list items are not part of the form, so a list without an owner supplies one.
    TFontList fonts(nullptr);
    auto* item = fonts.Add();
    struct Case {
        const char* why;
        TPersistent* object;
        const char* prop;
        // A plain function pointer is enough because the checks capture nothing. Most use
        // dynamic_cast, which also accepts derived editors; the last compares typeid, since every
        // editor would pass a cast to the base class.
        bool (*is)(TPropertyEditor*);
    };
    const Case cases[] = {
        {"class and name: a report printer's driver name", report->Printer(), "PrnDriverName",
         [](TPropertyEditor* e) { return dynamic_cast<TPrnNameProperty*>(e) != nullptr; }},
        {"class and name beat the every-string registration, letter case ignored", item, "HTMFontName",
         [](TPropertyEditor* e) { return dynamic_cast<TLNHTMFontNameProperty*>(e) != nullptr; }},
        {"every string: a cell's field name", Cell(0), "FieldName",
         [](TPropertyEditor* e) { return dynamic_cast<TLNDataFieldNameProperty*>(e) != nullptr; }},
        {"every string: the report's title too", report, "ReportTitle",
         [](TPropertyEditor* e) { return dynamic_cast<TLNDataFieldNameProperty*>(e) != nullptr; }},
        {"every printer font", Cell(0), "Font",
         [](TPropertyEditor* e) { return dynamic_cast<PRinterFontProperty*>(e) != nullptr; }},
        {"a collection without a registration: the basic collection editor", line, "DataCells",
         [](TPropertyEditor* e) { return dynamic_cast<TCollectionProperty*>(e) != nullptr; }},
        {"an integer without a registration: the basic editor", report, "PageLines",
         [](TPropertyEditor* e) { return typeid(*e) == typeid(TPropertyEditor); }},
    };
    for (const auto& c : cases) {
        auto e = Editor(c.object, c.prop);
        EXPECT_TRUE(c.is(e.get())) << c.why;
    }
}

TEST_F(DesignEditors, RankOfRegistrationsDoesNotDependOnTheirOrder) {
    // Both local editors return a fixed text from GetValue, so the registration that won can be
    // read off the result without knowing its class.
    struct TMarked : TStringProperty {
        using TStringProperty::TStringProperty;
        std::string GetValue() const override { return "class+name"; }
    };
    struct TNameOnly : TStringProperty {
        using TStringProperty::TStringProperty;
        std::string GetValue() const override { return "name"; }
    };
    // Registered before the package's every-string editor was (the fixture did it first), and a
    // name-only one after the class+name one: the class+name one still wins for its class.
    RegisterPropertyEditor("string", &TLinhagrafo::StaticClassInfo(), "reporttitle", PropertyEditorFactory<TMarked>());
    // Differs from the registration above in having no class, and it comes later. If the latest
    // registration won, the next check would read "name".
    RegisterPropertyEditor("string", nullptr, "ReportTitle", PropertyEditorFactory<TNameOnly>());
    EXPECT_EQ(Editor(report, "ReportTitle")->GetValue(), "class+name");
    // A property of another name keeps the every-string registration.
    const auto text = Editor(Cell(1), "Text");
    // typeid on a reference to a polymorphic object gives its real class, so the comparison is
    // exact.
    const TPropertyEditor& textEditor = *text;
    EXPECT_EQ(typeid(textEditor), typeid(TLNDataFieldNameProperty));
    // With no registrations left, a string property falls back to the basic TStringProperty.
    ClearPropertyEditors();
    const auto title = Editor(report, "ReportTitle");
    const TPropertyEditor& titleEditor = *title;
    EXPECT_EQ(typeid(titleEditor), typeid(TStringProperty));
    // Put the package's registrations back for the other tests (Register runs once).
    RegisterPropertyEditor("string", &TOXCustomManager::StaticClassInfo(), "PrnDriverName",
                           PropertyEditorFactory<TPrnNameProperty>());
    // A null class matches any owner and an empty name any property, so this line covers every
    // printer font and the next every string. The registry outlives this test, and without these
    // calls later tests would get basic editors.
    RegisterPropertyEditor("TPrinterFont", nullptr, "", PropertyEditorFactory<PRinterFontProperty>());
    RegisterPropertyEditor("string", nullptr, "", PropertyEditorFactory<TLNDataFieldNameProperty>());
    RegisterPropertyEditor("string", &TFontListItem::StaticClassInfo(), "HtmFontName",
                           PropertyEditorFactory<TLNHTMFontNameProperty>());
}

TEST_F(DesignEditors, DriverNameEditorOffersOnlyTheManagersModels) {
    auto& m = manager->Manager();
    TDrvItem item;
    item.Page.Name.Set("EPSON LX");
    // A driver of the test's own makes sure the list holds at least one known model that can be
    // chosen below.
    m.PutDriver(item);
    TStringList models;
    m.GetModelosNames(&models);
    auto e = Editor(report->Printer(), "PrnDriverName");
    // The flags are combined with |, and the cast gives both sides of the comparison the same
    // unsigned type.
    EXPECT_EQ(e->GetAttributes(), unsigned(paValueList | paSortList | paReadOnly));
    EXPECT_TRUE(e->AllEqual());
    EXPECT_EQ(e->GetValue(), report->Printer()->PrnDriverName());
    std::vector<std::string> offered;
    e->GetValues([&](const std::string& v) { offered.push_back(v); });
    // Compares order as well as content: the editor passes the models on as the manager lists
    // them.
    EXPECT_EQ(offered, models.Lines());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "EPSON LX"), offered.end());
    // paReadOnly is only an attribute for the inspector; SetValue still writes the name and
    // reports exactly one change.
    e->SetValue("EPSON LX");
    EXPECT_EQ(report->Printer()->PrnDriverName(), "EPSON LX");
    EXPECT_EQ(e->GetValue(), "EPSON LX");
    EXPECT_EQ(designer.ModifiedCount, 1);
}

TEST_F(DesignEditors, FieldNameEditorListsTheCellsDataSetFields) {
    auto e = Editor(Cell(0), "FieldName");
    EXPECT_EQ(e->GetAttributes(), unsigned(paValueList | paSortList | paMultiSelect));
    // The SELECT returns pedido, nome, total, so the expected order shows that Values sorts.
    EXPECT_EQ(e->Values(), (std::vector<std::string>{"nome", "pedido", "total"}));  // sorted
    // The look-up leaves the query closed, as the form has it.
    EXPECT_FALSE(static_cast<TDataSet*>(form->FindComponent("Q"))->Active());
    EXPECT_FALSE(static_cast<TSQLiteConnection*>(form->FindComponent("Con"))->Connected());
    // A label cell without a dataset: an empty list, and typing stays possible.
    auto label = Editor(Cell(1), "FieldName");
    EXPECT_TRUE(label->Values().empty());
    label->SetValue("anything");
    EXPECT_EQ(Cell(1)->FieldName(), "anything");
    // Choosing a dataset fills it.
    Editor(Cell(1), "DataSet")->SetValue("Q");
    // A new editor sees the dataset just assigned; the three names are the fields of Q.
    EXPECT_EQ(Editor(Cell(1), "FieldName")->Values().size(), 3u);
    // Other strings of an object that publishes a dataset are plain texts: no list of fields.
    struct TString {
        TPersistent* Object;
        const char* Prop;
        bool Fields;
    };
    // Cell 1 still has Q at this point, so its Text property lacks a list because of which
    // property it is and not for want of a dataset.
    for (const TString& s : {TString{Cell(1), "FieldName", true}, TString{Cell(1), "Text", false},
                             TString{report, "ReportTitle", false}}) {
        SCOPED_TRACE(s.Prop);
        auto editor = Editor(s.Object, s.Prop);
        // All three share the editor class, so the difference has to come from what the editor
        // decides for its property.
        ASSERT_NE(dynamic_cast<TLNDataFieldNameProperty*>(editor.get()), nullptr);
        EXPECT_EQ((editor->GetAttributes() & paValueList) != 0, s.Fields);
        EXPECT_EQ(editor->Values().size(), s.Fields ? 3u : 0u);
    }
    // A dataset that cannot be opened gives an empty list and no error.
    auto* broken = new TSQLiteQuery(form.get());
    // The name is needed because the DataSet editor below finds the component by it. The form is
    // the owner and frees the query.
    broken->SetName("Broken");
    broken->SetConnection(static_cast<TSQLiteConnection*>(form->FindComponent("Con")));
    broken->SQL().SetText("SELECT nothing FROM nowhere");
    Editor(Cell(1), "DataSet")->SetValue("Broken");
    EXPECT_TRUE(Editor(Cell(1), "FieldName")->Values().empty());
}

TEST_F(DesignEditors, ACellWidthBelowOneIsRefused) {
    // The inspector's editor passes the setter's error on (the designer shows it) and the cell
    // keeps its width.
    const int before = Cell(0)->Width();
    auto e = Editor(Cell(0), "Width");
    for (const char* bad : {"0", "-5"}) {
        // Both texts are valid integers, so the refusal comes from the width setter as
        // EReportError, not from the editor's parsing as EPropertyError.
        EXPECT_THROW(e->SetValue(bad), EReportError) << bad;
        EXPECT_EQ(Cell(0)->Width(), before);
    }
    e->SetValue("12");
    EXPECT_EQ(Cell(0)->Width(), 12);
}

TEST_F(DesignEditors, HtmlFontNameEditorListsTheScreensFamilies) {
    // The source is global to the process. A fixed, unsorted list makes the result independent of
    // the installed fonts, and the previous source is put back at the end.
    auto previous = SetScreenFontSource([] { return std::vector<std::string>{"Verdana", "Arial", "Liberation Mono"}; });
    TFontList fonts(nullptr);
    auto* item = fonts.Add();
    auto e = Editor(item, "HTMFontName");
    EXPECT_EQ(e->GetAttributes(), unsigned(paValueList | paSortList | paMultiSelect));
    EXPECT_EQ(e->Values(), (std::vector<std::string>{"Arial", "Liberation Mono", "Verdana"}));
    SetScreenFontSource(previous);
}

TEST_F(DesignEditors, PrinterFontEditorSetsTheDialogsChoiceOnlyOnOk) {
    auto e = Editor(Cell(0), "Font");
    EXPECT_TRUE(e->GetAttributes() & paDialog);
    EXPECT_TRUE(e->GetAttributes() & paSubProperties);
    // Starts at a size the cell does not have, so finding fsz10Cpp later proves that the runner
    // was given the cell's current font.
    TPrinterFontSize shown = fszCondensed;
    bool answer = false;
    auto previous = SetPrinterFontDialogRunner([&](TPrinterFont& f) {
        shown = f.FontSize();
        f.SetFontStyle(pfsBold);
        f.SetFontSize(fsz12Cpp);
        return answer;
    });
    // The answer is still false: the cell stays at fsz10Cpp and the designer hears of no change.
    e->Edit();  // cancelled
    EXPECT_EQ(shown, fsz10Cpp);
    EXPECT_EQ(Cell(0)->Font()->FontSize(), fsz10Cpp);
    EXPECT_EQ(designer.ModifiedCount, 0);
    answer = true;
    e->Edit();
    EXPECT_EQ(Cell(0)->Font()->FontSize(), fsz12Cpp);
    EXPECT_EQ(Cell(0)->Font()->FontStyle(), pfsBold);
    EXPECT_EQ(designer.ModifiedCount, 1);
    // Its sub-properties are the font's own, with the enumeration names as lists.
    auto subs = e->GetProperties();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[2]->GetName(), "FontSize");
    EXPECT_EQ(subs[2]->GetValue(), "fsz12Cpp");
    // Writing through the sub-property reaches the cell's own font, not a copy held by the editor.
    subs[2]->SetValue("fszCondensed");
    EXPECT_EQ(Cell(0)->Font()->FontSize(), fszCondensed);
    // The runner captures local variables by reference, so it must not stay installed after this
    // test returns.
    SetPrinterFontDialogRunner(previous);
}

// Values of every kind written and read as the inspector shows them.
TEST_F(DesignEditors, BasicEditorReadsAndWritesEveryKind) {
    auto* band = form->FindComponent("Band1");
    struct Case {
        TPersistent* object;
        const char* prop;
        const char* text;
        const char* shown;  // what GetValue gives back afterwards
    };
    const Case cases[] = {
        {report, "PageLines", "66", "66"},
        {report, "ReformatMemo", "true", "True"},  // letter case ignored
        {report, "CharPage", "csOverWrite", "csOverWrite"},
        {band, "ForcePageMode", "fpAways", "fpAways"},  // the stored name, misspelt so
        {Cell(1), "ReplicateChar", "=", "="},
        {Cell(1), "ReplicateChar", "#196", "#196"},  // outside printable ASCII: #nnn
        {line, "HTMRowColor", "clYellow", "clYellow"},
        {line, "HTMRowColor", "12345", "12345"},
        {Cell(1), "DataSet", "q", "Q"},  // by name, letter case ignored
        {Cell(1), "DataSet", "", ""},
    };
    // Rows run in order on the same objects, and some build on the one before: "q" selects the
    // dataset and reads back as the component's own name Q, then the empty text clears it again.
    for (const auto& c : cases) {
        auto e = Editor(c.object, c.prop);
        e->SetValue(c.text);
        // Read through a new editor, so the text comes from the object and not from what the first
        // editor was given.
        EXPECT_EQ(Editor(c.object, c.prop)->GetValue(), c.shown) << c.prop << " = " << c.text;
    }
    // A collection has no text of its own and shows its class name in parentheses.
    EXPECT_EQ(Editor(line, "DataCells")->GetValue(), "(TTextCells)");
}

TEST_F(DesignEditors, BadTextsAreRefusedAndChangeNothing) {
    struct Case {
        TPersistent* object;
        const char* prop;
        const char* text;
    };
    auto* band = form->FindComponent("Band1");
    const Case cases[] = {
        {report, "PageLines", "sessenta"},
        {report, "ReformatMemo", "sim"},
        {band, "ForcePageMode", "fpAlways"},  // the stored name is fpAways
        {Cell(1), "ReplicateChar", "ab"},
        {Cell(1), "DataSet", "Nowhere"},
        {Cell(1), "DataSet", "Band1"},  // not a dataset
        {band, "BeforePrint", "NoSuchHandler"},
    };
    for (const auto& c : cases) {
        auto e = Editor(c.object, c.prop);
        // Taken from the editor itself, so the check works for any kind of property without
        // listing the form's initial values.
        const std::string before = e->GetValue();
        EXPECT_THROW(e->SetValue(c.text), EPropertyError) << c.prop << " = " << c.text;
        EXPECT_EQ(Editor(c.object, c.prop)->GetValue(), before);
    }
    // Counts over all rows: a refused text must not mark the form as modified.
    EXPECT_EQ(designer.ModifiedCount, 0);
}

TEST_F(DesignEditors, ReferenceEditorOffersComponentsOfTheRightClass) {
    // Q is the only dataset in the form; the connection and the bands are left out.
    EXPECT_EQ(Editor(Cell(0), "DataSet")->Values(), std::vector<std::string>{"Q"});
    auto bands = Editor(form->FindComponent("Band1"), "ChildBand")->Values();
    // The list goes by class alone, so the band is offered as its own child band.
    EXPECT_EQ(bands, std::vector<std::string>{"Band1"});
}

TEST_F(DesignEditors, ReportEditorsVerbsAndAboutWindow) {
    // Records the forms that would be shown instead of opening them, and the scope keeps it
    // installed until the test ends.
    auto scripted = std::make_shared<TScriptedInteraction>();
    TScopedInteraction scope(scripted);
    auto e = GetComponentEditor(report, designer);
    ASSERT_NE(dynamic_cast<TLinhagrafoEditor*>(e.get()), nullptr);
    ASSERT_EQ(e->GetVerbCount(), 3);
    EXPECT_NE(e->GetVerb(0).find("Linhagrafo"), std::string::npos);
    EXPECT_EQ(e->GetVerb(1), "Sobre o Linhagrafo");
    // The escapes are the UTF-8 bytes of the a with tilde. This verb is checked by its text only
    // and is not executed.
    EXPECT_EQ(e->GetVerb(2), "Visualizar Impress\xc3\xa3o");
    e->ExecuteVerb(0);
    e->ExecuteVerb(1);
    e->Edit();  // double click
    // One entry each for verb 0, verb 1 and the double click, which all open the same window.
    EXPECT_EQ(scripted->FormsShown, (std::vector<std::string>{"TLNAbb", "TLNAbb", "TLNAbb"}));
}

TEST_F(DesignEditors, LineEditorsOpenTheirCellsAndOthersTheFirstEvent) {
    struct Case {
        const char* component;
        const char* editedCollection;
    };
    // The two line classes keep their cells in differently named collections, but their editors
    // offer the same verbs.
    for (const Case c : {Case{"Line1", "DataCells"}, Case{"Line2", "TextCells"}}) {
        // The designer lives through both passes, so names left from the first would spoil the
        // second comparison.
        designer.CollectionsEdited.clear();
        auto e = GetComponentEditor(form->FindComponent(c.component), designer);
        ASSERT_EQ(e->GetVerbCount(), 3);
        EXPECT_EQ(e->GetVerb(0), "Sobre o Linhagrafo");
        EXPECT_EQ(e->GetVerb(1), "-");
        EXPECT_EQ(e->GetVerb(2), "Editar Linha");
        e->ExecuteVerb(1);  // a separator does nothing
        EXPECT_TRUE(designer.CollectionsEdited.empty());
        e->ExecuteVerb(2);
        EXPECT_EQ(designer.CollectionsEdited, std::vector<std::string>{c.editedCollection}) << c.component;
    }
    // A band has the default editor: its double click goes to its first event.
    auto band = GetComponentEditor(form->FindComponent("Band1"), designer);
    EXPECT_EQ(band->GetVerbCount(), 0);
    // With no verbs to run, the double click falls to the designer's event editing, and
    // BeforePrint is the event it is asked for.
    band->Edit();
    EXPECT_EQ(designer.EventsEdited, std::vector<std::string>{"BeforePrint"});
}

}  // namespace
}  // namespace linhagrafo
