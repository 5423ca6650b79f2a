#include "linhagrafo/platform/i18n.h"

#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace linhagrafo {

namespace {

bool IsFolder(const char* Path) {
    struct stat st{};
    return Path && *Path && ::stat(Path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The catalogues: $LINHAGRAFO_LOCALEDIR, else those of the build tree the library was built in
// (a program run from there), else the installed ones.
bool BindDomain() {
    const char* dir = std::getenv("LINHAGRAFO_LOCALEDIR");
#ifdef LINHAGRAFO_BUILD_LOCALEDIR
    if (!IsFolder(dir) && IsFolder(LINHAGRAFO_BUILD_LOCALEDIR)) dir = LINHAGRAFO_BUILD_LOCALEDIR;
#endif
#ifdef LINHAGRAFO_INSTALL_LOCALEDIR
    if (!IsFolder(dir)) dir = LINHAGRAFO_INSTALL_LOCALEDIR;
#endif
    if (dir) ::bindtextdomain(TextDomain, dir);
    // The person's terminal is UTF-8 whatever the character locale says.
    ::bind_textdomain_codeset(TextDomain, "UTF-8");
    return true;
}

void Bound() {
    static const bool bound = BindDomain();
    (void)bound;
}

std::string Substitute(std::string_view Text, std::initializer_list<std::string_view> Args) {
    std::string out;
    out.reserve(Text.size() + 16 * Args.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '%' && i + 1 < Text.size() && Text[i + 1] >= '1' && Text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(Text[i + 1] - '1');
            if (n < Args.size()) {
                out.append(*(Args.begin() + n));
                ++i;
                continue;
            }
        }
        out += Text[i];
    }
    return out;
}

}  // namespace

const char* Tr(const char* Msgid) {
    Bound();
    return ::dgettext(TextDomain, Msgid);
}

const char* TrPlural(const char* Singular, const char* Plural, unsigned long N) {
    Bound();
    return ::dngettext(TextDomain, Singular, Plural, N);
}

std::string TrFormat(const char* Msgid, std::initializer_list<std::string_view> Args) {
    return Substitute(Tr(Msgid), Args);
}

std::string TrFormatPlural(const char* Singular, const char* Plural, unsigned long N,
                           std::initializer_list<std::string_view> Args) {
    return Substitute(TrPlural(Singular, Plural, N), Args);
}

void UseEnvironmentLanguage() {
    // The C library's own messages (strerror, which other libraries quote too) come in the
    // language as well; in UTF-8, as ours, though the character locale stays C.
    ::bind_textdomain_codeset("libc", "UTF-8");
    // LC_CTYPE stays too: in an 8-bit locale the C library's case tables would treat the engine's
    // Windows-1252 bytes as letters of another code page.
    if (::setlocale(LC_MESSAGES, "")) return;
    // The locale is not installed, but its catalogue may be: under C.UTF-8 (which glibc always
    // has) gettext reads the language list LANGUAGE, which then gets the locale's language.
    const char* name = nullptr;
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* s = std::getenv(v); s && *s) {
            name = s;
            break;
        }
    if (!name || !::setlocale(LC_MESSAGES, "C.UTF-8")) return;
    if (const char* l = std::getenv("LANGUAGE"); l && *l) return;
    std::string language = name;
    language = language.substr(0, language.find_first_of(".@"));
    ::setenv("LANGUAGE", language.c_str(), 1);
}

}  // namespace linhagrafo
