/*
 * Drives in-memory and generated datasets through their public calls and checks cursor position,
 * state, values, notices and exact error text. Most tests share a fixture of three records that is
 * filled but left closed, so a test opens it itself and may empty it first. Reads and writes go
 * through TField objects, which follow the current record, and changes take an Edit, Insert or
 * Append before the setters and a Post or Cancel after. Notices pass from a dataset through a
 * TDataSource to a link, or to a detail dataset that filters itself by the master's key.
 */
#include "linhagrafo/data/memory_dataset.h"

#include <gtest/gtest.h>

#include <memory>

#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "data/dataset_test_util.h"

using namespace linhagrafo;

namespace {

// Counts what a data source tells its observers.
class TCountingLink : public TDataLink {
public:
    // Kept in order of arrival. Tests clear it just before the step they check, so that what setup
    // and opening sent does not mix with the result.
    std::vector<TDataEvent> Events;

protected:
    // Records the event without calling the inherited method, so the link observes and does
    // nothing else.
    void DataEvent(TDataEvent Event) override { Events.push_back(Event); }
};

using lgtest::ErrorOf;

class DataSetTest : public ::testing::Test {
protected:
    // Leaves the dataset closed, because the closed state is itself under test and some tests
    // empty the records before opening. Values are matched to the field definitions by position,
    // and their C++ type decides the kind held: int64_t for whole numbers, long double for
    // fractions.
    void SetUp() override {
        Items = std::make_unique<TMemDataSet>(nullptr);
        Items->SetName("Items");
        Items->AddFieldDef("ID", ftInteger);
        Items->AddFieldDef("NAME", ftString, 30);
        Items->AddFieldDef("PRICE", ftFloat);
        Items->AppendRecord({int64_t{1}, std::string("Pen"), 1.5L});
        Items->AppendRecord({int64_t{2}, std::string("Ink"), 12.25L});
        // Two values for three fields: PRICE is left out and reads as null, which the conversion
        // test relies on.
        Items->AppendRecord({int64_t{3}, std::string("Paper")});
    }
    // Held by pointer so that a test can destroy the dataset halfway with reset() while a data
    // source still refers to it.
    std::unique_ptr<TMemDataSet> Items;
};

// Both end marks are true on a closed dataset, so a loop of the form "until Eof" does not start.
// RecordCount is 0 although three records are already stored: it counts what is open, not what is
// held.
TEST_F(DataSetTest, ClosedDatasetHasNoRecordAndRefusesWork) {
    EXPECT_FALSE(Items->Active());
    EXPECT_EQ(Items->State(), dsInactive);
    EXPECT_EQ(Items->RecordCount(), 0);
    EXPECT_TRUE(Items->Eof());
    EXPECT_TRUE(Items->Bof());
    EXPECT_EQ(Items->RecNo(), 0);
    EXPECT_TRUE(Items->GetBookmark().IsEmpty());
    // Fields exist before opening (defined in memory) but hold no value.
    ASSERT_NE(Items->FindField("name"), nullptr);
    EXPECT_TRUE(Items->FieldByName("NAME")->IsNull());
    // The prefix of the message is the name given in SetUp, which tells the reader which dataset
    // refused.
    EXPECT_EQ(ErrorOf([&] { Items->Next(); }), "Items: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(ErrorOf([&] { Items->Edit(); }), "Items: Cannot perform this operation on a closed dataset");
}

// Eof is set by a failed attempt to move on, not by arriving at the last record. That is what lets
// a loop of First, not Eof, Next handle record 3 before it stops: two calls of Next reach record
// 3, and the third one raises the mark without moving.
TEST_F(DataSetTest, NextPastTheLastRecordSetsEofAndStays) {
    Items->Open();
    EXPECT_EQ(Items->RecordCount(), 3);
    EXPECT_EQ(Items->RecNo(), 1);
    EXPECT_TRUE(Items->Bof());
    EXPECT_FALSE(Items->Eof());
    Items->Next();
    Items->Next();
    EXPECT_EQ(Items->RecNo(), 3);
    EXPECT_FALSE(Items->Eof()) << "standing on the last record is not yet the end mark";
    Items->Next();
    EXPECT_TRUE(Items->Eof());
    EXPECT_EQ(Items->RecNo(), 3);
    EXPECT_EQ(Items->FieldByName("NAME")->AsString(), "Paper");
    // Steps back from record 3 to record 2 and takes the end mark away, so Eof does not stick once
    // the cursor has really moved.
    Items->Prior();
    EXPECT_FALSE(Items->Eof());
    EXPECT_EQ(Items->FieldByName("ID")->AsInteger(), 2);
    Items->First();
    // The mirror of the other end: a Prior refused on record 1 sets Bof and stays there.
    Items->Prior();
    EXPECT_TRUE(Items->Bof());
    EXPECT_EQ(Items->RecNo(), 1);
}

TEST_F(DataSetTest, EmptyOpenDatasetIsAtBothEnds) {
    Items->EmptyDataSet();
    Items->Open();
    EXPECT_TRUE(Items->IsEmpty());
    EXPECT_TRUE(Items->Eof());
    EXPECT_TRUE(Items->Bof());
    EXPECT_EQ(Items->RecNo(), 0);
    // Moving in an empty open dataset is harmless, unlike in a closed one, where the same call
    // raises an error.
    Items->Next();
    EXPECT_TRUE(Items->Eof());
    EXPECT_TRUE(Items->GetBookmark().IsEmpty());
}

TEST_F(DataSetTest, BookmarksReturnToTheirRecord) {
    Items->Open();
    Items->Next();
    TBookmark b = Items->GetBookmark();
    ASSERT_FALSE(b.IsEmpty());
    // A copied bookmark must lead back to record 2 as well as the one it was taken from.
    TBookmark copy = b;
    Items->Last();
    EXPECT_EQ(Items->RecNo(), 3);
    Items->GotoBookmark(copy);
    EXPECT_EQ(Items->RecNo(), 2);
    EXPECT_EQ(Items->FieldByName("NAME")->AsString(), "Ink");
    // Takes the variable itself and leaves it empty, so a later GotoBookmark with it stays on
    // record 3 instead of jumping to record 2.
    Items->FreeBookmark(b);
    EXPECT_TRUE(b.IsEmpty());
    Items->Last();
    Items->GotoBookmark(b);  // empty: nothing happens
    EXPECT_EQ(Items->RecNo(), 3);

    // A bookmark is valid for the dataset that made it. This one marks a real record of another
    // dataset and is refused with an error, not taken as a position in Items.
    TMemDataSet other(nullptr);
    other.AddFieldDef("X", ftInteger);
    other.AppendRecord({int64_t{9}});
    other.Open();
    EXPECT_EQ(ErrorOf([&] { Items->GotoBookmark(other.GetBookmark()); }), "Items: Record not found");
}

TEST_F(DataSetTest, FieldsByNameIgnoreCaseAndMissingOnesNameTheDataset) {
    Items->Open();
    EXPECT_EQ(Items->FieldCount(), 3);
    // Both calls return the same TField object, so pointers can be compared. Field indexes start
    // at 0, which makes PRICE number 2 and 3 the first index out of range.
    EXPECT_EQ(Items->FindField("price"), Items->Fields(2));
    EXPECT_EQ(Items->FieldByName("Price")->DataType(), ftFloat);
    EXPECT_EQ(Items->FieldByName("Price")->DataSet(), Items.get());
    EXPECT_EQ(Items->FieldByName("Price")->Index(), 2);
    // FindField answers null for a missing name, while FieldByName raises, so only the first suits
    // a field that may be absent.
    EXPECT_EQ(Items->FindField("COST"), nullptr);
    EXPECT_EQ(ErrorOf([&] { Items->FieldByName("COST"); }), "Items: Field 'COST' not found");
    EXPECT_EQ(ErrorOf([&] { Items->Fields(3); }), "Items: Field index 3 out of range");
    // Starts with an entry in it to show that GetFieldNames replaces the list and does not add to
    // it.
    TStringList names{"old"};
    Items->GetFieldNames(names);
    EXPECT_EQ(names, (TStringList{"ID", "NAME", "PRICE"}));
}

TEST_F(DataSetTest, ValuesConvertBetweenKinds) {
    Items->Open();
    TField* id = Items->FieldByName("ID");
    TField* price = Items->FieldByName("PRICE");
    EXPECT_DOUBLE_EQ(id->AsFloat(), 1.0);
    // Truncation would give 1, so the conversion to an integer has to round.
    EXPECT_EQ(price->AsInteger(), 2) << "1.5 rounds to 2";
    EXPECT_DOUBLE_EQ(price->AsFloat(), 1.5);
    EXPECT_EQ(static_cast<double>(price->AsExtended()), 1.5);
    EXPECT_TRUE(id->AsBoolean());
    EXPECT_EQ(id->AsString(), "1");
    EXPECT_EQ(id->DisplayText(), "1");
    EXPECT_EQ(id->Text(), "1");
    // The two field pointers were taken on record 1 and now read record 3: a TField belongs to the
    // dataset, not to one record. A null PRICE reads as empty text and as zero without an error,
    // so IsNull is what tells it from a real 0.
    Items->Last();
    EXPECT_TRUE(price->IsNull());
    EXPECT_EQ(price->AsString(), "");
    EXPECT_EQ(price->AsFloat(), 0.0);
    // Text that is no number cannot be read as one.
    EXPECT_EQ(ErrorOf([&] { Items->FieldByName("NAME")->AsInteger(); }),
              "Items: 'Paper' is not a valid integer value for field 'NAME'");
}

TEST_F(DataSetTest, SettersNeedEditOrInsertState) {
    Items->Open();
    TField* name = Items->FieldByName("NAME");
    // Setters, Clear and Post are all refused while browsing, with the same message.
    EXPECT_EQ(ErrorOf([&] { name->SetAsString("X"); }), "Items: Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { name->Clear(); }), "Items: Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { Items->Post(); }), "Items: Dataset not in edit or insert mode");

    Items->Edit();
    EXPECT_EQ(Items->State(), dsEdit);
    name->SetAsString("Pencil");
    Items->FieldByName("PRICE")->SetAsFloat(2.0L);
    Items->Post();
    EXPECT_EQ(Items->State(), dsBrowse);
    // Moves away and back so that the values are read from the stored record, not from what was
    // left by the edit.
    Items->Last();
    Items->First();
    EXPECT_EQ(name->AsString(), "Pencil");
    EXPECT_DOUBLE_EQ(Items->FieldByName("PRICE")->AsFloat(), 2.0);

    Items->Edit();
    name->SetAsString("Lost");
    // Drops the pending text and returns to browsing; the name posted before is what reads again.
    Items->Cancel();
    EXPECT_EQ(name->AsString(), "Pencil");
    EXPECT_EQ(Items->State(), dsBrowse);

    // Text into a numeric field is parsed; bad text is refused and leaves the value.
    Items->Edit();
    Items->FieldByName("ID")->SetAsString("17");
    EXPECT_EQ(Items->FieldByName("ID")->AsInteger(), 17);
    // The refused text leaves the 17 set just before it and does not end the edit, so the Post
    // below still works and the 17 is what gets stored.
    EXPECT_EQ(ErrorOf([&] { Items->FieldByName("ID")->SetAsString("x1"); }),
              "Items: 'x1' is not a valid value for field 'ID'");
    Items->FieldByName("PRICE")->Clear();
    EXPECT_TRUE(Items->FieldByName("PRICE")->IsNull());
    Items->Post();
    EXPECT_EQ(Items->FieldByName("ID")->AsInteger(), 17);
}

TEST_F(DataSetTest, AppendAddsAtTheEndAndInsertBeforeTheCurrentRecord) {
    Items->Open();
    // Append opens a pending record with number 0; Post gives it its place, here number 4 after
    // the three stored ones.
    Items->Append();
    EXPECT_EQ(Items->State(), dsInsert);
    EXPECT_EQ(Items->RecNo(), 0) << "a record being inserted has no number yet";
    Items->FieldByName("ID")->SetAsInteger(4);
    Items->Post();
    EXPECT_EQ(Items->RecordCount(), 4);
    EXPECT_EQ(Items->RecNo(), 4);

    // Record numbers start at 1. Insert goes before the current record, so the new one takes
    // number 2 and the record with ID 2 moves to number 3, giving the order 1, 10, 2, 3, 4.
    Items->SetRecNo(2);
    Items->Insert();
    Items->FieldByName("ID")->SetAsInteger(10);
    Items->Post();
    EXPECT_EQ(Items->RecNo(), 2);
    std::vector<int64_t> ids;
    for (Items->First(); !Items->Eof(); Items->Next()) ids.push_back(Items->FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 10, 2, 3, 4}));
}

