// The benchmark report, its limit loops, and the benchmarks of the print and preview runs.
#include "bench_report.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace lgbench {

using namespace linhagrafo;

namespace {

// Set by MarkFailed and never cleared, so one failed benchmark makes main return 1 even if later
// ones pass.
bool GFailed = false;

// Names of customers, some longer than the cell (cut), with the accents of Portuguese text.
const std::vector<std::string>& Names() {
    // One byte is one character, so size() is also the width in columns. A hex escape takes in
    // every hex digit that follows it, so a letter from a to f after an accent must be an escape
    // too: "\xE7\x61" is two characters, while "\xE7a" would be read as a single value too large
    // for a char.
    static const std::vector<std::string> N = {
        "Jo\xE3o da Concei\xE7\xE3o",  "Ant\xF4nio Ara\xFAjo",          "Maria Jos\xE9 Gon\xE7\x61lves",
        "S\xE3o Paulo Com\xE9rcio Ltda", "Ot\xE1vio Magalh\xE3\x65s",   "In\xEAs Guimar\xE3\x65s Pe\xE7\x61nha",
        "\xC1gua Clara Distribui\xE7\xE3o", "Lu\xED\x73 C\xE9sar", "Z\xE9 Man\xE9",
        "Cora\xE7\xE3o de Jesus \xC9poca Nova S.A."};
    return N;
}

// Cell widths of the detail line.
constexpr int WLabel1 = 5, WNumber = 8, WLabel2 = 3, WName = 24, WDate = 12, WPage = 8;
// The header's 50 + 12 columns equal the footer's 62, and the detail cells add up to 60. The
// report and the limit loop both take their widths from these constants, so a change here reaches
// both sides.
constexpr int WTitle = 50, WTitlePage = 12, WFooter = 62;
const char* const Title = "RELAT\xD3RIO DE VENDAS";
const char* const TitlePage = "P\xE1gina ";

// TextOrField is a field name for ctData and literal text for the other types. For ctRptPageNum
// that text comes before the number, as in "p." followed by the page.
TTextCell* AddCell(TTextCells* Cells, TLNCellType Type, const std::string& TextOrField, int Width,
                   TAlignment Align = taLeftJustify) {
    TTextCell* c = Cells->Add();
    c->SetDataType(Type);
    if (Type == ctData)
        c->SetFieldName(TextOrField);
    else
        c->SetText(TextOrField);
    c->SetWidth(Width);
    c->SetAlignment(Align);
    return c;
}

}  // namespace

void MarkFailed() { GFailed = true; }
bool Failed() { return GFailed; }

// Only the exact value "1" counts; unset, empty or "0" gives false. When true, the limit writers
// add one '!' to their output, so the comparison has to fail and the program has to exit non-zero.
bool TamperRequested() {
    const char* v = std::getenv("LINHAGRAFO_BENCH_TAMPER");
    return v && std::strcmp(v, "1") == 0;
}

// The cast comes before the multiplication, so the product is worked out in 64 bits. Index 0 gives
// 1000 and index 999999 gives 7000993, which still fits the 8 columns of WNumber.
int64_t RecordNumber(int Index) { return 1000 + static_cast<int64_t>(Index) * 7; }
// The ten names repeat in order, so index 13 gives the fourth. The reference is into a static
// vector and stays valid for the whole program.
const std::string& RecordName(int Index) { return Names()[static_cast<size_t>(Index) % Names().size()]; }
// The dates start again after 3650 days, the last being 44927 + 3649 = 48576, or 28 Dec 2032. The
// value is always whole, so the limit loop's cast to int loses nothing.
double RecordDate(int Index) { return 44927.0 + Index % 3650; }  // from 1 Jan 2023 on

// mkdtemp replaces the six X characters in place, so the template has to be a writable array and
// not a pointer to a literal.
TBenchFolder::TBenchFolder() {
    char tmpl[] = "/tmp/lg-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot create a folder in /tmp");
    FPath = tmpl;
}

// The error_code overload is used because an exception must not leave a destructor; a folder that
// can't be removed is left behind silently.
TBenchFolder::~TBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

