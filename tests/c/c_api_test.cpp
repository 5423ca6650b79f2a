// The C interface as a program in another language uses it: statuses and messages, rows pushed
// and streamed in place of a form's dataset, handlers answered by callbacks, runs to files.
#include "linhagrafo/c/linhagrafo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Examples = fs::path(LG_SOURCE_DIR) / "examples";
const fs::path LinesForm = fs::path(LG_SOURCE_DIR) / "tests" / "c" / "linhas.lfm";

// Read in binary mode so that outputs can be compared byte for byte. A file that cannot be opened
// gives an empty string and no error, so a caller that compares two outputs has to check that they
// are not both empty.
std::string Slurp(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The printed lines of a stream of driver PADRAO without its printer commands.
std::vector<std::string> TextLines(const std::string& Stream) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Stream.size(); ++i) {
        const char c = Stream[i];
        if (c == '\x1b') {
            // The loop's own ++i still follows, so i stops on the command's last byte: for ESC x 1
            // it moves two bytes to the 1, for ESC P one byte to the P. A command with more
            // parameter bytes would leave them in the text and needs its own case here.
            i += Stream[i + 1] == 'x' ? 2u : 1u;  // ESC x n, ESC P
        } else if (c == '\n' || (c == '\f' && !line.empty())) {  // a full page's last line ends at its form feed
            lines.push_back(line);
            line.clear();
        } else if (c != '\r' && c != '\f') {
            line += c;
        }
    }
    // A line counts once a line feed or form feed closes it; text still open at the end of the
    // stream is not returned.
    return lines;
}

