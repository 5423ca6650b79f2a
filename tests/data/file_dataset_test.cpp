// The CSV and JSON datasets: their formats, the kinds and display formats persistent fields give,
// files read as records are reached (and read again from an earlier place), standard input, and
// the errors of bad input, each naming the file, the record and the field.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "data/dataset_test_util.h"
#include "file_reader_p.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

using lgtest::Column;
using lgtest::ErrorOf;

// Gives each test a temporary directory of its own, so files of the same name in different tests
// cannot meet, and holds the helpers that write input files, build datasets from form text and
// stand in for standard input.
class FileDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataClasses();
        std::string tmpl = (fs::temp_directory_path() / "lgfile.XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so tmpl has to be writable, and it
        // holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string path = Dir + "/" + Name;
        // Binary mode keeps CR LF and non-text bytes as given. The stream is a temporary: it is
        // flushed and closed at the end of this statement, so the file is complete before its path
        // is returned. A file of the same name is overwritten, which the tests that loop over
        // cases rely on.
        std::ofstream(path, std::ios::binary) << Bytes;
        return path;
    }
    // A dataset read from a form (its persistent fields with it), over the file Path.
    template <class T>
    std::unique_ptr<T> FromForm(const std::string& Class, const std::string& Inner, const std::string& Path) {
        // Inner is pasted between the first line and "end", so it has to be empty or made of whole
        // lines, each with its line break.
        const std::string form = "object Data: " + Class + "\n" + Inner + "end\n";
        std::unique_ptr<TComponent> root(ReadForm(form, "f.lfm"));
        // The cast is unchecked: Class must name the type T. release() hands the object over, so
        // exactly one pointer owns it.
        std::unique_ptr<T> ds(static_cast<T*>(root.release()));
        // Error messages begin with the dataset's name, and the tests expect "Data: ".
        ds->SetName("Data");
        // The dataset is still closed here; the caller opens it, so that errors of opening can be
        // caught in the test.
        ds->SetFileName(Path);
        return ds;
    }
    // Every record's fields, "a|b|c" a record, records joined by "/".
    static std::string Records(TDataSet& DS) {
        std::string s;
        // Starts from the first record wherever the cursor was and leaves it at the end, so a test
        // that goes on to read fields has to move the cursor first.
        for (DS.First(); !DS.Eof(); DS.Next()) {
            if (!s.empty()) s += "/";
            // Uses the display text, so formats of persistent fields show in the result, and a
            // null field leaves nothing between its bars.
            for (int i = 0; i < DS.FieldCount(); ++i) s += (i ? "|" : "") + DS.Fields(i)->DisplayText();
        }
        return s;
    }
    // Runs Fn with standard input reading Bytes, each way it comes: from a pipe (which the
    // dataset copies to read again), from a file (read where it is), and from a file whose first
    // line a program before has read (read from there on).
    void WithStdin(const std::string& Bytes, const std::function<void()>& Fn) {
        // The real standard input is kept under another descriptor, put back after each round and
        // closed only after the last one.
        const int saved = dup(STDIN_FILENO);
        for (const std::string how : {"a pipe", "a file", "a file read in part"}) {
            SCOPED_TRACE("standard input from " + how);
            std::thread writer;
            if (how == "a pipe") {
                int fds[2];
                ASSERT_EQ(pipe(fds), 0);
                dup2(fds[0], STDIN_FILENO);
                // Descriptor 0 must be the only read end left. Otherwise putting the old standard
                // input back would not close the pipe, and a writer blocked on it would never be
                // woken.
                close(fds[0]);
                // A reader that stops early closes the pipe: the writer's EPIPE ends it.
                signal(SIGPIPE, SIG_IGN);
                // A pipe holds a limited amount, so writing the bytes here before Fn reads could
                // block for good; the thread writes while Fn reads. fd is copied as fds goes out
                // of scope, while Bytes can be a reference because the thread is joined before
                // this function returns.
                writer = std::thread([&Bytes, fd = fds[1]] {
                    for (size_t d = 0; d < Bytes.size();) {
                        // write may take only part of what it is offered, so the loop goes on from
                        // the bytes already taken.
                        const ssize_t n = write(fd, Bytes.data() + d, Bytes.size() - d);
                        if (n <= 0) break;
                        d += static_cast<size_t>(n);
                    }
                    // Closing the write end is what gives the reader its end of input.
                    close(fd);
                });
            } else {
                const bool part = how == "a file read in part";
                const std::string path = Write("stdin.bin", (part ? "read before\n" : "") + Bytes);
                const int fd = open(path.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                if (part) {
                    // "read before\n" is 12 bytes long, so the descriptor now stands at the first
                    // byte of Bytes.
                    ASSERT_EQ(lseek(fd, 12, SEEK_SET), 12);
                }
                // The duplicate shares its file offset with fd, so standard input starts at the
                // same place, past the line already read.
                dup2(fd, STDIN_FILENO);
                close(fd);
            }
            Fn();
            dup2(saved, STDIN_FILENO);  // the pipe's end closed: a writer still writing stops
            // Must come after standard input is put back: if Fn stopped early, the writer may be
            // blocked on a full pipe, and joining first would wait for ever.
            if (writer.joinable()) writer.join();
        }
        close(saved);
    }
    TFormatSettingsPin Pin;
    // The temporary directory, without a slash at its end; Write adds one.
    std::string Dir;
};

