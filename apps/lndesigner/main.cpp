// lndesigner [FORM]: the visual designer of Linhagrafo reports.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "designer_window.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/qt/application.h"

namespace {

const char* const Help =
    "Usage: lndesigner [FORM]\n"
    "Lay out Linhagrafo reports visually: the palette page \"Linhagrafo\", a design surface drawn\n"
    "by the components themselves, the object inspector and the components' verbs (\"Visualizar\n"
    "Impressão\" previews the report against its real data). FORM (.lfm or .dfm) is opened at\n"
    "start; saved forms print with 'linhagrafo print'.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The designer needs a display (DISPLAY or WAYLAND_DISPLAY). Dates and numbers on the sheet\n"
    "follow LINHAGRAFO_LOCALE (pt_BR is built in) or the user's locale.\n";

// The window and the library's messages in it (a value refused, a file that does not read)
// follow the environment's language, and are Portuguese, the designer's own language, when the
// environment names none (unset, C or POSIX).
void UseDesignerLanguage() {
    const char* named = nullptr;
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* s = std::getenv(v); s && *s) {
            named = s;
            break;
        }
    const bool none = !named || std::strcmp(named, "C") == 0 || std::strncmp(named, "C.", 2) == 0 ||
                      std::strcmp(named, "POSIX") == 0;
    if (none) {
        setenv("LANGUAGE", "pt_BR", 1);
        // gettext reads LANGUAGE under any locale but C itself.
        if (const char* all = std::getenv("LC_ALL"); !all || !*all || std::strcmp(all, "C") == 0 || std::strcmp(all, "POSIX") == 0)
            setenv("LC_ALL", "C.UTF-8", 1);
    }
    linhagrafo::UseEnvironmentLanguage();
}

// The window lives in here, so that it is gone before the application ends.
int RunWindow(const std::string& form) {
    linhagrafo::TDesignerWindow window;
    if (!form.empty() && !window.OpenFile(form)) {
        for (const auto& e : window.ShownErrors) std::fprintf(stderr, "lndesigner: %s\n", e.c_str());
    }
    // LNDESIGNER_SELECT=NAME or NAME:CELL selects a component (or one of a line's cells) at start,
    // for pictures of the window and for scripts.
    if (const char* sel = std::getenv("LNDESIGNER_SELECT"); sel && *sel && window.Document().Root()) {
        std::string name = sel;
        int cell = -1;
        if (const auto colon = name.find(':'); colon != std::string::npos) {
            cell = std::atoi(name.c_str() + colon + 1);
            name.resize(colon);
        }
        if (linhagrafo::TComponent* c = window.Document().Root()->FindComponent(name))
            window.Document().Select({c, cell});
    }
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    std::string form;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(Help, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("lndesigner %s\n", LINHAGRAFO_VERSION);
            return 0;
        }
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "lndesigner: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
        if (!form.empty()) {
            std::fprintf(stderr, "lndesigner: unexpected argument '%s' (see --help)\n", a.c_str());
            return 2;
        }
        form = a;
    }
    if (!linhagrafo::HasDisplay() && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("lndesigner: no display: set DISPLAY or WAYLAND_DISPLAY\n", stderr);
        return 1;
    }
    // Dates and numbers on the sheet as the report prints them: a Brazilian locale (named by
    // LINHAGRAFO_LOCALE, LC_ALL, LC_TIME or LANG) takes the built-in settings, installed or not;
    // another name in LINHAGRAFO_LOCALE is read from the system.
    if (const char* l = std::getenv("LINHAGRAFO_LOCALE"); l && *l) {
        linhagrafo::SetFormatSettings(std::strncmp(l, "pt_BR", 5) == 0 ? linhagrafo::BrazilianFormatSettings()
                                                                        : linhagrafo::LocaleFormatSettings(l));
    } else {
        for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* v = std::getenv(var);
            if (!v || !*v) continue;
            if (std::strncmp(v, "pt_BR", 5) == 0) linhagrafo::SetFormatSettings(linhagrafo::BrazilianFormatSettings());
            break;
        }
    }
    UseDesignerLanguage();
    QApplication::setApplicationName("lndesigner");
    linhagrafo::InstallDesigner();
    const int status = RunWindow(form);
    linhagrafo::EndQtApplication();
    return status;
}
