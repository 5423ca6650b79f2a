// Values as the databases hand them over, each the input's text: a PostgreSQL column's text of
// every built-in type (PgReadValue, what the PostgreSQL dataset reads every record through), an
// ODBC driver's value of every field kind (OdbcReadValue, what the ODBC dataset makes of what
// SQLGetData or a bound buffer gave), SQLite columns of declared types holding it (stored and read
// back through TSQLiteQuery), and ConvertToFieldType to every field kind. (The libraries' calls
// themselves need a live server; what comes back from them goes through these functions alone.)
// And a value that SQLGetData hands over in pieces (ReadValueInPieces), from a fake driver: as a
// driver cuts the input at a buffer's size, and as the input's bytes say, any return code and
// length in any order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "db_values_p.h"
#include "odbc/odbc_pieces_p.h"
#include "fuzz_support.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

namespace {

constexpr unsigned PgTypes[] = {BoolOid, ByteaOid, CharOid, NameOid, Int8Oid, Int2Oid, Int4Oid, TextOid,
                                OidOid, Float4Oid, Float8Oid, MoneyOid, BpcharOid, VarcharOid, DateOid, TimeOid,
                                TimestampOid, TimestampTzOid, IntervalOid, TimeTzOid, NumericOid, 3802 /* jsonb */};

bool HoldsText(const TFieldValue& V) { return std::holds_alternative<std::string>(V); }

void PgValues(const std::string& Text) {
    for (unsigned type : PgTypes) {
        int size = 0;
        TFieldType kind = FieldTypeOfDeclaredType(PgTypeNameOf(type), size);
        if (kind == ftUnknown) kind = ftString;
        TFieldValue v = std::string("the last record's value");
        PgReadValue(Text, type, kind, v);
        const std::string what = std::string(PgTypeNameOf(type)) + " of '" + Text + "'";
        switch (type) {
            case BoolOid:
                LG_FUZZ_CHECK(std::holds_alternative<bool>(v) && std::get<bool>(v) == (Text == "t"), "a boolean " + what);
                break;
            case Int2Oid: case Int4Oid: case Int8Oid: case OidOid:
                LG_FUZZ_CHECK(std::holds_alternative<int64_t>(v) || HoldsText(v), "an integer " + what);
                if (auto* n = std::get_if<int64_t>(&v))
                    LG_FUZZ_CHECK(IntToStr(*n) == Text || Text.front() == '+' || Text.front() == '0' || Text.rfind("-0", 0) == 0,
                                  "an integer read otherwise: " + what);
                break;
            case ByteaOid:
                if (Text.size() >= 2 && Text[0] == '\\' && Text[1] == 'x')
                    LG_FUZZ_CHECK(HoldsText(v) && std::get<std::string>(v).size() == (Text.size() - 2) / 2,
                                  "bytes of another length: " + what);
                break;
            case Float4Oid: case Float8Oid: case DateOid: case TimeOid: case TimestampOid: case TimestampTzOid:
            case TimeTzOid:
                LG_FUZZ_CHECK(std::holds_alternative<long double>(v) || HoldsText(v), "a number " + what);
                break;
            case NumericOid: case MoneyOid:
                LG_FUZZ_CHECK(!std::holds_alternative<std::monostate>(v), "no value: " + what);
                break;
            default:
                LG_FUZZ_CHECK(HoldsText(v), "a text type read as another: " + what);
                break;
        }
        // The value goes into a field of its kind as a record would put it there.
        try {
            ConvertToFieldType(v, kind);
        } catch (const Exception&) {
        }
    }
}

void OdbcValues(const std::string& Text) {
    for (int k = 0; k <= static_cast<int>(ftLargeint); ++k) {
        const auto kind = static_cast<TFieldType>(k);
        TFieldValue v = int64_t{7};  // the last record's value, of another kind
        try {
            OdbcReadValue(Text, kind, v);
        } catch (const Exception&) {
            continue;  // a text that is no value of the kind: the dataset's error
        }
        if (IsBinaryFieldType(kind))
            LG_FUZZ_CHECK(HoldsText(v) && std::get<std::string>(v) == Text, "bytes changed by an ODBC read");
        if (IsTextFieldType(kind)) LG_FUZZ_CHECK(HoldsText(v), "an ODBC text read as another kind");
    }
}

std::string Hex(const std::string& S) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : S) {
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One database file in the scratch folder, of one table of every declared kind.
struct TSQLiteFixture {
    TSQLiteConnection Db{nullptr};
    TSQLiteQuery Query{nullptr};
    TSQLiteFixture() {
        const std::string name = ScratchFolder() + "/values.db";
        std::ofstream(name).close();
        Db.SetDatabaseName(name);
        Db.SetAllowWrites(true);
        Db.ExecSQL("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;"
                   "CREATE TABLE T (I INTEGER, S SMALLINT, N NUMERIC(10,2), R REAL, D DATE, TM TIME, DT DATETIME,"
                   " B BOOLEAN, V VARCHAR(8), M MEMO, X BLOB, C CURRENCY, U WHATEVER)");
        Query.SetConnection(&Db);
        Query.SQL().SetText("SELECT * FROM T");
    }
};

void SQLiteValues(const std::string& Text) {
    static TSQLiteFixture f;
    const std::string text = "CAST(X'" + Hex(Text) + "' AS TEXT)", blob = "X'" + Hex(Text) + "'";
    std::string row1 = text, row2 = blob;
    for (int i = 1; i < 13; ++i) {
        row1 += "," + text;
        row2 += "," + blob;
    }
    f.Query.Close();
    f.Db.ExecSQL("DELETE FROM T; INSERT INTO T VALUES (" + row1 + "); INSERT INTO T VALUES (" + row2 + ")");
    try {
        f.Query.Open();
    } catch (const Exception&) {
        return;
    }
    int records = 0;
    try {
        for (f.Query.First(); !f.Query.Eof(); f.Query.Next()) {
            ++records;
            for (int i = 0; i < f.Query.FieldCount(); ++i) {
                TField* field = f.Query.Fields(i);
                (void)field->AsString();
                (void)field->DisplayText();
            }
        }
    } catch (const Exception&) {
        return;  // a value its column's kind cannot hold (too many digits): the dataset's error
    }
    LG_FUZZ_CHECK(records == 2, "the two records stored read back as " + IntToStr(records));
}

// The input as one value, cut by a driver as drivers do (a buffer of Piece bytes, the rest's length
// or no total), then the input as a driver that does anything: each piece two bytes (the return
// code; the length: null, no total, a bad one, or that many bytes), the fake never writing past
// what the buffer holds.
void OdbcPieces(const std::string& Text) {
    const auto b = [&](size_t I) { return I < Text.size() ? static_cast<unsigned char>(Text[I]) : 0u; };
    const bool text = (b(0) & 1) != 0, noTotal = (b(0) & 2) != 0;
    const size_t piece = 2 + b(0) % 61;
    const size_t term = text ? 1 : 0;
    const std::string value = Text.substr(std::min<size_t>(1, Text.size()));
    size_t at = 0;
    bool done = false;
    int calls = 0;
    const auto driver = [&](char* Buf, SQLLEN Size, SQLLEN& Len) -> SQLRETURN {
        ++calls;
        if (done) return SQL_NO_DATA;
        const size_t room = static_cast<size_t>(Size) - term;
        const size_t k = std::min(value.size() - at, room);
        std::memcpy(Buf, value.data() + at, k);
        if (text) Buf[k] = '\0';
        const size_t rest = value.size() - at;
        at += k;
        done = at == value.size();
        Len = !done && noTotal ? SQL_NO_TOTAL : static_cast<SQLLEN>(rest);
        return done ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    };
    std::string out;
    LG_FUZZ_CHECK(ReadValueInPieces(driver, text, out, 1 << 20, piece) == TPiecesRead::Value && out == value,
                  "a value in pieces of " + std::to_string(piece) + " reads as another");
    const size_t room = piece - term;
    const size_t expected = value.empty() ? 1 : (value.size() + room - 1) / room;
    LG_FUZZ_CHECK(static_cast<size_t>(calls) == expected, "a value read with another count of calls than it has pieces");

    size_t next = 1;
    int hostileCalls = 0;
    const int pieces = static_cast<int>((Text.size() - 1) / 2);
    const auto hostile = [&](char* Buf, SQLLEN Size, SQLLEN& Len) -> SQLRETURN {
        ++hostileCalls;
        if (next + 1 >= Text.size()) return SQL_NO_DATA;
        const unsigned rc = b(next) % 4, len = b(next + 1);
        next += 2;
        Len = len == 0 ? SQL_NULL_DATA : len == 1 ? SQL_NO_TOTAL : len == 2 ? -7 : static_cast<SQLLEN>(len - 3);
        const size_t wrote = Len < 0 ? static_cast<size_t>(Size) - term : std::min(static_cast<size_t>(Len), static_cast<size_t>(Size) - term);
        std::memset(Buf, 'a', wrote);
        if (text) Buf[wrote] = '\0';
        return rc == 0 ? SQL_SUCCESS : rc == 1 ? SQL_SUCCESS_WITH_INFO : rc == 2 ? SQL_NO_DATA : SQL_ERROR;
    };
    const TPiecesRead r = ReadValueInPieces(hostile, text, out, 256, piece);
    LG_FUZZ_CHECK(hostileCalls <= pieces + 1, "the pieces were asked for again after the driver had no more");
    if (r == TPiecesRead::Value)
        LG_FUZZ_CHECK(out.find_first_not_of('a') == std::string::npos, "a value holds bytes the driver did not give");
    LG_FUZZ_CHECK(out.size() <= 256 + piece, "a value read on past its most bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool ready = (PrivateEnvironment(), true);
    (void)ready;
    TFormatSettingsPin pin(BrazilianFormatSettings());
    const std::string text(AsText(Data, Size));
    if (text.empty()) return 0;
    PgValues(text);
    OdbcValues(text);
    OdbcPieces(text);
    for (int kind = 0; kind <= static_cast<int>(ftLargeint); ++kind) {
        TFieldValue v = text;
        try {
            ConvertToFieldType(v, static_cast<TFieldType>(kind));
        } catch (const Exception&) {
        }
    }
    // A database of its own costs a statement and a query per input: one input in eight (by its
    // first byte) goes through it, so that the pure readings above keep their speed.
    if (Size <= 4096 && (Data[0] & 7) == 0) SQLiteValues(text);
    return 0;
}