// ---------------------------------------------------------------------------------------------
// CSV

TEST_F(FileDataSetTest, CSVQuotingFollowsRFC4180) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Delimiter;
        const char* Records;
    };
    // Inside quotes a doubled quote stands for one and a line break is data, kept as CR LF. Blank
    // lines are skipped, but a line of delimiters alone is a record of empty fields: ",," gives
    // "||". A delimiter is a character or a word such as TAB, and a header with no records is a
    // valid, empty dataset.
    const Case cases[] = {
        {"plain", "a,b\n1,2\n3,4\n", ",", "1|2/3|4"},
        {"no line break at the end", "a,b\n1,2", ",", "1|2"},
        {"CR LF", "a,b\r\n1,2\r\n3,4\r\n", ",", "1|2/3|4"},
        {"quoted delimiter and doubled quote", "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n", ",", "x, y|say \"hi\""},
        {"line break inside quotes", "a,b\n\"one\r\ntwo\",3\n", ",", "one\r\ntwo|3"},
        {"empty fields", "a,b,c\n,,\n\"\",x,\n", ",", "||/|x|"},
        {"blank lines between records", "a,b\n\n1,2\n\n\n3,4\n", ",", "1|2/3|4"},
        {"semicolons", "a;b\n1,5;\"2;3\"\n", ";", "1,5|2;3"},
        {"tabs", "a\tb\n1\t2\n", "TAB", "1|2"},
        {"header only", "a,b\n", ",", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCSVDataSet ds(nullptr);
        ds.SetFileName(Write("q.csv", c.Bytes));
        ds.SetDelimiter(c.Delimiter);
        ds.Open();
        EXPECT_EQ(Records(ds), c.Records);
        // Without a persistent field a CSV column is text, even where its values look like
        // numbers.
        EXPECT_EQ(ds.FieldByName("a")->DataType(), ftString);
    }
}

TEST_F(FileDataSetTest, CSVConventionsAndPersistentFieldsGiveKindsAndDisplayFormats) {
    // Windows-1252 bytes, a decimal comma, Brazilian dates, a header naming the fields.
    const std::string path = Write("vendas.csv",
                                   "id;cliente;valor;emissao;pago;grande\r\n"
                                   "1;Jo\xE3o;1234,5;05/01/2026;1;999999999999999999\r\n"
                                   "2;\"Concei\xE7\xE3o; filial\";-0,10;31/12/2025;false;\r\n"
                                   "3;;;;;\r\n");
    // The separators, date format and encoding say how the file is written; the DisplayFormat
    // lines say how values are shown. Only five of the six columns have a persistent field:
    // cliente has none and stays text.
    auto ds = FromForm<TCSVDataSet>("TCSVDataSet",
                                    "  Delimiter = ';'\n  DecimalSeparator = ','\n  DateFormat = 'dd/mm/yyyy'\n"
                                    "  Encoding = 'Windows-1252'\n"
                                    "  object DataId: TIntegerField\n    FieldName = 'id'\n  end\n"
                                    "  object DataValor: TBCDField\n    FieldName = 'valor'\n    DisplayFormat = '#,##0.00'\n  end\n"
                                    "  object DataEmissao: TDateField\n    FieldName = 'emissao'\n    DisplayFormat = 'dd/mmm/yyyy'\n  end\n"
                                    "  object DataPago: TBooleanField\n    FieldName = 'pago'\n    DisplayFormat = 'Sim;N\xE3o'\n  end\n"
                                    "  object DataGrande: TBCDField\n    FieldName = 'grande'\n    DisplayFormat = '#,##0'\n  end\n",
                                    path);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("id")->DataType(), ftInteger);
    EXPECT_EQ(ds->FieldByName("cliente")->DataType(), ftString);
    EXPECT_EQ(ds->FieldByName("valor")->DataType(), ftBCD);
    EXPECT_EQ(ds->FieldByName("emissao")->DataType(), ftDate);
    // "1234,5" is read with the comma as 1234.5 and shown as "1.234,50". Both "1" and "false" are
    // read as booleans. The 18 nines come out digit for digit, which a double could not hold. The
    // third record has empty fields after its id, and they show as nothing.
    EXPECT_EQ(Records(*ds),
              "1|Jo\xE3o|1.234,50|05/jan/2026|Sim|999.999.999.999.999.999/"
              "2|Concei\xE7\xE3o; filial|-0,10|31/dez/2025|N\xE3o|/"
              "3|||||");
    ds->First();
    // AsString gives the value without the display format: no grouping and no added zero.
    EXPECT_EQ(ds->FieldByName("valor")->AsString(), "1234,5");
    EXPECT_EQ(ds->FieldByName("grande")->AsString(), "999999999999999999");
    ds->Last();
    // An empty field is null in a column of numbers, unlike in the text column checked next.
    EXPECT_TRUE(ds->FieldByName("valor")->IsNull());
    EXPECT_EQ(ds->FieldByName("cliente")->AsString(), "") << "an empty text field is empty text";
}

