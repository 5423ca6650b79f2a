/*
 * Builds the reference texts of the form format from the property tables of the registered
 * classes: a short list of classes, one class in full, and a whole Markdown document.
 * PublishedClasses is the common source; it registers the classes and gives them sorted, and the
 * other functions walk the class and property records it points to. Types, defaults, generic
 * handlers and enumeration values are each turned into words by one small function, so the
 * single-class text and the Markdown agree on them. What the tables cannot tell, the meaning of an
 * enumeration value, comes from a table of sentences kept here and looked up by name.
 */
#include "form_reference.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "form_runner.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/totals.h"

namespace linhagrafo::cli {

namespace {

// What each value of the enumerations that published properties take does. Kept beside the
// reference, and checked against the enumerations themselves by the tests: a value added to an
// enumeration without a line here fails them.
const std::map<std::string, std::map<std::string, std::string>>& Descriptions() {
    // Built on the first call and kept for the rest of the run, so callers may hold references and
    // iterators into it. The outer key is the enumeration's type name and the inner key the
    // value's name, both matched with exact letter case. The sentences go into Markdown table
    // cells as they stand, so one must not contain a vertical bar or a line break.
    static const std::map<std::string, std::map<std::string, std::string>> d = {
        {"TLNCharSet",
         {{"csASCII", "accented letters print as their base letters (\"Ação\" prints \"Acao\")"},
          {"csOverWrite",
           "accented letters print as their base letter, a backspace and the accent mark struck over it"},
          {"csNormalChar",
           "the Windows-1252 bytes go to the printer as they are (for a driver's character table or a printer "
           "set to that code page)"}}},
        {"TLNBandType",
         {{"btTitle", "prints once at the top of the first page (on every page with EachPage)"},
          {"btPageHeader", "prints at the top of every page"},
          {"btPageFooter", "prints at the foot of every page, its lines reserved at every page's bottom"},
          {"btColumnHeader", "prints before a detail band's records, as its HeaderBand (again at every page with EachPage)"},
          {"btColumnFooter", "prints after a detail band's records, as its FooterBand"},
          {"btSumary", "prints once after the last record"},
          {"btDetail", "prints once per record of its dataset"},
          {"btSubDetail", "prints once per record of its dataset for each record of its MasterBand"},
          {"btGroup", "prints when a group of records begins (a group band's own type)"},
          {"btGroupFooter", "prints when a group ends, as a group band's FooterBand"},
          {"btChildBand", "prints right after the band whose ChildBand it is"}}},
        {"TLNCellType",
         {{"ctLabel", "its Text (or ReplicateChar repeated over its width)"},
          {"ctData", "the text of field FieldName of its dataset"},
          {"ctRptPageNum", "its Text followed by the page number"},
          {"ctSysDate", "its Text followed by today's date in the locale's short form"},
          {"ctSysTime", "its Text followed by the time"},
          {"ctSysDateTime", "its Text followed by the date and the time"},
          {"ctSeparator", "blanks"}}},
        {"TLNForcePageMode",
         {{"fpAways", "ForceNewPage starts a new page before every print of the band, the first included"},
          {"fpAfterFirstPrint", "ForceNewPage starts a new page before every print of the band but the first"}}},
        {"TAlignment",
         {{"taLeftJustify", "text at the left of the cell, cut at the right"},
          {"taRightJustify", "text at the right of the cell, cut at the left"},
          {"taCenter", "text in the middle of the cell"}}},
        {"TPrinterFontType",
         {{"pftDraft", "the printer's draft typeface"},
          {"pftRoman", "the printer's Roman letter-quality typeface"},
          {"pftSansSerif", "the printer's sans-serif letter-quality typeface"},
          {"pftLetter", "the printer's letter-quality mode"}}},
        {"TPrinterFontStyle",
         {{"pfsNormal", "upright, regular weight"},
          {"pfsBold", "bold (the driver's emphasised command)"},
          {"pfsItalic", "italic"},
          {"pfsBoldItalic", "bold and italic"}}},
        {"TPrinterFontSize",
         {{"fsz5Cpp", "5 characters per inch (double width at 10 cpi)"},
          {"fsz8Cpp", "8 characters per inch"},
          {"fsz10Cpp", "10 characters per inch (pica)"},
          {"fsz12Cpp", "12 characters per inch (elite)"},
          {"fszCondensed", "condensed print, about 17 characters per inch: 132 columns on an 80-column printer"}}},
        {"TLNProgressType",
         {{"ptNormal", "the progress window with its bar and Cancelar button"},
          {"ptChiq", "the same window (kept for forms that store it)"}}},
        {"TLNSymbol",
         {{"syNone", "the cell prints its text"},
          {"syQRCode", "the cell's text as a QR code"},
          {"syCode128", "the cell's text as a Code 128 bar code"},
          {"syEAN13", "the cell's text (12 or 13 digits) as an EAN-13 bar code"},
          {"syITF", "the cell's text (an even number of digits) as an Interleaved 2 of 5 bar code"}}},
        {"TLNQRLevel",
         {{"qrLevelL", "QR error correction L: about 7 % of the symbol may be lost"},
          {"qrLevelM", "QR error correction M: about 15 %"},
          {"qrLevelQ", "QR error correction Q: about 25 %"},
          {"qrLevelH", "QR error correction H: about 30 %"}}},
        {"TLNLayoutType",
         {{"ltNotaFiscal", "the model files of invoices (.NTF)"},
          {"ltPedido", "the model files of orders (.MPD)"},
          {"ltCobranca", "the model files of billing notes (.DUP)"}}},
        {"TNtfTipo",
         {{"ntfEntrada", "an invoice of goods coming in"},
          {"ntfSaida", "an invoice of goods going out"},
          {"ntfEntDevol", "an invoice of goods coming back (a return in)"},
          {"ntfSaidaDevol", "an invoice of goods sent back (a return out)"}}},
        {"TFieldType",
         {{"ftUnknown", "no kind: the value as it comes"},
          {"ftString", "text"},
          {"ftSmallint", "a whole number"},
          {"ftInteger", "a whole number"},
          {"ftWord", "a whole number, not negative"},
          {"ftBoolean", "true or false"},
          {"ftFloat", "a number"},
          {"ftCurrency", "an amount of money"},
          {"ftBCD", "an exact decimal number"},
          {"ftDate", "a date"},
          {"ftTime", "a time of day"},
          {"ftDateTime", "a date and a time"},
          {"ftBytes", "binary data of a fixed size"},
          {"ftVarBytes", "binary data"},
          {"ftAutoInc", "a whole number the database gives"},
          {"ftBlob", "binary data"},
          {"ftMemo", "long text"},
          {"ftGraphic", "a picture"},
          {"ftFmtMemo", "long formatted text"},
          {"ftLargeint", "a whole number of up to 18 digits"}}},
    };
    return d;
}

// The separator is put in front of an item once the result holds some text, so "a" and "b" with ",
// " give "a, b", a single item stands alone and an empty list gives an empty text. Empty items at
// the start add neither text nor separator.
std::string Join(const std::vector<std::string>& Items, const char* Sep) {
    std::string r;
    for (const auto& i : Items) r += (r.empty() ? "" : Sep) + i;
    return r;
}

// Writes a text as a form file does, in single quotes with a quote inside doubled: D'Oeste becomes
// 'D''Oeste', and an empty text becomes a pair of quotes, which keeps an empty default visible in
// the listings. Other characters pass unchanged; control characters are not turned into #nnn
// codes.
std::string Quoted(const std::string& S) {
    std::string r = "'";
    for (char c : S) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

// The classes a class inherits from, nearest first.
std::vector<std::string> Ancestors(const TClassInfo& C) {
    // The walk starts at the parent, so the class itself is not in the list, and a class without a
    // parent gives an empty one; callers test for that before they write the heading.
    std::vector<std::string> r;
    for (const TClassInfo* p = C.Parent; p; p = p->Parent) r.push_back(p->Name);
    return r;
}

// Letter case is ignored, so callers should print the Name of the class returned and not the text
// they were given. The vector searched is a temporary, but the reference is to the record its
// pointer leads to, so it outlives the loop.
const TClassInfo& ClassNamed(const std::string& Name) {
    for (const TClassInfo* c : PublishedClasses())
        if (SameText(c->Name, Name)) return *c;
    throw Exception(TrFormat("no published class is called '%1' ('linhagrafo classes' lists them)", {Name}));
}

// Every enumeration some published property takes, by type name.
std::map<std::string, const TEnumInfo*> PublishedEnums() {
    // Keying by type name makes an enumeration used by many properties appear once, and the map's
    // order gives the Markdown its alphabetical sections. An enumeration that no published
    // property takes does not get in, even when Descriptions has sentences for it.
    std::map<std::string, const TEnumInfo*> r;
    for (const TClassInfo* c : PublishedClasses())
        for (const TPropInfo* p : c->AllProps())
            if (p->Kind == TPropKind::Enumeration && p->Enum) r[p->Enum->TypeName] = p->Enum;
    return r;
}

// The own properties of C (its ancestors' are listed under them).
std::vector<const TPropInfo*> OwnProps(const TClassInfo& C) {
    // The pointers lead into C.Props itself, so they hold as long as that class record is neither
    // changed nor destroyed. Pointers are returned so that callers can sort these into properties
    // and events in the same way as the result of AllProps.
    std::vector<const TPropInfo*> r;
    for (const TPropInfo& p : C.Props) r.push_back(&p);
    return r;
}

}  // namespace

std::vector<const TClassInfo*> PublishedClasses() {
    // Registration has to come before the registry is read, or the classes it adds would be absent
    // from the list. As every function here gets its classes through this one, none of them needs
    // to register anything itself.
    RegisterRunClasses();
    std::vector<const TClassInfo*> all = TClassRegistry::Instance().All();
    // Sorted by name so that the output does not depend on the order of registration, which
    // matters for a generated document that is compared with a stored one. The comparison is by
    // byte, so capitals come before small letters.
    std::sort(all.begin(), all.end(), [](const TClassInfo* a, const TClassInfo* b) { return a->Name < b->Name; });
    return all;
}

// The names are those a form's author would know, not the names of TPropKind's values. Kinds that
// point at an enumeration or a class show its name, with a general word in its place when the
// table gives none: a reference without a class reads "reference to TComponent".
std::string PropertyTypeText(const TPropInfo& P) {
    // There is no default label, so a compiler that checks enumeration switches can point out a
    // kind added without a line here; at run time such a kind would fall through to "?".
    switch (P.Kind) {
        case TPropKind::Integer: return "Integer";
        case TPropKind::Boolean: return "Boolean";
        case TPropKind::Enumeration: return P.Enum ? P.Enum->TypeName : std::string("enumeration");
        case TPropKind::Char: return "Char";
        case TPropKind::Color: return "TColor";
        case TPropKind::String: return "String";
        case TPropKind::Float: return "Double";
        case TPropKind::Object: return P.RefClass ? P.RefClass->Name : std::string("object");
        case TPropKind::Collection: return "collection of " + (P.RefClass ? P.RefClass->Name : std::string("items"));
        case TPropKind::Strings: return "TStrings";
        case TPropKind::Reference: return "reference to " + (P.RefClass ? P.RefClass->Name : std::string("TComponent"));
        case TPropKind::Event: return "event";
    }
    return "?";
}

// The order of the tests matters: a declared ordinal default is used first, whatever the kind,
// then come texts and references, which have an answer even without a declared default, then
// numbers with a fraction. A dash means that the table declares no default.
std::string PropertyDefaultText(const TPropInfo& P) {
    if (P.DefaultOrd) {
        // The test above is for the presence of a default, not for its value, so a declared 0
        // still comes here and shows as "0", "False" or the name of the enumeration's value 0.
        const int64_t v = *P.DefaultOrd;
        switch (P.Kind) {
            case TPropKind::Boolean: return v ? "True" : "False";
            case TPropKind::Enumeration: return P.Enum ? P.Enum->NameOf(v) : std::to_string(v);
            // Written as the form format writes a character code: a default of 32 shows as "#32",
            // which stays readable for blanks and control characters.
            case TPropKind::Char: return "#" + std::to_string(v);
            // A colour with a known identifier is shown by it; another one is shown as its plain
            // decimal number.
            case TPropKind::Color: {
                std::string name;
                if (ColorToIdent(static_cast<TColor>(v), name)) return name;
                return std::to_string(v);
            }
            default: return std::to_string(v);
        }
    }
    // A text without a declared default is not stored when empty; a reference when it names none.
    if (P.Kind == TPropKind::String) return Quoted(P.DefaultStr.value_or(std::string()));
    if (P.Kind == TPropKind::Reference) return "none";
    // Tested by presence like the ordinal default, so a declared 0.0 shows as "0" and not as a
    // dash.
    if (P.DefaultFloat) {
        char b[32];
        // %g drops trailing zeros and keeps six significant digits, so 2.50 shows as "2.5" and 0.1
        // as "0.1". The longest results, such as -1.23457e+308, fit well within the 32 bytes.
        std::snprintf(b, sizeof b, "%g", *P.DefaultFloat);
        return b;
    }
    return "-";
}

// Tells which ready-made handler names make sense for an event. The event is matched by its exact
// property name and, for BeforePrint and OnPrint, also by the ancestry of Class, because other
// classes may have events of the same name. The parts in angle brackets are placeholders for the
// reader to fill in. A property that is no event, or an event without such handlers, gives an
// empty list.
std::vector<std::string> GenericHandlersFor(const TClassInfo& Class, const TPropInfo& Prop) {
    std::vector<std::string> r;
    if (Prop.Kind != TPropKind::Event) return r;
    if (Prop.Name == "OnEvaluateExpression") r.push_back(std::string(NewGroupOnPrefix) + "<FIELD>");
    if (Prop.Name == "BeforePrint" && Class.InheritsFrom("TLNCustomBand"))
        r.push_back(std::string(PrintWhenFilledPrefix) + "<FIELD>");
    if (Prop.Name == "OnPrint" && Class.InheritsFrom("TTextCell")) {
        // The prefixes come from the totals code itself, so one added there appears here without a
        // change. They are string views, which have to become strings before the placeholder can
        // be appended.
        for (std::string_view p : TotalHandlerPrefixes()) r.push_back(std::string(p) + "<FIELD>");
        r.push_back(std::string(ParamPrefix) + "<NAME>");
        // This one is a complete name, not a prefix, so nothing is appended to it.
        r.emplace_back(PageCountHandlerName);
    }
    return r;
}

// An unknown type and an unknown value both give an empty text instead of an exception;
// FormsMarkdown turns that into "(not described)". Lookups use find because the table is const and
// must not gain entries by being asked.
std::string EnumValueDescription(const std::string& Type, const std::string& Name) {
    auto t = Descriptions().find(Type);
    if (t == Descriptions().end()) return {};
    auto v = t->second.find(Name);
    return v == t->second.end() ? std::string() : v->second;
}

// One line per class with its fields separated by tabs: the name, the parent if there is one, and
// "held" for a class without a Create function, which an object line cannot name. Both later
// fields are optional, so a held class without a parent has "held" as its second field.
std::string ClassListText() {
    std::ostringstream out;
    for (const TClassInfo* c : PublishedClasses()) {
        out << c->Name;
        if (c->Parent) out << '\t' << c->Parent->Name;
        if (!c->Create) out << '\t' << "held";
        out << '\n';
    }
    return out.str();
}

// Unlike the Markdown sections, this shows the class with everything it inherits, since it is
// meant to be read alone. A name that matches no class raises the exception of ClassNamed before
// any text is made.
std::string ClassText(const std::string& ClassName) {
    const TClassInfo& c = ClassNamed(ClassName);
    std::ostringstream out;
    out << c.Name;
    if (const auto a = Ancestors(c); !a.empty()) out << " (" << Join(a, " < ") << ")";
    out << (c.Create ? "" : ", held: not named by an object line") << '\n';
    std::vector<const TPropInfo*> props, events;
    // The conditional chooses the vector itself, not a copy, so one pass splits the list in two
    // and keeps the table's order within each part.
    for (const TPropInfo* p : c.AllProps()) (p->Kind == TPropKind::Event ? events : props).push_back(p);
    out << "properties:\n";
    for (const TPropInfo* p : props) {
        out << "  " << p->Name << '\t' << PropertyTypeText(*p) << '\t' << "default " << PropertyDefaultText(*p);
        // The values are added just for an enumeration whose table is known, so such a line has a
        // fourth tab field and the others have three.
        if (p->Kind == TPropKind::Enumeration && p->Enum) out << '\t' << "values " << Join(p->Enum->Names, ", ");
        out << '\n';
    }
    out << "events:\n";
    for (const TPropInfo* p : events) {
        out << "  " << p->Name;
        // The class passed is the one being shown, not the one that declares the event, so an
        // inherited OnPrint is judged by the ancestry of the class the reader asked for.
        if (const auto h = GenericHandlersFor(c, *p); !h.empty()) out << '\t' << "generic handlers " << Join(h, ", ");
        out << '\n';
    }
    return out.str();
}

// The fixed introduction comes first, then a section per class, then one per enumeration. Nothing
// but the tables, the sentences in Descriptions and this text goes into the result, no date or
// path, so two runs over the same classes give the same bytes and the stored document can be
// compared with it.
std::string FormsMarkdown() {
    std::ostringstream out;
    // One long literal made of adjacent pieces: nothing is put between them, so each line needs
    // its own \n. The four blanks before the sample lines are what makes Markdown show them as
    // code, and blank lines separate the paragraphs.
    out << "# The form format\n\n"
           "<!-- Written by `linhagrafo classes --markdown` from the property tables of the published classes;\n"
           "     a test fails when this file and the tables differ. Mend the tables or the reference\n"
           "     (apps/linhagrafo/form_reference.cpp), then write the file again. -->\n\n"
           "A form file holds a tree of components with their published properties, as text:\n\n"
           "    object RelVendas: TLinhagrafo        // a component: its name and its class\n"
           "      PageLines = 66                     // Integer\n"
           "      ReformatMemo = True                // Boolean: False or True\n"
           "      CharPage = csASCII                 // an enumeration, by its value's name\n"
           "      ReportTitle = 'Vendas de Jo'#227'o'  // a String in single quotes; #nnn is byte nnn\n"
           "      Printer.Font.FontSize = fsz10Cpp   // a property of an owned object\n"
           "      DataSet = QPedidos                 // a reference to another component, by name\n"
           "      AfterPrint = MeuManipulador        // an event, by the name of its handler\n"
           "      object QPedidos: TSQLiteQuery      // an owned component\n"
           "        SQL.Strings = (                  // a list of strings\n"
           "          'SELECT id, total'\n"
           "          '  FROM pedidos')\n"
           "      end\n"
           "      object Linha: TLNDataLine\n"
           "        DataCells = <                    // a collection: its items\n"
           "          item\n"
           "            FieldName = 'total'\n"
           "            Width = 12\n"
           "          end>\n"
           "      end\n"
           "    end\n\n"
           "- A line holds one property; `//` begins a comment to the end of the line. Letter case of\n"
           "  names is ignored. A property left out keeps its default (below); the writer leaves out\n"
           "  every property whose value is its default.\n"
           "- Texts are Windows-1252; a file that is valid UTF-8 (or starts with a UTF-8 byte-order\n"
           "  mark) is read as UTF-8 and converted. A string may join quoted parts and `#nnn` codes:\n"
           "  `'Linha 1'#13#10'Linha 2'`, and is cut over lines with `+`.\n"
           "- References and event handlers are resolved after the whole file is read, so a\n"
           "  component may name one that comes later. Event handlers are registered by the program\n"
           "  that loads the form; the tool registers the generic handlers (`docs/cli.md`).\n"
           "- A fault (an unknown class or property, a value of the wrong kind, a cell `Width` below 1 or\n"
           "  above 999, a report's `PageWidth` below 1, a `PageLines` below 0: 0 is continuous paper)\n"
           "  fails the whole read with the file and line; nothing is left half-built.\n\n"
           "Below, each published class with its own properties and events (those of its ancestors\n"
           "are listed under them), then every enumeration value with what it does.\n"
           "`linhagrafo classes CLASS` lists a class with everything it inherits.\n\n"
           "## Classes\n\n";
    for (const TClassInfo* c : PublishedClasses()) {
        out << "### " << c->Name << "\n\n";
        // The sentences are gathered and joined with a blank so that they form one paragraph
        // whether or not the class has a parent.
        std::vector<std::string> facts;
        if (c->Parent) facts.push_back("Inherits " + Join(Ancestors(*c), " < ") + ".");
        facts.push_back(c->Create ? "An `object` line may name it."
                                  : "No `object` line names it: it is an ancestor of classes that are named, or an "
                                    "object or item its owner makes.");
        out << Join(facts, " ") << "\n\n";
        std::vector<const TPropInfo*> props, events;
        // Own properties alone, so that a property is described once, under the class that
        // declares it; a reader finds the rest through the "Inherits" sentence above.
        for (const TPropInfo* p : OwnProps(*c)) (p->Kind == TPropKind::Event ? events : props).push_back(p);
        if (!props.empty()) {
            // The row of dashes is what makes Markdown take the lines as a table, and the blank
            // line written after the last row ends it. Both tables are left out when they would
            // have no rows.
            out << "| property | type | default |\n| --- | --- | --- |\n";
            for (const TPropInfo* p : props)
                out << "| `" << p->Name << "` | " << PropertyTypeText(*p) << " | `" << PropertyDefaultText(*p) << "` |\n";
            out << '\n';
        }
        if (!events.empty()) {
            out << "| event | generic handlers |\n| --- | --- |\n";
            for (const TPropInfo* p : events) {
                std::vector<std::string> h;
                // The class passed here is the one that declares the event. The names go into
                // backticks because <FIELD> and <NAME> would otherwise be taken for HTML tags and
                // vanish from the shown page.
                for (const std::string& n : GenericHandlersFor(*c, *p)) h.push_back("`" + n + "`");
                out << "| `" << p->Name << "` | " << (h.empty() ? std::string("-") : Join(h, ", ")) << " |\n";
            }
            out << '\n';
        }
        // Without this line such a class would have a heading and its facts and then stop, which
        // could look like a gap in the document.
        if (props.empty() && events.empty()) out << "No published properties of its own.\n\n";
    }
    out << "## Enumerations\n\n";
    for (const auto& [name, info] : PublishedEnums()) {
        out << "### " << name << "\n\n| value | what it does |\n| --- | --- |\n";
        // The values keep the order of the enumeration's own table and are not sorted, while the
        // enumerations around them come alphabetically from the map.
        for (const std::string& v : info->Names) {
            const std::string d = EnumValueDescription(name, v);
            // A value without a sentence still gets its row, with a visible note in place of the
            // text, so a gap in Descriptions shows in the document and does not hide the value.
            out << "| `" << v << "` | " << (d.empty() ? std::string("(not described)") : d) << " |\n";
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace linhagrafo::cli