TEST_F(DataSetTest, EditOfAnEmptyDatasetStartsANewRecord) {
    // Removes the records but keeps the field definitions, since NAME can still be set further
    // down.
    Items->EmptyDataSet();
    Items->Open();
    // There is no current record to change, so Edit behaves as an insert and the state is
    // dsInsert, not dsEdit.
    Items->Edit();
    EXPECT_EQ(Items->State(), dsInsert);
    Items->FieldByName("NAME")->SetAsString("Only");
    Items->Post();
    EXPECT_EQ(Items->RecordCount(), 1);
}

TEST_F(DataSetTest, ControlsDisabledHoldNotificationsAndSendOneAtTheEnd) {
    TDataSource source(nullptr);
    source.SetDataSet(Items.get());
    TCountingLink link;
    link.SetDataSource(&source);
    Items->Open();
    link.Events.clear();

    Items->Next();
    EXPECT_EQ(link.Events, (std::vector<TDataEvent>{deDataSetScroll}));
    link.Events.clear();

    Items->DisableControls();
    // The calls are counted: two DisableControls need two EnableControls before anything is sent.
    Items->DisableControls();
    EXPECT_TRUE(Items->ControlsDisabled());
    Items->Next();
    Items->Prior();
    Items->Next();
    Items->EnableControls();
    EXPECT_TRUE(Items->ControlsDisabled());
    EXPECT_TRUE(link.Events.empty()) << "still disabled once";
    Items->EnableControls();
    EXPECT_FALSE(Items->ControlsDisabled());
    // The deferred notice is a general change, not a scroll, because the single moves are no
    // longer told apart.
    EXPECT_EQ(link.Events, (std::vector<TDataEvent>{deDataSetChange})) << "one deferred notice for three moves";

    // Nothing happened while disabled: nothing to tell.
    link.Events.clear();
    Items->DisableControls();
    Items->EnableControls();
    EXPECT_TRUE(link.Events.empty());
    // An unmatched EnableControls does not go below zero.
    Items->EnableControls();
    // If the extra EnableControls had taken the count to -1, this call would only bring it back to
    // 0 and the controls would count as enabled.
    Items->DisableControls();
    EXPECT_TRUE(Items->ControlsDisabled());
    Items->EnableControls();
}

