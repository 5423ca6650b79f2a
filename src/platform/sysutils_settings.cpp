/*
 * Supplies the texts, separators and pictures that dates, times, numbers and money are formatted
 * with, and holds the one set the whole process shares. A set comes from fixed tables or from a C
 * library locale, whose strftime formats are converted to pictures and whose texts become
 * Windows-1252. Reading a locale starts from the default table and overwrites just what the locale
 * supplies. Replacing the shared set also raises the settings generation, so that plans made with
 * the old one are dropped. A pin does this for a scope and puts the earlier set back at its end.
 */
#include "linhagrafo/platform/sysutils.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "linhagrafo/platform/encoding.h"
#include "sysutils_p.h"

namespace linhagrafo {

using namespace sysutils_internal;

namespace {


// A locale text in Windows-1252. glibc hands texts over in the locale's code set.
std::string LocaleText(const char* S, const char* Codeset) {
    // A null text counts as empty, which callers take as "keep the default".
    if (!S) return {};
    if (std::strcmp(Codeset, "UTF-8") == 0) return Utf8ToCp1252Lossy(S);
    std::string r(S);
    if (std::strcmp(Codeset, "ISO-8859-1") != 0)
        for (char& c : r)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return r;
}

// Turns a strftime format into a picture. The first punctuation between fields becomes the
// separator (written as Placeholder, '/' or ':'); other literal text is quoted so that it is copied.
struct TStrftimeConverter {
    TStrftimeConverter(locale_t L, const char* C, char P) : Loc(L), Codeset(C), Placeholder(P) {}
    locale_t Loc;
    const char* Codeset;
    char Placeholder;
    // Zero until the first punctuation is met; after that it is fixed, and different punctuation
    // is literal text.
    char Separator = 0;
    bool TwelveHours = false;
    std::string Out;
    std::string Literal;