TEST_F(FileDataSetTest, CSVWithoutAHeaderTakesFieldNamesOrThePersistentFields) {
    // The literal is split after \xBF because a hex escape takes as many hex digits as follow, and
    // the 7 would become part of it.
    const std::string path = Write("sem.csv", "\xEF\xBB\xBF" "7,Caf\xC3\xA9\n8,P\xC3\xA3o\n");
    TCSVDataSet named(nullptr);
    named.SetFileName(path);
    named.SetHasHeader(false);
    // The names are separated by semicolons although the file itself uses commas.
    named.SetFieldNames("codigo;produto");
    named.Open();
    // The byte order mark is no part of the first field; UTF-8 becomes Windows-1252.
    EXPECT_EQ(Records(named), "7|Caf\xE9/8|P\xE3o");

    // With neither a header nor FieldNames, the persistent fields name the columns in the order
    // they stand in the form.
    auto ds = FromForm<TCSVDataSet>("TCSVDataSet",
                                    "  HasHeader = False\n"
                                    "  object DataC: TIntegerField\n    FieldName = 'codigo'\n  end\n"
                                    "  object DataP: TStringField\n    FieldName = 'produto'\n  end\n",
                                    Write("sem2.csv", "7,Caf\xC3\xA9\n8,P\xC3\xA3o\n"));
    ds->Open();
    EXPECT_EQ(Column(*ds, "codigo"), "7,8");
    EXPECT_EQ(ds->FieldByName("codigo")->DataType(), ftInteger);
}

TEST_F(FileDataSetTest, CSVBadInputIsAnErrorNamingFileLineAndField) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Error;  // after "Data: <file>: "
        int Good;           // records read before the error
    };
    const Case cases[] = {
        {"too many fields", "a,b,c\n1,2,\n3,4,,5\n", "line 3: 4 fields where there are 3", 1},
        {"too few fields", "a,b,c\n1,2,\n3,4\n", "line 3: 2 fields where there are 3", 1},
        {"unclosed quote", "a,b,c\n1,2,\n3,\"four\n5,6,\n", "line 3: the quote opened on line 3 is not closed", 1},
        {"text after a closing quote", "a,b,c\n\"1\"x,2,\n", "line 2: field 1: a character after the closing quote", 0},
        {"bytes that are not UTF-8", "a,s,c\n1,ok,\n3,Jo\xE3o,\n", "line 3, field 's': bytes that are not UTF-8", 1},
        {"not an integer", "a,b,c\n1,2,\nx,2,\n", "line 3, field 'a': 'x' is not an integer", 1},
        {"not a number", "a,b,c\n1,2,\n2,1.5.0,\n", "line 3, field 'b': '1.5.0' is not a number", 1},
        {"more digits than a decimal holds", "a,b,c\n1,1234567890123456789,\n",
         "line 2, field 'b': '1234567890123456789' is not a number", 0},
        {"a date that does not exist", "a,b,c\n1,,2025-02-29\n", "line 2, field 'c': '2025-02-29' is not a date", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("bad.csv", c.Bytes);
        // The third character of the bytes is the second column's name. It is 'b' except in the
        // UTF-8 case, whose header is "a,s,c"; there no field is declared for b, and s stays text.
        auto ds = FromForm<TCSVDataSet>("TCSVDataSet",
                                        "  object DataA: TIntegerField\n    FieldName = 'a'\n  end\n"
                                        "  object DataC: TDateField\n    FieldName = 'c'\n  end\n" +
                                            std::string(c.Bytes[2] == 'b' ? "  object DataB: TBCDField\n    FieldName = 'b'\n  end\n" : ""),
                                        path);
        int good = 0;
        const std::string error = ErrorOf([&] {
            // Open stands inside the guarded call because it can be what fails: when the first
            // record is bad the body never runs and good stays 0. For a later record the error
            // comes as the cursor moves to it, after the earlier ones were counted.
            for (ds->Open(); !ds->Eof(); ds->Next()) ++good;
        });
        EXPECT_EQ(error, "Data: " + path + ": " + c.Error);
        EXPECT_EQ(good, c.Good) << "the records before the bad one are read, the bad one never";
    }
}