TEST_F(DataSetTest, DisabledSourceTellsNobody) {
    TDataSource source(nullptr);
    source.SetDataSet(Items.get());
    TCountingLink link;
    link.SetDataSource(&source);
    Items->Open();
    source.SetEnabled(false);
    // Cleared after the source is disabled, so that nothing sent by opening or by disabling is
    // counted against Next.
    link.Events.clear();
    Items->Next();
    EXPECT_TRUE(link.Events.empty());
}

TEST_F(DataSetTest, DeletingTheDatasetClearsTheSourceReference) {
    TDataSource source(nullptr);
    source.SetDataSet(Items.get());
    EXPECT_EQ(source.DataSet(), Items.get());
    // The source outlives the dataset here and has to drop its pointer by itself, or DataSet()
    // would return a dangling one.
    Items.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
}

// Master ORDERS and detail LINES linked by ORDERID, the key field of that name in both.
class MasterDetailTest : public ::testing::Test {
protected:
    // The link is complete before either dataset opens, and the master opens first, so Lines finds
    // a current order to follow as soon as it opens. The lines of orders 1 and 2 are interleaved
    // on purpose: a filter that took a continuous range would fail. Order 3 has none.
    void SetUp() override {
        Orders.SetName("Orders");
        Orders.AddFieldDef("ORDERID", ftInteger);
        for (int64_t i : {1, 2, 3}) Orders.AppendRecord({i});
        Lines.SetName("Lines");
        Lines.AddFieldDef("ORDERID", ftInteger);
        Lines.AddFieldDef("ITEM", ftString);
        Lines.AppendRecord({int64_t{1}, std::string("a")});
        Lines.AppendRecord({int64_t{2}, std::string("b")});
        Lines.AppendRecord({int64_t{1}, std::string("c")});
        Lines.AppendRecord({int64_t{2}, std::string("d")});
        Lines.AppendRecord({int64_t{2}, std::string("e")});
        Source.SetDataSet(&Orders);
        Lines.SetMasterSource(&Source);
        Lines.SetMasterFields("ORDERID");
        Orders.Open();
        Lines.Open();
    }
    // Joins the ITEM texts of the visible lines in stored order, "ac" for order 1. It moves the
    // cursor of Lines and leaves it at the end.
    std::string Items() {
        std::string s;
        for (Lines.First(); !Lines.Eof(); Lines.Next()) s += Lines.FieldByName("ITEM")->AsString();
        return s;
    }
    // Members are destroyed in reverse order, so Source goes first, while both datasets it
    // connects still exist.
    TMemDataSet Orders{nullptr};
    TMemDataSet Lines{nullptr};
    TDataSource Source{nullptr};
};

