#pragma once
// What the backends over SQL databases share inside the data module: named parameters turned into
// a backend's placeholders, identifiers quoted, parameter values as the text a server reads, error
// texts, and the links of a dataset to its connection and its master (the published parts are in
// linhagrafo/data/sql_dataset.h).
#include "linhagrafo/config.h"
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/data/sql_dataset.h"

namespace linhagrafo {

// A statement whose ":NAME" parameters became placeholders. Names holds the upper-cased parameter
// name of each placeholder in order: "$1", "$2", ... (one per distinct name, a name used twice
// reusing its number) or "?" (one per occurrence).
struct LINHAGRAFO_EXPORT TPlaceholderSQL {
    std::string Text;
    std::vector<std::string> Names;
    // A ';' outside quotes and comments with more than blanks and comments after it: a second
    // statement.
    bool Several = false;
};
enum TPlaceholderStyle { psDollarNumbered, psQuestionMark };

// Quoted strings ('...' with '' inside, E'...' with backslash escapes), quoted identifiers,
// comments (--, nested /* */), dollar-quoted bodies ($tag$...$tag$) and "::" casts are copied as
// they are: only a ':' that begins a name outside all of them is a parameter.
LINHAGRAFO_EXPORT TPlaceholderSQL RewriteNamedParams(std::string_view SQL, TPlaceholderStyle Style);

// Name in double quotes, a '"' inside doubled: always an identifier, never SQL.
LINHAGRAFO_EXPORT std::string QuoteIdentifier(std::string_view Name);

// "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" of days since 30 Dec 1899 by the kind Type.
LINHAGRAFO_EXPORT std::string IsoOfDateTime(double Days, TFieldType Type);

// The UTF-8 text a server reads for V: text converted from Windows-1252, integers in decimal,
// numbers as their exact decimal (89.9, never 89.900000000000006), booleans "true"/"false".
// False for null.
LINHAGRAFO_EXPORT bool ParamTextOf(const TFieldValue& V, std::string& Out);

// The value a master field gives a detail's parameter: null when the master has no current record,
// a date of a date kind as its ISO text (the form every database reads).
LINHAGRAFO_EXPORT TFieldValue MasterParamValue(const TDataSet* Master, const TField& Field);

// "SQL error: <message> (statement: <sql>)": what the server said and the statement it said it of
// (Windows-1252 SQL shown as UTF-8); connection settings are never part of it.
LINHAGRAFO_EXPORT std::string StatementError(const std::string& ServerMessage, const std::string& SQL);

// Whether a detail re-reads for its master's move now: it is open, and neither it nor its form is
// being torn down (a connection closing its datasets one by one, say: re-reading then would run
// its statement against what is half gone).
LINHAGRAFO_EXPORT bool FollowsMasterNow(const TDataSet& DS);

// Closes DS and takes it off its connection, which is going: what the server says of the closing
// (a dropped connection refusing the COMMIT) cannot stop that, nor leave DS open on a connection
// that is no more. The first Close takes the cursor whatever it raises, so a second one ends the
// rest; no handler runs while a component is destroyed, so nothing else raises.
template <class TDS>
void DetachFromGoingConnection(TDS* DS) noexcept {
    for (int attempt = 0; attempt < 2 && DS->Active(); ++attempt) {
        try {
            DS->Close();
        } catch (...) {
        }
    }
    try {
        DS->SetConnection(nullptr);
    } catch (...) {
    }
}

// Self moved from the dataset list of one connection to another's, with free notification.
template <class TDS, class TConn>
void MoveToConnection(TDS* Self, TConn*& Current, TConn* Value, std::vector<TDS*> TConn::*List) {
    if (Current) {
        auto& v = Current->*List;
        v.erase(std::remove(v.begin(), v.end(), Self), v.end());
        Current->RemoveFreeNotification(Self);
    }
    Current = Value;
    if (Current) {
        (Current->*List).push_back(Self);
        Current->FreeNotification(Self);
    }
}

}  // namespace linhagrafo
