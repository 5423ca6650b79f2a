// Lexer and parser of form texts. Input comes from outside (files users edit and exchange), so
// every malformed text ends in an EFormError naming the line, and nesting is bounded so no input
// can run the stack out.
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "form_file_p.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {
namespace formfile {
namespace {

enum TTokKind { tkEnd, tkIdent, tkInteger, tkFloat, tkString, tkSymbol };

// Kind decides which other fields count: Text for tkIdent and tkString, Int and Hex for tkInteger,
// Float for tkFloat, Sym for tkSymbol. A token never spans a line break, so one Line is enough to
// place it.
struct TToken {
    TTokKind Kind = tkEnd;
    int Line = 1;
    std::string Text;  // identifier, or string bytes
    int64_t Int = 0;
    bool Hex = false;
    double Float = 0;
    char Sym = 0;
};

// Plain ASCII ranges, independent of the locale. A byte of 80 or above is no identifier character,
// so an accented letter ends the name before it and then fails in TLexer::Next as an unexpected
// character.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
// Returns -1 for anything that is not a hexadecimal digit, which the reading loops use as their
// stop condition.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A one-token lexer: FCur is the token under inspection and FPos already stands just behind it.
// Each Read method starts with FPos on the first byte of its token and leaves it on the first byte
// that does not belong to it.
class TLexer {
public:
    // Reads the first token at once, so Cur() is meaningful from the start; a text that begins
    // with a bad token therefore raises here already.
    TLexer(std::string_view Text, const std::string& SourceName) : FText(Text), FSource(SourceName) { Next(); }

    const TToken& Cur() const { return FCur; }
    [[noreturn]] void Fail(int Line, const std::string& Msg) const { throw EFormError(FSource, Line, Msg); }

    void Next() {
        SkipBlanks();
        // Starting from a fresh token clears Hex, Text and the rest of the previous one. Its Kind
        // is tkEnd, so the early return below reports the end of the text, and calling again at
        // the end gives tkEnd again.
        FCur = TToken{};
        FCur.Line = FLine;
        if (FPos >= FText.size()) return;
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            // Keywords such as object and end also come out as tkIdent; the parser tells them from
            // names by where they stand.
            ReadIdent();
        } else if (IsDigit(c) || c == '$' ||
                   ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                    (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
            // A sign belongs to the number only when a digit or '$' follows directly: -5 is one
            // token. A '+' before a blank or a quote falls through to the symbols, where the
            // parser uses it to join strings; a lone '-' is refused.
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else if (c == '{') {
            Fail(FLine, Tr("binary data ({ ... }) is not supported in form texts"));
        } else if (std::string_view("=:<>()[]+,").find(c) != std::string_view::npos) {
            FCur.Kind = tkSymbol;
            FCur.Sym = c;
            ++FPos;
        } else {
            // The cast keeps bytes of 80 and above positive in the message: E9 is reported as
            // #233, not as a negative number.
            Fail(FLine, TrFormat("unexpected character #%1", {std::to_string(static_cast<unsigned char>(c))}));
        }
    }

    // The token after the current one, without moving.
    TToken Peek() const {
        // Works on a copy, so position, line and current token here stay put. The text itself is
        // only a view and is not duplicated. If the following token is malformed, the error is
        // raised from the peek already.
        TLexer copy = *this;
        copy.Next();
        return copy.FCur;
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
            } else if (c == '\r') {
                // CR LF counts once, a lone CR as a line end of its own.
                if (FPos + 1 >= FText.size() || FText[FPos + 1] != '\n') ++FLine;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                // A comment runs to the end of its line; a form file says in one what paper and
                // printer it is laid out for. Strings never reach here, so "//" inside one stays.
                while (FPos < FText.size() && FText[FPos] != '\n' && FText[FPos] != '\r') ++FPos;
                // Stops on the line end without consuming it, so the next round of the loop counts
                // the line.
                continue;
            } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
                return;
            }
            ++FPos;
        }
    }