TEST_F(MasterDetailTest, DetailFollowsTheMastersCurrentRecord) {
    EXPECT_EQ(Lines.MasterDataSource(), &Source);
    EXPECT_EQ(Items(), "ac");
    Orders.Next();
    // RecordCount of a detail counts the lines of the current order, 3 of the 5 stored.
    EXPECT_EQ(Lines.RecordCount(), 3);
    EXPECT_EQ(Items(), "bde");
    Orders.Next();
    EXPECT_TRUE(Lines.IsEmpty()) << "order 3 has no lines";
    Orders.Close();
    EXPECT_TRUE(Lines.IsEmpty()) << "a closed master has no current record";
}

TEST_F(MasterDetailTest, DetailWaitsWhileMasterControlsAreDisabled) {
    Orders.DisableControls();
    Orders.Next();
    EXPECT_EQ(Items(), "ac") << "the master's move is not told while its controls are disabled";
    // The notice held back is sent now, and this is what makes Lines filter again for order 2.
    Orders.EnableControls();
    EXPECT_EQ(Items(), "bde");
}

TEST_F(MasterDetailTest, NewDetailRecordTakesTheMastersKey) {
    Orders.Next();
    // ORDERID is not set here: the new line takes 2 from the master's current record, and without
    // it the line would not show among those of order 2.
    Lines.Append();
    Lines.FieldByName("ITEM")->SetAsString("f");
    Lines.Post();
    EXPECT_EQ(Lines.FieldByName("ORDERID")->AsInteger(), 2);
    EXPECT_EQ(Items(), "bdef");
}