TEST_F(FileDataSetTest, CSVIsReadAsRecordsAreReachedAndReadAgainFromAnEarlierPlace) {
    std::string bytes = "n,texto\n";
    // Each record spans two lines, its number repeated after a line break inside quotes, so record
    // numbers and line numbers drift apart and a reader that counts lines would land on the wrong
    // record.
    for (int i = 1; i <= 3000; ++i) bytes += std::to_string(i) + ",\"linha\n" + std::to_string(i) + "\"\n";
    auto ds = FromForm<TCSVDataSet>("TCSVDataSet", "  object DataN: TIntegerField\n    FieldName = 'n'\n  end\n",
                                    Write("muitos.csv", bytes));
    ds->Open();
    // The count takes a pass over the whole file, after which the cursor has to be back on the
    // first record.
    EXPECT_EQ(ds->RecordCount(), 3000);
    EXPECT_EQ(ds->FieldByName("n")->AsInteger(), 1) << "counting leaves the cursor where it was";
    // MoveBy returns how far it went: 2500 steps from record 1 is record 2501.
    EXPECT_EQ(ds->MoveBy(2500), 2500);
    const TBookmark mark = ds->GetBookmark();
    EXPECT_EQ(ds->FieldByName("n")->AsInteger(), 2501);
    // A long way back from 2501, so the record has to be read again from the file; the bookmark
    // below then jumps forward over the same stretch.
    ds->SetRecNo(1100);
    EXPECT_EQ(ds->FieldByName("texto")->AsString(), "linha\n1100");
    ds->GotoBookmark(mark);
    EXPECT_EQ(ds->FieldByName("n")->AsInteger(), 2501);
    ds->Last();
    EXPECT_EQ(ds->FieldByName("n")->AsInteger(), 3000);
    ds->First();
    EXPECT_EQ(ds->FieldByName("n")->AsInteger(), 1);
    int64_t sum = 0;
    for (; !ds->Eof(); ds->Next()) sum += ds->FieldByName("n")->AsInteger();
    // 1 + 2 + ... + 3000 = 4501500. A record skipped or read twice after the jumps above would
    // change the sum.
    EXPECT_EQ(sum, 3000 * 3001 / 2);
}

TEST_F(FileDataSetTest, CSVFromStandardInputIsReadAgainFromItsCopy) {
    std::string bytes = "n\n";
    for (int i = 1; i <= 2000; ++i) bytes += std::to_string(i) + "\n";
    // The dataset is created inside the function, so each of the three kinds of standard input
    // gets a fresh one, gone before the old standard input returns.
    WithStdin(bytes, [&] {
        TCSVDataSet ds(nullptr);
        ds.SetName("Data");
        // "-" names standard input instead of a file.
        ds.SetFileName("-");
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 2000);
        ds.Last();
        EXPECT_EQ(ds.FieldByName("n")->AsString(), "2000");
        // Going back after the end was reached: a pipe cannot be rewound, so this works only from
        // a copy of what was read.
        ds.First();
        EXPECT_EQ(ds.FieldByName("n")->AsString(), "1");
        ds.SetRecNo(1500);
        EXPECT_EQ(ds.FieldByName("n")->AsString(), "1500");
    });
    WithStdin("a,b\n1\n", [&] {
        TCSVDataSet ds(nullptr);
        ds.SetName("Data");
        ds.SetFileName("-");
        EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "Data: standard input: line 2: 1 fields where there are 2");
    });
}

TEST_F(FileDataSetTest, AFileThatCannotBeReadIsNamed) {
    TCSVDataSet ds(nullptr);
    ds.SetName("Data");
    ds.SetFileName(Dir + "/nao-existe.csv");
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "Data: Cannot open \"" + Dir + "/nao-existe.csv\": No such file or directory");
    // The same dataset is used again, as the failed Open left it closed. With a header expected by
    // default, an empty file is an error and not an empty dataset.
    ds.SetFileName(Write("vazio.csv", ""));
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "Data: " + Dir + "/vazio.csv: no header line");
    EXPECT_FALSE(ds.Active());
}