    void ReadIdent() {
        const size_t start = FPos;
        for (;;) {
            while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
            // Dotted names (Font.FontSize, Form2.Table1) are one token.
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
                // The dot is taken only when a new name part follows. In "Font." the token ends as
                // Font, and the dot then fails as an unexpected character.
                ++FPos;
                continue;
            }
            break;
        }
        FCur.Kind = tkIdent;
        FCur.Text.assign(FText.substr(start, FPos - start));
    }

    void ReadNumber() {
        bool negative = false;
        if (FText[FPos] == '-' || FText[FPos] == '+') {
            negative = FText[FPos] == '-';
            ++FPos;
        }
        if (FText[FPos] == '$') {
            ++FPos;
            uint64_t v = 0;
            int digits = 0;
            while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) {
                // Sixteen digits fill exactly 64 bits, so v cannot wrap before the range check
                // below. Leading zeros count towards the sixteen.
                if (++digits > 16) Fail(FLine, Tr("number out of range"));
                v = v * 16 + static_cast<uint64_t>(HexValue(FText[FPos]));
                ++FPos;
            }
            if (digits == 0) Fail(FLine, Tr("'$' without hexadecimal digits"));
            if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail(FLine, Tr("number out of range"));
            FCur.Kind = tkInteger;
            // Recorded because the value alone does not tell: $FFFFFFFF arrives as 4294967295, and
            // Hex lets the reader of the tree take it as the bits of -1.
            FCur.Hex = true;
            FCur.Int = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        } else {
            const size_t start = FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            bool isFloat = false;
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
                isFloat = true;
                ++FPos;
                while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            }
            // The exponent is looked at through p first, and FPos moves only if at least one digit
            // follows. "1e5" becomes a float; in "1e" the number stops after 1 and the leftover e
            // raises "bad number" at the end of this method.
            if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
                size_t p = FPos + 1;
                if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
                if (p < FText.size() && IsDigit(FText[p])) {
                    isFloat = true;
                    FPos = p;
                    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
                }
            }
            const char* first = FText.data() + start;
            const char* last = FText.data() + FPos;
            if (isFloat) {
                double d = 0;
                // from_chars ignores the locale, so the decimal separator is a point on every
                // system. It gets the digits without the sign, since it does not accept a leading
                // '+'. A value too large for a double, such as 1e999, comes back as an error and
                // is refused.
                auto [ptr, ec] = std::from_chars(first, last, d);
                if (ec != std::errc() || ptr != last) Fail(FLine, Tr("bad number"));
                FCur.Kind = tkFloat;
                FCur.Float = negative ? -d : d;
            } else {
                uint64_t v = 0;
                auto [ptr, ec] = std::from_chars(first, last, v);
                // Limiting the magnitude to the int64_t maximum before the sign is applied keeps
                // both the cast and the negation from overflowing.
                if (ec != std::errc() || ptr != last ||
                    v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    Fail(FLine, Tr("number out of range"));
                FCur.Kind = tkInteger;
                FCur.Int = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            }
        }
        // A number must not run into a name: 12abc is an error rather than the two tokens 12 and
        // abc.
        if (FPos < FText.size() && IsIdentChar(FText[FPos])) Fail(FLine, Tr("bad number"));
    }

    // Quoted parts and #nnn codes written side by side make one string: 'a'#13#10'b'.
    void ReadString() {
        FCur.Kind = tkString;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\'') {
                ++FPos;
                for (;;) {
                    // A quoted part must close on its own line. FLine therefore needs no update
                    // while a string is read, and a forgotten quote is reported where it happened
                    // instead of swallowing the lines after it.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail(FLine, Tr("unterminated string"));
                    const char d = FText[FPos++];
                    if (d == '\'') {
                        // A doubled quote stands for one quote character: 'it''s' gives it's. For
                        // the empty string '' the opening quote is already consumed, so the second
                        // one finds no partner and closes it.
                        if (FPos < FText.size() && FText[FPos] == '\'') {
                            FCur.Text += '\'';
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    FCur.Text += d;  // raw 8-bit bytes are taken as they are
                }
            } else if (c == '#') {
                ++FPos;
                int64_t code = 0;
                int digits = 0;
                if (FPos < FText.size() && FText[FPos] == '$') {
                    ++FPos;
                    // The digit limits, nine here and ten for decimal codes, keep code far inside
                    // int64_t, so an absurdly long code reaches the range check below without
                    // overflowing.
                    while (FPos < FText.size() && HexValue(FText[FPos]) >= 0 && digits < 9) {
                        code = code * 16 + HexValue(FText[FPos++]);
                        ++digits;
                    }
                } else {
                    while (FPos < FText.size() && IsDigit(FText[FPos]) && digits < 10) {
                        code = code * 10 + (FText[FPos++] - '0');
                        ++digits;
                    }
                }
                if (digits == 0) Fail(FLine, Tr("'#' without a character code"));
                if (code > 255)
                    Fail(FLine, TrFormat("character code %1 is not an 8-bit character", {std::to_string(code)}));
                // #65 and #$41 both append the byte 'A'; #0 is allowed too, so Text may contain
                // zero bytes.
                FCur.Text += static_cast<char>(code);
            } else {
                break;
            }
        }
    }

    std::string_view FText;
    // Only a reference: the name must outlive the lexer and the copies Peek makes.
    const std::string& FSource;
    size_t FPos = 0;
    // Line of the byte at FPos; only SkipBlanks advances it.
    int FLine = 1;
    TToken FCur;
};

