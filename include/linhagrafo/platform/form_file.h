#pragma once
// Form files: the component tree of a form in the text syntax of .dfm/.lfm files, read and written
// through the published-property tables (typinfo.h) only.
//
//   object Report1: TReport
//     Caption = 'Vendas'#13#10'do m'#234's'
//     Font.FontSize = fsz12Cpp
//     Cells = <
//       item
//         Text = 'Nome'
//       end>
//     SQL.Strings = (
//       'select *'
//       'from CLIENTES')
//     DataSet = Query1
//     OnPrint = PrintTotals
//     object Band1: TBand
//     end
//   end
//
// A form is a root component; every nested object is created with the root as owner, in the stored
// order, and a nested control gets the enclosing control as its parent. References and event
// handlers are stored by name and resolved once the whole text is read; then every component
// read gets EndLoading (and so Loaded), in creation order.
//
// Texts are Windows-1252 bytes: the writer puts printable ASCII inside quotes and every other byte
// as #nnn, so a written form is plain ASCII; the reader also takes raw 8-bit bytes inside quotes.
// A text is read as UTF-8 when it starts with a UTF-8 byte-order mark, or when every non-ASCII
// byte in it is part of well-formed UTF-8; it is then converted to Windows-1252, and a character
// without a Windows-1252 form is an EFormError naming its line, column and code point. Any other
// text is Windows-1252, as files from Windows are.
// The writer ends lines with LF; the reader takes LF, CR LF or CR.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

// A form that cannot be read or written. The message starts with the source name and the line
// ("report.lfm:12: unknown property 'Foo' of TBar"); errors of writing have line 0 and no prefix
// but the file name when there is one.
class LINHAGRAFO_EXPORT EFormError : public Exception {
public:
    EFormError(const std::string& SourceName, int Line, const std::string& Text);
    const std::string& SourceName() const { return FSourceName; }
    // Line of the text, from 1; 0 when the error belongs to no line.
    int Line() const { return FLine; }
    // The message without the "name:line: " prefix.
    const std::string& Text() const { return FText; }

private:
    std::string FSourceName;
    int FLine;
    std::string FText;
};

// What a form being read offers to its components: the file it comes from and its folder. Set for
// the whole of a load, including the Loaded calls at its end; loads nest (a component that loads
// another form in Loaded sees that form's context until it returns).
class LINHAGRAFO_EXPORT TFormLoadContext {
public:
    TFormLoadContext(std::string SourceName, std::string Directory);
    ~TFormLoadContext();
    TFormLoadContext(const TFormLoadContext&) = delete;
    TFormLoadContext& operator=(const TFormLoadContext&) = delete;

    // The context of the load running in this thread, or null outside loading.
    static const TFormLoadContext* Current();
    const std::string& SourceName() const { return FSourceName; }
    // Folder of the form file without a final "/"; empty for a text with no folder (then relative
    // names stay relative to the working folder).
    const std::string& Directory() const { return FDirectory; }

private:
    std::string FSourceName;
    std::string FDirectory;
    const TFormLoadContext* FPrevious;
};

// A file name stored in a form, made usable: a relative name is taken against the folder of the
// form being loaded. Absolute and empty names, and any name outside loading, come back unchanged.
// Components keep the name as stored (so writing the form gives it back) and resolve it when they
// use it during the load, typically in Loaded.
LINHAGRAFO_EXPORT std::string ResolveFormPath(const std::string& Path);

// Limits that keep the reader safe on any input: deeper nesting (objects, collection items,
// lists) is an error, never a stack overflow.
constexpr int MaxFormNesting = 64;

// Reads Text (the contents of a form; SourceName names it in messages) and creates its root, of
// the class stored in the text. BaseDir is the folder for ResolveFormPath; empty takes the folder
// of SourceName. On any error raises EFormError and deletes everything it created.
// Without an owner the caller gets the root, which owns (and frees) every component of the form.
LINHAGRAFO_EXPORT std::unique_ptr<TComponent> ReadForm(std::string_view Text, const std::string& SourceName,
                                     const std::string& BaseDir = {});
// With an owner, the root belongs to Owner, which frees it; the pointer is for the caller's use.
LINHAGRAFO_EXPORT TComponent* ReadForm(std::string_view Text, const std::string& SourceName, TComponent& Owner,
                     const std::string& BaseDir = {});
// A null owner is the first form: say so by leaving the owner out.
LINHAGRAFO_EXPORT TComponent* ReadForm(std::string_view, const std::string&, std::nullptr_t, const std::string& = {}) = delete;

// Reads Text into an existing root: its properties are set and the stored objects are created
// owned by it. The stored class must be Root's class or an ancestor of it. On an error raises
// EFormError, deletes every component the read created and puts Root's published properties back
// as they were (event handlers bound in code without a name may be lost if the text named one
// for the root).
LINHAGRAFO_EXPORT void ReadFormInto(std::string_view Text, const std::string& SourceName, TComponent& Root,
                  const std::string& BaseDir = {});

// File versions of the two above. A file that cannot be read raises EFormError (line 0) with the
// system's reason.
LINHAGRAFO_EXPORT std::unique_ptr<TComponent> LoadForm(const std::string& FileName);
LINHAGRAFO_EXPORT TComponent* LoadForm(const std::string& FileName, TComponent& Owner);
LINHAGRAFO_EXPORT void LoadFormInto(const std::string& FileName, TComponent& Root);

// The text of Root and of every component it owns, nested by parent control. Properties at their
// default value (TPropInfo::IsStored), empty string lists and empty collections are left out.
// Raises EFormError for a reference to a component outside the form or without a name, and for a
// float that is not finite.
LINHAGRAFO_EXPORT std::string WriteForm(const TComponent& Root);

// Writes the form to FileName in one step (temporary file, then rename): the old file stays whole
// when writing fails. Raises EFormError as WriteForm does and for a file that cannot be written.
LINHAGRAFO_EXPORT void SaveForm(const TComponent& Root, const std::string& FileName);

}  // namespace linhagrafo