#ifdef LINHAGRAFO_HAVE_JSON

// ---------------------------------------------------------------------------------------------
// JSON

const char* const OrdersJSON = R"([
  {"pedido": 10, "cliente": "Jo\u00e3o", "valor": 1234.50, "pago": true, "obs": null,
   "itens": [{"seq": 1, "produto": "Caf\u00e9", "qtd": 2}, {"seq": 2, "produto": "A\u00e7\u00facar", "qtd": 1}]},
  {"pedido": 11, "cliente": "Ana", "valor": 999999999999999999, "pago": false, "itens": []},
  {"pedido": 12, "cliente": "Zeca \"Z\"", "valor": -0.10, "obs": "sem itens"},
  {"pedido": 13, "cliente": "Bia", "valor": 7, "itens": [{"seq": 1, "produto": "P\u00e3o", "qtd": 12}]}
]
)";

// Orders of a JSON file (Pedidos) with their items (Itens, the detail of member "itens"), open.
struct TOrdersAndItems {
    // Items gets no file of its own: its records are the array "itens" of the order on which
    // Orders stands, reached through Source. The links are made before either dataset opens, and
    // Orders opens first so that Items opens on the first order's array.
    explicit TOrdersAndItems(const std::string& Path) {
        Orders.SetName("Pedidos");
        Orders.SetFileName(Path);
        Source.SetDataSet(&Orders);
        Items.SetName("Itens");
        Items.SetMasterSource(&Source);
        Items.SetMasterMember("itens");
        Orders.Open();
        Items.Open();
    }
    // The order of these members matters: they are destroyed from last to first, so the detail
    // goes before its source, and the source before the master.
    TJSONDataSet Orders{nullptr};
    TDataSource Source{nullptr};
    TJSONDataSet Items{nullptr};
};

TEST_F(FileDataSetTest, JSONMembersAreFieldsAndAnArrayOfObjectsIsADetail) {
    const std::string path = Write("pedidos.json", OrdersJSON);
    TOrdersAndItems o(path);
    TJSONDataSet& orders = o.Orders;
    TJSONDataSet& items = o.Items;
    // The members of the first record, in order; the array of objects is no field.
    TStringList names;
    orders.GetFieldNames(names);
    std::string joined;
    for (int i = 0; i < names.Count(); ++i) joined += (i ? "," : "") + names[i];
    EXPECT_EQ(joined, "pedido,cliente,valor,pago,obs");
    // Without persistent fields the kinds come from the JSON values: a whole number is a 64-bit
    // integer, a number with a fraction a decimal, true or false a boolean.
    EXPECT_EQ(orders.FieldByName("pedido")->DataType(), ftLargeint);
    EXPECT_EQ(orders.FieldByName("valor")->DataType(), ftBCD);
    EXPECT_EQ(orders.FieldByName("pago")->DataType(), ftBoolean);
    // A member a record lacks is null, like pago and obs in some of these orders. The second valor
    // is written without a fraction but goes into the decimal column the first record set up, with
    // its 18 digits intact.
    EXPECT_EQ(Records(orders), "10|Jo\xE3o|1234,5|True|/11|Ana|999999999999999999|False|/12|Zeca \"Z\"|-0,1||sem itens/13|Bia|7||");
    std::string seen;
    for (orders.First(); !orders.Eof(); orders.Next()) {
        seen += orders.FieldByName("pedido")->AsString() + ":";
        // Moving the master is enough to change the detail's records; items is not reopened
        // between orders, only rewound.
        for (items.First(); !items.Eof(); items.Next())
            seen += items.FieldByName("produto")->AsString() + "x" + items.FieldByName("qtd")->AsString() + " ";
        seen += "(" + std::to_string(items.RecordCount()) + ") ";
    }
    // Order 11 has an empty array and order 12 has no "itens" at all, and both give no items. The
    // literal is split after \xFA because the c and a that follow are hex digits and would join
    // the escape.
    EXPECT_EQ(seen, "10:Caf\xE9x2 A\xE7\xFA" "carx1 (2) 11:(0) 12:(0) 13:P\xE3ox12 (1) ");
    EXPECT_EQ(orders.RecordCount(), 4);
}