TEST(FieldTextTest, DatesAndNumbersFollowTheFormatSettings) {
    TFormatSettingsPin pin;  // Brazilian: dd/mm/yyyy, hh:nn:ss, decimal comma
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("D", ftDate);
    ds.AddFieldDef("T", ftTime);
    ds.AddFieldDef("DT", ftDateTime);
    ds.AddFieldDef("F", ftFloat);
    // A date is a whole number of days and a time a fraction of one, so 14:07:09 is 50829/86400,
    // about 0.588, and their sum is the date with its time.
    const double day = EncodeDate(2024, 3, 5);
    const double time = EncodeTime(14, 7, 9, 0);
    ds.AppendRecord({static_cast<long double>(day), static_cast<long double>(time),
                     static_cast<long double>(day + time), 1234.5L});
    ds.Open();
    struct Case {
        const char* Field;
        const char* Text;
        const char* Why;
    };
    const Case cases[] = {
        {"D", "05/03/2024", "short date"},
        {"T", "14:07:09", "long time"},
        {"DT", "05/03/2024 14:07:09", "short date, blank, long time"},
        {"F", "1234,5", "decimal comma, no grouping"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds.FieldByName(c.Field)->AsString(), c.Text) << c.Why;
        EXPECT_EQ(ds.FieldByName(c.Field)->DisplayText(), c.Text) << c.Why << " (no display format)";
    }
    // In the picture a comma asks for grouping and a point marks the decimals, whatever the
    // settings; the characters written come from the settings, hence "1.234,50".
    ds.FieldByName("F")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(ds.FieldByName("F")->DisplayText(), "1.234,50");
    EXPECT_EQ(ds.FieldByName("F")->Text(), "1234,5") << "the edit text ignores the display format";
    ds.FieldByName("D")->SetDisplayFormat("yyyy-mm-dd");
    EXPECT_EQ(ds.FieldByName("D")->DisplayText(), "2024-03-05");

    // Typed text is read with the same settings, and ISO dates are understood too.
    ds.Edit();
    ds.FieldByName("F")->SetAsString("2,25");
    EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), 2.25);
    ds.FieldByName("D")->SetAsString("31/12/2023");
    EXPECT_DOUBLE_EQ(ds.FieldByName("D")->AsDateTime(), EncodeDate(2023, 12, 31));
    ds.FieldByName("D")->SetAsString("2022-01-02");
    EXPECT_DOUBLE_EQ(ds.FieldByName("D")->AsDateTime(), EncodeDate(2022, 1, 2));
    // The text fits the picture but names a day the calendar lacks, and it is refused rather than
    // carried over into March.
    EXPECT_THROW(ds.FieldByName("D")->SetAsString("31/02/2023"), EDatabaseError) << "no such day";
    ds.Cancel();
}

