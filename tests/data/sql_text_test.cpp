/*
 * Checks the helpers that prepare SQL text and parameter values, with no database involved. The
 * first test sends each statement through RewriteNamedParams once per placeholder style and
 * compares both the text and the list of names to bind. The second covers the text of single
 * values, the detection of several statements, identifier quoting and the wording of errors.
 */
#include <gtest/gtest.h>

#include "sql_text_p.h"

using namespace linhagrafo;

namespace {

TEST(SqlTextTest, NamedParametersBecomePlaceholdersOutsideQuotesCommentsAndCasts) {
    struct Case {
        const char* Why;
        const char* SQL;
        const char* Numbered;  // psDollarNumbered
        const char* Marks;     // psQuestionMark
        // Names come back in upper case, in binding order. A numbered mark can be used again, so
        // :Id and :ID share $1 and one entry; each question mark needs its own value, so ID is
        // listed twice.
        std::vector<std::string> NumberedNames, MarkNames;
    };
    const Case cases[] = {
        {"a name twice is one value, and letter case does not matter", "a = :Id OR b = :ID + :x",
         "a = $1 OR b = $1 + $2", "a = ? OR b = ? + ?", {"ID", "X"}, {"ID", "ID", "X"}},
        {"a cast is no parameter", "SELECT :v::int, x::text", "SELECT $1::int, x::text", "SELECT ?::int, x::text",
         {"V"}, {"V"}},
        {"quoted text and names stay", "SELECT ':a', \":b\", 'it''s :c' FROM t WHERE k = :d",
         "SELECT ':a', \":b\", 'it''s :c' FROM t WHERE k = $1", "SELECT ':a', \":b\", 'it''s :c' FROM t WHERE k = ?",
         {"D"}, {"D"}},
        {"E'' text ends only at a quote that is not escaped", "SELECT E'\\' :a', :b", "SELECT E'\\' :a', $1",
         "SELECT E'\\' :a', ?", {"B"}, {"B"}},
        {"comments stay, nested ones too", "SELECT 1 -- :a\n/* :b /* :c */ :d */ + :e",
         "SELECT 1 -- :a\n/* :b /* :c */ :d */ + $1", "SELECT 1 -- :a\n/* :b /* :c */ :d */ + ?", {"E"}, {"E"}},
        {"a dollar-quoted body stays", "SELECT $q$ :a $q$, $$:b$$, :c", "SELECT $q$ :a $q$, $$:b$$, $1",
         "SELECT $q$ :a $q$, $$:b$$, ?", {"C"}, {"C"}},
        {"a colon before a digit or a blank is no parameter", "a[1:2] = : x", "a[1:2] = : x", "a[1:2] = : x", {}, {}},
        {"an unclosed quote runs to the end", "SELECT ':a", "SELECT ':a", "SELECT ':a", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const TPlaceholderSQL n = RewriteNamedParams(c.SQL, psDollarNumbered);
        EXPECT_EQ(n.Text, c.Numbered);
        EXPECT_EQ(n.Names, c.NumberedNames);
        const TPlaceholderSQL q = RewriteNamedParams(c.SQL, psQuestionMark);
        EXPECT_EQ(q.Text, c.Marks);
        EXPECT_EQ(q.Names, c.MarkNames);
    }
}

TEST(SqlTextTest, ParameterTextIsWhatAServerReads) {
    struct Case {
        TFieldValue V;
        const char* Text;
    };
    const Case cases[] = {
        {std::string("Jo\xE3o"), "Jo\xC3\xA3o"},  // Windows-1252 to UTF-8
        {int64_t{-42}, "-42"},
        {static_cast<long double>(89.9), "89.9"},  // the decimal a person reads, not the binary one
        {true, "true"},
    };
    for (const Case& c : cases) {
        std::string out;
        // A failed conversion ends the whole test here, as out would hold nothing worth comparing.
        ASSERT_TRUE(ParamTextOf(c.V, out));
        EXPECT_EQ(out, c.Text);
    }
    struct Several {
        const char* SQL;
        bool Is;
    };
    // A semicolon counts only when another statement follows it: blanks and comments after it do
    // not, nor does one inside quotes. The empty statement in ";;" does not hide the SELECT 2
    // behind it.
    for (const Several& c : {Several{"SELECT 1", false}, Several{"SELECT 1;", false}, Several{"SELECT 1 ; -- done\n /* end */ ", false},
                             Several{"SELECT ';' AS x", false}, Several{"SELECT 1; DELETE FROM t", true},
                             Several{"SELECT 1;;SELECT 2", true}}) {
        SCOPED_TRACE(c.SQL);
        EXPECT_EQ(RewriteNamedParams(c.SQL, psQuestionMark).Several, c.Is);
    }
    std::string out;
    // A value that holds nothing has no text, and the false result tells the caller so.
    EXPECT_FALSE(ParamTextOf(TFieldValue{}, out));
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    // Each run of blanks, tabs and line ends becomes one space and the ends are trimmed, which
    // keeps the message on one line.
    EXPECT_EQ(StatementError("  boom\n\tthere ", "SELECT\r\n  1"), "SQL error: boom there (statement: SELECT 1)");
}

}  // namespace