TEST_F(FileDataSetTest, JSONPersistentFieldsGiveKindsAndDisplayFormats) {
    const std::string path = Write("k.json", R"([
      {"n": "12", "v": "1234567890123456.78", "d": "2026-01-21", "t": "2026-01-21T13:45:30Z", "ok": 1},
      {"n": 13, "v": 0.5, "d": null, "t": "2026-01-21T08:00:00-03:00"}
    ])");
    // A persistent field sets the kind whatever the JSON type is: the text "12" becomes an
    // integer, a text with 18 digits a decimal and the number 1 a boolean. A field whose member is
    // in no record, 'ausente', is null and no error.
    auto ds = FromForm<TJSONDataSet>("TJSONDataSet",
                                     "  object DataN: TIntegerField\n    FieldName = 'n'\n  end\n"
                                     "  object DataV: TBCDField\n    FieldName = 'v'\n    DisplayFormat = '#,##0.00'\n  end\n"
                                     "  object DataD: TDateField\n    FieldName = 'd'\n  end\n"
                                     "  object DataT: TDateTimeField\n    FieldName = 't'\n  end\n"
                                     "  object DataOk: TBooleanField\n    FieldName = 'ok'\n    DisplayFormat = 'Sim;N\xE3o'\n  end\n"
                                     "  object DataX: TStringField\n    FieldName = 'ausente'\n  end\n",
                                     path);
    ds->Open();
    // The times show the clock as written: neither Z nor -03:00 shifts them, so 08:00:00-03:00
    // stays 08:00:00.
    EXPECT_EQ(Records(*ds), "12|1.234.567.890.123.456,78|21/01/2026|21/01/2026 13:45:30|Sim|/"
                            "13|0,50||21/01/2026 08:00:00||");
}

TEST_F(FileDataSetTest, JSONBadInputIsAnErrorNamingFileRecordAndField) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Error;  // after "Data: <file>: "
        int Good;
    };
    // Records count from 1 and bytes from 0, at the start of the record: in [{"n": 1}, 2] the
    // bracket is byte 0, the object bytes 1 to 8, the comma 9 and the space 10, so record 2 is at
    // byte 11. Errors between records say "after record" and give the place where reading stopped.
    const Case cases[] = {
        {"an object, not an array", R"({"n": 1})", "the document is not an array of objects (byte 0)", -1},
        {"an element that is no object", R"([{"n": 1}, 2])", "record 2 (byte 11): the document is not an array of objects", 1},
        {"a string in an integer field", R"([{"n": 1}, {"n": "x"}])", "record 2 (byte 11), field 'n': 'x' is not an integer", 1},
        {"a fraction in an integer field", R"([{"n": 1.5}])", "record 1 (byte 1), field 'n': a fraction where an integer is expected", 0},
        {"an object in a field", R"([{"n": 1, "s": {"a": 1}}])", "record 1 (byte 1), field 's': an object where a text is expected", 0},
        {"a number in a boolean field", R"([{"b": 7}])", "record 1 (byte 1), field 'b': a number where a boolean is expected", 0},
        {"bytes that are not UTF-8", "[{\"n\": 1}, {\"s\": \"Jo\xE3o\"}]",
         "record 2 (byte 11): The input is not valid UTF-8", 1},
        {"an array never closed", R"([{"n": 1}, {"n": 2})", "after record 2 (byte 19): the array is not closed", 2},
        {"text after the array", R"([{"n": 1}] x)", "after record 1 (byte 11): text after the end of the array", 1},
        {"a missing comma", R"([{"n": 1} {"n": 2}])", "after record 1 (byte 10): a comma or the end of the array expected", 1},
        {"a member the first record lacks", R"([{"n": 1}, {"n": 2, "x": [3]}])",
         "record 2 (byte 11): member 'x' is no field: the fields are the members of the first record and the persistent "
         "fields; a persistent field of that name takes it",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("bad.json", c.Bytes);
        auto ds = FromForm<TJSONDataSet>("TJSONDataSet",
                                         "  object DataN: TIntegerField\n    FieldName = 'n'\n  end\n"
                                         "  object DataS: TStringField\n    FieldName = 's'\n  end\n"
                                         "  object DataB: TBooleanField\n    FieldName = 'b'\n  end\n",
                                         path);
        int good = 0;
        const std::string error = ErrorOf([&] {
            for (ds->Open(); !ds->Eof(); ds->Next()) ++good;
        });
        EXPECT_EQ(error, "Data: " + path + ": " + c.Error);
        // A negative Good marks a case whose count is not checked: a document that is no array has
        // no records to count.
        if (c.Good >= 0) {
            EXPECT_EQ(good, c.Good);
        }
    }
}

