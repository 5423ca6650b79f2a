// A value that SQLGetData hands over in pieces, from drivers that cut it as drivers do and from
// drivers that do not.
#include "linhagrafo/config.h"

#if defined(LINHAGRAFO_HAVE_ODBC) && __has_include(<sql.h>)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "odbc/odbc_pieces_p.h"

namespace linhagrafo {
namespace {

// One scripted answer to a call. Len is what the driver says was left before the call, this piece
// included, so "abcdefg" in a buffer of 4 is reported as 7, then 4, then 1.
struct TPiece {
    SQLRETURN Rc;
    SQLLEN Len;
    std::string Bytes;  // what the driver writes into the buffer (a NUL after it for text)
};

// Each case gives the script, the outcome and the number of calls, which shows that the reader
// stops once the value is complete.
TEST(OdbcPieces, PiecesMakeTheValueAndNoDriverKeepsTheReaderForEver) {
    const struct {
        const char* why;
        std::vector<TPiece> pieces;
        TPiecesRead read;
        std::string value;
        int calls;
    } cases[] = {
        {"cut at a buffer of 4: three of text in each, the rest's length",
         {{SQL_SUCCESS_WITH_INFO, 7, "abc"}, {SQL_SUCCESS_WITH_INFO, 4, "def"}, {SQL_SUCCESS, 1, "g"}},
         TPiecesRead::Value, "abcdefg", 3},
        {"no total until the last", {{SQL_SUCCESS_WITH_INFO, SQL_NO_TOTAL, "abc"}, {SQL_SUCCESS, 2, "de"}},
         TPiecesRead::Value, "abcde", 2},
        {"a piece that fits ends the value, whatever the warning",
         {{SQL_SUCCESS_WITH_INFO, 0, ""}, {SQL_SUCCESS_WITH_INFO, 0, ""}}, TPiecesRead::Value, "", 1},
        {"no data after a piece", {{SQL_SUCCESS_WITH_INFO, 9, "abc"}, {SQL_NO_DATA, 0, ""}}, TPiecesRead::Value, "abc", 2},
        {"null", {{SQL_SUCCESS, SQL_NULL_DATA, ""}}, TPiecesRead::Null, "", 1},
        {"null after a piece", {{SQL_SUCCESS_WITH_INFO, 9, "abc"}, {SQL_SUCCESS, SQL_NULL_DATA, ""}},
         TPiecesRead::Malformed, "", 2},
        {"a length below zero that means nothing", {{SQL_SUCCESS, -7, ""}}, TPiecesRead::Malformed, "", 1},
        {"the call fails", {{SQL_ERROR, 0, ""}}, TPiecesRead::Failed, "", 1},
    };
    for (const auto& c : cases) {
        size_t next = 0;
        int calls = 0;
        const auto get = [&](char* Buf, SQLLEN Size, SQLLEN& Len) -> SQLRETURN {
            ++calls;
            // A call past the end of the script gets no data, so one call too many shows in the
            // count.
            if (next >= c.pieces.size()) return SQL_NO_DATA;
            const TPiece& p = c.pieces[next++];
            // Strictly less, because the copy below adds a NUL: a buffer of 4 takes three bytes of
            // text.
            EXPECT_LT(p.Bytes.size(), static_cast<size_t>(Size)) << c.why;
            std::memcpy(Buf, p.Bytes.c_str(), p.Bytes.size() + 1);
            Len = p.Len;
            return p.Rc;
        };
        // The old text must be gone from the result; a reader that only appended would fail.
        std::string out = "the last row's value";
        EXPECT_EQ(ReadValueInPieces(get, true, out, 1000, 4), c.read) << c.why;
        if (c.read == TPiecesRead::Value) {
            EXPECT_EQ(out, c.value) << c.why;
        }
        EXPECT_EQ(calls, c.calls) << c.why;
    }
    // A driver whose value never ends stops at the most bytes a value may hold.
    int calls = 0;
    const auto endless = [&](char* Buf, SQLLEN Size, SQLLEN& Len) -> SQLRETURN {
        ++calls;
        std::memset(Buf, 'x', static_cast<size_t>(Size));
        Len = SQL_NO_TOTAL;
        return SQL_SUCCESS_WITH_INFO;
    };
    // This driver fills the whole buffer and writes no NUL. Ten calls of 10 bytes reach the limit
    // of 100 exactly, and the eleventh goes over it, which makes the value malformed.
    std::string out;
    EXPECT_EQ(ReadValueInPieces(endless, false, out, 100, 10), TPiecesRead::Malformed);
    EXPECT_EQ(calls, 11);
}

}  // namespace
}  // namespace linhagrafo
#endif
