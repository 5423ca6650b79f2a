// The CSV and JSON datasets read alone, against a tight plain loop reading the same file: the
// readers' own part of a print over a file (the report's part is the print benchmarks'). Each
// iteration reads the file once through the dataset (every record, every field's value) and once
// through the loop, in turn; the counters are the median and range of the per-iteration ratios.
// Both sides sum the same things (integers, amounts, dates as day numbers, text bytes in
// Windows-1252), and the sums are compared.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/data/registration.h"

namespace lgbench {

using namespace linhagrafo;

namespace {

// Amounts is compared with ==, so both sides must parse the same doubles and add them in file
// order; a different order could round differently.
struct TSums {
    long long Ints = 0, Days = 0, TextBytes = 0;
    double Amounts = 0;
    bool operator==(const TSums& O) const {
        return Ints == O.Ints && Days == O.Days && TextBytes == O.TextBytes && Amounts == O.Amounts;
    }
};

// The rows of the limits' report (the shapes of bench/files/make_files.py): CSV with a header,
// and a JSON array of an object a line.
void WriteFiles(const std::string& Dir, int Rows) {
    // Each accent is a two-byte UTF-8 sequence, which Cp1252Bytes relies on. The last name holds
    // quotes, so both writers and both readers go through their escaping paths.
    static const char* const Names[] = {"Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o", "Ant\xC3\xB4nio Ara\xC3\xBAjo",
                                        "Maria Jos\xC3\xA9", "Z\xC3\xA9 Man\xC3\xA9 \"o Bom\""};
    static const char* const Cities[] = {"S\xC3\xA3o Paulo", "Bel\xC3\xA9m", "Curitiba", "Macei\xC3\xB3"};
    static const char* const Ways[] = {"Cart\xC3\xA3o", "Boleto", "Dinheiro", "Pix"};
    std::ofstream csv(Dir + "/p.csv", std::ios::binary), json(Dir + "/p.json", std::ios::binary);
    csv << "pedido,cliente_id,nome,cidade,emissao,forma,valor\n";
    json << "[";
    for (int i = 1; i <= Rows; ++i) {
        // A hundred rows in a row share a customer: rows 1 to 100 give 1, row 101 gives 2.
        const int c = (i - 1) / 100 + 1;
        const std::string name = Names[c % 4], city = Cities[c % 4], way = Ways[i % 4];
        // to_chars writes no terminator, so it gets 31 of the 32 bytes and the zero goes where it
        // stopped. Row 100 gives 1.25.
        char date[16], amount[32];
        // The day never passes 28, so the date exists in every month. Row 1 gives 2021-02-02.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 6, 1 + i % 12, 1 + i % 28);
        *std::to_chars(amount, amount + 31, (i % 100000) / 100.0 + 0.25).ptr = 0;
        std::string quoted = name;
        // Stepping by 2 passes both the inserted quote and the one found; a smaller step would
        // find the same quote again and never end.
        for (size_t k = 0; (k = quoted.find('"', k)) != std::string::npos; k += 2) quoted.insert(k, "\"");
        csv << i << ',' << c << ",\"" << quoted << "\"," << city << ',' << date << ',' << way << ',' << amount << '\n';
        std::string escaped = name;
        for (size_t k = 0; (k = escaped.find('"', k)) != std::string::npos; k += 2) escaped.insert(k, "\\");
        // The comma closes the previous element's line, so each object starts its own line with a
        // brace, as TightJSON expects.
        json << (i > 1 ? ",\n" : "\n") << "{\"pedido\": " << i << ", \"cliente_id\": " << c << ", \"nome\": \"" << escaped
             << "\", \"cidade\": \"" << city << "\", \"emissao\": \"" << date << "\", \"forma\": \"" << way
             << "\", \"valor\": " << amount << "}";
    }
    json << "\n]\n";
}

// The dataset's pass: every record, every value.
TSums ReadDataSet(TFileDataSet& DS) {
    TSums s;
    DS.Open();
    TField* f[7];
    // The indexes follow the header's column order: 0 and 1 are integers, 2, 3 and 5 texts, 4 the
    // date and 6 the amount.
    for (int k = 0; k < 7; ++k) f[k] = DS.Fields(k);
    for (DS.First(); !DS.Eof(); DS.Next()) {
        s.Ints += f[0]->AsInteger() + f[1]->AsInteger();
        for (int k : {2, 3, 5}) s.TextBytes += static_cast<long long>(f[k]->AsString().size());
        s.Days += static_cast<long long>(f[4]->AsFloat());
        s.Amounts += static_cast<double>(f[6]->AsFloat());
    }
    DS.Close();
    return s;
}

// The tight loop's pieces: the file in 1 MiB pieces cut at line ends; a record or an element a line.
template <class F>
void ForEachLine(const std::string& Path, F&& Line) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    // Reads stop at 1 MiB, so at least 64 readable bytes follow any line; TightJSON promises them
    // to simdjson as padding.
    std::vector<char> buf((1 << 20) + 64);
    size_t held = 0;
    for (;;) {
        // New bytes go behind the unfinished line kept from the last piece. A line must be shorter
        // than 1 MiB: if one filled the buffer, the request would be for 0 bytes and the loop
        // would end.
        const ssize_t n = ::read(fd, buf.data() + held, (1 << 20) - held);
        if (n < 0) break;
        held += static_cast<size_t>(n);
        const char* p = buf.data();
        const char* end = p + held;
        // Only lines closed by a newline are handed over, without it. The pointer is valid just
        // during the call, as the buffer is then reused.
        for (const char* nl; (nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); p = nl + 1)
            Line(p, static_cast<size_t>(nl - p));
        if (n == 0) break;
        held = static_cast<size_t>(end - p);
        // The tail may overlap its new place, hence memmove. With 30 bytes left over, held is 30
        // and the next read asks for 1048546.
        std::memmove(buf.data(), p, held);
    }
    ::close(fd);
}

// UTF-8 (Latin-1 range) to Windows-1252 bytes: their count.
long long Cp1252Bytes(std::string_view S) {
    long long n = 0;
    // A byte from 0xC0 up starts a two-byte character, so its second byte is skipped and the pair
    // counts once: "São Paulo" is 10 bytes in UTF-8 and gives 9.
    for (size_t i = 0; i < S.size(); ++i, ++n)
        if (static_cast<unsigned char>(S[i]) >= 0xC0) ++i;
    return n;
}

// Day number of a yyyy-mm-dd date, counted from 1899-12-30.
long long Days(std::string_view D) {
    auto num = [&](size_t At, size_t Len) {
        int v = 0;
        std::from_chars(D.data() + At, D.data() + At + Len, v);
        return v;
    };
    int y = num(0, 4);
    const int m = num(5, 2), d = num(8, 2);
    // Years are taken to start in March, so a leap day comes last and January and February belong
    // to the year before.
    y -= m <= 2;
    const int era = y / 400, yoe = y - era * 400;
    // Days since 1 March. For 2021-02-02, y is 2020 and this is 337 + 2 - 1 = 338.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. The two constants move the origin first to 1970-01-01,
    // then to 1899-12-30. For 2021-02-02: 730485 + 7643 - 719468 + 25569 = 44229.
    return static_cast<long long>(era) * 146097 + doe - 719468 + 25569;
}

TSums TightCSV(const std::string& Path) {
    TSums s;
    bool header = true;
    // Holds the unquoted field while f views it, so a record may have only one quoted column; here
    // that is the name. Keeping it outside the lambda reuses its memory.
    std::string text;
    ForEachLine(Path, [&](const char* p, size_t n) {
        if (header || n == 0) {
            header = false;
            return;
        }
        const char* end = p + n;
        std::string_view f[7];
        for (int k = 0; k < 7; ++k) {
            if (*p == '"') {
                // Quoted, a doubled quote taken as one.
                text.clear();
                const char* q = p + 1;
                for (;;) {
                    const char* e = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
                    text.append(q, e);
                    // In a name ending in three quotes, the first two are a pair and give one
                    // quote; the third is followed by a comma and closes the field.
                    if (e + 1 < end && e[1] == '"') {
                        text.push_back('"');
                        q = e + 2;
                        continue;
                    }
                    p = e + 2;
                    break;
                }
                f[k] = text;
            } else {
                // The last column has no comma after it and runs to the line's end.
                const char* q = k == 6 ? end : static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
                f[k] = std::string_view(p, static_cast<size_t>(q - p));
                p = q + 1;
            }
        }
        long long a = 0, b = 0;
        std::from_chars(f[0].data(), f[0].data() + f[0].size(), a);
        std::from_chars(f[1].data(), f[1].data() + f[1].size(), b);
        double v = 0;
        std::from_chars(f[6].data(), f[6].data() + f[6].size(), v);
        s.Ints += a + b;
        s.TextBytes += Cp1252Bytes(f[2]) + Cp1252Bytes(f[3]) + Cp1252Bytes(f[5]);
        s.Days += Days(f[4]);
        s.Amounts += v;
    });
    return s;
}

TSums TightJSON(const std::string& Path) {
    TSums s;
    simdjson::ondemand::parser parser;
    ForEachLine(Path, [&](const char* p, size_t n) {
        // Skips the lines holding only the array's brackets.
        if (n == 0 || p[0] != '{') return;
        if (p[n - 1] == ',') --n;
        simdjson::ondemand::document doc = parser.iterate(simdjson::padded_string_view(p, n, n + 64));
        simdjson::ondemand::object o = doc.get_object();
        // The keys are asked for in the order they were written, so the on-demand parser moves
        // forward only. A missing key or a wrong type makes value() throw.
        s.Ints += o["pedido"].get_int64().value() + o["cliente_id"].get_int64().value();
        s.TextBytes += Cp1252Bytes(o["nome"].get_string().value());
        s.TextBytes += Cp1252Bytes(o["cidade"].get_string().value());
        s.Days += Days(o["emissao"].get_string().value());
        s.TextBytes += Cp1252Bytes(o["forma"].get_string().value());
        s.Amounts += o["valor"].get_double().value();
    });
    return s;
}

template <class DS>
void BM_FileReader(benchmark::State& State, bool Json) {
    RegisterDataClasses();
    const int rows = static_cast<int>(State.range(0));
    // The process id keeps runs going on at the same time out of each other's files.
    const std::string dir = (std::filesystem::temp_directory_path() / ("lgbench_files." + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    WriteFiles(dir, rows);
    const std::string path = dir + (Json ? "/p.json" : "/p.csv");
    // Declared before the fields attached to it, so it is destroyed after them.
    DS ds(nullptr);
    ds.SetName("P");
    ds.SetFileName(path);
    // The persistent fields of the report's forms: integers, a date and a float.
    TLargeintField pedido(nullptr), cliente(nullptr);
    TDateField emissao(nullptr);
    TFloatField valor(nullptr);
    pedido.SetFieldName("pedido");
    cliente.SetFieldName("cliente_id");
    emissao.SetFieldName("emissao");
    valor.SetFieldName("valor");
    for (TFieldComponent* f : std::initializer_list<TFieldComponent*>{&pedido, &cliente, &emissao, &valor}) f->SetDataSet(&ds);
    std::vector<double> ratios;
    double readerTotal = 0, tightTotal = 0;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        const TSums a = ReadDataSet(ds);
        const auto t1 = std::chrono::steady_clock::now();
        const TSums b = Json ? TightJSON(path) : TightCSV(path);
        const auto t2 = std::chrono::steady_clock::now();
        // Checked after t2, so the comparison is in neither time. The pass still runs to its end,
        // so ratios gets its entry even on a mismatch.
        if (!(a == b)) State.SkipWithError("the dataset and the loop read different values");
        const double r = std::chrono::duration<double>(t1 - t0).count(), t = std::chrono::duration<double>(t2 - t1).count();
        // Only the dataset's pass is the reported time; the loop shows in the counters.
        State.SetIterationTime(r);
        readerTotal += r;
        tightTotal += t;
        ratios.push_back(r / t);
    }
    std::filesystem::remove_all(dir);
    std::sort(ratios.begin(), ratios.end());
    // With seven passes this is index 3, the middle of the sorted ratios.
    State.counters["ratio_median"] = ratios[ratios.size() / 2];
    State.counters["ratio_min"] = ratios.front();
    State.counters["ratio_max"] = ratios.back();
    State.counters["tight_ms"] = tightTotal * 1000 / static_cast<double>(ratios.size());
    State.counters["reader_ms"] = readerTotal * 1000 / static_cast<double>(ratios.size());
}

void BM_CSVReader(benchmark::State& State) { BM_FileReader<TCSVDataSet>(State, false); }
void BM_JSONReader(benchmark::State& State) { BM_FileReader<TJSONDataSet>(State, true); }

}  // namespace

// The argument is the row count. The odd, fixed number of passes gives the median a true middle.
BENCHMARK(BM_CSVReader)->Arg(1000000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONReader)->Arg(1000000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace lgbench