// The tests share one temporary folder, filled once for the suite, while each has its own form.
// Files stay until the last test is done, so a new test should print to a name no other uses, or
// it may read another's output.
class CInterface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The settings and the clock of the tests' own, before the library first reads them.
        std::string tmpl = (fs::temp_directory_path() / "lg-capi-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X in place, which is why it gets the
        // string's own buffer. Home is assigned after it succeeds.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        Home = tmpl;
        ::setenv("LINHAGRAFO_CONFIG_DIR", (Home / "config").c_str(), 1);
        ::setenv("LINHAGRAFO_SYSDIR", (Home / "sys").c_str(), 1);
        // Neither call takes a form, so one call here serves all the tests. The locale gives
        // amounts their decimal comma, and the fixed clock keeps two runs compared byte for byte
        // from differing by the moment they started.
        ASSERT_EQ(lg_set_locale("pt_BR"), LG_OK) << lg_last_error();
        ASSERT_EQ(lg_set_fixed_clock("2026-01-31T10:20:30"), LG_OK) << lg_last_error();
        // The sample database beside a copy of the sales report, as the demo lays them out.
        fs::create_directories(Home / "data");
        fs::copy_file(Examples / "vendas.lfm", Home / "vendas.lfm");
        sqlite3* db = nullptr;
        // quem.lfm, which a later test writes into Home, names its database 'data/vendas.db', so
        // the folder and the file must keep these names.
        ASSERT_EQ(sqlite3_open((Home / "data" / "vendas.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, Slurp(Examples / "data" / "sample.sql").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    static void TearDownTestSuite() { fs::remove_all(Home); }
    // Runs even when an ASSERT ends a test early, so tests don't free the form themselves.
    void TearDown() override { lg_form_free(form); }

    // Replaces the test's form, and with it the rows, parameters and callbacks given to the old
    // one. The pointer is cleared between the free and the load, so a failed load cannot leave
    // TearDown a form already freed. On a test's first call form is still null, which lg_form_free
    // has to accept. The checks are EXPECT because ASSERT needs a function that returns void.
    lg_form* Load(const fs::path& File) {
        lg_form_free(form);
        form = nullptr;
        EXPECT_EQ(lg_form_load(File.c_str(), &form), LG_OK) << lg_last_error();
        return form;
    }
    // Prints the form's first report to Name in the test's folder; its bytes.
    std::string Print(const std::string& Name) {
        const std::string out = (Home / Name).string();
        EXPECT_EQ(lg_form_set_output_file(form, out.c_str()), LG_OK);
        // TextLines knows the commands of this driver's stream, so tests that read lines depend on
        // this choice.
        EXPECT_EQ(lg_form_set_driver(form, "PADRAO"), LG_OK);
        int pages = 0;
        EXPECT_EQ(lg_form_print(form, nullptr, &pages), LG_OK) << lg_last_error();
        return Slurp(out);
    }
    // The order here is the field index used elsewhere: 0 is n, 1 is nome, 2 is valor, both for
    // lg_row_set in the row callbacks and for the arrays given to lg_dataset_append. Needs a form
    // loaded from LinesForm. A failed ASSERT leaves this function but not the test that called it.
    void DefineLines() {
        const char* names[] = {"n", "nome", "valor"};
        const lg_kind kinds[] = {LG_INTEGER, LG_TEXT, LG_DECIMAL};
        ASSERT_EQ(lg_dataset_define(form, "Linhas", 3, names, kinds), LG_OK) << lg_last_error();
    }

    static inline fs::path Home;
    lg_form* form = nullptr;
};

TEST_F(CInterface, FailuresAreAStatusAndAMessageNeverAnException) {
    // A pointer that is neither null nor valid, and is not dereferenced: the later check for null
    // can pass only if the failed load itself wrote null into it.
    lg_form* f = reinterpret_cast<lg_form*>(1);
    EXPECT_EQ(lg_form_load(nullptr, &f), LG_INVALID_ARGUMENT);
    EXPECT_NE(std::string(lg_last_error()), "");
    // A path that is null is an invalid argument, while a path to a file that does not exist is a
    // plain error whose message names the file.
    EXPECT_EQ(lg_form_load((Home / "nada.lfm").c_str(), &f), LG_ERROR);
    EXPECT_EQ(f, nullptr) << "no half-made form";
    EXPECT_NE(std::string(lg_last_error()).find("nada.lfm"), std::string::npos) << lg_last_error();

    Load(Home / "vendas.lfm");
    EXPECT_EQ(std::string(lg_last_error()), "") << "a call that succeeds clears the message";
    const char* names[] = {"x"};
    const lg_kind kinds[] = {LG_TEXT};
    EXPECT_EQ(lg_dataset_define(form, "Nenhum", 1, names, kinds), LG_NOT_FOUND);
    EXPECT_NE(std::string(lg_last_error()).find("Nenhum"), std::string::npos) << lg_last_error();
    EXPECT_EQ(lg_form_print(form, "RelNenhum", nullptr), LG_NOT_FOUND);
    EXPECT_EQ(lg_form_set_driver(form, "SEM_DRIVER"), LG_OK) << "the driver is looked for when a run starts";
    EXPECT_EQ(lg_form_set_output_file(form, (Home / "x.prn").c_str()), LG_OK);
    // The output file is set first so that the unknown driver is what stops the run. Unknown
    // datasets, reports, drivers and parameters share the status LG_NOT_FOUND.
    EXPECT_EQ(lg_form_print(form, nullptr, nullptr), LG_NOT_FOUND);
    EXPECT_NE(std::string(lg_last_error()).find("SEM_DRIVER"), std::string::npos) << lg_last_error();
    EXPECT_EQ(lg_form_set_param(form, "naoexiste", "1"), LG_NOT_FOUND);
    // When the tests run in one process, a refused clock or locale must leave the earlier setting
    // in place: the streamed rows test still expects 1,5 with a comma.
    EXPECT_EQ(lg_set_fixed_clock("31/01/2026"), LG_ERROR);
    EXPECT_EQ(lg_set_locale("xx_NOWHERE.UTF-8"), LG_ERROR);
}

TEST_F(CInterface, ListsTheFormsDatasets) {
    Load(Home / "vendas.lfm");
    ASSERT_EQ(lg_form_dataset_count(form), 2);
    EXPECT_STREQ(lg_form_dataset_name(form, 0), "QPedidos");
    EXPECT_STREQ(lg_form_dataset_name(form, 1), "QItens");
    // An index one past the last gives null, not a stale name.
    EXPECT_EQ(lg_form_dataset_name(form, 2), nullptr);
}

// The sales report fed with the rows its query gives prints the bytes it prints over the database:
// the form's persistent field (the total's display format) stays, the items' detail query follows
// the program's rows through the data source.
TEST_F(CInterface, PushedRowsPrintWhatTheDatabasePrints) {
    Load(Home / "vendas.lfm");
    const std::string overDatabase = Print("banco.prn");
    // Without this, two runs that both printed nothing would compare equal below.
    ASSERT_FALSE(overDatabase.empty());

    Load(Home / "vendas.lfm");
    const char* names[] = {"pedido", "cliente_id", "nome", "cidade", "emissao", "observacao", "total"};
    const lg_kind kinds[] = {LG_INTEGER, LG_INTEGER, LG_TEXT, LG_TEXT, LG_TEXT, LG_MEMO, LG_FLOAT};
    ASSERT_EQ(lg_dataset_define(form, "QPedidos", 7, names, kinds), LG_OK) << lg_last_error();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Home / "data" / "vendas.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Pushed rows print in the order they are appended, so this ORDER BY decides whether the bytes
    // can match. The columns follow the order of names above, and coalesce gives an order without
    // items a total of 0 instead of NULL.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT p.id, p.cliente_id, c.nome, c.cidade, p.emissao, p.observacao,"
                                 " (SELECT coalesce(sum(i.quantidade * i.preco), 0) FROM itens_pedido i"
                                 "  WHERE i.pedido_id = p.id)"
                                 " FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY c.nome, p.id",
                                 -1, &st, nullptr),
              SQLITE_OK);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The vector zeroes its elements, so each value needs just its kind, its length and the
        // one member that its kind reads: integer, text or number. A length of -1 goes with text
        // that ends in a NUL.
        std::vector<lg_value> v(7);
        for (int i = 0; i < 7; ++i) {
            v[static_cast<size_t>(i)].kind = kinds[i];
            v[static_cast<size_t>(i)].length = -1;
        }
        v[0].integer = sqlite3_column_int64(st, 0);
        v[1].integer = sqlite3_column_int64(st, 1);
        // SQLite keeps these pointers valid only until the next step or finalize, yet the report
        // prints after both. The row is therefore appended within the same turn of the loop, and
        // the append has to keep its own copy. An SQL NULL arrives as a null pointer.
        for (int i = 2; i < 6; ++i) v[static_cast<size_t>(i)].text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        v[6].number = sqlite3_column_double(st, 6);
        ASSERT_EQ(lg_dataset_append(form, "QPedidos", v.data(), 7), LG_OK) << lg_last_error();
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Guards against a sample database with too few rows to make the comparison mean something.
    ASSERT_GT(rows, 3);
    EXPECT_EQ(Print("programa.prn"), overDatabase);
    EXPECT_EQ(Print("programa2.prn"), overDatabase) << "pushed rows are read by every run";
}

// What NextLine gets as its User pointer: how many records to give, and a log of each index it was
// asked for, the one past the end included.
struct TCounter {
    int Rows = 0;
    std::vector<int64_t> Asked;
};

// Returns 1 for a record filled in, 0 for the end and -1 for a failure. With Rows = 150, index 149
// gives n 150 and the amount 150.50, and index 150 gives the end.
int NextLine(void* User, lg_row* Row) {
    auto& c = *static_cast<TCounter*>(User);
    const int64_t i = lg_row_index(Row);
    c.Asked.push_back(i);
    if (i >= c.Rows) return 0;
    const lg_value n{LG_INTEGER, nullptr, -1, i + 1, 0};
    const std::string name = "Jo\xC3\xA3o " + std::to_string(i + 1);  // UTF-8 in
    // A decimal travels as text with a point whatever the locale is; 1.50 is printed as 1,5. This
    // string and name die when the callback returns, so the row has to copy them while it is being
    // set.
    const std::string amount = std::to_string(i + 1) + ".50";
    const lg_value valor{LG_DECIMAL, amount.c_str(), -1, 0, 0};
    if (lg_row_set(Row, 0, &n) != LG_OK || lg_row_set_text(Row, 1, name.c_str(), -1) != LG_OK ||
        lg_row_set(Row, 2, &valor) != LG_OK)
        return -1;
    return 1;
}

// Streamed records are asked for in order, once each, as the run reaches them; the next run asks
// from the first again.
TEST_F(CInterface, StreamedRowsAreAskedForInOrderAsTheRunReachesThem) {
    Load(LinesForm);
    DefineLines();
    TCounter counter;
    counter.Rows = 150;
    ASSERT_EQ(lg_dataset_stream(form, "Linhas", NextLine, &counter), LG_OK) << lg_last_error();
    const std::vector<std::string> lines = TextLines(Print("linhas.prn"));
    std::vector<int64_t> expected;
    // Runs up to and including Rows: 150 records take 151 requests, the last one answered with the
    // end. Comparing the whole list also catches an index asked for twice or out of order.
    for (int64_t i = 0; i <= counter.Rows; ++i) expected.push_back(i);
    EXPECT_EQ(counter.Asked, expected);
    std::vector<std::string> printed;
    for (const auto& l : lines)
        if (!l.empty()) printed.push_back(l);
    ASSERT_EQ(printed.size(), 150u);
    // UTF-8 in, and the report's default character page prints "ã" as "a"; the amount in the
    // locale's form.
    EXPECT_EQ(printed[0], "1         Joao 1                                    1,5");
    EXPECT_EQ(printed[149].substr(0, 10), "150       ");

    // The log grows across runs, so it is emptied to see the second run's requests alone.
    counter.Asked.clear();
    Print("linhas2.prn");
    ASSERT_FALSE(counter.Asked.empty());
    EXPECT_EQ(counter.Asked.front(), 0) << "a new run reads from the first record";
    EXPECT_EQ(counter.Asked.size(), 151u);
}

// Gives records 0 to 2 with just their first field set, then fails at index 3, so the failure
// comes in the middle of a run. The text given to lg_row_fail is what the caller must find in
// lg_last_error.
int FailingLine(void*, lg_row* Row) {
    if (lg_row_index(Row) == 3) {
        lg_row_fail(Row, "a base de origem caiu");
        return -1;
    }
    const lg_value n{LG_INTEGER, nullptr, -1, lg_row_index(Row), 0};
    return lg_row_set(Row, 0, &n) == LG_OK ? 1 : -1;
}

TEST_F(CInterface, ValuesAreCheckedAndARowsFailureStopsTheRun) {
    Load(LinesForm);
    DefineLines();
    // The first two values fit their fields; the third is a date given to the decimal field, so
    // the message must name valor.
    const lg_value bad[] = {{LG_INTEGER, nullptr, -1, 1, 0}, {LG_TEXT, "x", -1, 0, 0}, {LG_DATE, "31/01/2026", -1, 0, 0}};
    EXPECT_EQ(lg_dataset_append(form, "Linhas", bad, 3), LG_ERROR);
    EXPECT_NE(std::string(lg_last_error()).find("valor"), std::string::npos) << lg_last_error();
    const lg_value four[4] = {};
    EXPECT_EQ(lg_dataset_append(form, "Linhas", four, 4), LG_ERROR) << "more values than fields";

    ASSERT_EQ(lg_dataset_stream(form, "Linhas", FailingLine, nullptr), LG_OK);
    // Printed by hand because the fixture's Print expects the run to succeed.
    EXPECT_EQ(lg_form_set_output_file(form, (Home / "falha.prn").c_str()), LG_OK);
    EXPECT_EQ(lg_form_print(form, nullptr, nullptr), LG_ERROR);
    EXPECT_NE(std::string(lg_last_error()).find("a base de origem caiu"), std::string::npos) << lg_last_error();
}

// Shared by both callbacks, so Kinds mixes the events of cells and bands. FailAtFive is switched
// on for the last run only.
struct TAnswers {
    std::vector<std::string> Kinds;
    bool FailAtFive = false;
};

void MarkName(void* User, lg_event* Event) {
    auto& a = *static_cast<TAnswers*>(User);
    a.Kinds.push_back(lg_event_kind(Event));
    const std::string text = lg_event_text(Event);
    // Looks for the 5 with the space before it, as in "nome 5", and before the text is changed.
    if (a.FailAtFive && text.find(" 5") != std::string::npos) {
        lg_event_fail(Event, "o nome 5 foi recusado");
        return;
    }
    // A cell's OnPrint may run more than once for one printed cell: the answer must not depend on it.
    std::string upper = text;
    // The cast to unsigned char matters: toupper is undefined for the negative values that bytes
    // above 127 can have as char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    lg_event_set_text(Event, upper.c_str());
}

// Reads n from the record the band is about to print and sets the flag to keep the band: of 1 to
// 6, the records 2, 4 and 6 remain.
void EvenLinesOnly(void* User, lg_event* Event) {
    static_cast<TAnswers*>(User)->Kinds.push_back(lg_event_kind(Event));
    const char* n = lg_event_field_text(Event, "Linhas", "n");
    ASSERT_NE(n, nullptr);
    lg_event_set_flag(Event, std::atoi(n) % 2 == 0);
}

// The form's handlers are answered by the program's callbacks: a cell's text replaced, a band
// skipped by its flag; a callback's failure stops the run with its message.
TEST_F(CInterface, HandlersNamedByTheFormReachTheirCallbacks) {
    Load(LinesForm);
    DefineLines();
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "nome " + std::to_string(i);
        // The amount is given as LG_FLOAT although the field is defined as LG_DECIMAL; the append
        // must accept it.
        const lg_value v[] = {{LG_INTEGER, nullptr, -1, i, 0}, {LG_TEXT, name.c_str(), -1, 0, 0}, {LG_FLOAT, nullptr, -1, 0, 2.5}};
        ASSERT_EQ(lg_dataset_append(form, "Linhas", v, 3), LG_OK) << lg_last_error();
    }
    const std::string plain = Print("sem.prn");
    EXPECT_NE(plain.find("nome 1"), std::string::npos) << "a handler bound to nothing does nothing";

    TAnswers answers;
    ASSERT_EQ(lg_form_bind(form, "MarcaNome", MarkName, &answers), LG_OK);
    ASSERT_EQ(lg_form_bind(form, "FiltraLinha", EvenLinesOnly, &answers), LG_OK);
    std::vector<std::string> printed;
    // The number takes the first 10 columns and the name the next 30, so "NOME 2" comes back with
    // 24 blanks after it.
    for (const auto& l : TextLines(Print("com.prn")))
        if (!l.empty()) printed.push_back(l.substr(10, 30));
    EXPECT_EQ(printed, (std::vector<std::string>{"NOME 2                        ", "NOME 4                        ",
                                                 "NOME 6                        "}));
    EXPECT_NE(std::find(answers.Kinds.begin(), answers.Kinds.end(), "OnPrint"), answers.Kinds.end());
    EXPECT_NE(std::find(answers.Kinds.begin(), answers.Kinds.end(), "BeforePrint"), answers.Kinds.end());

    // The filter has to go before the failing run: it would skip record 5 for being odd, and the
    // name that triggers the failure might not be printed.
    ASSERT_EQ(lg_form_bind(form, "FiltraLinha", nullptr, nullptr), LG_OK);  // unbound: every line
    answers.FailAtFive = true;
    EXPECT_EQ(lg_form_print(form, nullptr, nullptr), LG_ERROR);
    EXPECT_NE(std::string(lg_last_error()).find("o nome 5 foi recusado"), std::string::npos) << lg_last_error();
}

