#pragma once
// Choosing a model file: TLayOutDialog is the component applications drop on a form; Execute shows
// the model dialog of the user-interaction provider (the Qt one shows TFmModDlg), which lists the
// models of one kind in the user's model folder with their modification dates. The folder and
// the three kinds' extensions are shared with the model editor program in the user settings:
//   HKEY_CURRENT_USER\Software\KRV\Formista\Directory
//     "SaveFilesDir"  the model folder (default: the user's home folder); the only value written
//     "ModeloExt"     invoice models   (default ".NTF")
//     "DupExt"        billing notes    (default ".DUP")
//     "PedVdaExt"     order models     (default ".MPD")
// Extensions are cut to 4 characters. The lists and the settings are plain code here, so the
// rules are tested without a window.
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

enum TLNLayoutType : int { ltNotaFiscal, ltPedido, ltCobranca };
LINHAGRAFO_EXPORT const TEnumInfo& LNLayoutTypeInfo();

inline constexpr const char* ModelDialogFormClass = "TFmModDlg";
inline constexpr const char* ModelDialogKey = "Software\\KRV\\Formista\\Directory";

struct LINHAGRAFO_EXPORT TModelDialogSettings {
    std::string Folder;  // SaveFilesDir
    std::string ModeloExt = ".NTF";
    std::string DupExt = ".DUP";
    std::string PedVdaExt = ".MPD";

    // The extension of Kind's models: orders, billing notes, and invoices for any other kind.
    const std::string& Extension(TLNLayoutType Kind) const;
};

// The settings of the user root in ConfigFolder (SettingsFolder() when empty); absent values take
// their defaults, values of another type too. Settings errors propagate (ESettingsError).
LINHAGRAFO_EXPORT TModelDialogSettings ReadModelDialogSettings(const std::string& ConfigFolder = {});
// Writes Folder as "SaveFilesDir", at once.
LINHAGRAFO_EXPORT void SaveModelFolder(const std::string& Folder, const std::string& ConfigFolder = {});
// The default model folder: the user's home folder ($HOME, else the password database's).
LINHAGRAFO_EXPORT std::string DefaultModelFolder();

// Folder and a file name joined with exactly one "/" ("/m" + "NOTA.NTF", "/m/" + "NOTA.NTF" and
// "" + "NOTA.NTF" give "/m/NOTA.NTF", "/m/NOTA.NTF", "NOTA.NTF").
LINHAGRAFO_EXPORT std::string JoinModelPath(const std::string& Folder, const std::string& Name);

struct LINHAGRAFO_EXPORT TModelFileEntry {
    std::string Name;      // the file name without its extension: the row's caption
    std::string FileName;  // the full name of the file, as found
    TDateTime Modified = 0;  // local modification time
    // Modified in the locale's date and time format (DateTimeToStr).
    std::string ModifiedText() const;
};

// The regular files of Folder whose names end in Extension (letter case ignored, as the model
// editor's platform matched them), sorted by Name. A folder that does not exist or cannot be read
// gives an empty list.
LINHAGRAFO_EXPORT std::vector<TModelFileEntry> ListModelFiles(const std::string& Folder, const std::string& Extension);

class LINHAGRAFO_EXPORT TLayOutDialog : public TComponent {
    LG_DECLARE_CLASS(TLayOutDialog)
public:
    explicit TLayOutDialog(TComponent* AOwner);

    // Caption of the dialog (UTF-8), "Abrir Modelo..." by default.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TLNLayoutType LayoutType() const { return FLayoutType; }
    void SetLayoutType(TLNLayoutType Value);

    // Shows the model dialog; true when a model was chosen, whose full name is then FileName.
    bool Execute();
    // The chosen model file, or empty.
    const std::string& FileName() const { return FFileName; }
    // The dialog's answer (the form sets it).
    void SetFileName(const std::string& Value) { FFileName = Value; }

private:
    std::string FTitle = "Abrir Modelo...";
    TLNLayoutType FLayoutType = ltNotaFiscal;
    std::string FFileName;
};

}  // namespace linhagrafo