TEST_F(FileDataSetTest, JSONIsWalkedAndReadAgainFromStandardInput) {
    std::string bytes = "[";
    for (int i = 1; i <= 2500; ++i)
        bytes += std::string(i > 1 ? ",\n" : "") + "{\"n\": " + std::to_string(i) + ", \"s\": \"a \\\"]}\\\\ " +
                 std::to_string(i) + "\"}";
    bytes += "]";
    WithStdin(bytes, [&] {
        TJSONDataSet ds(nullptr);
        ds.SetName("Data");
        ds.SetFileName("-");
        ds.Open();
        EXPECT_EQ(ds.FieldByName("s")->AsString(), "a \"]}\\ 1");
        EXPECT_EQ(ds.RecordCount(), 2500);
        ds.SetRecNo(2222);
        EXPECT_EQ(ds.FieldByName("n")->AsString(), "2222");
        // Back from 2222 to 1030, so earlier records have to be read again, from the copy when the
        // input is a pipe.
        ds.SetRecNo(1030);
        EXPECT_EQ(ds.FieldByName("s")->AsString(), "a \"]}\\ 1030");
        int64_t sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) sum += ds.FieldByName("n")->AsInteger();
        // 1 + 2 + ... + 2500 = 3126250, so no record is lost or repeated.
        EXPECT_EQ(sum, 2500 * 2501 / 2);
    });
}

#endif

// The readers under the datasets, on bytes in memory: what the fuzz targets drive.
TEST(FileReaders, AnArrayIsCutIntoItsElementsWhateverTheirInsides) {
    TFileInput in;
    in.OpenBytes(R"( [ {"a": "]}\"", "b": [1, {"c": 2}]} , 3 ,"x,y" ] )");
    TJSONArrayReader reader(in);
    // Begin has to come before the first Next: it takes the reader to the array, and Next then
    // hands out one element at a time until it returns false.
    reader.Begin();
    std::string_view e;
    std::string all;
    while (reader.Next(e)) all += "<" + std::string(e) + ">";
    // Spaces before an element are dropped. An object ends at its own brace, while a scalar runs
    // up to the comma or bracket that follows it, so "3 " keeps its space.
    EXPECT_EQ(all, R"(<{"a": "]}\"", "b": [1, {"c": 2}]}><3 ><"x,y" >)");
}

// A later record's member the first lacked loses nothing when it is no value of a field: a
// nested object, a detail's records (or none), null. Its value is read when a persistent field
// names it.
TEST_F(FileDataSetTest, JSONLaterMembersWithNothingToLoseAreNoFields) {
    // x is in no earlier record either, but the persistent field names it, so its value is kept.
    // Without that field, a plain text in a later record would be an error.
    const std::string path = Write("later.json", R"([{"n": 1}, {"n": 2, "o": {"a": 1}, "d": [{"a": 1}], "e": [], "z": null},
                                                     {"n": 3, "x": "kept"}])");
    auto ds = FromForm<TJSONDataSet>("TJSONDataSet", "  object DataX: TStringField\n    FieldName = 'x'\n  end\n", path);
    ds->Open();
    EXPECT_EQ(Records(*ds), "1|/2|/3|kept");
}

// A member's name is the same field however it is written: escaped, or in other letter case;
// and only that field ("nn" is not "n").
TEST_F(FileDataSetTest, JSONMemberNamesAreTheirFieldsHoweverWritten) {
    const std::string path = Write("names.json", R"([{"n": 1, "nn": 4, "a\"b": "x"}, {"nn": 5, "\u006e": 2, "a\u0022b": "y"},
                                                    {"N": 3, "A\"B": "z", "nN": 6}])");
    auto ds = FromForm<TJSONDataSet>("TJSONDataSet", "", path);
    ds->Open();
    EXPECT_EQ(Records(*ds), "1|4|x/2|5|y/3|6|z");
}

// A detail takes its fields from the first item it meets: an item of a later order with a member
// that item lacked is an error naming the order, the item and the member, not a value dropped.
TEST_F(FileDataSetTest, JSONDetailItemWithAMemberTheFirstLackedIsAnError) {
    // Order 1's only item has just produto, so that is the one field Itens has; qtd first appears
    // in the second item of order 2.
    const std::string path = Write("itens.json", R"([{"pedido": 1, "itens": [{"produto": "a"}]},
 {"pedido": 2, "itens": [{"produto": "b"}, {"produto": "c", "qtd": 3}]}])");
    TOrdersAndItems o(path);
    TJSONDataSet& orders = o.Orders;
    TJSONDataSet& items = o.Items;
    std::string seen;
    const std::string error = ErrorOf([&] {
        for (orders.First(); !orders.Eof(); orders.Next())
            for (items.First(); !items.Eof(); items.Next()) seen += items.FieldByName("produto")->AsString();
    });
    // "a" is from order 1 and "b" from order 2; the error comes on moving to the item after "b",
    // so "c" is never seen.
    EXPECT_EQ(seen, "ab");
    // The message counts twice: record 2 of the orders, then record 2 of that order's items. The
    // byte is counted from the start of the items' array: its first object takes bytes 1 to 16, so
    // the second is at 19.
    EXPECT_EQ(error, "Itens: " + path + ", member 'itens' of record 2: record 2 (byte 19): member 'qtd' is no field: the fields "
                     "are the members of the first record and the persistent fields; a persistent field of that name takes it");
}

