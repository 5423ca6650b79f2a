// The tight plain writer of the whole-process limits: the limits' report (pedidos.lfm of the
// limits, a copy in this folder) straight from SQLite, writing the bytes the tool writes:
//   lgtight print DB OUT       = linhagrafo print pedidos.lfm --file OUT --driver PADRAO
//   lgtight pages DB DIR NAME  = linhagrafo preview pedidos.lfm --pages-dir DIR (DIR/NAME.001 ...)
//   lgtight html DB DIR BASE   = linhagrafo html pedidos.lfm --out DIR/BASE.htm (the page count
//                                from a count query first, so each page is written once, whole)
// On the tool's footing: like the tool, every file is written under a temporary name beside it and
// renamed into place when whole, so that a reader never sees half a file; --direct writes each
// file in place instead (O_TRUNC), which the tool never does.
// Tight: every constant piece of a line made once, std::to_chars for numbers, dates rearranged by
// hand, accents folded through one table, every line put straight into one 1 MiB buffer written
// with write(2); the rows read on one thread.
// Build: g++ -O2 -std=c++20 lgtight.cpp -o lgtight -lsqlite3
// Check (LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30, the tool's page files are then LNP102030.*):
//   cmp lg.prn tight.prn; diff -r pages tpages; diff -r html thtml
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static bool Direct = false;      // --direct: each file written in place
// These two names carry the current file from OpenOut to CloseOut, so only one output can be open
// at a time: a second OpenOut before CloseOut would lose the first rename.
static std::string OutPath, OutTemp;
// Goes up with each temporary name tried, so no name is tried twice within one run.
static unsigned TempSerial = 0;
// Opens Path for a whole file: a new temporary beside it (renamed onto it by CloseOut), or Path
// itself with --direct.
static int OpenOut(const std::string& Path) {
    OutPath = Path;
    if (Direct) return ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The temporary stays in the target's own directory, since rename cannot cross file systems.
    // For process 123, "out/P.001" is first written as "out/.P.001.123.0".
    const size_t slash = Path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? Path : Path.substr(slash + 1);
    for (;;) {
        char tag[32];
        std::snprintf(tag, sizeof tag, ".%u.%u", unsigned(::getpid()), TempSerial++);
        OutTemp = dir + "." + base + tag;
        // O_EXCL refuses a name that already exists, and the loop then takes the next serial.
        // Other errors go back to the caller as a negative descriptor with errno still set for
        // Die.
        const int fd = ::open(OutTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

// One buffer and one descriptor serve every file in turn. CloseOut empties the buffer, so the next
// file starts at Len 0 and no bytes run over from one file into another.
static char Buf[1 << 20];
static size_t Len = 0;
static int Fd = -1;
static void Die(const char* W) { std::perror(W); std::exit(1); }
static void Flush() {
    // write may take only part of the bytes, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a return of 0 counts as failure, which keeps the loop from
    // spinning.
    for (size_t d = 0; d < Len;) {
        ssize_t n = ::write(Fd, Buf + d, Len - d);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die("write");
        d += size_t(n);
    }
    Len = 0;
}
// Writes what is buffered, closes the file and, but with --direct, renames it into place.
static void CloseOut() {
    // The order matters: the bytes must be out before the close, and the rename comes last, so
    // that the final name appears only after both have succeeded.
    Flush();
    if (::close(Fd) != 0) Die("close");
    if (!Direct && ::rename(OutTemp.c_str(), OutPath.c_str()) != 0) Die("rename");
}
// Does not check for room. Callers keep a reserve free at the end of Buf by flushing between
// lines, and a longer piece of output needs a larger reserve.
static void Put(const char* P, size_t N) { std::memcpy(Buf + Len, P, N); Len += N; }
static void Put(const std::string& S) { Put(S.data(), S.size()); }

// Indexed by Latin-1 code. InitFold must run before FoldUtf8, or every character would come out as
// a zero byte.
static unsigned char Fold[256];
static void InitFold() {
    // Codes without an entry below stay as they are, so ASCII passes through unchanged.
    for (int i = 0; i < 256; ++i) Fold[i] = (unsigned char)i;
    auto set = [](const char* From, char To) { for (const unsigned char* p = (const unsigned char*)From; *p; ++p) Fold[*p] = (unsigned char)To; };
    set("\xC0\xC1\xC2\xC3\xC4\xC5", 'A'); set("\xE0\xE1\xE2\xE3\xE4\xE5", 'a'); set("\xC7", 'C'); set("\xE7", 'c');
    set("\xC8\xC9\xCA\xCB", 'E'); set("\xE8\xE9\xEA\xEB", 'e'); set("\xCC\xCD\xCE\xCF", 'I'); set("\xEC\xED\xEE\xEF", 'i');
    set("\xD2\xD3\xD4\xD5\xD6", 'O'); set("\xF2\xF3\xF4\xF5\xF6", 'o'); set("\xD9\xDA\xDB\xDC", 'U'); set("\xF9\xFA\xFB\xFC", 'u');
    set("\xD1", 'N'); set("\xF1", 'n');
}
// UTF-8 (Latin-1 range) to folded ASCII at Out; returns the count of characters.
static size_t FoldUtf8(const unsigned char* S, size_t N, char* Out) {
    // Out needs room for N bytes at most, as two input bytes become one and none become two. With
    // N 0 nothing is read, so S may then be null.
    size_t k = 0;
    for (size_t i = 0; i < N; ++i) {
        unsigned c = S[i];
        // Joins a two-byte sequence into its code: C3 A3 gives (3 << 6) | 23 hex = E3, which the
        // table folds to 'a'. A lead byte at the very end has no partner and is looked up alone.
        if (c >= 0xC0 && i + 1 < N) { c = ((c & 0x1F) << 6) | (S[i + 1] & 0x3F); ++i; }
        Out[k++] = (char)Fold[c & 0xFF];
    }
    return k;
}

// Set once in main according to the mode, before the first Cell call. Their bytes come on top of
// the W columns, so a cell takes S.size() + W + E.size() bytes in the buffer.
static std::string S, E;  // cell start and end
// Text T (N chars) fitted into W columns at P: 0 left, 1 centre, 2 right, as the engine cuts.
static char* Cell(char* P, const char* T, size_t N, size_t W, int Kind) {
    std::memcpy(P, S.data(), S.size()); P += S.size();
    if (N > W) {
        // Text that is too long loses its start when right-aligned, its end when left-aligned, and
        // both when centred. Centred, 20 characters in 10 columns start at max(10 - 5, 1) - 1 = 4;
        // the max keeps the offset from going below 0.
        size_t from = Kind == 2 ? N - W : Kind == 1 ? size_t(std::max(int(N) / 2 - int(W) / 2, 1) - 1) : 0;
        std::memcpy(P, T + from, W);
    } else {
        // Both halves are rounded down before the subtraction, which decides the side that gets an
        // odd blank: a 10-character date in 12 columns gets 6 - 5 = 1 blank before it and 1 after.
        size_t pad = Kind == 2 ? W - N : Kind == 1 ? W / 2 - N / 2 : 0;
        std::memset(P, ' ', W);
        std::memcpy(P + pad, T, N);
    }
    P += W;
    std::memcpy(P, E.data(), E.size());
    return P + E.size();
}

// ---------------------------------------------------------------- HTML export
static size_t Utf8ToLatin1(const unsigned char* S, size_t N, char* Out) {
    // Decodes as FoldUtf8 does but keeps the accents, because the HTML pages declare windows-1252,
    // which has the accented letters at the same codes.
    size_t k = 0;
    for (size_t i = 0; i < N; ++i) {
        unsigned c = S[i];
        if (c >= 0xC0 && i + 1 < N) { c = ((c & 0x1F) << 6) | (S[i + 1] & 0x3F); ++i; }
        Out[k++] = char(c);
    }
    return k;
}
// Each report line is a table of its own, opened by beginLine and closed by endLine in Html; the
// cells between them come from HCell.
static const char TableOpen[] = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" bgcolor=\"#FFFFFF\">\r\n<tr>\r\n";
static const char TableClose[] = "</tr>\r\n</table>\r\n";
// One cell: Kind 0 left, 1 centre, 2 right; W the cell's columns of 80.
static char* HCell(char* P, const char* T, size_t N, int W, int Kind) {
    static const char* const open[3] = {"<td valign=\"Top\" width=\"", "<td align=\"center\" valign=\"Top\" width=\"", "<td align=\"right\" valign=\"Top\" width=\""};
    size_t l = std::strlen(open[Kind]); std::memcpy(P, open[Kind], l); P += l;
    // The width is a whole per cent, rounded down: 60 columns give 75, 45 give 56 and 9 give 11.
    // Room for four digits is enough, as the widest cell is 80 columns, or 100 per cent.
    P = std::to_chars(P, P + 4, W * 100 / 80).ptr;
    static const char mid[] = "%\">\r\n<font size=\"3\" face=\"verdana\">";
    std::memcpy(P, mid, sizeof mid - 1); P += sizeof mid - 1;
    // Cuts at the right for every alignment, unlike Cell, and adds no blanks: the browser aligns
    // the text within the width.
    if (N > size_t(W)) N = size_t(W);
    std::memcpy(P, T, N); P += N;
    static const char end[] = "</font>\r\n</td>\r\n";
    std::memcpy(P, end, sizeof end - 1);
    return P + sizeof end - 1;
}
// Counts first, then walks the rows once. The total must be known before the first page closes,
// because its link bar already points to the last page.
static int Html(sqlite3* Db, const char* Dir, const char* Base) {
    sqlite3_stmt* c;
    if (sqlite3_prepare_v2(Db, "SELECT count(*), count(DISTINCT cliente_id) FROM pedidos", -1, &c, nullptr) != SQLITE_OK || sqlite3_step(c) != SQLITE_ROW) Die("count");
    // Every order takes one line, and every client two more: the heading and the closing line.
    const long long lines = sqlite3_column_int64(c, 0) + 2 * sqlite3_column_int64(c, 1);
    sqlite3_finalize(c);
    // A page holds 63 lines after its two heading lines, and the 63rd turns the page at once, even
    // if nothing follows. So 62 lines make 1 page and 63 make 2; 100 orders of 10 clients are 120
    // lines, also 2 pages.
    const int pages = int(lines / 63 + 1);
    sqlite3_stmt* st;
    const char* q = "SELECT p.id AS pedido, p.cliente_id, c.nome, c.cidade, p.emissao, p.forma, p.valor"
                    "  FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY p.cliente_id, p.id";
    if (sqlite3_prepare_v2(Db, q, -1, &st, nullptr) != SQLITE_OK) Die("prepare");
    int page = 1, line = 0;
    // The first page has no number: BASE.htm, then BASE2.htm, BASE3.htm. The links use the same
    // function without the directory, so they are relative and the folder can be moved.
    auto name = [&](int P) {
        std::string n = std::string(Base);
        if (P > 1) n += std::to_string(P);
        return n + ".htm";
    };
    auto put = [](const char* T) { Put(T, std::strlen(T)); };
    // Makes sure of 8192 free bytes before a line starts, since HCell writes straight into the
    // buffer without checking. Any HCell call must therefore come after a beginLine.
    auto beginLine = [&] { if (Len > sizeof Buf - 8192) Flush(); put(TableOpen); };
    auto endLine = [&] { put(TableClose); };
    std::string eq(80, '='), dash(80, '-');
    auto open = [&] {
        Fd = OpenOut(std::string(Dir) + "/" + name(page));
        if (Fd < 0) Die("open html");
        put("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
            "<meta name=\"GENERATOR\" content=\"KRV Linhagrafo Vers\xE3o 3.0\">\r\n<title>Pedidos por cliente");
        if (page > 1) { put(" Pag.:"); put(std::to_string(page).c_str()); }
        put("</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n");
        beginLine();
        char* p = HCell(Buf + Len, "RELAT\xD3RIO DE PEDIDOS POR CLIENTE", 32, 60, 0);
        std::string pg = "P\xE1gina " + std::to_string(page);
        p = HCell(p, pg.data(), pg.size(), 20, 2);
        Len = size_t(p - Buf);
        endLine();
        beginLine(); Len = size_t(HCell(Buf + Len, eq.data(), 80, 80, 0) - Buf); endLine();
        // The title and the rule of '=' are already on the page.
        line = 2;
    };
    auto link = [&](const char* Align, int To, const char* Text) {
        put("<td "); put(Align); put("valign=\"top\" width=\"25%\">\r\n<a href=\""); put(name(To).c_str());
        put("\"><font size=\"3\" face=\"verdana\">"); put(Text); put("</font></a>\r\n</td>\r\n");
    };
    auto close = [&] {
        put("<p>&nbsp;</p>\r\n");
        beginLine(); Len = size_t(HCell(Buf + Len, dash.data(), 80, 80, 0) - Buf); endLine();
        // A one-page export has no bar of links.
        if (pages > 1) put("<p>&nbsp;</p>\r\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">\r\n<tr>\r\n");
        // The bar has four cells of 25 per cent. The first page puts two blank cells where the
        // backward links would be, and the last page two in place of the forward ones, so the
        // remaining links keep their places.
        if (pages == 1) {
        } else if (page > 1) { link("", 1, "P\xE1gina Inicial"); link("", page - 1, "P\xE1gina Anterior"); }
        else put("<td valign=\"top\" width=\"25%\">&nbsp;</td>\r\n<td valign=\"top\" width=\"25%\">&nbsp;</td>\r\n");
        if (pages == 1) {
        } else if (page < pages) { link("align=\"right\" ", page + 1, "Pr\xF3xima P\xE1gina"); link("align=\"right\" ", pages, "\xDAltima P\xE1gina"); }
        else put("<td align=\"right\" valign=\"top\" width=\"25%\">&nbsp;</td>\r\n<td align=\"right\" valign=\"top\" width=\"25%\">&nbsp;</td>\r\n");
        if (pages > 1) put("</tr>\r\n</table>\r\n");
        put("<p>&nbsp;</p>\r\n</body>\r\n</html>\r\n");
        CloseOut();
    };
    auto next = [&] {
        // Called after every body line. It closes the full page before raising the number, as
        // close builds its links from the current page, and open then names the new file from the
        // raised one.
        if (++line >= 65) { close(); ++page; open(); }
    };
    open();
    long long last = -1;
    // Tells that a client's group is open, so the first client gets no closing line before it and
    // an empty result gets none at all.
    bool any = false;
    char nome[256], cidade[256], forma[256];
    static const char gf[] = "*** fim dos pedidos do cliente ***";
    while (sqlite3_step(st) == SQLITE_ROW) {
        const long long cli = sqlite3_column_int64(st, 1);
        const size_t nc = Utf8ToLatin1(sqlite3_column_text(st, 3), size_t(sqlite3_column_bytes(st, 3)), cidade);
        // Groups are found by a change of client, which works only because the query orders by
        // cliente_id first.
        if (cli != last) {
            // The closing line may itself fill the page; the new client's heading then starts on
            // the next one.
            if (any) { beginLine(); Len = size_t(HCell(Buf + Len, gf, sizeof gf - 1, 80, 2) - Buf); endLine(); next(); }
            const size_t nn = Utf8ToLatin1(sqlite3_column_text(st, 2), size_t(sqlite3_column_bytes(st, 2)), nome);
            beginLine();
            char* p = HCell(Buf + Len, "Cliente: ", 9, 9, 0);
            p = HCell(p, nome, nn, 45, 0);
            p = HCell(p, cidade, nc, 26, 0);
            Len = size_t(p - Buf);
            endLine(); next();
            last = cli; any = true;
        }
        beginLine();
        char num[32];
        char* e = std::to_chars(num, num + 32, sqlite3_column_int64(st, 0)).ptr;
        char* p = HCell(Buf + Len, num, size_t(e - num), 8, 2);
        const char* d = (const char*)sqlite3_column_text(st, 4);
        // Picks the characters of YYYY-MM-DD by position: 2026-01-31 becomes 31/01/2026.
        char dt[10] = {d[8], d[9], '/', d[5], d[6], '/', d[0], d[1], d[2], d[3]};
        p = HCell(p, dt, 10, 12, 1);
        const size_t nf = Utf8ToLatin1(sqlite3_column_text(st, 5), size_t(sqlite3_column_bytes(st, 5)), forma);
        p = HCell(p, forma, nf, 20, 0);
        p = HCell(p, cidade, nc, 24, 0);
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, so 1234.50 prints as 1234,5 once the point is made a comma.
        e = std::to_chars(num, num + 32, sqlite3_column_double(st, 6)).ptr;
        for (char* q2 = num; q2 < e; ++q2) if (*q2 == '.') *q2 = ',';
        p = HCell(p, num, size_t(e - num), 16, 2);
        Len = size_t(p - Buf);
        endLine(); next();
    }
    // The last client has no following change of client to close its group.
    if (any) { beginLine(); Len = size_t(HCell(Buf + Len, gf, sizeof gf - 1, 80, 2) - Buf); endLine(); next(); }
    close();
    sqlite3_finalize(st);
    // The count query reads pedidos alone while the rows come through a join, so an order without
    // its client would make the two disagree. The links would then be wrong, and the run reports
    // failure.
    if (page != pages) { std::fprintf(stderr, "page count %d, expected %d\n", page, pages); return 1; }
    return 0;
}

int main(int argc, char** argv) {
    // Dropping the option shifts the arguments, so the mode is argv[1] from here on in either
    // case.
    if (argc > 1 && std::strcmp(argv[1], "--direct") == 0) {
        Direct = true;
        --argc;
        ++argv;
    }
    if (argc < 4) { std::fprintf(stderr, "usage: lgtight [--direct] print DB OUT | pages DB DIR NAME | html DB DIR BASE\n"); return 2; }
    // Any mode other than pages and html is treated as print.
    const bool pages = std::strcmp(argv[1], "pages") == 0;
    if (pages && argc < 5) return 2;
    // Html keeps its accents and uses HCell, so it needs neither the fold table nor S and E, which
    // are set up only after this branch.
    if (std::strcmp(argv[1], "html") == 0) {
        if (argc < 5) return 2;
        sqlite3* db;
        if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("open db");
        const int rc = Html(db, argv[3], argv[4]);
        sqlite3_close(db);
        return rc;
    }
    InitFold();
    // Must come before the constant lines below are built, as Cell copies S and E into them.
    if (pages) { S = "#!FontDef(0,0,2)!#"; E = ""; } else { S = "\x1bx0\x1bP"; E = "\x1bP"; }
    const std::string pageHead = "#!LinhagrafoFile!##!Page(66,80)!#\r\n";
    sqlite3* db;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("open db");
    sqlite3_stmt* st;
    const char* q = "SELECT p.id AS pedido, p.cliente_id, c.nome, c.cidade, p.emissao, p.forma, p.valor"
                    "  FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY p.cliente_id, p.id";
    if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) != SQLITE_OK) Die("prepare");
    int page = 1, line = 0;
    char tmp[256];
    auto openFile = [&] {
        // In print mode the whole report is one file, opened once before the first heading, so
        // turning a page opens nothing.
        if (!pages) return;
        std::string name = std::string(argv[3]) + "/" + argv[4] + ".";
        // At least three digits: page 7 is 007, and page 1000 simply grows to four.
        char num[16]; int n = std::snprintf(num, sizeof num, "%03d", page);
        name.append(num, size_t(n));
        Fd = OpenOut(name);
        if (Fd < 0) Die("open page");
        Put(pageHead);
    };
    // Complete lines, codes and line end included, made once and then only copied.
    std::string rule_eq, footer, gfoot;
    { char* p = Cell(tmp, std::string(80, '=').c_str(), 80, 80, 0); rule_eq.assign(tmp, p); rule_eq += "\r\n"; }
    { char* p = Cell(tmp, std::string(80, '-').c_str(), 80, 80, 0); footer.assign(tmp, p); footer += "\r\n"; }
    { const char* t = "*** fim dos pedidos do cliente ***"; char* p = Cell(tmp, t, std::strlen(t), 80, 2); gfoot.assign(tmp, p); gfoot += "\r\n"; }
    const char* title = "RELATORIO DE PEDIDOS POR CLIENTE";
    auto header = [&] {
        char* p = Cell(Buf + Len, title, std::strlen(title), 60, 0);
        char num[32] = "Pagina ";
        // The number goes right after the 7 characters of "Pagina ".
        char* e = std::to_chars(num + 7, num + 32, page).ptr;
        p = Cell(p, num, size_t(e - num), 20, 2);
        *p++ = '\r'; *p++ = '\n';
        Len = size_t(p - Buf);
        Put(rule_eq);
        line = 2;
    };
    auto endLine = [&] {
        // A page is 65 lines and the footer, which is the 66th. In print mode the footer loses its
        // '\n', so the page ends in '\r' and a form feed.
        if (++line >= 65) {
            if (pages) { Put(footer); CloseOut(); } else { Put(footer.data(), footer.size() - 1); Put("\f", 1); }
            ++page;
            openFile();
            header();
        }
        // Leaves at least 4096 bytes free for whatever comes before the next check: one line,
        // perhaps with a footer and a new heading, a few hundred bytes in all.
        if (Len > sizeof Buf - 4096) Flush();
    };
    if (!pages) { Fd = OpenOut(argv[3]); if (Fd < 0) Die("open out"); }
    openFile();
    header();
    long long last = -1;
    bool any = false;
    char nome[256], cidade[256], forma[256];
    while (sqlite3_step(st) == SQLITE_ROW) {
        const long long cli = sqlite3_column_int64(st, 1);
        // Converted for every row, not only at a change of client, because the city stands in each
        // order line as well as in the heading.
        const size_t nc = FoldUtf8(sqlite3_column_text(st, 3), size_t(sqlite3_column_bytes(st, 3)), cidade);
        if (cli != last) {
            if (any) { Put(gfoot); endLine(); }
            const size_t nn = FoldUtf8(sqlite3_column_text(st, 2), size_t(sqlite3_column_bytes(st, 2)), nome);
            char* p = Cell(Buf + Len, "Cliente: ", 9, 9, 0);
            p = Cell(p, nome, nn, 45, 0);
            p = Cell(p, cidade, nc, 26, 0);
            *p++ = '\r'; *p++ = '\n';
            Len = size_t(p - Buf);
            endLine();
            last = cli; any = true;
        }
        char num[32];
        char* e = std::to_chars(num, num + 32, sqlite3_column_int64(st, 0)).ptr;
        char* p = Cell(Buf + Len, num, size_t(e - num), 8, 2);
        const char* d = (const char*)sqlite3_column_text(st, 4);  // YYYY-MM-DD
        char dt[10] = {d[8], d[9], '/', d[5], d[6], '/', d[0], d[1], d[2], d[3]};
        p = Cell(p, dt, 10, 12, 1);
        const size_t nf = FoldUtf8(sqlite3_column_text(st, 5), size_t(sqlite3_column_bytes(st, 5)), forma);
        p = Cell(p, forma, nf, 20, 0);
        p = Cell(p, cidade, nc, 24, 0);
        e = std::to_chars(num, num + 32, sqlite3_column_double(st, 6)).ptr;
        for (char* c = num; c < e; ++c) if (*c == '.') *c = ',';
        p = Cell(p, num, size_t(e - num), 16, 2);
        *p++ = '\r'; *p++ = '\n';
        Len = size_t(p - Buf);
        endLine();
    }
    if (any) { Put(gfoot); endLine(); }
    while (line < 65) { Put(" \r\n", 3); ++line; }
    if (pages) Put(footer); else { Put(footer.data(), footer.size() - 1); Put("\f", 1); }
    CloseOut();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}
