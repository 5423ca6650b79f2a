#pragma once
// Field kinds, the same for every backend: what a declared column type means, which kind a value
// stands for, the storage a kind takes, and the exact decimal of a numeric value. A backend asks
// here instead of deciding on its own, so a column prints alike from SQLite, PostgreSQL or ODBC.
#include "linhagrafo/config.h"
#include <string_view>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/decimal.h"

namespace linhagrafo {

// Asked for every value a cell prints and a store reads, so written here to be inlined.
inline bool IsIntegerFieldType(TFieldType T) {  // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}
inline bool IsFloatFieldType(TFieldType T) { return T == ftFloat || T == ftCurrency || T == ftBCD; }
inline bool IsNumericFieldType(TFieldType T) { return IsIntegerFieldType(T) || IsFloatFieldType(T); }
// The kinds of exact decimals (NUMERIC, DECIMAL, MONEY columns): their values print with every
// digit they have, up to TDecimal::MaxDigits.
inline bool IsDecimalFieldType(TFieldType T) { return T == ftCurrency || T == ftBCD; }
inline bool IsDateFieldType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }
inline bool IsTextFieldType(TFieldType T) { return T == ftString || T == ftMemo || T == ftFmtMemo; }
inline bool IsBinaryFieldType(TFieldType T) {  // ftBlob, ftGraphic, ftBytes, ftVarBytes
    return T == ftBlob || T == ftGraphic || T == ftBytes || T == ftVarBytes;
}

// The kind of a column declared with the SQL type Decl, by the words databases use in type names
// ("INTEGER", "BIGINT", "int8", "NUMERIC(10,2)", "MONEY", "VARCHAR(40)", "TEXT", "DATE",
// "TIMESTAMP", "BOOLEAN", "BLOB", "bytea", ...), letter case ignored. Size receives a declared length
// ("VARCHAR(40)": 40), else 0. ftUnknown when the name says nothing, as for an expression.
LINHAGRAFO_EXPORT TFieldType FieldTypeOfDeclaredType(std::string_view Decl, int& Size);

// The kind a value stands for when its column declares none: text ftString, integers ftLargeint,
// numbers ftFloat, booleans ftBoolean; null says nothing (ftUnknown), so a column takes its kind
// from its first value that is not null.
LINHAGRAFO_EXPORT TFieldType FieldTypeOfValue(const TFieldValue& V);

// Puts V into the storage of kind Type when it reads as one: text that is a number for numeric
// kinds (a point or the format settings' decimal separator), an ISO or locale date for date kinds,
// "True"/"False"/"1"/"0" or a number for booleans, a whole number for integer kinds. A value that
// does not read as the kind is left as it is, and prints as its own kind does. A number that a
// decimal kind cannot hold exactly (more than TDecimal::MaxDigits digits) is left as its text,
// which the dataset then refuses naming the field (see DecimalBeyondKind).
LINHAGRAFO_EXPORT void ConvertToFieldType(TFieldValue& V, TFieldType Type);

// Whether V, a value of a field of decimal kind, is a number that the kind cannot hold exactly:
// text that reads as a decimal of more than TDecimal::MaxDigits digits, or a float of 10^18 or
// more (which has lost digits already).
LINHAGRAFO_EXPORT bool DecimalBeyondKind(const TFieldValue& V);

// The exact decimal of a numeric value: integers exactly, floats by the shortest decimal that reads
// back as them, booleans 0 or 1, text that reads as a number (a point or the format settings'
// decimal separator). False for null and for text that is no number.
LINHAGRAFO_EXPORT bool DecimalOfValue(const TFieldValue& V, TDecimal& Out);

// A decimal as a value of kind Type: an integer for integer kinds when it is whole, else a number.
// For a decimal kind, a decimal of more than TDecimal::MaxDigits digits is its text (see
// ConvertToFieldType).
LINHAGRAFO_EXPORT TFieldValue ValueOfDecimal(const TDecimal& D, TFieldType Type);

}  // namespace linhagrafo