// Sets up the file output first, then builds the form: report, data set, and header, footer and
// detail bands. The environment variable belongs to the whole process and is overwritten each
// time, so a later report uses its own folder and not that of the one before.
TBenchReport::TBenchReport(const std::string& Folder) : FOutput(Folder + "/engine.prn") {
    ::setenv("LINHAGRAFO_SYSDIR", (Folder + "/sys").c_str(), 1);
    // The limit loop writes dates by hand as dd/mm/yyyy, so the report's DATA cell must come out
    // in that same form.
    SetFormatSettings(BrazilianFormatSettings());
    FManager = std::make_unique<TScopedPrnManager>(Folder + "/config");
    auto& m = FManager->Manager();
    m.SetUseSpool(false);
    m.SetOutFileName(FOutput);
    m.RefresPrinters();                       // the file entry takes the output file as its port
    m.SetPrinterIndex(m.PrinterCount() - 1);  // the file entry, last in the list
    m.SetDriverName(DefaultDriverName);

    // The components below get this form as their owner and are not deleted one by one; FReport
    // and FData must not be used once the destructor has reset it.
    FForm = std::make_unique<TComponent>(nullptr);
    FReport = new TLinhagrafo(FForm.get());
    FReport->SetName("Report1");
    FReport->SetPageLines(PageLines);
    // The handler is empty because a preview run is judged by the page files in the page store,
    // and no window is needed.
    FReport->OnShowPreview = [](TPersistent*) {};

    FData = new TGeneratedDataSet(FForm.get());
    FData->AddFieldDef("NUMERO", ftInteger);
    FData->AddFieldDef("NOME", ftString, 40);
    FData->AddFieldDef("DATA", ftDate);
    FData->SetGeneratorSetsEveryValue(true);  // the generator sets all three values of every record
    // Values follows the order of the AddFieldDef calls. A new field needs its own assignment
    // here, or the promise made by SetGeneratorSetsEveryValue no longer holds. The limit loop
    // calls the same three Record functions, so both sides see equal data.
    FData->SetGenerator([](int Index, std::vector<TFieldValue>& Values) {
        Values[0] = RecordNumber(Index);
        Values[1] = RecordName(Index);
        Values[2] = static_cast<long double>(RecordDate(Index));
    });
    FReport->SetDataSet(FData);

    auto* header = new TLNTextBand(FForm.get());
    header->SetBandType(btPageHeader);
    header->SetParent(FReport);
    auto* headerLine = new TLNTextLine(FForm.get());
    headerLine->SetParent(header);
    AddCell(headerLine->TextCells(), ctLabel, Title, WTitle);
    AddCell(headerLine->TextCells(), ctRptPageNum, TitlePage, WTitlePage, taRightJustify);

    auto* footer = new TLNTextBand(FForm.get());
    footer->SetBandType(btPageFooter);
    footer->SetParent(FReport);
    auto* footerLine = new TLNTextLine(FForm.get());
    footerLine->SetParent(footer);
    // This cell has no text: the replicated '-' fills its 62 columns, which the limit loop matches
    // with an array of 62 dashes.
    TTextCell* rule = footerLine->TextCells()->Add();
    rule->SetWidth(WFooter);
    rule->SetReplicateChar('-');

    auto* detail = new TLNDetailBand(FForm.get());
    detail->SetParent(FReport);
    detail->SetDataSet(FData);
    auto* line = new TLNDataLine(FForm.get());
    line->SetParent(detail);
    // The order, texts, widths and alignments of these six cells are repeated by hand in
    // ProduceLines. A change to one must be made in the other, or the byte comparison fails.
    TTextCells* cells = line->DataCells();
    AddCell(cells, ctLabel, "Item ", WLabel1);
    AddCell(cells, ctData, "NUMERO", WNumber, taRightJustify);
    AddCell(cells, ctLabel, " - ", WLabel2);
    AddCell(cells, ctData, "NOME", WName);
    AddCell(cells, ctData, "DATA", WDate, taCenter);
    AddCell(cells, ctRptPageNum, "p.", WPage, taRightJustify);
}

// The form goes first, so that the report and its components are destroyed while the driver
// manager still exists.
TBenchReport::~TBenchReport() {
    FForm.reset();
    FManager.reset();
}

// Must be called before Print or Preview, since the constructor neither sets a row count nor opens
// the data set. The set is closed while its count changes.
void TBenchReport::SetRecords(int N) {
    FData->Close();
    FData->SetRowCount(N);
    FData->Open();
}

void TBenchReport::Print() { FReport->Print(); }
void TBenchReport::Preview() { FReport->Preview(); }

// The codes come from a new printer control, not from the report's own printer. It is created
// after the constructor has chosen the driver, and BM_PrintRun asks for the codes once, outside
// the timed part.
std::string TBenchReport::CellStartCmd() const {
    TPrinterControl printer;
    return printer.Font()->GetStartCmd(printer.Page());
}

