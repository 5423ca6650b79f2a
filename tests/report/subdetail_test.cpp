// Sub-detail bands over a master/detail pair of SQLite queries, and preview page files.
#include <gtest/gtest.h>

#include "linhagrafo/data/sqlite_dataset.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

// Prints master/detail reports over a small SQLite database and compares the text with the
// expected output, then checks preview page files and the preview callback. The tests that need
// customers and orders call MakeDatabase first, which links the detail query to the master through
// a data source, so moving the master selects the detail's rows. The two preview tests never call
// it, and the pointers stay null there.
class SubDetails : public testing::ReportFixture {
protected:
    void MakeDatabase() {
        conn = new TSQLiteConnection(form.get());
        const std::string db = dir + "/sales.db";
        {
            std::ofstream touch(db);  // the connection never creates a database by itself
        }
        conn->SetDatabaseName(db);
        // ExecSQL below creates and fills tables, so writes must be allowed before it runs.
        conn->SetAllowWrites(true);
        conn->Open();
        // Ana has two orders, Bia none and Caio one, so an empty detail falls between two filled
        // ones.
        conn->ExecSQL(
            "CREATE TABLE customers(id INTEGER, name TEXT);"
            "CREATE TABLE orders(id INTEGER, customer INTEGER, item TEXT);"
            "INSERT INTO customers VALUES (1,'Ana'),(2,'Bia'),(3,'Caio');"
            "INSERT INTO orders VALUES (10,1,'pao'),(11,1,'leite'),(12,3,'cafe');");
        master = new TSQLiteQuery(form.get());
        master->SetConnection(conn);
        master->SQL().SetText("SELECT id, name FROM customers ORDER BY id");
        master->Open();
        source = new TDataSource(form.get());
        source->SetDataSet(master);
        detail = new TSQLiteQuery(form.get());
        detail->SetConnection(conn);
        // The :id parameter takes its value from the master's current record through this source,
        // so the master is already open and the source is set before the detail opens.
        detail->SetDataSource(source);
        detail->SQL().SetText("SELECT item FROM orders WHERE customer = :id ORDER BY id");
        detail->Open();
    }
    TSQLiteConnection* conn = nullptr;
    TSQLiteQuery* master = nullptr;
    TSQLiteQuery* detail = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(SubDetails, EachMasterRecordPrintsItsOwnDetailRecords) {
    MakeDatabase();
    report->SetDataSet(master);
    auto* customers = AddDetailField(master, "name", 5);
    auto* items = new TLNSubDetailBand(form.get());
    items->SetParent(report);
    items->SetDataSet(detail);
    items->SetMasterBand(customers);
    auto* line = new TLNDataLine(form.get());
    line->SetParent(items);
    TTextCell* c = line->DataCells()->Add();
    c->SetFieldName("item");
    c->SetWidth(7);
    // Right justified in 7 columns, "pao" gets four leading blanks, "leite" two and "cafe" three.
    c->SetAlignment(taRightJustify);
    report->Print();
    // Bia has no orders, so her line is followed directly by Caio's, with no blank item line.
    EXPECT_EQ(Bytes(Printed()), Bytes("Ana  \r\n    pao\r\n  leite\r\nBia  \r\nCaio \r\n   cafe\r\n\f"));
    EXPECT_FALSE(master->ControlsDisabled());
    EXPECT_FALSE(detail->ControlsDisabled()) << "the sub-detail gives its controls back after each pass";
}

TEST_F(SubDetails, SQLiteFieldsPrintTheirValuesAMissingFieldItsNameAClosedQueryItsFieldName) {
    MakeDatabase();
    // One row drives the report, so the detail band prints once; the master is only read and stays
    // on Ana.
    report->SetDataSet(Rows(1));
    auto* d = AddDetailField(master, "name", 5);
    auto* cells = static_cast<TLNDataLine*>(d->CompoList()[0])->DataCells();
    TTextCell* missing = cells->Add();
    missing->SetFieldName("email");
    missing->SetWidth(6);
    report->Print();
    EXPECT_EQ(Printed(), "Ana  email \r\n\f") << "the first customer, then the missing field's name";
    master->Close();
    report->Print();
    EXPECT_EQ(Printed(), "name email \r\n\f") << "a closed query prints the field names";
}

TEST_F(SubDetails, PreviewPagesAreNumberedFromTheFirstPageOfTheRange) {
    // Nine records at three lines a page make three pages: records 4 to 6 fall on page 2 and 7 to
    // 9 on page 3.
    report->SetPageLines(3);
    auto* data = Rows(9);
    report->SetDataSet(data);
    AddDetailField(data, "N", 1);
    report->OnShowPreview = [](TPersistent*) {};
    report->SetPageRange(2, 3);
    report->Preview();
    TLNViewCtrl* store = report->PageStore();
    EXPECT_EQ(store->StartPage(), 2);
    EXPECT_EQ(store->PageCount(), 3);
    EXPECT_TRUE(store->GetPage(1).empty()) << "pages before the range have no file";
    EXPECT_EQ(testing::ReadFile(store->GetPage(2)), "#!LinhagrafoFile!##!Page(3,80)!#\r\n#!FontDef(0,0,2)!#4\r\n#!FontDef(0,0,2)!#5\r\n#!FontDef(0,0,2)!#6\r\n");
    // The header line takes 34 characters with its line end, so the 20 characters from there are
    // the page's first record, 7, up to its carriage return.
    EXPECT_EQ(testing::ReadFile(store->GetPage(3)).substr(34, 20), "#!FontDef(0,0,2)!#7\r");
}

TEST_F(SubDetails, CancelledPreviewShowsNothingAndAFinishedOneShowsThePreview) {
    int shown = 0;
    report->OnShowPreview = [&](TPersistent*) { ++shown; };
    AddTextBand(btTitle, {"T"});
    report->Preview();
    EXPECT_EQ(shown, 1);
    // The handler cancels the second run from inside it, so the count stays at the 1 left by the
    // finished preview.
    report->BeforePrint = [&](TPersistent*) { report->Cancel(); };
    report->Preview();
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace linhagrafo