// Wording for the "found ..." part of an error. Identifiers and symbols are quoted, while numbers
// and strings are named by kind only.
std::string Describe(const TToken& t) {
    switch (t.Kind) {
        case tkEnd: return "the end of the text";
        case tkIdent: return "'" + t.Text + "'";
        case tkInteger:
        case tkFloat: return "a number";
        case tkString: return "a string";
        case tkSymbol: return std::string("'") + t.Sym + "'";
    }
    return "?";
}

bool IsKeyword(const TToken& t, std::string_view Word) { return t.Kind == tkIdent && SameText(t.Text, Word); }
bool IsSym(const TToken& t, char c) { return t.Kind == tkSymbol && t.Sym == c; }
// The three words open an object in the same way, and the tree does not keep which one was
// written.
bool IsObjectKeyword(const TToken& t) {
    return IsKeyword(t, "object") || IsKeyword(t, "inherited") || IsKeyword(t, "inline");
}

// Recursive descent with one method per construct. Each method is entered with L.Cur() on the
// first token of its construct and returns with it on the first token after; errors leave by
// exception, so there are no result codes to check.
class TParser {
public:
    TParser(std::string_view Text, const std::string& SourceName) : L(Text, SourceName) {}

    TFormObject Run() {
        if (!IsObjectKeyword(L.Cur())) Expected("'object'");
        TFormObject root;
        ParseObject(root, 1);
        // Blanks and comments after the final end are skipped by the lexer and so do not count as
        // text.
        if (L.Cur().Kind != tkEnd) L.Fail(L.Cur().Line, Tr("text after the end of the form"));
        return root;
    }

private:
    // Describes the current token, so it has to be called before moving past the offending one.
    [[noreturn]] void Expected(const std::string& What) {
        L.Fail(L.Cur().Line, TrFormat("expected %1, found %2", {What, Describe(L.Cur())}));
    }
    // The root object is level 1. A child object, a property value, a list element and a value
    // inside a collection item each lie one level below what holds them: a list in a property of
    // the root is level 2, its elements level 3. MaxFormNesting itself is still accepted.
    void CheckDepth(int Depth) {
        if (Depth > MaxFormNesting)
            L.Fail(L.Cur().Line, TrFormat("nesting deeper than %1 levels", {std::to_string(MaxFormNesting)}));
    }
    std::string TakeIdent(const char* What) {
        if (L.Cur().Kind != tkIdent) Expected(What);
        // Copied before Next(), which overwrites the current token.
        std::string s = L.Cur().Text;
        L.Next();
        return s;
    }
    void TakeSym(char c) {
        if (!IsSym(L.Cur(), c)) Expected(std::string("'") + c + "'");
        L.Next();
    }
    // A keyword followed by '=' is a property of that name, not the keyword.
    bool KeywordHere(std::string_view Word) {
        // The lookahead runs only when the word matches, so ordinary property names do not pay for
        // a copy of the lexer.
        return IsKeyword(L.Cur(), Word) && !IsSym(L.Peek(), '=');
    }