    // Must run before anything else is added to Out, or the waiting literal would land after it.
    // Run leaves quote marks out of Literal, so the quoted text cannot end early.
    void Flush() {
        if (Literal.empty()) return;
        Out += '\'' + LocaleText(Literal.c_str(), Codeset) + '\'';
        Literal.clear();
    }
    void Field(const char* Picture) {
        Flush();
        Out += Picture;
    }
    // Appends the picture for F to Out. "%d.%m.%Y" gives "dd/mm/yyyy" with Separator '.', because
    // the placeholder is written and the real character kept apart.
    void Run(std::string_view F, int Depth) {
        // Composite conversions call Run again, and the locale's own 12-hour format could name
        // itself; the limit ends such a loop.
        if (Depth > 3) return;
        for (size_t i = 0; i < F.size(); ++i) {
            const char c = F[i];
            if (c != '%') {
                // Bytes from 0x80 up may be parts of a multibyte character, so they are never
                // separators.
                const bool punct = static_cast<unsigned char>(c) < 0x80 && !IsAsciiLetter(c) && !IsDigit(c) &&
                                   c != ' ' && c != '\'' && c != '"';
                // In "%H:%M.%S" the colon becomes the separator and the point is quoted:
                // "hh:nn'.'ss".
                if (punct && (Separator == 0 || Separator == c)) {
                    Separator = c;
                    Flush();
                    Out += Placeholder;
                } else if (c == ' ') {
                    Flush();
                    Out += ' ';
                } else if (c != '\'' && c != '"') {
                    Literal += c;  // converted as a whole: it may be a multibyte character
                }
                continue;
            }
            // A lone '%' at the end is dropped.
            if (++i >= F.size()) break;
            char k = F[i];
            // Skips the flags and the E and O modifiers, so "%-d" gives "dd" just as "%d" does.
            while ((k == 'E' || k == 'O' || k == '-' || k == '_' || k == '0' || k == '^' || k == '#') && i + 1 < F.size())
                k = F[++i];
            switch (k) {
                case 'd': Field("dd"); break;
                case 'e': Field("d"); break;
                case 'm': Field("mm"); break;
                case 'y': Field("yy"); break;
                case 'Y': Field("yyyy"); break;
                case 'b':
                case 'h': Field("mmm"); break;
                case 'B': Field("mmmm"); break;
                case 'a': Field("ddd"); break;
                case 'A': Field("dddd"); break;
                case 'H': Field("hh"); break;
                case 'k': Field("h"); break;
                case 'I': TwelveHours = true; Field("hh"); break;
                case 'l': TwelveHours = true; Field("h"); break;
                // Minutes are "nn", as "mm" already stands for the month.
                case 'M': Field("nn"); break;
                case 'S': Field("ss"); break;
                case 'p':
                case 'P': Field("ampm"); break;
                case 'D': Run("%m/%d/%y", Depth + 1); break;
                case 'F': Run("%Y-%m-%d", Depth + 1); break;
                case 'T': Run("%H:%M:%S", Depth + 1); break;
                case 'R': Run("%H:%M", Depth + 1); break;
                case 'r': Run(nl_langinfo_l(T_FMT_AMPM, Loc), Depth + 1); break;
                case 'n':
                case 't': Flush(); Out += ' '; break;
                case '%': Literal += '%'; break;
                default: break;  // time zones, week numbers: not part of a picture
            }
        }
        Flush();
    }
};

// Drops the seconds (and the separator in front of them) from a long time picture.
std::string WithoutSeconds(std::string Picture) {
    // Searching for ':' is enough whatever the locale's separator, because the converter writes
    // the placeholder: "hh:nn:ss ampm" becomes "hh:nn ampm".
    size_t p = Picture.find(":ss");
    if (p != std::string::npos) return Picture.erase(p, 3);
    p = Picture.find("ss");
    if (p != std::string::npos) Picture.erase(p, 2);
    return Picture;
}

// Single-byte separator from a locale text, or Fallback. Thin and no-break spaces become 0xA0.
char SeparatorOf(const char* S, const char* Codeset, char Fallback) {
    if (!S || !*S) return Fallback;
    // Tested before the conversion, since Windows-1252 has neither of these spaces.
    if (std::strcmp(S, "\u202F") == 0 || std::strcmp(S, "\u2009") == 0) return '\xA0';
    const std::string t = LocaleText(S, Codeset);
    // A separator has to fit in one char; longer texts and characters lost in conversion give
    // Fallback.
    return t.size() == 1 && t != "?" ? t[0] : Fallback;
}

}  // namespace

const TFormatSettings& FormatSettings() { return GlobalSettings(); }

// The pointer is set first so that, on first use, GlobalSettings starts from Settings; if the
// shared set already exists, the assignment does the work. The pointer is cleared because Settings
// need not outlive the call.
void SetFormatSettings(const TFormatSettings& Settings) {
    PendingFormatSettings() = &Settings;
    GlobalSettings() = Settings;
    PendingFormatSettings() = nullptr;
    ++SettingsGeneration();
}

// Also the base of LocaleFormatSettings: what a locale leaves empty keeps the value given here.
TFormatSettings DefaultFormatSettings() {
    TFormatSettings s;
    s.ShortDateFormat = "mm/dd/yy";
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.CurrencyString = "$";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    // Index 0 is Sunday, the order in which the C library numbers its day names too.
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

TFormatSettings BrazilianFormatSettings() {
    TFormatSettings s;
    s.ShortDateFormat = "dd/mm/yyyy";
    // "de" is quoted because a bare d would be read as the day.
    s.LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.CurrencyString = "R$";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    s.LongMonthNames = {"janeiro", "fevereiro", "mar\xE7o",  "abril",   "maio",     "junho",
                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
    // and 'b' is one.
    s.ShortDayNames = {"dom", "seg", "ter", "qua", "qui", "sex", "s\xE1" "b"};
    s.LongDayNames = {"domingo",      "segunda-feira", "ter\xE7" "a-feira", "quarta-feira",
                      "quinta-feira", "sexta-feira",   "s\xE1" "bado"};
    return s;
}

// A null name means the same as "": the locale set in the environment.
TFormatSettings LocaleFormatSettings(const char* LocaleName) {
    TFormatSettings s = DefaultFormatSettings();
    // A private locale object: the process's own C locale, which printf and friends use, stays.
    locale_t loc = newlocale(LC_ALL_MASK, LocaleName ? LocaleName : "", static_cast<locale_t>(0));
    // An unknown or uninstalled locale gives the defaults unchanged.
    if (loc == static_cast<locale_t>(0)) return s;
    const char* cs = nl_langinfo_l(CODESET, loc);
    auto text = [&](nl_item Item) { return LocaleText(nl_langinfo_l(Item, loc), cs); };

    TStrftimeConverter date{loc, cs, '/'};
    date.Run(nl_langinfo_l(D_FMT, loc), 0);
    if (!date.Out.empty()) {
        s.ShortDateFormat = date.Out;
        if (date.Separator) s.DateSeparator = date.Separator;
        // The order of the short date picks the long one: "dd/mm/yyyy" has d at 0 and m at 3, so
        // the day leads. A missing letter gives npos, which compares as last.
        const size_t d = date.Out.find('d'), m = date.Out.find('m'), y = date.Out.find('y');
        if (y < d && y < m)
            s.LongDateFormat = "yyyy mmmm d, dddd";
        else if (d < m)
            s.LongDateFormat = "dddd, d mmmm yyyy";
        else
            s.LongDateFormat = "dddd, mmmm d, yyyy";
    }
    TStrftimeConverter time{loc, cs, ':'};
    time.Run(nl_langinfo_l(T_FMT, loc), 0);
    if (!time.Out.empty()) {
        s.LongTimeFormat = time.Out;
        s.ShortTimeFormat = WithoutSeconds(time.Out);
        if (time.Separator) s.TimeSeparator = time.Separator;
    }
    s.DecimalSeparator = SeparatorOf(nl_langinfo_l(RADIXCHAR, loc), cs, '.');
    // The fallback depends on the decimal separator just read: with ',' and no thousands text it
    // is '.'.
    s.ThousandSeparator = SeparatorOf(nl_langinfo_l(THOUSEP, loc), cs, s.DecimalSeparator == ',' ? '.' : ',');
    // The two must differ, or a number such as 1.234 could be read two ways.
    if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
    // CRNCYSTR carries a leading mark for where the symbol goes.
    std::string cur = text(CRNCYSTR);
    // "-R$" becomes "R$"; if nothing is left after the mark, the default symbol stays.
    if (!cur.empty() && (cur[0] == '-' || cur[0] == '+' || cur[0] == '.')) cur.erase(0, 1);
    if (!cur.empty()) s.CurrencyString = cur;
    if (const std::string am = text(AM_STR); !am.empty()) s.TimeAMString = am;
    if (const std::string pm = text(PM_STR); !pm.empty()) s.TimePMString = pm;
    // Relies on the month items having consecutive numbers, January first.
    for (int i = 0; i < 12; ++i) {
        if (std::string n = text(ABMON_1 + i); !n.empty()) s.ShortMonthNames[static_cast<size_t>(i)] = n;
        if (std::string n = text(MON_1 + i); !n.empty()) s.LongMonthNames[static_cast<size_t>(i)] = n;
    }
    for (int i = 0; i < 7; ++i) {
        if (std::string n = text(ABDAY_1 + i); !n.empty()) s.ShortDayNames[static_cast<size_t>(i)] = n;
        if (std::string n = text(DAY_1 + i); !n.empty()) s.LongDayNames[static_cast<size_t>(i)] = n;
    }
    // Freed last: cs and the texts of nl_langinfo_l belong to the locale object.
    freelocale(loc);
    return s;
}

// FSaved is set before the body replaces the settings. If nothing has used them yet, this first
// reads the environment's locale, so there is something to go back to.
TFormatSettingsPin::TFormatSettingsPin(const TFormatSettings& Settings) : FSaved(FormatSettings()) {
    SetFormatSettings(Settings);
}

// Raises the generation again, so plans made under the pin are not used after it. Nested pins must
// end in reverse order.
TFormatSettingsPin::~TFormatSettingsPin() { SetFormatSettings(FSaved); }

}  // namespace linhagrafo