// A query's own parameter, listed and given by the program, is bound as a value: a quote in it
// stays text.
TEST_F(CInterface, ParametersOfTheQueriesAreListedAndBoundAsValues) {
    // The stream is a temporary, closed at the end of this statement, so the whole form is on disk
    // before Load reads it.
    std::ofstream(Home / "quem.lfm") << "object RelQuem: TLinhagrafo\n"
                                        "  DataSet = Q\n"
                                        "  object Conexao: TSQLiteConnection\n"
                                        "    DatabaseName = 'data/vendas.db'\n"
                                        "  end\n"
                                        "  object Q: TSQLiteQuery\n"
                                        "    Connection = Conexao\n"
                                        "    SQL.Strings = ('SELECT id, cidade FROM clientes WHERE cidade = :cidade ORDER BY id')\n"
                                        "  end\n"
                                        "  object Det: TLNDetailBand\n"
                                        "    DataSet = Q\n"
                                        "    object L: TLNDataLine\n"
                                        "      DataCells = <\n"
                                        "        item\n"
                                        "          DataSet = Q\n"
                                        "          DataType = ctData\n"
                                        "          FieldName = 'cidade'\n"
                                        "          Width = 30\n"
                                        "        end>\n"
                                        "    end\n"
                                        "  end\n"
                                        "end\n";
    Load(Home / "quem.lfm");
    ASSERT_EQ(lg_form_param_count(form), 1);
    // Listed in capitals though the query writes :cidade, and set below in small letters: the case
    // of the name does not matter.
    EXPECT_STREQ(lg_form_param_name(form, 0), "CIDADE");
    EXPECT_EQ(lg_form_param_name(form, 1), nullptr);
    EXPECT_EQ(lg_form_set_output_file(form, (Home / "quem.prn").c_str()), LG_OK);
    EXPECT_EQ(lg_form_print(form, nullptr, nullptr), LG_ERROR) << "a parameter without a value";
    EXPECT_NE(std::string(lg_last_error()).find("cidade"), std::string::npos) << lg_last_error();

    ASSERT_EQ(lg_form_set_param(form, "cidade", "S\xC3\xA3o Paulo"), LG_OK) << lg_last_error();
    std::vector<std::string> lines = TextLines(Print("sp.prn"));
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        if (!l.empty()) {
            EXPECT_EQ(l.substr(0, 9), "Sao Paulo") << l;
        }
    }
    // Replaces the value given before on the same form. Pasted between quotes, it would make the
    // condition cidade = 'x' OR '1'='1', which is true for each row, and all the cities would
    // print.
    ASSERT_EQ(lg_form_set_param(form, "cidade", "x' OR '1'='1"), LG_OK);
    lines = TextLines(Print("aspas.prn"));
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }))
        << "no city is called so: the quote was bound, not spliced into the statement";
}