std::string TBenchReport::CellEndCmd() const {
    TPrinterControl printer;
    return printer.Font()->GetEndCmd(printer.Page());
}

// Preview pages hold font markers in place of printer codes. A marker has no closing counterpart,
// so WritePreviewLimit passes an empty End.
std::string TBenchReport::CellMarker() const { return FReport->Printer()->Font()->GetStartStrFormat(); }

// ---------------------------------------------------------------- the limit

namespace {

// Day, month and year of a date in days since 30 Dec 1899 (civil calendar).
void DecodeDays(int Days, int& D, int& M, int& Y) {
    // For 44927 this gives z = 738826, so era 5 and day 8341 of that era; then year 22 of the era
    // and day 306 of a year that starts in March. The result is 1 Jan 2023.
    long z = Days - 25569 + 719468;  // days since 1 Mar 0000
    // An era is 400 years, or 146097 days. Integer division rounds towards zero, so a negative z
    // is shifted by 146096 first to make it round down.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, which puts the leap day at the end of the year: 0 is March, 9
    // December, 10 January and 11 February. January and February therefore belong to the next
    // calendar year, which the last line adds.
    const long mp = (5 * doy + 2) / 153;
    D = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    M = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Y = static_cast<int>(yoe + era * 400 + (M <= 2 ? 1 : 0));
}

// The digits of V at Out (std::to_chars: no locale, no format string); returns the end.
char* Decimal(char* Out, int64_t V) { return std::to_chars(Out, Out + 20, V).ptr; }

// V (0..99) as two digits.
void TwoDigits(char* Out, int V) {
    Out[0] = static_cast<char>('0' + V / 10);
    Out[1] = static_cast<char>('0' + V % 10);
}

// Output straight to write(2) from one 1 MiB buffer that the lines are made in: a line is
// written where it will be sent, never copied. The file is created new (the caller unlinks the
// old one, for both sides alike).
class TTightOut {
public:
    static constexpr size_t Size = 1 << 20;
    static constexpr size_t MaxLine = 4096;  // room asked for before every line

