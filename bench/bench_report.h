#pragma once
// The benchmark report and its limit: a report with a page header, a page footer and a detail
// line of six cells over a generated dataset, and a plain loop that writes the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {
class TLinhagrafo;
class TGeneratedDataSet;
class TScopedPrnManager;
}  // namespace linhagrafo

namespace lgbench {

// Lines per page of the benchmark report.
constexpr int PageLines = 66;

// A private folder (settings, system folder, outputs) removed with the object.
class TBenchFolder {
public:
    TBenchFolder();
    ~TBenchFolder();
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// The report over a driver manager whose selected printer is the file Output.
class TBenchReport {
public:
    explicit TBenchReport(const std::string& Folder);
    ~TBenchReport();
    TBenchReport(const TBenchReport&) = delete;
    TBenchReport& operator=(const TBenchReport&) = delete;

    void SetRecords(int N);
    // One print run to Output().
    void Print();
    // One preview run; the page files stay until the next run.
    void Preview();
    const std::string& Output() const { return FOutput; }
    linhagrafo::TLinhagrafo& Report() const { return *FReport; }
    // The printer commands around every cell of the run (the same for all cells: one font).
    std::string CellStartCmd() const;
    std::string CellEndCmd() const;
    // The preview marker before every cell.
    std::string CellMarker() const;

private:
    std::string FOutput;
    std::unique_ptr<linhagrafo::TScopedPrnManager> FManager;
    std::unique_ptr<linhagrafo::TComponent> FForm;
    linhagrafo::TLinhagrafo* FReport = nullptr;
    linhagrafo::TGeneratedDataSet* FData = nullptr;
};

// The values of record Index of the generated dataset.
int64_t RecordNumber(int Index);
const std::string& RecordName(int Index);  // Windows-1252, with accents
double RecordDate(int Index);               // days since 30 Dec 1899

// The limit: the bytes of a print run of N records written by a plain loop to File, which should
// not exist (it is created): digits by std::to_chars and by hand, a table for the accents, one
// 64 KiB buffer written with write(2). Tamper adds one byte, so that the comparison can be shown
// to catch a difference.
void WritePrintLimit(int N, const std::string& File, const std::string& StartCmd, const std::string& EndCmd,
                     bool Tamper);
// The limit of a preview run: one new file per page in Folder (PreviewLimitPage), each starting
// with the page header line, written as the print limit is; returns the number of pages.
int WritePreviewLimit(int N, const std::string& Folder, const std::string& Marker, bool Tamper);
// The file of page Page (from 1) of the preview limit: Folder/page-000001.prn, ...
std::string PreviewLimitPage(const std::string& Folder, int Page);

// The base letter of each accented Windows-1252 letter; other bytes map to themselves.
struct TAccentTable {
    unsigned char Map[256];
    TAccentTable() {
        for (int i = 0; i < 256; ++i) Map[i] = static_cast<unsigned char>(i);
        auto set = [&](const char* From, char To) {
            for (const char* p = From; *p; ++p) Map[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(To);
        };
        set("\xC0\xC1\xC2\xC3\xC4", 'A');
        set("\xE0\xE1\xE2\xE3\xE4", 'a');
        set("\xC8\xC9\xCA\xCB", 'E');
        set("\xE8\xE9\xEA\xEB", 'e');
        set("\xCC\xCD\xCE\xCF", 'I');
        set("\xEC\xED\xEE\xEF", 'i');
        set("\xD2\xD3\xD4\xD5\xD6", 'O');
        set("\xF2\xF3\xF4\xF5\xF6", 'o');
        set("\xD9\xDA\xDB\xDC", 'U');
        set("\xF9\xFA\xFB\xFC", 'u');
        set("\xC7", 'C');
        set("\xE7", 'c');
        set("\xD1", 'N');
        set("\xF1", 'n');
    }
};

// A line under construction in a fixed buffer.
class TLineOut {
public:
    void Reset() { FLen = 0; }
    void Raw(const std::string& S) { Raw(S.data(), S.size()); }
    void Raw(const char* S, size_t N) {
        std::memcpy(FBuf + FLen, S, N);
        FLen += N;
    }
    // S fitted into W columns: Kind 0 left, 1 centre, 2 right; accents taken to base letters.
    void Fit(const char* S, size_t Len, int W, int Kind) {
        static const TAccentTable Table;
        size_t from = 0, pad = 0;
        const size_t w = static_cast<size_t>(W);
        if (Len > w) {
            if (Kind == 1) from = static_cast<size_t>(std::max(static_cast<int>(Len) / 2 - W / 2, 1) - 1);
            if (Kind == 2) from = Len - w;
            Len = w;
        } else {
            if (Kind == 1) pad = w / 2 - Len / 2;
            if (Kind == 2) pad = w - Len;
        }
        std::memset(FBuf + FLen, ' ', w);
        for (size_t i = 0; i < Len; ++i) FBuf[FLen + pad + i] = static_cast<char>(Table.Map[static_cast<unsigned char>(S[from + i])]);
        FLen += w;
    }
    const char* Data() const { return FBuf; }
    size_t Size() const { return FLen; }

private:
    char FBuf[1024];
    size_t FLen = 0;
};

// A program run in a process of its own: from start to exit, and its peak resident memory.
struct TChildRun {
    double Seconds = 0;
    long PeakKb = 0;
};
// Runs Args (Args[0] looked up in PATH) through lg_peak_run, with standard output to Out (created
// new) and standard error appended to Err; Result is a scratch file. Raises std::runtime_error
// when the program cannot run or exits non-zero.
TChildRun RunMeasured(const std::vector<std::string>& Args, const std::string& Out, const std::string& Err,
                      const std::string& Result);

// Whether files A and B hold the same bytes; Where gets the first differing offset.
bool SameFiles(const std::string& A, const std::string& B, std::string& Where);

// Whether the bytes should be tampered with (LINHAGRAFO_BENCH_TAMPER=1).
bool TamperRequested();
// Marks the whole benchmark run as failed (the program exits non-zero).
void MarkFailed();
bool Failed();

}  // namespace lgbench
