#pragma once
// The values of the database backends as their client libraries hand them over, made into the
// values of their kinds: functions of text alone, shared by the backends and read by the fuzz
// targets without a server.
#include "linhagrafo/config.h"
#include <string_view>

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

// Type identifiers of the built-in types, fixed in every server (pg_type.dat).
enum : unsigned {
    BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    TextOid = 25, OidOid = 26, Float4Oid = 700, Float8Oid = 701, MoneyOid = 790, BpcharOid = 1042,
    VarcharOid = 1043, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestampTzOid = 1184,
    IntervalOid = 1186, TimeTzOid = 1266, NumericOid = 1700
};

// The SQL name of a PostgreSQL built-in type (its type identifier, fixed in every server), for
// the kinds shared by every backend; other types read as "text".
LINHAGRAFO_EXPORT const char* PgTypeNameOf(unsigned Type);

// One column's text from a PostgreSQL server, of type identifier Type (of field kind Kind), as a
// value of its kind. What does not read as its kind ("NaN", "infinity", a date BC) stays text and
// prints as the server wrote it.
LINHAGRAFO_EXPORT void PgReadValue(std::string_view Text, unsigned Type, TFieldType Kind, TFieldValue& V);

// One value an ODBC driver gave (SQLGetData or a bound buffer: UTF-8 text, or the bytes of a
// binary kind) for a column of field kind Kind, as a value of that kind.
LINHAGRAFO_EXPORT void OdbcReadValue(std::string_view Text, TFieldType Kind, TFieldValue& V);

}  // namespace linhagrafo
