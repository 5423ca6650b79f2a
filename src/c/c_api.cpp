// The C interface: every call catches what the C++ library throws and keeps its message for
// lg_last_error; handles own the form they read and what the program gave them.
#include "linhagrafo/c/linhagrafo.h"

#include <dlfcn.h>

#include <cctype>
#include <clocale>
#include <locale.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <cerrno>
#include <cstring>

#include "c_datasets.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_info.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/report.h"

namespace fs = std::filesystem;
using namespace linhagrafo;

namespace {

// Each thread has its own message, so a failure on one thread is neither seen nor overwritten by
// calls on another. lg_last_error must therefore be asked on the thread that made the failing
// call.
thread_local std::string tLastError;

// Runs use the process's printer choices (the driver manager), so they are taken one at a time;
// the form running is the one whose callbacks the events reach.
std::recursive_mutex gRunMutex;
// Null while no run is under way. TRunScope sets it and puts the earlier value back, both while it
// holds gRunMutex; Dispatch reads it to find the bindings to use.
lg_form* gRunning = nullptr;

// Hands Status back so that a caller can store the message and return in one statement. The
// interface functions call it directly for null arguments, before they enter ReturningStatus.
lg_status Fail(lg_status Status, const std::string& Message) {
    tLastError = Message;
    return Status;
}

// Runs Body, turning whatever it throws into a status and the message of lg_last_error.
template <class F>
lg_status ReturningStatus(F&& Body) {
    // The order of the handlers decides the result. std::bad_alloc is itself a std::exception, so
    // the narrower types have to be tried first or they would lose their own status or message.
    try {
        Body();
        // Cleared after Body, not before it: a callback that Body runs may itself have made a
        // failing call, such as lg_row_set, and its message must not outlive a call that
        // succeeded.
        tLastError.clear();
        return LG_OK;
    } catch (const lg_capi::TNotFound& e) {
        return Fail(LG_NOT_FOUND, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(LG_ERROR, "out of memory");
    } catch (const std::exception& e) {
        return Fail(LG_ERROR, e.what());
    } catch (...) {
        // An exception of any type at all has to stop here, since the callers are C code and
        // cannot unwind it.
        return Fail(LG_ERROR, "unknown error");
    }
}

// Null becomes the empty string, because building a std::string from a null pointer is undefined.
std::string Text(const char* S) { return S ? std::string(S) : std::string(); }

}  // namespace

// Owns the component tree through Root, so deleting the form deletes the datasets and reports in
// it. Pointers to its components must not be kept beyond lg_form_free, nor beyond a call that
// replaces a dataset.
struct lg_form {
    std::unique_ptr<TComponent> Root;
    std::string FileName;
    // User is handed back to Callback untouched and is not owned here, so the program must keep
    // what it points to alive for as long as the binding can be called.
    struct TBinding {
        lg_event_fn Callback;
        void* User;
    };
    std::map<std::string, TBinding> Bindings;  // by upper-cased handler name
    // An absent value leaves the driver manager's own choice in force for the run, which an empty
    // string would not do. When both OutFile and Printer are set, TRunScope follows OutFile and
    // does not look at Printer.
    std::optional<std::string> Driver, Printer, OutFile;
    std::string Returned;  // the text a call hands back, valid until the next call
};

// Made on the stack for one call of the program's row callback and borrowing the dataset's value
// vector. The program must not keep the pointer after its callback returns.
struct lg_row {
    lg_capi::TStreamDataSet* DataSet;
    int64_t Index;
    std::vector<TFieldValue>* Values;
    std::string Error;
    bool Failed = false;
};

// Made on the stack by Dispatch for one callback. Text and Flag point at the report's own
// variables, so a change made through them reaches the report at once; the one the event lacks is
// null, and that is how the lg_event functions tell the events apart.
struct lg_event {
    lg_form* Form;
    const char* Kind;
    TPersistent* Sender;
    std::string* Text;  // OnPrint
    bool* Flag;         // BeforePrint, OnNeedData, OnGetData, OnEvaluateExpression
    // Shared by the functions that return text from an event: asking for the sender and then for
    // the text overwrites the first answer. The program copies what it needs to keep.
    std::string Returned;
    std::string Error;
    bool Failed = false;
};

namespace lg_capi {

// ---------------------------------------------------------------- values

TFieldType FieldTypeOf(lg_kind Kind) {
    // LG_NULL is a kind of value and not of field, so it ends in the default branch with the
    // unknown numbers.
    switch (Kind) {
        case LG_TEXT: return ftString;
        case LG_INTEGER: return ftLargeint;
        case LG_FLOAT: return ftFloat;
        case LG_DECIMAL: return ftBCD;
        case LG_BOOLEAN: return ftBoolean;
        case LG_DATE: return ftDate;
        case LG_DATETIME: return ftDateTime;
        case LG_MEMO: return ftMemo;
        default: throw TInvalid("a field's kind must be one of LG_TEXT to LG_MEMO");
    }
}

TFieldValue ValueOf(const lg_value& V, TFieldType Type, const std::string& FieldName) {
    // A negative length means that the text ends at its NUL; otherwise exactly that many bytes are
    // taken, which allows text without a terminator or with NULs inside. A null pointer reads as
    // empty text, whatever the length says.
    const auto text = [&]() -> std::string_view {
        if (!V.text) return {};
        return V.length < 0 ? std::string_view(V.text) : std::string_view(V.text, static_cast<size_t>(V.length));
    };
    TFieldValue r;
    switch (V.kind) {
        // A null leaves before the conversion at the end, so it stays an unset value for a field
        // of any type.
        case LG_NULL: return r;
        case LG_TEXT:
        case LG_MEMO:
        // Decimals travel as text, as a binary floating-point number could not hold a value such
        // as 0.10 exactly.
        case LG_DECIMAL: r = Utf8ToCp1252(text()); break;
        case LG_INTEGER: r = V.integer; break;
        case LG_FLOAT: r = static_cast<long double>(V.number); break;
        case LG_BOOLEAN: r = V.integer != 0; break;
        case LG_DATE:
        case LG_DATETIME: {
            std::string s(text());
            // Accepts the common form with a space between date and time: in "2026-01-31 10:20:30"
            // the space is at index 10 and becomes the T of ISO 8601. A bare "2026-01-31" has only
            // 10 characters and is left as it is.
            if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
            const auto moment = ParseIsoDateTime(s);
            if (!moment) throw Exception("field " + FieldName + ": '" + s + "' is no ISO 8601 date or date-time");
            r = static_cast<long double>(*moment);
            break;
        }
        default: throw TInvalid("field " + FieldName + ": a value's kind must be one of LG_NULL to LG_MEMO");
    }
    // The value's kind need not match the field's. An LG_INTEGER given to an LG_TEXT field, for
    // example, was stored as an integer above and is brought to the field's type here.
    ConvertToFieldType(r, Type);
    return r;
}

}  // namespace lg_capi

using namespace lg_capi;

namespace {

// ---------------------------------------------------------------- form walking

void ForEachComponent(TComponent& Root, const std::function<void(TComponent&)>& Visit) {
    // A parent is visited before what it owns, depth first. Every lookup by name or by index in
    // this interface uses this order, so "the first" component means the first one met here.
    Visit(Root);
    for (TComponent* c : Root.ComponentList()) ForEachComponent(*c, Visit);
}

// Every reference to From in Obj, its owned sub-objects and collection items, pointed at To.
void Repoint(TPersistent& Obj, TComponent* From, TComponent* To, std::set<const TPersistent*>& Seen) {
    // An object already seen is left at once. This ends the recursion where sub-objects lead back
    // to each other and spares repeated work when two owners reach the same one.
    if (!Seen.insert(&Obj).second) return;
    for (const TPropInfo* p : Obj.ClassInfo().AllProps()) {
        switch (p->Kind) {
            case TPropKind::Reference:
                // A reference is redirected but not followed, since the component it points to is
                // not owned by this object; Replace reaches the form's components through its own
                // walk.
                if (p->GetObj(&Obj) == From) p->SetObj(&Obj, To);
                break;
            case TPropKind::Object:
                if (TPersistent* sub = p->GetObj(&Obj)) Repoint(*sub, From, To, Seen);
                break;
            case TPropKind::Collection:
                if (auto* items = dynamic_cast<TCollection*>(p->GetObj(&Obj)))
                    for (int i = 0; i < items->Count(); ++i) Repoint(*items->Items(i), From, To, Seen);
                break;
            default: break;
        }
    }
}

TDataSet* FindDataSet(lg_form& Form, const std::string& Name) {
    // The name and the type are tested together: a component of that name that is no dataset
    // leaves found null, and the walk goes on. Names are compared without regard to case.
    TDataSet* found = nullptr;
    ForEachComponent(*Form.Root, [&](TComponent& c) {
        if (!found && SameText(c.Name(), Name)) found = dynamic_cast<TDataSet*>(&c);
    });
    if (!found) throw TNotFound(Form.FileName + " has no dataset called '" + Name + "'");
    return found;
}

// The names of the :NAME parameters of a query's statement, "A;B" (none for another dataset).
std::string ParamNamesOf(const TDataSet& Query) {
    const auto* q = dynamic_cast<const TQueryParamsAccess*>(&Query);
    std::string names;
    if (q)
        for (const std::string& n : q->ParamNames()) names += (names.empty() ? "" : ";") + n;
    return names;
}

// The persistent fields of Old (display formats and labels) go to Replacement; they apply to its
// fields as they are defined, so this comes before the definitions.
void MoveFieldComponents(TDataSet* Old, TDataSet* Replacement) {
    // The list is copied before the loop, because SetDataSet moves a field from one dataset to the
    // other and may change the list that Old holds.
    const std::vector<TFieldComponent*> fields = Old->FieldComponents();
    for (TFieldComponent* f : fields) f->SetDataSet(Replacement);
}

// Puts Replacement in the place of Old: every reference, the name; Old goes.
void Replace(lg_form& Form, TDataSet* Old, TDataSet* Replacement) {
    // One set serves the whole walk, so a sub-object reached from several components is handled
    // once. Old is skipped because it is about to be deleted.
    std::set<const TPersistent*> seen;
    ForEachComponent(*Form.Root, [&](TComponent& c) {
        if (&c != Old && &c != Replacement) Repoint(c, Old, Replacement, seen);
    });
    // The name has to be copied while Old still exists. Old is deleted before Replacement takes
    // the name, so the form does not hold two components with the same name, and after the
    // references have moved, so none of those is left dangling.
    const std::string name = Old->Name();
    delete Old;
    Replacement->SetName(name);
}

// The program's dataset of that name: made in place of the form's one at the first definition.
struct TFed {
    // The two vectors run in parallel: Types[i] is the type of the field called Names[i].
    std::vector<std::string> Names;
    std::vector<TFieldType> Types;
};

// Returns copies, which stay valid when the dataset is replaced. A dataset of another class gives
// empty lists, which lg_dataset_stream takes as "not defined yet".
TFed DefsOf(const TDataSet& D) {
    TFed f;
    if (const auto* m = dynamic_cast<const TProgramDataSet*>(&D)) {
        f.Names = m->DefNames();
        f.Types = m->DefTypes();
    }
    return f;
}

}  // namespace

// ---------------------------------------------------------------- events

namespace {

// The handlers a form names whose property is one of these get a handler of the C interface,
// which calls the callback the program bound to that name on the form that is running.
enum class TEventKind { Text, Flag, Notify };

// The keys are in upper case, so a property name must go through UpperCase before the lookup. The
// kind fixes the handler's signature: Text adds a string the callback may change, Flag adds a
// bool, and Notify passes the sender alone.
const std::map<std::string, TEventKind>& EventKinds() {
    static const std::map<std::string, TEventKind> kinds = {
        {"ONPRINT", TEventKind::Text},          {"BEFOREPRINT", TEventKind::Flag},
        {"ONNEEDDATA", TEventKind::Flag},       {"ONGETDATA", TEventKind::Flag},
        {"ONEVALUATEEXPRESSION", TEventKind::Flag}, {"AFTERPRINT", TEventKind::Notify},
        {"ONSTARTPAGE", TEventKind::Notify},    {"ONENDPAGE", TEventKind::Notify},
        {"ONCALCNOTA", TEventKind::Notify},
    };
    return kinds;
}

// Keeps values that are no handler name out of the registry, such as a number, a quoted string or
// nothing at all. The casts to unsigned char are needed because isalnum and isdigit are undefined
// for negative values, which accented bytes can give.
bool IsIdentifier(const std::string& S) {
    if (S.empty() || std::isdigit(static_cast<unsigned char>(S[0]))) return false;
    for (char c : S)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

void Dispatch(const std::string& Handler, const char* Kind, TPersistent* Sender, std::string* Text, bool* Flag) {
    // With no run under way, or no callback bound to the name, the event does nothing and the
    // report's text or flag keeps its value. A form can thus be printed with some of its handlers
    // unbound.
    lg_form* form = gRunning;
    if (!form) return;
    const auto it = form->Bindings.find(UpperCase(Handler));
    if (it == form->Bindings.end()) return;
    lg_event ev{form, Kind, Sender, Text, Flag, {}, {}, false};
    it->second.Callback(it->second.User, &ev);
    // The failure is raised after the callback has returned, so the exception does not have to
    // unwind through the program's C frames. It then travels up through the report and ends the
    // run with the program's message.
    if (ev.Failed) throw Exception(ev.Error.empty() ? "handler " + Handler + " failed" : ev.Error);
}

// Registers the C interface's handler for every handler name of the form text that no program
// registered, with the signature of the event property that names it.
void RegisterFormHandlers(const std::string& FormText) {
    // Looking a name up and registering it must be one step; without the lock, two threads loading
    // forms could both find the same name free.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::istringstream in(FormText);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign: "  OnPrint = TotalPrint" gives the property OnPrint and
        // the handler TotalPrint. Lines without the sign, or whose property is not in EventKinds,
        // are passed over.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string prop = Trim(line.substr(0, eq)), handler = Trim(line.substr(eq + 1));
        const auto kind = EventKinds().find(UpperCase(prop));
        if (kind == EventKinds().end() || !IsIdentifier(handler)) continue;
        // A handler that is already registered stays, whether the program or an earlier form
        // brought it. One registration can serve several forms, because it holds the handler's
        // name and no form; Dispatch finds the form when the event happens.
        if (TEventRegistry::Instance().Find(handler)) continue;
        static const char* const KindNames[] = {"OnPrint", "BeforePrint", "OnNeedData", "OnGetData",
                                                "OnEvaluateExpression", "AfterPrint", "OnStartPage",
                                                "OnEndPage", "OnCalcNota"};
        // The handlers below keep this pointer for as long as they are registered, so it must
        // point to a literal and not into line or prop. It also gives the callback one fixed
        // spelling: a form that writes ONPRINT still reports OnPrint.
        const char* name = "";
        for (const char* k : KindNames)
            if (SameText(k, prop)) name = k;
        switch (kind->second) {
            case TEventKind::Text:
                // handler and name are captured by value, since the loop's variables are gone when
                // the event is raised.
                TEventRegistry::Instance().Register(
                    handler, std::function<void(TPersistent*, std::string&)>([handler, name](TPersistent* S, std::string& T) {
                        Dispatch(handler, name, S, &T, nullptr);
                    }));
                break;
            case TEventKind::Flag:
                TEventRegistry::Instance().Register(
                    handler, std::function<void(TPersistent*, bool&)>(
                                 [handler, name](TPersistent* S, bool& F) { Dispatch(handler, name, S, nullptr, &F); }));
                break;
            case TEventKind::Notify:
                TEventRegistry::Instance().Register(
                    handler, std::function<void(TPersistent*)>(
                                 [handler, name](TPersistent* S) { Dispatch(handler, name, S, nullptr, nullptr); }));
                break;
        }
    }
}

std::string ReadFile(const std::string& Name) {
    std::error_code ec;
    // A folder is refused by name, because on Linux opening one as a stream can succeed and fail
    // only at the reading. With the error code given, a path that does not exist yields false here
    // and is reported by the open below.
    if (fs::is_directory(Name, ec)) throw EFormError(Name, 0, "is a folder, not a form file");
    std::ifstream in(Name, std::ios::binary);
    if (!in) throw EFormError(Name, 0, std::string("cannot open: ") + std::strerror(errno));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class T>
T& FindComponent(lg_form& Form, const char* Name) {
    T* found = nullptr;
    ForEachComponent(*Form.Root, [&](TComponent& c) {
        if (found) return;
        // A null Name accepts the first component of the type, so a form with a single report
        // needs no report name. The cast also accepts classes derived from T.
        if (auto* t = dynamic_cast<T*>(&c); t && (!Name || SameText(c.Name(), Name))) found = t;
    });
    if (!found)
        throw TNotFound(Form.FileName + (Name ? " has no " + T::StaticClassInfo().Name + " called '" + std::string(Name) + "'"
                                              : " has no " + T::StaticClassInfo().Name));
    return *found;
}

void OpenDataSet(TDataSet& Data, int Depth) {
    // A dataset that is already open is left alone, so a master shared by several details is
    // opened once, whichever of them is met first.
    if (Data.Active()) return;
    // A dataset becomes active after its masters, so in a loop none ever would and the recursion
    // would not end. The count starts at 0 and stops the chain at 33, which is deeper than a real
    // form is expected to nest.
    if (Depth > 32) throw Exception("dataset " + Data.Name() + ": its masters form a loop");
    // The master is opened first because a detail takes its selection from the master's current
    // record.
    if (TDataSource* src = Data.MasterDataSource())
        if (TDataSet* master = src->DataSet()) OpenDataSet(*master, Depth + 1);
    Data.Open();
}

// The scope of one run: the form's output choices in the driver manager (kept in memory, never
// written to the user's settings), the datasets open, the events reaching this form's callbacks.
class TRunScope {
public:
    // The members are initialised in the order of their declaration, so the lock is held before
    // gRunning is read, and it is released after the destructor has restored everything. The mutex
    // is recursive, so a callback may start another run on the same thread; FPrevious then brings
    // the outer form back.
    explicit TRunScope(lg_form& Form) : FLock(gRunMutex), FForm(Form), FPrevious(gRunning) {
        TPrinterDriverManager& m = PrnManager();
        FOutFile = m.OutFile();
        FDriver = m.DriverName();
        FIndex = m.PrinterIndex();
        FSave = m.SavesChoices();
        // Must come before the first change of driver or printer, or the choice of this one run
        // could be saved as the user's own.
        m.SetSaveChoices(false);
        gRunning = &Form;
        // A constructor that throws gets no destructor call, so what was changed up to that point
        // has to be undone here before the error goes on.
        try {
            if (Form.Driver) {
                if (!m.IsDriver(*Form.Driver)) throw TNotFound("no driver called '" + *Form.Driver + "'");
                m.SetDriverName(*Form.Driver);
            }
            if (Form.OutFile) {
                // A relative path is resolved against the folder that is current when the run
                // starts, not when lg_form_set_output_file was called. The printer that stands for
                // the file is then selected, as the name alone would not direct the output there.
                m.SetOutFileName(fs::absolute(*Form.OutFile).string());
                for (int i = 0; i < m.PrinterCount(); ++i)
                    if (m.PrinterInfo(i)->DeviceName == FileDeviceName) m.SetPrinterIndex(i);
            } else if (Form.Printer) {
                // The printer may be given by its display name or by its device name, in any case.
                // If several match, the last one is taken; -1 marks that none did.
                int found = -1;
                for (int i = 0; i < m.PrinterCount(); ++i)
                    if (SameText(m.PrinterDisplayName(i), *Form.Printer) ||
                        SameText(m.PrinterInfo(i)->DeviceName, *Form.Printer))
                        found = i;
                if (found < 0) throw TNotFound("no printer called '" + *Form.Printer + "'");
                m.SetPrinterIndex(found);
            }
            // Datasets are opened after the output choices have been accepted, so a wrong driver
            // or printer name fails before any query is run.
            ForEachComponent(*Form.Root, [](TComponent& c) {
                if (auto* d = dynamic_cast<TDataSet*>(&c)) OpenDataSet(*d, 0);
            });
        } catch (...) {
            Restore();
            throw;
        }
    }
    ~TRunScope() { Restore(); }

private:
    // Called from the destructor and from the constructor's error path, where a second exception
    // would end the process or hide the first one; errors are therefore dropped here.
    void Restore() noexcept {
        try {
            // Each run reads its datasets anew: a query with the parameters given since, the rows a
            // program streams from their first record.
            ForEachComponent(*FForm.Root, [](TComponent& c) {
                if (auto* d = dynamic_cast<TDataSet*>(&c)) d->Close();
            });
            TPrinterDriverManager& m = PrnManager();
            m.SetOutFileName(FOutFile);
            m.SetDriverName(FDriver);
            m.SetPrinterIndex(FIndex);
            // Saving is turned on again last, so that putting the old choices back is not itself
            // written to the user's settings.
            m.SetSaveChoices(FSave);
        } catch (...) {
        }
        // Outside the try block, so that it happens even when closing a dataset fails; otherwise
        // later events would reach a form whose run is over.
        gRunning = FPrevious;
    }
    std::unique_lock<std::recursive_mutex> FLock;
    lg_form& FForm;
    lg_form* FPrevious;
    std::string FOutFile, FDriver;
    int FIndex = -1;
    bool FSave = true;
};

// Counts the report's pages of a run through its OnEndPage, the form's own handler kept.
template <class F>
int CountingPages(TLinhagrafo& Report, F&& Run) {
    int pages = 0;
    const auto endPage = Report.OnEndPage.Handler();
    // The form's own handler runs first, and the page is counted afterwards if ValidPage holds.
    // Pages for which it is false pass through without adding to the count.
    Report.OnEndPage = [&](TPersistent* Sender) {
        if (endPage) endPage(Sender);
        if (Report.ValidPage()) ++pages;
    };
    // The handler above refers to local variables, so it must be taken off the report on both ways
    // out. Left in place, it would use a dead stack frame at the next page.
    try {
        Run();
    } catch (...) {
        Report.OnEndPage = endPage;
        throw;
    }
    Report.OnEndPage = endPage;
    return pages;
}

// File is the path of a page file of the preview's store and Number its page number there, which
// need not match its position in the list.
struct TPreviewPage {
    std::string File;
    int Number;
};

// A preview run of Report: its page files, in order, with their numbers.
std::vector<TPreviewPage> PreviewPages(TLinhagrafo& Report) {
    // Becomes true if the preview gets as far as showing itself; when Preview returns without
    // that, the run is treated as cancelled. The form's own OnShowPreview is set aside meanwhile
    // and is not called.
    bool finished = false;
    const auto show = Report.OnShowPreview.Handler();
    Report.OnShowPreview = [&](TPersistent*) { finished = true; };
    try {
        Report.Preview();
    } catch (...) {
        Report.OnShowPreview = show;
        throw;
    }
    Report.OnShowPreview = show;
    if (!finished) throw Exception("the preview of " + Cp1252ToUtf8(Report.Name()) + " was cancelled");
    std::vector<TPreviewPage> files;
    const TLNViewCtrl& store = *Report.PageStore();
    // A start page below 1 gives an empty list, and a page without a file is skipped, so the
    // numbers can have gaps. With start page 3, five pages in the store and none kept for page 4,
    // the result holds pages 3 and 5.
    for (int p = store.StartPage(); p >= 1 && p <= store.PageCount(); ++p)
        if (std::string page = store.GetPage(p); !page.empty()) files.push_back({std::move(page), p});
    return files;
}

// The Qt layer's drawing of page files, loaded the first time pictures are asked for: from beside
// this library (where the package installs the libraries and the build puts them), else by the
// loader's search.
using TDrawPages = int (*)(const char* const*, const int*, int, const char*, const char*, const char*, char*, size_t);

TDrawPages DrawPagesEntry() {
    // The static is set once, by the first call that succeeds. If the loading throws, C++ leaves
    // it unset and the next call tries again. The library is not closed afterwards, so the
    // function pointer stays good for the process.
    static const TDrawPages entry = [] {
        Dl_info self{};
        std::string beside;
        if (::dladdr(reinterpret_cast<void*>(&lg_version), &self) && self.dli_fname) {
            // dladdr gives the path of the library that holds lg_version. For "/usr/lib/x.so" the
            // part kept is "/usr/lib/", with its slash, so the name can be appended directly; a
            // path without a slash leaves it empty.
            beside = self.dli_fname;
            const size_t slash = beside.rfind('/');
            beside = slash == std::string::npos ? std::string() : beside.substr(0, slash + 1);
        }
        const std::string name = "liblinhagrafo-qt.so." + std::to_string(LINHAGRAFO_VERSION_MAJOR);
        void* qt = ::dlopen((beside + name).c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!qt) qt = ::dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!qt) {
            // dlerror describes the latest failure, so the message is that of the loader's search
            // and not of the attempt beside this library. It is read at once, as a later dl call
            // would replace it.
            const char* why = ::dlerror();
            throw Exception("pictures of pages need the Qt layer of Linhagrafo (" + name +
                            "), which cannot be loaded: " + (why ? why : "not found"));
        }
        auto* f = reinterpret_cast<TDrawPages>(::dlsym(qt, "linhagrafo_qt_draw_pages"));
        if (!f) throw Exception(name + " has no drawing of pages for the C interface");
        return f;
    }();
    return entry;
}

void DrawPages(const std::vector<TPreviewPage>& Pages, const char* PngDir, const char* PdfFile, const std::string& Title) {
    // The two arrays run in parallel and the first one borrows its strings from Pages, so Pages
    // must live until the drawing returns.
    std::vector<const char*> files;
    std::vector<int> numbers;
    for (const auto& p : Pages) {
        files.push_back(p.File.c_str());
        numbers.push_back(p.Number);
    }
    // The drawing reports failure through a non-zero result and this buffer, so no exception has
    // to pass between the two libraries. It starts empty in case nothing is written to it.
    char error[1024] = "";
    const std::string title = Cp1252ToUtf8(Title);
    if (DrawPagesEntry()(files.data(), numbers.data(), static_cast<int>(files.size()), PngDir, PdfFile, title.c_str(),
                         error, sizeof error) != 0)
        throw Exception(error);
}

}  // namespace

// ---------------------------------------------------------------- the interface

extern "C" {

const char* lg_version(void) { return LINHAGRAFO_VERSION_STRING; }

// The pointer belongs to the calling thread's message and is good until the next call on that
// thread that sets or clears it.
const char* lg_last_error(void) { return tLastError.c_str(); }

lg_status lg_set_locale(const char* locale) {
    return ReturningStatus([&] {
        const std::string name = Text(locale);
        const std::string lower = LowerCase(name);
        // Matches "pt_BR" with or without an encoding: "pt_BR.UTF-8" is lowered and starts with
        // "pt_br.". These settings do not depend on the locales installed on the system.
        if (lower == "pt_br" || lower.rfind("pt_br.", 0) == 0) {
            SetFormatSettings(BrazilianFormatSettings());
            return;
        }
        if (!name.empty() && !std::setlocale(LC_NUMERIC, nullptr)) throw TInvalid("cannot read the C library's locale");
        if (!name.empty()) {
            // A locale that is not installed would give the neutral settings without a word.
            locale_t probe = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
            if (!probe) throw TInvalid("the locale '" + name + "' is not installed (pt_BR is built in)");
            ::freelocale(probe);
        }
        SetFormatSettings(LocaleFormatSettings(name.c_str()));
    });
}

lg_status lg_set_fixed_clock(const char* moment) {
    // A null moment returns to the running clock. Text that cannot be parsed raises before
    // SetFixedClock, so an earlier fixed moment stays in force.
    return ReturningStatus([&] {
        if (!moment) {
            ClearFixedClock();
            return;
        }
        const auto when = ParseIsoDateTime(moment);
        if (!when) throw TInvalid(std::string("'") + moment + "' is no moment: write 2026-01-31T10:20:30 or 2026-01-31");
        SetFixedClock(*when);
    });
}

lg_status lg_form_load(const char* form_file, lg_form** form) {
    if (!form_file || !form) return Fail(LG_INVALID_ARGUMENT, "lg_form_load: a form file and a place for the form are needed");
    *form = nullptr;
    return ReturningStatus([&] {
        // Classes and handlers are registered before ReadForm, which needs them to build the
        // components and connect their events. RegisterFormHandlers comes last of the three
        // because it fills in just the names that are still free.
        RegisterFiscalClasses();
        const std::string text = ReadFile(form_file);
        RegisterGenericHandlers(text);
        RegisterFormHandlers(text);
        // The form's own folder is passed to the reader. "forms/a.txt" gives "forms", while a bare
        // "a.txt" has no parent and gives ".", the current folder.
        std::string dir = fs::path(form_file).parent_path().string();
        if (dir.empty()) dir = ".";
        // Held by a unique_ptr until the form is complete, so a reading error frees it. The
        // caller's pointer was set to null beforehand and stays null in that case.
        auto f = std::make_unique<lg_form>();
        f->FileName = form_file;
        f->Root = ReadForm(text, form_file, dir);
        *form = f.release();
    });
}

// Accepts null, as free does. The function has no status to return, so an error while the
// components are destroyed ends here.
void lg_form_free(lg_form* form) {
    if (!form) return;
    try {
        delete form;
    } catch (...) {
    }
}

// Counts in the same walk that lg_form_dataset_name uses, so the valid indexes run from 0 to this
// count less one.
int lg_form_dataset_count(lg_form* form) {
    if (!form) return 0;
    int n = 0;
    ForEachComponent(*form->Root, [&](TComponent& c) { n += dynamic_cast<TDataSet*>(&c) != nullptr; });
    return n;
}

// An index that is negative or too large returns null. Defining or streaming a dataset puts a new
// component in the tree, so an index taken before that may name another dataset afterwards.
const char* lg_form_dataset_name(lg_form* form, int index) {
    if (!form) return nullptr;
    int n = 0;
    const char* found = nullptr;
    ForEachComponent(*form->Root, [&](TComponent& c) {
        if (found || !dynamic_cast<TDataSet*>(&c)) return;
        if (n++ == index) {
            form->Returned = Cp1252ToUtf8(c.Name());
            found = form->Returned.c_str();
        }
    });
    return found;
}

int lg_form_param_count(lg_form* form) {
    if (!form) return 0;
    // An error is told by 0 and the message of lg_last_error, since the return value has no room
    // for a status.
    try {
        return static_cast<int>(FormParams(*form->Root).size());
    } catch (const std::exception& e) {
        tLastError = e.what();
        return 0;
    }
}

const char* lg_form_param_name(lg_form* form, int index) {
    if (!form || index < 0) return nullptr;
    try {
        const std::vector<TFormParam> params = FormParams(*form->Root);
        if (static_cast<size_t>(index) >= params.size()) return nullptr;
        form->Returned = Cp1252ToUtf8(params[static_cast<size_t>(index)].Name);
        return form->Returned.c_str();
    } catch (const std::exception& e) {
        tLastError = e.what();
        return nullptr;
    }
}

lg_status lg_form_set_param(lg_form* form, const char* name, const char* value) {
    if (!form || !name) return Fail(LG_INVALID_ARGUMENT, "lg_form_set_param: a form and a parameter name are needed");
    return ReturningStatus([&] {
        // The name is checked first so that a misspelt parameter gives LG_NOT_FOUND instead of
        // being passed on to queries that do not have it. A run closes its datasets at the end, so
        // the next one opens its queries with the new value.
        bool named = false;
        for (const TFormParam& p : FormParams(*form->Root)) named = named || SameText(p.Name, name);
        if (!named) throw TNotFound(form->FileName + ": no query has a parameter :" + std::string(name));
        SetFormParam(*form->Root, Utf8ToCp1252(name), Utf8ToCp1252(Text(value)));
    });
}

lg_status lg_dataset_define(lg_form* form, const char* dataset, int field_count, const char* const* field_names,
                            const lg_kind* field_kinds) {
    // The arrays may be null when field_count is 0.
    if (!form || !dataset || field_count < 0 || (field_count > 0 && (!field_names || !field_kinds)))
        return Fail(LG_INVALID_ARGUMENT, "lg_dataset_define: a form, a dataset name and the fields are needed");
    return ReturningStatus([&] {
        TDataSet* old = FindDataSet(*form, dataset);
        // The new dataset belongs to the form's root from the start, but it has no name yet. It
        // can therefore be built beside the old one, which lookups by name still find until
        // Replace.
        auto* fed = new TProgramDataSet(form->Root.get());
        MoveFieldComponents(old, fed);
        try {
            for (int i = 0; i < field_count; ++i) {
                if (!field_names[i]) throw TInvalid("lg_dataset_define: field " + std::to_string(i) + " has no name");
                fed->AddFieldDef(Utf8ToCp1252(field_names[i]), FieldTypeOf(field_kinds[i]));
            }
            // A detail query picks its rows by parameters filled from the master, and the
            // program's dataset keeps that link by using the same names as its master fields: a
            // statement with :A and :B gives "A;B".
            if (TDataSource* master = old->MasterDataSource()) {
                fed->SetMasterSource(master);
                fed->SetMasterFields(ParamNamesOf(*old));
            }
        } catch (...) {
            // The persistent fields go back before the new dataset is deleted, as they must not
            // stay attached to it. The old dataset has not been touched otherwise, so a failed
            // definition leaves the form as it was.
            MoveFieldComponents(fed, old);
            delete fed;
            throw;
        }
        Replace(*form, old, fed);
    });
}

// Replaces the master fields that lg_dataset_define derived from the query's parameters, for a
// program whose field names differ from them. A null list is passed on as empty text.
lg_status lg_dataset_set_master_fields(lg_form* form, const char* dataset, const char* master_fields) {
    if (!form || !dataset) return Fail(LG_INVALID_ARGUMENT, "lg_dataset_set_master_fields: a form and a dataset are needed");
    return ReturningStatus([&] {
        auto* fed = dynamic_cast<TProgramDataSet*>(FindDataSet(*form, dataset));
        if (!fed) throw TInvalid(std::string(dataset) + " is not a dataset of the program's rows (lg_dataset_define it first)");
        fed->SetMasterFields(Utf8ToCp1252(Text(master_fields)));
    });
}

lg_status lg_dataset_append(lg_form* form, const char* dataset, const lg_value* values, int count) {
    if (!form || !dataset || count < 0 || (count > 0 && !values))
        return Fail(LG_INVALID_ARGUMENT, "lg_dataset_append: a form, a dataset and the values are needed");
    return ReturningStatus([&] {
        auto* fed = dynamic_cast<TProgramDataSet*>(FindDataSet(*form, dataset));
        if (!fed) throw TInvalid(std::string(dataset) + " is not a dataset of the program's rows (lg_dataset_define it first)");
        const auto& names = fed->DefNames();
        const auto& types = fed->DefTypes();
        // Fewer values than fields are accepted and the row is handed over at that length; with
        // three fields, two values pass and four are refused.
        if (static_cast<size_t>(count) > names.size())
            throw TInvalid(std::string(dataset) + ": " + std::to_string(count) + " values for " +
                           std::to_string(names.size()) + " fields");
        std::vector<TFieldValue> row;
        row.reserve(names.size());
        // The whole row is converted before it is appended, so one bad value leaves the dataset
        // without a half-filled record.
        for (int i = 0; i < count; ++i) row.push_back(ValueOf(values[i], types[static_cast<size_t>(i)], names[static_cast<size_t>(i)]));
        fed->AppendRecord(std::move(row));
    });
}

lg_status lg_dataset_clear(lg_form* form, const char* dataset) {
    if (!form || !dataset) return Fail(LG_INVALID_ARGUMENT, "lg_dataset_clear: a form and a dataset are needed");
    return ReturningStatus([&] {
        auto* fed = dynamic_cast<TProgramDataSet*>(FindDataSet(*form, dataset));
        if (!fed) throw TInvalid(std::string(dataset) + " is not a dataset of the program's rows");
        fed->EmptyDataSet();
    });
}

lg_status lg_dataset_stream(lg_form* form, const char* dataset, lg_row_fn next, void* user) {
    if (!form || !dataset || !next) return Fail(LG_INVALID_ARGUMENT, "lg_dataset_stream: a form, a dataset and a callback are needed");
    return ReturningStatus([&] {
        TDataSet* old = FindDataSet(*form, dataset);
        // The definitions are copied because Replace deletes the dataset they come from before
        // this function ends.
        const TFed defs = DefsOf(*old);
        if (defs.Names.empty())
            throw TInvalid(std::string(dataset) + ": define its fields first (lg_dataset_define)");
        // A positive result of the callback delivers a row, 0 ends the rows, and a negative one or
        // lg_row_fail raises an error. next and user are kept inside the dataset, so what user
        // points to must stay alive as long as the form may run.
        auto* stream = new TStreamDataSet(form->Root.get(), defs.Names, defs.Types,
                                          [next, user](TStreamDataSet& D, int64_t Index, std::vector<TFieldValue>& Values) {
                                              lg_row row{&D, Index, &Values, {}, false};
                                              const int r = next(user, &row);
                                              if (r < 0 || row.Failed)
                                                  throw Exception(row.Error.empty() ? D.Name() + ": the program's rows failed"
                                                                                    : row.Error);
                                              return r > 0;
                                          });
        // The persistent fields are moved before DefineFields, because they take effect while the
        // fields are being defined.
        MoveFieldComponents(old, stream);
        stream->DefineFields();
        Replace(*form, old, stream);
    });
}

int64_t lg_row_index(const lg_row* row) { return row ? row->Index : -1; }

lg_status lg_row_set(lg_row* row, int field, const lg_value* value) {
    if (!row || !value) return Fail(LG_INVALID_ARGUMENT, "lg_row_set: a row and a value are needed");
    // A failure here goes to the callback as a status and does not stop the rows by itself. The
    // callback has to return a negative number or call lg_row_fail to end the run.
    return ReturningStatus([&] {
        const auto& types = row->DataSet->DefTypes();
        if (field < 0 || static_cast<size_t>(field) >= types.size())
            throw TInvalid(row->DataSet->Name() + ": no field number " + std::to_string(field));
        (*row->Values)[static_cast<size_t>(field)] =
            ValueOf(*value, types[static_cast<size_t>(field)], row->DataSet->DefNames()[static_cast<size_t>(field)]);
    });
}

lg_status lg_row_set_text(lg_row* row, int field, const char* text, ptrdiff_t length) {
    // A null text sets the field to null, while "" gives an empty text value. A negative length
    // again means text that ends at its NUL.
    const lg_value v{text ? LG_TEXT : LG_NULL, text, length, 0, 0};
    return lg_row_set(row, field, &v);
}

// Marks the row and returns normally. The error is raised when the callback returns, and it wins
// over a positive result.
void lg_row_fail(lg_row* row, const char* message) {
    if (!row) return;
    row->Failed = true;
    row->Error = Text(message);
}

lg_status lg_form_bind(lg_form* form, const char* handler_name, lg_event_fn callback, void* user) {
    if (!form || !handler_name) return Fail(LG_INVALID_ARGUMENT, "lg_form_bind: a form and a handler name are needed");
    // Names are stored in upper case, the form in which Dispatch looks them up. Binding a name
    // again replaces its callback, and a null callback removes it; a name the form does not use is
    // accepted and is simply not called.
    return ReturningStatus([&] {
        if (callback)
            form->Bindings[UpperCase(handler_name)] = {callback, user};
        else
            form->Bindings.erase(UpperCase(handler_name));
    });
}

const char* lg_event_kind(const lg_event* event) { return event ? event->Kind : nullptr; }

const char* lg_event_sender(const lg_event* event) {
    if (!event) return nullptr;
    auto* ev = const_cast<lg_event*>(event);
    // The sender may be a part of a component, such as an item of a collection, so the name
    // returned is that of the component that owns it. With no owner the answer is empty text, not
    // null.
    const TComponent* c = OwningComponent(event->Sender);
    ev->Returned = c ? Cp1252ToUtf8(c->Name()) : std::string();
    return ev->Returned.c_str();
}

const char* lg_event_text(const lg_event* event) {
    if (!event || !event->Text) return nullptr;
    auto* ev = const_cast<lg_event*>(event);
    ev->Returned = Cp1252ToUtf8(*event->Text);
    return ev->Returned.c_str();
}

// Writes into the string the report passed to its event, converted to the report's code page. Null
// text empties it.
lg_status lg_event_set_text(lg_event* event, const char* text) {
    if (!event || !event->Text) return Fail(LG_INVALID_ARGUMENT, "lg_event_set_text: this event has no text");
    return ReturningStatus([&] { *event->Text = Utf8ToCp1252(Text(text)); });
}

// The value -1 tells an event without a flag apart from one whose flag is false.
int lg_event_flag(const lg_event* event) { return event && event->Flag ? (*event->Flag ? 1 : 0) : -1; }

lg_status lg_event_set_flag(lg_event* event, int value) {
    if (!event || !event->Flag) return Fail(LG_INVALID_ARGUMENT, "lg_event_set_flag: this event has no flag");
    *event->Flag = value != 0;
    return LG_OK;
}

const char* lg_event_field_text(lg_event* event, const char* dataset, const char* field) {
    if (!event || !dataset || !field) return nullptr;
    try {
        // The text is that of the dataset's current record, with the field's display format
        // applied. An unknown field gives null with no new message, while an unknown dataset
        // throws and leaves one in lg_last_error.
        TField* f = FindDataSet(*event->Form, dataset)->FindField(Utf8ToCp1252(field));
        if (!f) return nullptr;
        event->Returned = Cp1252ToUtf8(f->DisplayText());
        return event->Returned.c_str();
    } catch (const std::exception& e) {
        tLastError = e.what();
        return nullptr;
    }
}

// The handler goes on until it returns; Dispatch then raises the error and the run ends.
void lg_event_fail(lg_event* event, const char* message) {
    if (!event) return;
    event->Failed = true;
    event->Error = Text(message);
}

lg_status lg_form_set_driver(lg_form* form, const char* driver) {
    if (!form) return Fail(LG_INVALID_ARGUMENT, "lg_form_set_driver: a form is needed");
    // The name is just stored here. TRunScope checks it, so an unknown driver is reported by the
    // call that prints and not by this one.
    form->Driver = driver ? std::optional<std::string>(Utf8ToCp1252(driver)) : std::nullopt;
    return LG_OK;
}

lg_status lg_form_set_printer(lg_form* form, const char* printer) {
    if (!form) return Fail(LG_INVALID_ARGUMENT, "lg_form_set_printer: a form is needed");
    form->Printer = printer ? std::optional<std::string>(Utf8ToCp1252(printer)) : std::nullopt;
    return LG_OK;
}

lg_status lg_form_set_output_file(lg_form* form, const char* path) {
    if (!form) return Fail(LG_INVALID_ARGUMENT, "lg_form_set_output_file: a form is needed");
    // Kept in the bytes given, unlike the driver and printer names, because it is a path for the
    // file system and not text to compare with the library's names.
    form->OutFile = path ? std::optional<std::string>(path) : std::nullopt;
    return LG_OK;
}

lg_status lg_form_print(lg_form* form, const char* report, int* pages) {
    if (!form) return Fail(LG_INVALID_ARGUMENT, "lg_form_print: a form is needed");
    return ReturningStatus([&] {
        // The report is looked up before the scope begins, so a wrong name fails without waiting
        // for another run or opening datasets.
        TLinhagrafo& r = FindComponent<TLinhagrafo>(*form, report);
        const TRunScope scope(*form);
        const int n = CountingPages(r, [&] { r.Print(); });
        // Written after the run has succeeded; on an error the caller's variable keeps its value.
        if (pages) *pages = n;
    });
}

lg_status lg_form_preview_pages(lg_form* form, const char* report, const char* folder, int* pages) {
    if (!form || !folder) return Fail(LG_INVALID_ARGUMENT, "lg_form_preview_pages: a form and a folder are needed");
    return ReturningStatus([&] {
        TLinhagrafo& r = FindComponent<TLinhagrafo>(*form, report);
        const TRunScope scope(*form);
        const std::vector<TPreviewPage> files = PreviewPages(r);
        // The folder is made once the preview has finished, so a cancelled one leaves none behind.
        // Pages keep their file names, and those of an earlier run are overwritten; further old
        // pages in the folder are not removed.
        fs::create_directories(folder);
        for (const auto& page : files)
            fs::copy_file(page.File, fs::path(folder) / fs::path(page.File).filename(), fs::copy_options::overwrite_existing);
        if (pages) *pages = static_cast<int>(files.size());
    });
}

lg_status lg_form_preview_png(lg_form* form, const char* report, const char* folder, int* pages) {
    if (!form || !folder) return Fail(LG_INVALID_ARGUMENT, "lg_form_preview_png: a form and a folder are needed");
    return ReturningStatus([&] {
        TLinhagrafo& r = FindComponent<TLinhagrafo>(*form, report);
        const TRunScope scope(*form);
        const std::vector<TPreviewPage> files = PreviewPages(r);
        // The folder is given and the PDF name is null, which is how the drawing function is told
        // the kind of output; lg_form_preview_pdf does the reverse. The scope is still open here,
        // so the title is read while the run's data is available.
        DrawPages(files, folder, nullptr, r.ReportTitle());
        if (pages) *pages = static_cast<int>(files.size());
    });
}

lg_status lg_form_preview_pdf(lg_form* form, const char* report, const char* pdf_file, int* pages) {
    if (!form || !pdf_file) return Fail(LG_INVALID_ARGUMENT, "lg_form_preview_pdf: a form and a file name are needed");
    return ReturningStatus([&] {
        TLinhagrafo& r = FindComponent<TLinhagrafo>(*form, report);
        const TRunScope scope(*form);
        const std::vector<TPreviewPage> files = PreviewPages(r);
        DrawPages(files, nullptr, pdf_file, r.ReportTitle());
        if (pages) *pages = static_cast<int>(files.size());
    });
}

lg_status lg_form_export_html(lg_form* form, const char* report, const char* first_file, int* pages) {
    if (!form || !first_file) return Fail(LG_INVALID_ARGUMENT, "lg_form_export_html: a form and a file name are needed");
    return ReturningStatus([&] {
        TLinhagrafo& r = FindComponent<TLinhagrafo>(*form, report);
        const TRunScope scope(*form);
        const fs::path folder = fs::path(first_file).parent_path();
        // A bare file name has an empty parent, which create_directories would have nothing to
        // make from; the pages then go to the current folder.
        if (!folder.empty()) fs::create_directories(folder);
        // Declared after the scope, so the exporter is destroyed before the datasets are closed
        // and the printer choices return.
        TLNHtmExport exporter(nullptr);
        exporter.SetReport(&r);
        exporter.SetHtmFileName(first_file);
        exporter.Execute();
        if (pages) *pages = exporter.PageCount();
    });
}

lg_status lg_form_print_document(lg_form* form, const char* component) {
    if (!form) return Fail(LG_INVALID_ARGUMENT, "lg_form_print_document: a form is needed");
    return ReturningStatus([&] {
        TLNCustomNotaFiscal& nota = FindComponent<TLNCustomNotaFiscal>(*form, component);
        const std::string name = Cp1252ToUtf8(nota.Name());
        // Tested before the scope is entered, so a document without a usable model fails without
        // changing the printer choices. The message tells a model that was not named from one that
        // was named and could not be used.
        if (!nota.ActiveDriver())
            throw Exception(nota.ArquivoModelo().empty() ? name + " has no model (ArquivoModelo)"
                                                         : name + ": the model '" + Cp1252ToUtf8(nota.ArquivoModelo()) +
                                                               "' is missing or cannot be used");
        const TRunScope scope(*form);
        // The document sends its output through its own channel, so the file has to be set on the
        // component too, besides the choice the scope made in the driver manager.
        if (form->OutFile) {
            nota.SetFileName(fs::absolute(*form->OutFile).string());
            nota.SetPrintToFile(true);
        }
        // Zero stands for an issue date that was not given, and today's date is then used; a date
        // set in the form or by the program is kept.
        if (nota.NTFIdent()->DataEmissao() == 0) nota.NTFIdent()->SetDataEmissao(Date());
        // PrintNota reports failure by its result, so an exception is made from it here. The
        // channel's own message is preferred, and if that is empty the text lists the causes that
        // leave none.
        if (!nota.PrintNota()) {
            const std::string& why = nota.Channel()->LastError();
            throw Exception(why.empty() ? name + " was not printed: the products total is not positive, the output did "
                                              "not open, or the document was cancelled"
                                        : why);
        }
    });
}

}  // extern "C"