TEST(GeneratedDataSetTest, RowsAreMadeOnlyWhenReached) {
    TGeneratedDataSet ds(nullptr);
    ds.AddFieldDef("N", ftInteger);
    ds.AddFieldDef("TEXT", ftString);
    int calls = 0;
    ds.SetRowCount(1000000);
    // Index starts at 0 and Values already has a place for both fields when the generator runs, so
    // it assigns by position. Row 2 is the third record and gives N = 4.
    ds.SetGenerator([&](int Index, std::vector<TFieldValue>& Values) {
        ++calls;
        Values[0] = int64_t{Index} * 2;
        Values[1] = std::string("row ") + std::to_string(Index);
    });
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1000000);
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 4);
    EXPECT_EQ(ds.FieldByName("TEXT")->AsString(), "row 2");
    // Open lands on row 0 and two calls of Next reach rows 1 and 2, which makes three calls;
    // reading RecordCount and two fields of the same row adds none.
    EXPECT_EQ(calls, 3) << "one call per record reached, none for the other rows";
    // Jumps straight to index 999999, whose N is 1999998.
    ds.Last();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 1999998);
    // The dataset has no name here, so the message comes without the prefix seen in the other
    // tests.
    EXPECT_EQ(ErrorOf([&] { ds.Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { ds.SetRowCount(-1); }), "Row count -1 is negative");
}

TEST(DataSetClassTest, PublishedPropertiesAndStreamedActive) {
    const TClassInfo& src = TDataSource::StaticClassInfo();
    const TPropInfo* p = src.FindProp("DataSet");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, TPropKind::Reference);
    // Compared by address: a class has one TClassInfo object, and the property points to that of
    // the class it accepts.
    EXPECT_EQ(p->RefClass, &TDataSet::StaticClassInfo());
    const TClassInfo& mem = TMemDataSet::StaticClassInfo();
    ASSERT_NE(mem.FindProp("Active"), nullptr);
    ASSERT_NE(mem.FindProp("MasterSource"), nullptr);
    ASSERT_NE(mem.FindProp("MasterFields"), nullptr);
    EXPECT_TRUE(mem.InheritsFrom("TDataSet"));
    EXPECT_EQ(TClassRegistry::Instance().Find("TDataSource"), &src);

    // While a form loads, Active waits until every property is read.
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("A", ftInteger);
    ds.BeginLoading();
    // Sets Active through its property description, as an ordinal where 1 means true. Between
    // BeginLoading and EndLoading the request is only remembered, and EndLoading carries it out.
    mem.FindProp("Active")->SetOrd(&ds, 1);
    EXPECT_FALSE(ds.Active());
    ds.EndLoading();
    EXPECT_TRUE(ds.Active());
}

}  // namespace