// The readers cut their records where they lie in the input's buffer, which reads 64 KiB at a
// time, and the element cutter looks at 64 bytes at a time: records of every length, with quotes,
// escapes, brackets and commas at every place against those edges, come out whole and as written.
TEST_F(FileDataSetTest, RecordsAreCutWholeWhereverTheyFallAgainstTheReadsAndTheBlocks) {
    // elements and fields hold what the readers must give back, while json and csv are built
    // beside them from the same parts.
    std::vector<std::string> elements, rows;
    std::vector<std::vector<std::string>> fields;
    std::string json = "[", csv;
    for (int r = 0; r < 2000; ++r) {
        // The padding runs from 0 to 149 characters and starts again, more than two blocks of 64,
        // so the quotes and brackets after it shift by one place from record to record.
        const std::string pad(static_cast<size_t>(r % 150), 'x');
        // A string with an escaped backslash, an escaped quote and brackets and a comma in it;
        // one that ends in an escaped backslash; a nested array and object. Or strings with
        // brackets and commas and no backslash anywhere near (the blocks taken whole).
        if (r % 2)
            elements.push_back(R"({"k":")" + pad + R"(\\\" ],{","a":[1,{"b":"\\"}],"s":"\"","z":)" + std::to_string(r) + "}");
        else
            elements.push_back(R"({"p":")" + pad + R"( ],{", "n":[{"m":"]}, )" + pad + R"("}], "z":)" + std::to_string(r) + "}");
        // These come on top of the 2000 objects, so elements has more entries than rounds of the
        // loop; the checks below go by its size.
        if (r % 7 == 3) elements.push_back(r % 2 ? "-12.5e3" : R"("a\"],[")");  // scalars
        fields.push_back({pad, "say \"" + pad + "\"\nand,\r\nmore", std::to_string(r)});
        // The quotes that fields holds singly are doubled here, as CSV writes them. One record in
        // three ends in CR LF and the others in LF, so both endings meet the edges too.
        csv += pad + ",\"say \"\"" + pad + "\"\"\nand,\r\nmore\"," + std::to_string(r) + (r % 3 ? "\n" : "\r\n");
    }
    for (size_t k = 0; k < elements.size(); ++k) json += (k ? ",\n" : "") + elements[k];
    // The space before the bracket would become part of a last element that is a scalar. The last
    // one here is an object, since 1999 % 7 is 4 and adds no scalar after it.
    json += " ]\n";
    // 3 << 16 is 196608, three reads of 64 KiB. If the records were made shorter, this check would
    // show that the edges between reads are no longer covered.
    ASSERT_GT(json.size(), size_t{3} << 16);
    ASSERT_GT(csv.size(), size_t{3} << 16);
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "from a file" : "from memory");
        // Declared before the reader that uses it, so it outlives the reader and the views into
        // its buffer.
        TFileInput in;
        std::string error;
        if (file) ASSERT_TRUE(in.OpenFile(Write("cut.json", json), error)) << error;
        else in.OpenBytes(json);
        TJSONArrayReader reader(in);
        reader.Begin();
        std::string_view e;
        size_t k = 0;
        for (; reader.Next(e); ++k) {
            // Guards the index in the next line in case the reader gives more elements than were
            // written. Being an ASSERT, it also ends the test at the first wrong element instead
            // of reporting thousands.
            ASSERT_LT(k, elements.size());
            // The view is compared at once, before the next call to Next can refill the buffer
            // under it.
            ASSERT_EQ(e, elements[k]) << "element " << k;
        }
        // The loop also ends when the reader stops too early, which only this count shows.
        EXPECT_EQ(k, elements.size());

        TFileInput cin;
        if (file) ASSERT_TRUE(cin.OpenFile(Write("cut.csv", csv), error)) << error;
        else cin.OpenBytes(csv);
        TCSVReader rows_reader(cin, ',');
        std::vector<std::string_view> f;
        size_t line = 1, n = 0;
        for (; rows_reader.Next(f); ++n) {
            ASSERT_LT(n, fields.size());
            ASSERT_EQ(std::vector<std::string>(f.begin(), f.end()), fields[n]) << "record " << n;
            EXPECT_EQ(rows_reader.RecordLine(), static_cast<int64_t>(line));
            line += 3;  // two line breaks inside the quotes
        }
        EXPECT_EQ(n, fields.size());
    }
}

}  // namespace
