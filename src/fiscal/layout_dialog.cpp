/*
 * Supports a dialog for picking a model file: its stored settings, the list of models in a folder,
 * and the component that shows the form. ReadModelDialogSettings supplies the folder and an
 * extension per layout type, and ListModelFiles turns a folder and an extension into sorted
 * entries. TLayOutDialog runs the registered form with itself as the argument and judges the
 * outcome by the form's result and FFileName.
 */
#include "linhagrafo/fiscal/layout_dialog.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/ui.h"

namespace linhagrafo {

namespace fs = std::filesystem;

const TEnumInfo& LNLayoutTypeInfo() {
    static const TEnumInfo info{"TLNLayoutType", {"ltNotaFiscal", "ltPedido", "ltCobranca"}};
    return info;
}

const std::string& TModelDialogSettings::Extension(TLNLayoutType Kind) const {
    if (Kind == ltPedido) return PedVdaExt;
    if (Kind == ltCobranca) return DupExt;
    return ModeloExt;
}

// An empty HOME counts as unset; the user database is asked next, and the root folder is the last
// resort.
std::string DefaultModelFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

namespace {

TRegistry UserSettings(const std::string& ConfigFolder) {
    return ConfigFolder.empty() ? TRegistry(srUser) : TRegistry(srUser, ConfigFolder);
}

// A null key, a missing value and a value that is not a string all give the default.
std::string ReadText(const TRegKey* Key, const char* Name, const std::string& Default) {
    const TRegValue* v = Key ? Key->FindValue(Name) : nullptr;
    return v && v->Type == rvString ? v->Data : Default;
}

}  // namespace

TModelDialogSettings ReadModelDialogSettings(const std::string& ConfigFolder) {
    TRegistry reg = UserSettings(ConfigFolder);
    // Reading alone never creates the key: a person who only looked at the list leaves no trace.
    const TRegKey* key = reg.File().Read().FindKey(ModelDialogKey);
    TModelDialogSettings s;
    s.Folder = ReadText(key, "SaveFilesDir", DefaultModelFolder());
    for (auto [name, ext] : {std::pair{"ModeloExt", &s.ModeloExt}, {"DupExt", &s.DupExt}, {"PedVdaExt", &s.PedVdaExt}}) {
        *ext = ReadText(key, name, *ext);
        // The limit counts the dot: ".ntfx" becomes ".ntf".
        if (ext->size() > 4) ext->resize(4);
    }
    return s;
}

void SaveModelFolder(const std::string& Folder, const std::string& ConfigFolder) {
    TRegistry reg = UserSettings(ConfigFolder);
    reg.OpenKey(std::string("\\") + ModelDialogKey, true);
    reg.WriteString("SaveFilesDir", Folder);
}

// Leaves exactly one "/" at the joint: "/a//" with "/b" gives "/a/b", and "/" with "b" gives "/b".
// An empty folder returns the name unchanged.
std::string JoinModelPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty()) return Name;
    std::string path = Folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path != "/") path += '/';
    size_t start = 0;
    while (start < Name.size() && Name[start] == '/') ++start;
    return path + Name.substr(start);
}

std::string TModelFileEntry::ModifiedText() const { return DateTimeToStr(Modified); }

namespace {

// Returns 0 when the time cannot be converted, so one odd file stamp does not stop the listing.
TDateTime LocalDateTime(const timespec& When) {
    std::tm t{};
    const std::time_t secs = When.tv_sec;
    if (!::localtime_r(&secs, &t)) return 0;
    TDateTime date = 0, time = 0;
    // The C library counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    if (!TryEncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, date)) return 0;
    // A leap second (tm_sec 60) is shown as the second before it.
    TryEncodeTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59), 0, time);
    return date + time;
}

}  // namespace

// Errors go into ec instead of being thrown: a folder that cannot be opened gives an empty list,
// and a failure midway keeps the entries found so far.
std::vector<TModelFileEntry> ListModelFiles(const std::string& Folder, const std::string& Extension) {
    std::vector<TModelFileEntry> list;
    if (Folder.empty() || Extension.empty()) return list;
    std::error_code ec;
    fs::directory_iterator it(Folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A file named just ".ntf" would have nothing left to show once the extension is cut off.
        if (name.size() <= Extension.size()) continue;
        const std::string ext = name.substr(name.size() - Extension.size());
        if (!SameText(ext, Extension)) continue;
        // A folder or a device is never a model; a link to a model file is.
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        list.push_back({name.substr(0, name.size() - Extension.size()), it->path().string(), LocalDateTime(st.st_mtim)});
    }
    std::sort(list.begin(), list.end(), [](const TModelFileEntry& a, const TModelFileEntry& b) {
        // Names differing only in letter case are ordered by full path, so the result does not
        // depend on the order in which the folder is read.
        const std::string x = UpperCase(a.Name), y = UpperCase(b.Name);
        return x != y ? x < y : a.FileName < b.FileName;
    });
    return list;
}

LG_DEFINE_CLASS(TLayOutDialog, TComponent, [](auto& c) {
    c.String("Title", &TLayOutDialog::Title, &TLayOutDialog::SetTitle).DefaultText("Abrir Modelo...");
    c.template Enumeration<TLNLayoutType>("LayoutType", LNLayoutTypeInfo(), &TLayOutDialog::LayoutType,
                                          &TLayOutDialog::SetLayoutType)
        .Default(ltNotaFiscal);
})

TLayOutDialog::TLayOutDialog(TComponent* AOwner) : TComponent(AOwner) {}

// A value outside the known types is ignored and the former one stays.
void TLayOutDialog::SetLayoutType(TLNLayoutType Value) {
    if (Value >= ltNotaFiscal && Value <= ltCobranca) FLayoutType = Value;
}

bool TLayOutDialog::Execute() {
    // Cleared before showing, so a name from an earlier run cannot pass as a new choice, and again
    // after a cancel, so a name set by the form does not outlive it.
    FFileName.clear();
    const bool chosen = UI().ShowForm(ModelDialogFormClass, this) == mrOk;
    if (!chosen) FFileName.clear();
    return chosen && !FFileName.empty();
}

}  // namespace linhagrafo
