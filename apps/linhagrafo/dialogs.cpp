/*
 * Puts the manager's driver dialogs behind functions that return an exit status, and holds the
 * test for whether a window can be opened at all. Both driver functions run that test before they
 * open anything. The dialogs do not report directly whether the person applied, so the result is
 * worked out afterwards: editing compares the models before and after, adding looks at the name
 * that was filled in.
 */
#include "dialogs.h"

#include "cli.h"
#include "linhagrafo/config.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "page_images.h"

namespace linhagrafo::cli {

void RequireDialogs(const std::string& What) {
#ifdef LINHAGRAFO_HAVE_QT
    if (!DisplayNamed())
        throw Exception(TrFormat("%1 opens a window, and there is no display to open it on: neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set",
                                 {What}));
    // Reached only with a display named, so Qt is not started where it could not open a window.
    UseQtWindows();
#else
    throw Exception(TrFormat("%1 opens a window: this linhagrafo was built without the Qt layer (LINHAGRAFO_WITH_QT=OFF)",
                             {What}));
#endif
}

namespace {

std::vector<std::string> ModelNames(const TPrinterDriverManager& M) {
    std::vector<std::string> names;
    for (int i = 0; i < M.DriverCount(); ++i) names.push_back(M.GetDriverName(i));
    return names;
}

}  // namespace

int EditDrivers(const std::string& Name) {
    TPrinterDriverManager& m = PrnManager();
    const std::string wanted = Name.empty() ? m.DriverName() : Utf8ToCp1252(Name);
    // Stays -1 when nothing matches. A name that was given is then an error, raised before the
    // display test; a selected driver that is not in the list falls back to the first model.
    int index = -1;
    for (int i = 0; i < m.DriverCount(); ++i)
        if (SameText(m.GetDriverName(i), wanted)) index = i;
    if (index < 0 && !Name.empty())
        throw Exception(TrFormat("no driver named \"%1\" (see 'linhagrafo drivers list')", {Name}));
    RequireDialogs("linhagrafo drivers edit");
    const std::vector<std::string> before = ModelNames(m);
    // Applied or not shows only in what the editor left: the manager saves an applied edit.
    const std::string stored = [&] {
        std::string bytes;
        for (const auto& [name, item] : m.DriverList()) bytes += item->Page.ToBytes();
        return bytes;
    }();
    m.Edit(index < 0 ? 0 : index);
    std::string after;
    for (const auto& [name, item] : m.DriverList()) after += item->Page.ToBytes();
    // Names are compared as well as page bytes, because the joined bytes hold no map keys:
    // renaming a model while its page stays equal would otherwise look like no change.
    if (after == stored && ModelNames(m) == before) {
        Status() << Tr("nothing changed") << '\n';
        return 1;
    }
    Status() << Tr("saved the drivers:");
    for (const auto& n : ModelNames(m)) Status() << ' ' << Cp1252ToUtf8(n);
    Status() << '\n';
    return 0;
}

int AddDriver() {
    RequireDialogs("linhagrafo drivers add");
    std::string name;
    // Add receives the name by reference, and a name still empty afterwards means that no model
    // was created.
    PrnManager().Add(name);
    if (name.empty()) {
        Status() << Tr("no driver added") << '\n';
        return 1;
    }
    Status() << TrFormat("created %1", {Cp1252ToUtf8(name)}) << '\n';
    return 0;
}

}  // namespace linhagrafo::cli