TEST_F(CInterface, PreviewPagesAndHtml) {
    Load(Home / "vendas.lfm");
    int pages = 0;
    // The test does not create this folder or the html one below; the library must.
    ASSERT_EQ(lg_form_preview_pages(form, nullptr, (Home / "paginas").c_str(), &pages), LG_OK) << lg_last_error();
    EXPECT_EQ(pages, 4);
    int files = 0;
    // rfind with position 0 matches only at the start of the name, and the comparison adds 1 or 0,
    // so other files in the folder are not counted.
    for (const auto& e : fs::directory_iterator(Home / "paginas")) files += e.path().filename().string().rfind("LNP", 0) == 0;
    EXPECT_EQ(files, 4);
    ASSERT_EQ(lg_form_export_html(form, nullptr, (Home / "html" / "v.htm").c_str(), &pages), LG_OK) << lg_last_error();
    EXPECT_EQ(pages, 4);
    // The page number goes between the name and the extension: page 4 of v.htm is v4.htm.
    EXPECT_TRUE(fs::exists(Home / "html" / "v4.htm"));
}

// The invoice and the billing note of the fiscal example, each on its model, printed to files.
TEST_F(CInterface, FiscalDocumentsOnTheirModels) {
    fs::copy(Examples / "fiscal", Home / "fiscal", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Load(Home / "fiscal" / "nota.lfm");
    for (const char* component : {"Nota1", "Cob1"}) {
        const std::string out = (Home / (std::string(component) + ".prn")).string();
        ASSERT_EQ(lg_form_set_output_file(form, out.c_str()), LG_OK);
        ASSERT_EQ(lg_form_print_document(form, component), LG_OK) << component << ": " << lg_last_error();
        const std::string printed = Slurp(out);
        EXPECT_NE(printed.find("Padaria P"), std::string::npos) << component << " names its recipient";
        // Stops the test here if the file is empty, because back() on an empty string is
        // undefined.
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), '\f') << component << " ends with its form feed";
    }
    EXPECT_EQ(lg_form_print_document(form, "Nenhum"), LG_NOT_FOUND);
}

#ifdef LINHAGRAFO_HAVE_QT
// Pictures of the pages load the Qt layer on demand: a PNG per page, one PDF for all of them.
TEST_F(CInterface, PreviewPicturesAsPngAndPdf) {
    Load(Home / "vendas.lfm");
    int pages = 0;
    ASSERT_EQ(lg_form_preview_png(form, nullptr, (Home / "png").c_str(), &pages), LG_OK) << lg_last_error();
    EXPECT_EQ(pages, 4);
    // The first and the last of the four pages, numbered from 1 with three digits.
    for (const char* name : {"page-001.png", "page-004.png"}) {
        const std::string png = Slurp(Home / "png" / name);
        // The first eight bytes are the PNG signature. A missing file gives an empty string, which
        // fails the comparison without throwing.
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    }
    ASSERT_EQ(lg_form_preview_pdf(form, nullptr, (Home / "vendas.pdf").c_str(), &pages), LG_OK) << lg_last_error();
    const std::string pdf = Slurp(Home / "vendas.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(lg_form_preview_png(form, nullptr, nullptr, &pages), LG_INVALID_ARGUMENT);
}
#endif

}  // namespace
