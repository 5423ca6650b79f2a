// A tight plain writer of the limits' report (../shared/perf/pedidos.lfm, as bench/files/
// pedidos_csv.lfm and pedidos_json.lfm have it) from the files make_files.py writes, for the
// whole-process figure of the file datasets:
//   lgtight_files csv pedidos.csv OUT    the print stream of the report over the CSV file
//   lgtight_files json pedidos.json OUT  the same over the JSON document
// As tight as lgtight print: the file read in 1 MiB pieces and cut at its line ends (a record
// or an element a line, as make_files.py writes them), each JSON element parsed where it lies by
// simdjson's on-demand API, as the dataset parses it, on the same kernel; std::to_chars for
// numbers, dates rearranged by hand, accents folded through one table, every line put straight
// into one 1 MiB buffer written with write(2).
// Build: g++ -O2 -std=c++20 lgtight_files.cpp -o lgtight_files -lsimdjson
// Run (in a folder with the files of make_files.py and the forms of this folder):
//   linhagrafo print pedidos_csv.lfm --file lg.prn --driver PADRAO --no-spool
//   lgtight_files csv pedidos.csv tight.prn && cmp lg.prn tight.prn
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

static char Buf[1 << 20];
static size_t Len = 0;
static int Fd = -1;
static void Die(const char* W) { std::perror(W); std::exit(1); }
static void Flush() {
    for (size_t d = 0; d < Len;) {
        ssize_t n = ::write(Fd, Buf + d, Len - d);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die("write");
        d += size_t(n);
    }
    Len = 0;
}
static void Put(const char* P, size_t N) { std::memcpy(Buf + Len, P, N); Len += N; }
static void Put(const std::string& S) { Put(S.data(), S.size()); }

static unsigned char Fold[256];
static void InitFold() {
    for (int i = 0; i < 256; ++i) Fold[i] = (unsigned char)i;
    auto set = [](const char* From, char To) { for (const unsigned char* p = (const unsigned char*)From; *p; ++p) Fold[*p] = (unsigned char)To; };
    set("\xC0\xC1\xC2\xC3\xC4\xC5", 'A'); set("\xE0\xE1\xE2\xE3\xE4\xE5", 'a'); set("\xC7", 'C'); set("\xE7", 'c');
    set("\xC8\xC9\xCA\xCB", 'E'); set("\xE8\xE9\xEA\xEB", 'e'); set("\xCC\xCD\xCE\xCF", 'I'); set("\xEC\xED\xEE\xEF", 'i');
    set("\xD2\xD3\xD4\xD5\xD6", 'O'); set("\xF2\xF3\xF4\xF5\xF6", 'o'); set("\xD9\xDA\xDB\xDC", 'U'); set("\xF9\xFA\xFB\xFC", 'u');
    set("\xD1", 'N'); set("\xF1", 'n');
}
// UTF-8 (Latin-1 range) to folded ASCII at Out; returns the count of characters.
static size_t FoldUtf8(const unsigned char* S, size_t N, char* Out) {
    size_t k = 0;
    for (size_t i = 0; i < N; ++i) {
        unsigned c = S[i];
        if (c >= 0xC0 && i + 1 < N) { c = ((c & 0x1F) << 6) | (S[i + 1] & 0x3F); ++i; }
        Out[k++] = (char)Fold[c & 0xFF];
    }
    return k;
}

static std::string S, E;  // cell start and end
// Text T (N chars) fitted into W columns at P: 0 left, 1 centre, 2 right, as the engine cuts.
static char* Cell(char* P, const char* T, size_t N, size_t W, int Kind) {
    std::memcpy(P, S.data(), S.size()); P += S.size();
    if (N > W) {
        size_t from = Kind == 2 ? N - W : Kind == 1 ? size_t(std::max(int(N) / 2 - int(W) / 2, 1) - 1) : 0;
        std::memcpy(P, T + from, W);
    } else {
        size_t pad = Kind == 2 ? W - N : Kind == 1 ? W / 2 - N / 2 : 0;
        std::memset(P, ' ', W);
        std::memcpy(P + pad, T, N);
    }
    P += W;
    std::memcpy(P, E.data(), E.size());
    return P + E.size();
}


// One row of the report's query.
struct Row {
    long long pedido, cliente;
    std::string_view nome, cidade, emissao, forma;
    double valor;
};

// The input read in 1 MiB pieces and cut into its lines (make_files.py writes a CSV record or a
// JSON element a line), each handed to Line where it lies; the bytes after a line can be read
// (at least 64 of them: the JSON parser's padding).
template <class F>
static void ForEachLine(const char* Path, F&& Line) {
    const int fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) Die("open input");
    constexpr size_t Piece = 1 << 20, Padding = 64;
    std::vector<char> buf(Piece + Padding);
    size_t held = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data() + held, Piece - held);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Die("read");
        held += size_t(n);
        const char* p = buf.data();
        const char* end = p + held;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) break;
            Line(p, size_t(nl - p));
            p = nl + 1;
        }
        if (n == 0) {
            if (p < end) Line(p, size_t(end - p));
            break;
        }
        held = size_t(end - p);
        std::memmove(buf.data(), p, held);
    }
    ::close(fd);
}

