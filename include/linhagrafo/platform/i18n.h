#pragma once
// Messages in the person's language. Texts shown to a person (errors, status lines, help) are
// written in English in the code and looked up in the gettext catalogue "linhagrafo" of the
// language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), which comes as UTF-8.
// Texts that the engine prints or stores (printer streams, page files, models) are never
// translated, nor are the Portuguese messages and captions the engine gives word for word.
//
// Adding a message: write it as Tr("text") (TrFormat for values, TrPlural/TrFormatPlural for
// counts, TrMark for a text translated where it is used), run scripts/update-po.sh, and translate
// the new entries of po/pt_BR.po (msgstr, fuzzy marks removed). The test po_complete fails while a
// message of the code has no translation there.
#include "linhagrafo/config.h"
#include <initializer_list>
#include <string>
#include <string_view>

namespace linhagrafo {

inline constexpr const char* TextDomain = "linhagrafo";

// Msgid in the person's language; Msgid itself when the catalogue has no translation. The result
// lives as long as the process.
LINHAGRAFO_EXPORT const char* Tr(const char* Msgid);
// Singular or Plural, by N, in the person's language.
LINHAGRAFO_EXPORT const char* TrPlural(const char* Singular, const char* Plural, unsigned long N);
// The translated text with %1 to %9 replaced by Args (a value may move in the translation); a %
// before anything else, or a number without a value, stays as written.
LINHAGRAFO_EXPORT std::string TrFormat(const char* Msgid, std::initializer_list<std::string_view> Args);
LINHAGRAFO_EXPORT std::string TrFormatPlural(const char* Singular, const char* Plural, unsigned long N,
                           std::initializer_list<std::string_view> Args);
// Marks a text for the catalogue without translating it here (help texts kept in tables).
constexpr const char* TrMark(const char* Msgid) { return Msgid; }

// Makes the process's messages follow the environment; called once by a program at its start.
// Only the message category is taken from the environment (numbers, dates and character classes
// of the C library stay "C": the engine has its own format settings and its own code page). A locale that is not
// installed still gets its catalogue: the language is taken from its name.
LINHAGRAFO_EXPORT void UseEnvironmentLanguage();

}  // namespace linhagrafo