    // The caller has already seen the object keyword; it is skipped here without a check. "object
    // Button1: TButton" sets both names, while "object TButton" sets only ClassName and leaves
    // Name empty.
    void ParseObject(TFormObject& Obj, int Depth) {
        CheckDepth(Depth);
        Obj.Line = L.Cur().Line;
        L.Next();  // object / inherited / inline
        std::string first = TakeIdent("a component name");
        if (IsSym(L.Cur(), ':')) {
            L.Next();
            Obj.Name = std::move(first);
            Obj.ClassName = TakeIdent("a class name");
        } else {
            Obj.ClassName = std::move(first);
        }
        // The lexer delivers dotted names as one token, so they have to be refused here.
        if (Obj.Name.find('.') != std::string::npos || Obj.ClassName.find('.') != std::string::npos)
            L.Fail(Obj.Line, Tr("a component or class name has no dots"));
        if (IsSym(L.Cur(), '[')) {  // creation index of inherited forms: order is the text's own
            L.Next();
            if (L.Cur().Kind != tkInteger) Expected("an index");
            L.Next();
            TakeSym(']');
        }
        for (;;) {
            // Checked before anything else in the loop, so the message can name the unclosed
            // object; its line is that of the end of the text.
            if (L.Cur().Kind == tkEnd) L.Fail(L.Cur().Line, TrFormat("missing 'end' of object %1", {Obj.Name}));
            if (KeywordHere("end")) {
                L.Next();
                return;
            }
            if (IsObjectKeyword(L.Cur()) && !IsSym(L.Peek(), '=')) {
                // Properties and children may be mixed in the text. Each vector keeps its own
                // order, but how the two were interleaved is not recorded.
                Obj.Children.emplace_back();
                // The reference to back() holds during the recursion because the nested call grows
                // only the child's own vectors, not Obj.Children.
                ParseObject(Obj.Children.back(), Depth + 1);
                continue;
            }
            Obj.Props.emplace_back();
            ParseProp(Obj.Props.back(), Depth + 1);
        }
    }

    void ParseProp(TFormProp& P, int Depth) {
        P.Line = L.Cur().Line;
        P.Name = TakeIdent("a property name or 'end'");
        TakeSym('=');
        ParseValue(P.Value, Depth);
    }

    void ParseValue(TFormValue& V, int Depth) {
        CheckDepth(Depth);
        // Refers to the lexer's own token, not a copy. Each case must take what it needs from t
        // before calling L.Next(); afterwards t shows the following token.
        const TToken& t = L.Cur();
        V.Line = t.Line;
        switch (t.Kind) {
            case tkString:
                V.Kind = TFormValue::vkString;
                V.Str = t.Text;
                L.Next();
                // 'long text ' + 'on the next line'
                while (IsSym(L.Cur(), '+')) {
                    L.Next();
                    if (L.Cur().Kind != tkString) Expected("a string after '+'");
                    V.Str += L.Cur().Text;
                    L.Next();
                }
                return;
            case tkInteger:
                V.Kind = TFormValue::vkInteger;
                V.Int = t.Int;
                V.Hex = t.Hex;
                L.Next();
                return;
            case tkFloat:
                V.Kind = TFormValue::vkFloat;
                V.Float = t.Float;
                L.Next();
                return;
            case tkIdent:
                V.Kind = TFormValue::vkIdent;
                V.Str = t.Text;
                L.Next();
                return;
            case tkSymbol:
                // The same Depth is handed on, as this value has been checked already; the nested
                // values add one.
                if (t.Sym == '(') return ParseList(V, Depth);
                if (t.Sym == '[') return ParseSet(V);
                if (t.Sym == '<') return ParseCollection(V, Depth);
                break;
            case tkEnd:
                break;
        }
        // Reached at the end of the text and for symbols that open no value, such as ')' or '='.
        Expected("a value");
    }

    void ParseList(TFormValue& V, int Depth) {
        V.Kind = TFormValue::vkList;
        L.Next();
        while (!IsSym(L.Cur(), ')')) {
            if (L.Cur().Kind == tkEnd) L.Fail(V.Line, Tr("unterminated list"));
            V.List.emplace_back();
            ParseValue(V.List.back(), Depth + 1);
            // Commas are optional between list elements: (1, 2) and (1 2) both give two. The loop
            // still ends, because ParseValue either consumes a token or raises.
            if (IsSym(L.Cur(), ',')) L.Next();
        }
        L.Next();
    }

    // Elements are bare identifiers, so there is no recursion and no depth to check. Unlike in a
    // list, a comma is required between two elements, though one before the ']' is accepted. An
    // unclosed set ends in TakeIdent's error.
    void ParseSet(TFormValue& V) {
        V.Kind = TFormValue::vkSet;
        L.Next();
        while (!IsSym(L.Cur(), ']')) {
            TFormValue e;
            e.Kind = TFormValue::vkIdent;
            e.Line = L.Cur().Line;
            e.Str = TakeIdent("a set element or ']'");
            V.List.push_back(std::move(e));
            if (IsSym(L.Cur(), ',')) L.Next();
            else if (!IsSym(L.Cur(), ']')) Expected("',' or ']'");
        }
        L.Next();
    }

