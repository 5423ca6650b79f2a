#pragma once
// One value of a row read whole with SQLGetData, in as many pieces as the driver gives it.
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace linhagrafo {

// Failed: the call failed (the driver's diagnostics say why). Malformed: the pieces do not make a
// value (an impossible length, a null after a piece, more than Most bytes).
enum class TPiecesRead { Value, Null, Failed, Malformed };

// Get(Buffer, Size, Len) is one SQLGetData call on the column (its SQLRETURN). Text (SQL_C_CHAR)
// pieces end in the driver's NUL, which is not part of the value; binary ones do not. A piece is
// whole when the driver says so (SQL_SUCCESS) or gives a length that fits the buffer; a length
// beyond it (or SQL_NO_TOTAL) with SQL_SUCCESS_WITH_INFO means more is to come. A driver that
// gives an impossible length (negative, but the null and no-total marks) gives Malformed, and so
// does one whose pieces go on past Most bytes: the value is not read on for ever.
// Piece: the buffer's size (2 to PieceBuffer bytes; tests and fuzzing take small ones).
inline constexpr size_t PieceBuffer = 8192;
template <class TGet>
TPiecesRead ReadValueInPieces(TGet&& Get, bool Text, std::string& Out, size_t Most, size_t Piece = PieceBuffer) {
    Out.clear();
    const size_t terminator = Text ? 1 : 0;
    char buf[PieceBuffer];
    const size_t size = Piece < 2 ? 2 : Piece > sizeof buf ? sizeof buf : Piece;
    for (;;) {
        SQLLEN len = 0;
        const SQLRETURN g = Get(buf, static_cast<SQLLEN>(size), len);
        if (g == SQL_NO_DATA) return TPiecesRead::Value;
        if (!SQL_SUCCEEDED(g)) return TPiecesRead::Failed;
        if (len == SQL_NULL_DATA) return Out.empty() ? TPiecesRead::Null : TPiecesRead::Malformed;
        if (len < 0 && len != SQL_NO_TOTAL) return TPiecesRead::Malformed;
        const bool more = len == SQL_NO_TOTAL || static_cast<size_t>(len) + terminator > size;
        Out.append(buf, more ? size - terminator : static_cast<size_t>(len));
        if (g == SQL_SUCCESS || !more) return TPiecesRead::Value;
        if (Out.size() > Most) return TPiecesRead::Malformed;
    }
}

}  // namespace linhagrafo