int main(int argc, char** argv) {
    if (argc < 4) { std::fprintf(stderr, "usage: lgtight_files csv|json FILE OUT\n"); return 2; }
    const bool json = std::strcmp(argv[1], "json") == 0;
    InitFold();
    S = "\x1bx0\x1bP"; E = "\x1bP";
    int page = 1, line = 0;
    char tmp[256];
    std::string rule_eq, footer, gfoot;
    { char* p = Cell(tmp, std::string(80, '=').c_str(), 80, 80, 0); rule_eq.assign(tmp, p); rule_eq += "\r\n"; }
    // The page footer's line ends at the form feed: CR, then FF, no line feed between (the
    // engine's page end, which moves the paper to the next form once).
    { char* p = Cell(tmp, std::string(80, '-').c_str(), 80, 80, 0); footer.assign(tmp, p); footer += "\r\f"; }
    { const char* t = "*** fim dos pedidos do cliente ***"; char* p = Cell(tmp, t, std::strlen(t), 80, 2); gfoot.assign(tmp, p); gfoot += "\r\n"; }
    const char* title = "RELATORIO DE PEDIDOS POR CLIENTE";
    auto header = [&] {
        char* p = Cell(Buf + Len, title, std::strlen(title), 60, 0);
        char num[32] = "Pagina ";
        char* e = std::to_chars(num + 7, num + 32, page).ptr;
        p = Cell(p, num, size_t(e - num), 20, 2);
        *p++ = '\r'; *p++ = '\n';
        Len = size_t(p - Buf);
        Put(rule_eq);
        line = 2;
    };
    auto endLine = [&] {
        if (++line >= 65) {
            Put(footer);
            ++page;
            header();
        }
        if (Len > sizeof Buf - 4096) Flush();
    };
    Fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) Die("open out");
    header();
    long long last = -1;
    bool any = false;
    char nome[256], cidade[256], forma[256];
    auto print = [&](const Row& r) {
        const size_t nc = FoldUtf8((const unsigned char*)r.cidade.data(), r.cidade.size(), cidade);
        if (r.cliente != last) {
            if (any) { Put(gfoot); endLine(); }
            const size_t nn = FoldUtf8((const unsigned char*)r.nome.data(), r.nome.size(), nome);
            char* p = Cell(Buf + Len, "Cliente: ", 9, 9, 0);
            p = Cell(p, nome, nn, 45, 0);
            p = Cell(p, cidade, nc, 26, 0);
            *p++ = '\r'; *p++ = '\n';
            Len = size_t(p - Buf);
            endLine();
            last = r.cliente; any = true;
        }
        char num[32];
        char* e = std::to_chars(num, num + 32, r.pedido).ptr;
        char* p = Cell(Buf + Len, num, size_t(e - num), 8, 2);
        const char* d = r.emissao.data();  // YYYY-MM-DD
        char dt[10] = {d[8], d[9], '/', d[5], d[6], '/', d[0], d[1], d[2], d[3]};
        p = Cell(p, dt, 10, 12, 1);
        const size_t nf = FoldUtf8((const unsigned char*)r.forma.data(), r.forma.size(), forma);
        p = Cell(p, forma, nf, 20, 0);
        p = Cell(p, cidade, nc, 24, 0);
        e = std::to_chars(num, num + 32, r.valor).ptr;
        for (char* c = num; c < e; ++c) if (*c == '.') *c = ',';
        p = Cell(p, num, size_t(e - num), 16, 2);
        *p++ = '\r'; *p++ = '\n';
        Len = size_t(p - Buf);
        endLine();
    };
    Row r{};
    if (json) {
        // Each element parsed by itself where it lies, as it is reached (a parse of the whole
        // document is slower: its index of every structural byte does not stay in the cache).
        simdjson::ondemand::parser parser;
        ForEachLine(argv[2], [&](const char* p, size_t n) {
            if (n == 0 || p[0] != '{') return;  // the brackets' lines
            if (p[n - 1] == ',') --n;
            simdjson::ondemand::document doc = parser.iterate(simdjson::padded_string_view(p, n, n + 64));
            simdjson::ondemand::object o = doc.get_object();
            r.pedido = o["pedido"].get_int64();
            r.cliente = o["cliente_id"].get_int64();
            r.nome = o["nome"].get_string();
            r.cidade = o["cidade"].get_string();
            r.emissao = o["emissao"].get_string();
            r.forma = o["forma"].get_string();
            r.valor = o["valor"].get_double();
            print(r);
        });
    } else {
        bool header = true;
        std::string_view f[7];
        ForEachLine(argv[2], [&](const char* p, size_t n) {
            if (header) { header = false; return; }
            if (n == 0) return;
            const char* end = p + n;
            for (int k = 0; k < 7; ++k) {
                if (*p == '"') {
                    const char* q = static_cast<const char*>(std::memchr(p + 1, '"', size_t(end - p - 1)));
                    f[k] = std::string_view(p + 1, size_t(q - p - 1));
                    p = q + 2;
                } else {
                    const char* q = k == 6 ? end : static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
                    f[k] = std::string_view(p, size_t(q - p));
                    p = q + 1;
                }
            }
            std::from_chars(f[0].data(), f[0].data() + f[0].size(), r.pedido);
            std::from_chars(f[1].data(), f[1].data() + f[1].size(), r.cliente);
            r.nome = f[2]; r.cidade = f[3]; r.emissao = f[4]; r.forma = f[5];
            std::from_chars(f[6].data(), f[6].data() + f[6].size(), r.valor);
            print(r);
        });
    }
    if (any) { Put(gfoot); endLine(); }
    while (line < 65) { Put(" \r\n", 3); ++line; }
    Put(footer);
    Flush();
    if (::close(Fd) != 0) Die("close");
    return 0;
}