    void ParseCollection(TFormValue& V, int Depth) {
        V.Kind = TFormValue::vkCollection;
        L.Next();
        while (!IsSym(L.Cur(), '>')) {
            if (!IsKeyword(L.Cur(), "item")) Expected("'item' or '>'");
            // ItemLines grows together with Items, so ItemLines[i] is the line of the word item
            // that opened Items[i].
            V.ItemLines.push_back(L.Cur().Line);
            L.Next();
            // Stays valid while the item is read, since V.Items grows again only for the next
            // item. An item without properties still leaves an empty list: "< item end item end >"
            // gives two.
            auto& props = V.Items.emplace_back();
            for (;;) {
                if (L.Cur().Kind == tkEnd) L.Fail(V.ItemLines.back(), Tr("missing 'end' of collection item"));
                if (KeywordHere("end")) {
                    L.Next();
                    break;
                }
                props.emplace_back();
                // Items hold properties only; an object keyword in this place is read as a
                // property name and then fails for want of '='.
                ParseProp(props.back(), Depth + 1);
            }
        }
        L.Next();
    }

    TLexer L;
};

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Line (from 1) and column (in characters, from 1) of byte Offset of a UTF-8 text.
std::pair<int, int> PlaceOf(std::string_view Text, size_t Offset) {
    int line = 1, column = 1;
    for (size_t i = 0; i < Offset; ++i) {
        const auto b = static_cast<unsigned char>(Text[i]);
        // The same line rule as in SkipBlanks, so places reported from here agree with those of
        // the lexer.
        if (b == '\n' || (b == '\r' && (i + 1 >= Text.size() || Text[i + 1] != '\n'))) {
            ++line;
            // For the bytes 61 C3 A9 62 and Offset 3, the 61 and the C3 each add one and the A9
            // adds none, giving column 3.
            column = 1;
        } else if (b != '\r' && (b & 0xC0) != 0x80) {
            ++column;  // continuation bytes belong to the character before
        }
    }
    return {line, column};
}

// The engine reads Windows-1252. Editors on Windows save forms so; editors on Linux save UTF-8,
// some with a byte-order mark. A text with the mark is UTF-8; so is one in which every non-ASCII
// byte is part of well-formed UTF-8, which Windows-1252 text with accents practically never is
// (its accented letters stand alone, not before a byte of 80-BF). Anything else stays as it is.
// Returns whether Text was UTF-8, with its Windows-1252 form in Out.
bool Utf8FormToCp1252(std::string_view Text, const std::string& SourceName, std::string& Out) {
    const bool marked = Text.substr(0, Utf8Bom.size()) == Utf8Bom;
    if (marked) {
        // Shortens the local view only. Offsets and columns below count from behind the mark, so
        // the first visible character is column 1.
        Text.remove_prefix(Utf8Bom.size());
    } else {
        bool ascii = true;
        for (char c : Text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // Pure ASCII reads the same in both encodings, so it is used without a conversion and also
        // reported as false.
        if (ascii || !IsValidUtf8(Text)) return false;
    }
    TCp1252Conversion r = TryUtf8ToCp1252(Text);
    if (!r.Ok) {
        const auto [line, column] = PlaceOf(Text, r.FaultOffset);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.FaultChar));
        // An unmarked text came this far only by passing IsValidUtf8, which is why the message can
        // point to the mark.
        if (r.Malformed) {
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(Text[r.FaultOffset]));
            throw EFormError(
                SourceName, line,
                TrFormat("column %1: byte %2 is not UTF-8, though the text starts with a UTF-8 byte-order mark",
                         {std::to_string(column), code}));
        }
        const auto lead = static_cast<unsigned char>(Text[r.FaultOffset]);
        // The lead byte gives the length of the sequence, so that the message shows the whole
        // character: U+2192 is E2 86 92, and E2 gives 3.
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;  // well-formed, so not ASCII
        throw EFormError(SourceName, line,
                         TrFormat("column %1: character %2 '%3' has no Windows-1252 form",
                                  {std::to_string(column), code, std::string(Text.substr(r.FaultOffset, length))}));
    }
    Out = std::move(r.Text);
    return true;
}

}  // namespace

TFormObject ParseFormText(std::string_view Text, const std::string& SourceName) {
    // Declared out here because the lexer keeps only a view of its text; the buffer has to last
    // until Run returns. The finished tree owns its strings and needs neither text afterwards.
    std::string converted;
    if (Utf8FormToCp1252(Text, SourceName, converted)) return TParser(converted, SourceName).Run();
    return TParser(Text, SourceName).Run();
}

}  // namespace formfile
}  // namespace linhagrafo