    TTightOut() : FBuf(std::make_unique_for_overwrite<char[]>(Size)) {}
    TTightOut(const TTightOut&) = delete;
    TTightOut& operator=(const TTightOut&) = delete;
    ~TTightOut() {
        if (FFd >= 0) ::close(FFd);
    }
    void Open(const std::string& Name) {
        FName = Name;
        FFd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (FFd < 0) throw std::runtime_error("cannot write " + Name);
    }
    // Where the next line goes, with room for MaxLine bytes; Done(end) takes it.
    char* At() {
        if (FLen > Size - MaxLine) Flush();
        return FBuf.get() + FLen;
    }
    void Done(char* End) { FLen = static_cast<size_t>(End - FBuf.get()); }
    void Put(const std::string& S) { Done(Copy(At(), S)); }
    void Close() {
        Flush();
        if (::close(FFd) != 0) throw std::runtime_error("cannot write " + FName);
        FFd = -1;
    }
    static char* Copy(char* P, const std::string& S) {
        std::memcpy(P, S.data(), S.size());
        return P + S.size();
    }

private:
    void Flush() {
        for (size_t done = 0; done < FLen;) {
            const ssize_t n = ::write(FFd, FBuf.get() + done, FLen - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("cannot write " + FName);
            done += static_cast<size_t>(n);
        }
        FLen = 0;
    }
    std::string FName;
    int FFd = -1;
    size_t FLen = 0;
    std::unique_ptr<char[]> FBuf;
};

// A whole cell made once: its commands around the text fitted into its width.
std::string FixedCell(const std::string& Start, const std::string& End, const char* S, size_t Len, int W, int Kind) {
    TLineOut line;
    line.Raw(Start);
    line.Fit(S, Len, W, Kind);
    line.Raw(End);
    return std::string(line.Data(), line.Size());
}

// Digits (at most W of them, as every value here) right-aligned in W columns at P.
char* RightDigits(char* P, int64_t V, int W) {
    char num[24];
    const char* e = Decimal(num, V);
    const size_t n = static_cast<size_t>(e - num), w = static_cast<size_t>(W);
    std::memset(P, ' ', w - n);
    std::memcpy(P + (w - n), num, n);
    return P + w;
}

// The lines of the benchmark report, as tight as a plain loop gets: every constant piece of a
// line (the labels with the commands around them, the rule of the footer, the joins between the
// data cells) made once, the page-number cells once a page, and each line written straight into
// the output's buffer. Out gives that buffer (At, Done, Put) and takes the page's end after its
// last line (EndPage: the line's end and what ends a page) and the next page's start (NewPage).
template <class TSink>
void ProduceLines(int N, const std::string& Start, const std::string& End, TSink& Out) {
    static const TAccentTable Fold;
    // Before the number, between it and the name, between the name and the date, after the date.
    const std::string beforeNumber = FixedCell(Start, End, "Item ", 5, WLabel1, 0) + Start;
    const std::string afterNumber = End + FixedCell(Start, End, " - ", 3, WLabel2, 0) + Start;
    const std::string afterName = End + Start;
    const std::string title = FixedCell(Start, End, Title, std::strlen(Title), WTitle, 0);
    // The footer line without its end: the page's end follows it (EndPage).
    const std::string footer = FixedCell(Start, End, std::string(WFooter, '-').c_str(), WFooter, WFooter, 0);
    const std::string blank = " \r\n";
    std::string afterDate;  // the date's end, the page cell and the line's end: once a page
    int page = 1, lineNo = 1;
    auto header = [&] {
        char num[32];
        const size_t prefix = std::strlen(TitlePage);
        std::memcpy(num, TitlePage, prefix);
        const size_t n = static_cast<size_t>(Decimal(num + prefix, page) - num);
        Out.Put(title + FixedCell(Start, End, num, n, WTitlePage, 2) + "\r\n");
        num[0] = 'p';
        num[1] = '.';
        afterDate = End + FixedCell(Start, End, num, static_cast<size_t>(Decimal(num + 2, page) - num), WPage, 2) + "\r\n";
        lineNo = 2;
    };
    // The footer line: the page's last line (one footer line).
    const int footerLine = PageLines;
    header();
    bool pageDue = false;  // a page ended; the next one starts with the next line, if one comes
    for (int i = 0; i < N; ++i) {
        if (pageDue) {
            ++page;
            Out.NewPage();
            header();
            pageDue = false;
        }
        char* p = TTightOut::Copy(Out.At(), beforeNumber);
        p = RightDigits(p, RecordNumber(i), WNumber);
        p = TTightOut::Copy(p, afterNumber);
        const std::string& name = RecordName(i);
        const size_t len = std::min(name.size(), static_cast<size_t>(WName));
        std::memset(p, ' ', WName);
        for (size_t k = 0; k < len; ++k) p[k] = static_cast<char>(Fold.Map[static_cast<unsigned char>(name[k])]);
        p = TTightOut::Copy(p + WName, afterName);
        int d, m, y;
        DecodeDays(static_cast<int>(RecordDate(i)), d, m, y);
        p[0] = ' ';  // the 10 characters of the date centred in 12 columns
        TwoDigits(p + 1, d);
        p[3] = '/';
        TwoDigits(p + 4, m);
        p[6] = '/';
        TwoDigits(p + 7, y / 100);
        TwoDigits(p + 9, y % 100);
        p[11] = ' ';
        Out.Done(TTightOut::Copy(p + WDate, afterDate));
        if (++lineNo >= footerLine) {
            // The body is full: the footer closes the page; the next one starts when a line
            // comes for it (a report whose last record fills its page ends there).
            Out.Put(footer);
            Out.EndPage();
            pageDue = true;
        }
    }
    if (pageDue) return;
    while (lineNo < footerLine) {
        Out.Put(blank);
        ++lineNo;
    }
    Out.Put(footer);
    Out.EndPage();
}

}  // namespace

void WritePrintLimit(int N, const std::string& File, const std::string& Start, const std::string& End, bool Tamper) {
    struct TSink {
        TTightOut F;
        char* At() { return F.At(); }
        void Done(char* E) { F.Done(E); }
        void Put(const std::string& S) { F.Put(S); }
        // The last line's feed is held and the form feed moves the paper instead: CR FF.
        void EndPage() { F.Put("\r\f"); }
        void NewPage() {}
    };
    auto sink = std::make_unique<TSink>();
    sink->F.Open(File);
    ProduceLines(N, Start, End, *sink);
    if (Tamper) sink->F.Put("!");
    sink->F.Close();
}

std::string PreviewLimitPage(const std::string& Folder, int Page) {
    // "/page-000001.prn": six digits by hand.
    char name[] = "/page-000000.prn";
    // Fills the digits from the right: page 12 puts '2' at index 11 and '1' at index 10. Only six
    // digits fit; a million records at 64 a page need 15626 pages.
    for (int i = 11, v = Page; i >= 6 && v > 0; --i, v /= 10) name[i] = static_cast<char>('0' + v % 10);
    return Folder + name;
}

int WritePreviewLimit(int N, const std::string& Folder, const std::string& Marker, bool Tamper) {
    struct TSink {
        TSink(const std::string& F, std::string H) : Folder(F), Head(std::move(H)) {}
        const std::string& Folder;
        const std::string Head;
        TTightOut F;
        int Page = 0;
        void Open() {
            F.Open(PreviewLimitPage(Folder, ++Page));
            F.Put(Head);
        }
        char* At() { return F.At(); }
        void Done(char* E) { F.Done(E); }
        void Put(const std::string& S) { F.Put(S); }
        void EndPage() {
            F.Put("\r\n");
            F.Close();
        }
        void NewPage() { Open(); }
    };
    auto sink = std::make_unique<TSink>(Folder, FormatPageHeader(PageLines, 80) + "\r\n");
    sink->Open();
    ProduceLines(N, Marker, std::string(), *sink);
    if (Tamper) {
        const int fd = ::open(PreviewLimitPage(Folder, 1).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            if (::write(fd, "!", 1) != 1) std::perror("tamper");
            ::close(fd);
        }
    }
    return sink->Page;
}

// Runs Args through the helper program, which is given the result, output and error files ahead of
// the command. The helper's own failure and a failure of the command are told apart, and both
// throw. Args must hold at least the program's path.
TChildRun RunMeasured(const std::vector<std::string>& Args, const std::string& Out, const std::string& Err,
                      const std::string& Result) {
    std::vector<std::string> all = {LG_PEAK_RUN_EXE, Result, Out, Err};
    all.insert(all.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must not change from here on. The list is ready
    // before the fork, so the child has only to call execv.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // If execv returns, it has failed. _exit ends the child without running exit handlers or
    // writing out stdio buffers copied from the parent.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("lg_peak_run could not run " + Args[0]);
    TChildRun r;
    int exit = -1;
    std::FILE* f = std::fopen(Result.c_str(), "r");
    // All three values must be read. If the file is missing or cut short before the third, exit
    // keeps its -1 and the message shows that.
    const bool read = f && std::fscanf(f, "%lf %ld %d", &r.Seconds, &r.PeakKb, &exit) == 3;
    if (f) std::fclose(f);
    if (!read || exit != 0)
        throw std::runtime_error(Args[0] + " failed (exit " + std::to_string(exit) + "), see " + Err);
    return r;
}

// Where is left empty when the files match, and otherwise names the first difference, with bytes
// counted from 0. Two empty files are equal.
bool SameFiles(const std::string& A, const std::string& B, std::string& Where) {
    std::FILE* fa = std::fopen(A.c_str(), "rb");
    std::FILE* fb = std::fopen(B.c_str(), "rb");
    bool same = fa && fb;
    Where = same ? std::string() : "cannot read " + (fa ? B : A);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    uint64_t offset = 0;
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        const size_t n = std::min(na, nb);
        for (size_t i = 0; i < n; ++i)
            if (ba[i] != bb[i]) {
                Where = "byte " + std::to_string(offset + i);
                same = false;
                break;
            }
        // Reached only when the shared part of the block agrees, so one file is the start of the
        // other. A single added '!' is found here.
        if (same && na != nb) {
            Where = "length differs after byte " + std::to_string(offset + n);
            same = false;
        }
        offset += n;
        if (na == 0 || !same) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// ---------------------------------------------------------------- benchmarks

namespace {

double Seconds(std::chrono::steady_clock::time_point From) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

// SkipWithError stops only this benchmark; MarkFailed carries the failure to the exit code. The
// caller still has to return.
void Fail(benchmark::State& State, const std::string& Why) {
    MarkFailed();
    State.SkipWithError(Why.c_str());
}

// (a) and (b): the engine's print run and the limit loop over the same N records, timed in the
// same iteration; the bytes must be identical.
void BM_PrintRun(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TBenchFolder folder;
    TBenchReport bench(folder.Path());
    bench.SetRecords(n);
    const std::string limitFile = folder.Path() + "/limit.prn";
    const std::string start = bench.CellStartCmd(), end = bench.CellEndCmd();
    double engine = 0, limit = 0;
    for (auto _ : State) {
        // Both sides write a file that does not exist yet, so neither pays for truncating one.
        ::unlink(bench.Output().c_str());
        ::unlink(limitFile.c_str());
        auto t0 = std::chrono::steady_clock::now();
        bench.Print();
        const double e = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        WritePrintLimit(n, limitFile, start, end, TamperRequested());
        limit += Seconds(t0);
        engine += e;
        // Only the engine's time is reported as the benchmark's time. The limit's time shows up
        // through limit_ms and ratio, where 2 means the engine took twice as long.
        State.SetIterationTime(e);
    }
    std::string where;
    // Each iteration replaces both files, so this compares those of the last one, outside the
    // timing.
    if (!SameFiles(bench.Output(), limitFile, where)) {
        Fail(State, "engine and limit bytes differ: " + where);
        return;
    }
    State.counters["ratio"] = engine / limit;
    State.counters["limit_ms"] = benchmark::Counter(limit * 1000 / static_cast<double>(State.iterations()));
    State.counters["records_per_s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(State.iterations()) / engine);
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(bench.Output()));
}
BENCHMARK(BM_PrintRun)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// (c): the preview run (one page file per page) against a loop writing the same page files.
void BM_PreviewRun(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TBenchFolder folder;
    TBenchReport bench(folder.Path());
    bench.SetRecords(n);
    const std::string limitDir = folder.Path() + "/limit-pages";
    std::filesystem::create_directories(limitDir);
    const std::string marker = bench.CellMarker();
    double engine = 0, limit = 0;
    int pages = 0;
    for (auto _ : State) {
        // Both sides create every page file afresh: the engine's pages of the run before are
        // removed here (the run would remove them itself, timed) and so are the limit's.
        bench.Report().PageStore()->ClearPreview();
        // pages is still 0 in the first iteration, so nothing is removed then.
        for (int p = 1; p <= pages; ++p) ::unlink(PreviewLimitPage(limitDir, p).c_str());
        auto t0 = std::chrono::steady_clock::now();
        bench.Preview();
        const double e = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        pages = WritePreviewLimit(n, limitDir, marker, TamperRequested());
        limit += Seconds(t0);
        engine += e;
        State.SetIterationTime(e);
    }
    TLNViewCtrl* store = bench.Report().PageStore();
    // Both ends count: a StartPage of 1 and a PageCount of 16 make 16 pages. The counts must agree
    // before the pages are compared in pairs.
    if (store->PageCount() - store->StartPage() + 1 != pages) {
        Fail(State, "engine wrote " + std::to_string(store->PageCount()) + " pages, the limit " + std::to_string(pages));
        return;
    }
    for (int p = 1; p <= pages; ++p) {
        std::string where;
        if (!SameFiles(store->GetPage(store->StartPage() + p - 1), PreviewLimitPage(limitDir, p), where)) {
            Fail(State, "engine and limit bytes differ on page " + std::to_string(p) + ": " + where);
            return;
        }
    }
    State.counters["ratio"] = engine / limit;
    State.counters["limit_ms"] = benchmark::Counter(limit * 1000 / static_cast<double>(State.iterations()));
    State.counters["records_per_s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(State.iterations()) / engine);
    State.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewRun)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// (d): the peak resident memory of a print run, each in a fresh process of its own so that one
// run's pages never count for another.
long PeakKb(int N) {
    TBenchFolder folder;
    try {
        // The link is read here, in this process, because in the helper /proc/self would mean the
        // helper itself.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        return RunMeasured({self, "--lg-peak-child", std::to_string(N)}, "/dev/null", folder.Path() + "/err",
                           folder.Path() + "/result")
            .PeakKb;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return -1;
    }
}

void BM_PeakMemory(benchmark::State& State) {
    long small = 0, large = 0;
    for (auto _ : State) {
        small = PeakKb(1000);
        large = PeakKb(1000000);
    }
    // PeakKb returns -1 on failure, after printing the reason to stderr.
    if (small <= 0 || large <= 0) {
        Fail(State, "a print run in a child process failed");
        return;
    }
    State.counters["peak_kb_1e3"] = static_cast<double>(small);
    State.counters["peak_kb_1e6"] = static_cast<double>(large);
    // A value near 1 means that a thousand times more records hardly raise the peak memory.
    State.counters["ratio"] = static_cast<double>(large) / static_cast<double>(small);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int RunPeakChild(int N) {
    try {
        // Declared before the report, so it is destroyed after it, and the folder is removed
        // before the process returns its exit code.
        TBenchFolder folder;
        TBenchReport bench(folder.Path());
        bench.SetRecords(N);
        bench.Print();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "print run failed: %s\n", e.what());
        return 1;
    }
}

}  // namespace lgbench
