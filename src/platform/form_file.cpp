/*
 * Turns form text into live components and back. Reading parses the text into a tree, makes the
 * root and has a TFormReader apply properties and children in text order, while references and
 * event handlers wait in queues until every component exists; loading ends last. Writing goes the
 * other way: TCollector turns published properties into the same tree values, which the Append
 * functions print. ReadFormInto uses both, taking a snapshot of the root first so that a failed
 * read can put values back. A thread-local TFormLoadContext lets code called during a read find
 * the form's folder.
 */
#include "linhagrafo/platform/form_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "form_file_p.h"
#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

using formfile::TFormObject;
using formfile::TFormProp;
using formfile::TFormValue;

namespace {

// A class a program forgot to register names its module's registration function: the classes
// are registered by the modules that hold them, which this layer cannot see, so the hint is a
// table of their names.
std::string UnknownClassMessage(const std::string& ClassName) {
    // Rows are tried from the top and the first prefix that fits wins, so the longer TLN prefixes
    // have to stand before the plain TLN row: a name that starts with TLNCob also starts with TLN.
    static const struct {
        const char* Prefix;
        const char* Register;
    } Modules[] = {
        {"TLNHtmExport", "RegisterHtmlClasses() (linhagrafo/html/registration.h)"},
        {"TLNNotaFiscal", "RegisterFiscalClasses() (linhagrafo/fiscal/registration.h)"},
        {"TLNCob", "RegisterFiscalClasses() (linhagrafo/fiscal/registration.h)"},
        {"TLinhagrafo", "RegisterReportClasses() (linhagrafo/report/registration.h)"},
        {"TLN", "RegisterReportClasses() (linhagrafo/report/registration.h)"},
        {"TSQLite", "RegisterDataClasses() (linhagrafo/data/registration.h)"},
        {"TPG", "RegisterDataClasses() (linhagrafo/data/registration.h)"},
        {"TODBC", "RegisterDataClasses() (linhagrafo/data/registration.h)"},
        {"TMemDataSet", "RegisterDataClasses() (linhagrafo/data/registration.h)"},
        {"TDataSource", "RegisterDataClasses() (linhagrafo/data/registration.h)"},
    };
    for (const auto& m : Modules)
        if (ClassName.rfind(m.Prefix, 0) == 0)
            return TrFormat("unknown class '%1': a program registers the classes of the modules it uses before it "
                            "reads a form, here with %2",
                            {ClassName, m.Register});
    return TrFormat("unknown class '%1'", {ClassName});
}


std::string Prefix(const std::string& SourceName, int Line) {
    if (SourceName.empty()) return Line > 0 ? "line " + std::to_string(Line) + ": " : std::string();
    if (Line <= 0) return SourceName + ": ";
    return SourceName + ":" + std::to_string(Line) + ": ";
}

}  // namespace

// The bare text is kept beside the prefixed message, so a caller who knows the file name, as
// SaveForm does, can build a new error from Text() without stacking one prefix on another.
EFormError::EFormError(const std::string& SourceName, int Line, const std::string& Text)
    : Exception(Prefix(SourceName, Line) + Text), FSourceName(SourceName), FLine(Line), FText(Text) {}

// ---- load context ----

namespace {
// The innermost load of this thread, or null outside any load. It points at a context that lives
// only as long as its read.
thread_local const TFormLoadContext* GCurrentLoad = nullptr;

// "forms/main.frm" gives "forms", "/main.frm" gives "/", and a name without a slash gives an empty
// folder, on which ResolveFormPath leaves paths as they are.
std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return Path.substr(0, slash);
}
}  // namespace

// The new context remembers the one it covers, so a form read from inside another form's read gets
// its own folder. Trailing slashes go, "forms//" becoming "forms", but a lone "/" stays because it
// is the root folder.
TFormLoadContext::TFormLoadContext(std::string SourceName, std::string Directory)
    : FSourceName(std::move(SourceName)), FDirectory(std::move(Directory)), FPrevious(GCurrentLoad) {
    while (FDirectory.size() > 1 && FDirectory.back() == '/') FDirectory.pop_back();
    GCurrentLoad = this;
}

// Brings the enclosing context back. Contexts must end in the reverse order of their creation, as
// scoped locals do; another order would leave the thread pointing at a dead one.
TFormLoadContext::~TFormLoadContext() { GCurrentLoad = FPrevious; }

const TFormLoadContext* TFormLoadContext::Current() { return GCurrentLoad; }

// During a load from folder "forms", "img/a.bmp" becomes "forms/img/a.bmp". Absolute and empty
// paths come back unchanged, and so does every path when no load is running or its folder is
// empty.
std::string ResolveFormPath(const std::string& Path) {
    const TFormLoadContext* ctx = TFormLoadContext::Current();
    if (!ctx || Path.empty() || Path[0] == '/' || ctx->Directory().empty()) return Path;
    // Joined without a second slash, which would give "//img" for "img".
    if (ctx->Directory() == "/") return "/" + Path;
    return ctx->Directory() + "/" + Path;
}

// ---- from objects to the tree (writer and snapshots) ----

namespace {

// ASCII letters, digits and underscores, with no digit first. The ranges are spelled out so that
// the locale has no say in what a form may hold.
bool IsIdentifier(std::string_view S) {
    if (S.empty()) return false;
    auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!start(S[0])) return false;
    for (char c : S)
        if (!start(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

TFormValue Ident(std::string S) {
    TFormValue v;
    v.Kind = TFormValue::vkIdent;
    v.Str = std::move(S);
    return v;
}
TFormValue Str(std::string S) {
    TFormValue v;
    v.Kind = TFormValue::vkString;
    v.Str = std::move(S);
    return v;
}

// Walks the published properties of one object into tree form. The writer keeps only what is
// stored and names references; a snapshot (ReadFormInto's way back) keeps every value and takes
// references as pointers.
class TCollector {
public:
    TCollector(const TComponent* Root, bool Snapshot) : FRoot(Root), FSnapshot(Snapshot) {}

    // Appends an entry to Out for each property kept, in the order of AllProps. A sub-object has
    // no entry of its own: its properties join the same list under a dotted prefix, so Size inside
    // Font becomes "Font.Size", which ApplyProp takes apart again. Depth grows by one for each
    // sub-object or collection item.
    void Collect(const TPersistent* Obj, const std::string& Prefix, std::vector<TFormProp>& Out, int Depth) {
        // Objects that publish each other would recurse without end, so the depth is bounded. A
        // snapshot leaves out what lies deeper; the writer refuses, since the text would silently
        // lack a part of the form.
        if (Depth > MaxFormNesting) {
            if (FSnapshot) return;
            throw EFormError({}, 0,
                             TrFormat("sub-objects of %1 nest deeper than %2 levels",
                                      {Obj->GetNamePath(), std::to_string(MaxFormNesting)}));
        }
        for (const TPropInfo* p : Obj->ClassInfo().AllProps()) {
            // Name, for example, is marked NotStored because the object line carries it. A
            // snapshot takes it all the same, and so the renaming done by Read can be put back.
            if (!FSnapshot && !p->IsStored(Obj)) continue;
            const std::string name = Prefix + p->Name;
            auto add = [&](std::string Name, TFormValue V) {
                Out.push_back(TFormProp{std::move(Name), 0, std::move(V)});
            };
            switch (p->Kind) {
                case TPropKind::Integer: {
                    TFormValue v;
                    v.Int = static_cast<int32_t>(p->GetOrd(Obj));
                    add(name, v);
                    break;
                }
                case TPropKind::Boolean:
                    add(name, Ident(p->GetOrd(Obj) ? "True" : "False"));
                    break;
                case TPropKind::Enumeration: {
                    const int64_t ord = p->GetOrd(Obj);
                    const std::string n = p->Enum ? p->Enum->NameOf(ord) : std::string();
                    // The text holds value names only, so an ordinal without a name cannot be
                    // written. A snapshot drops just this value and lets the read go on.
                    if (n.empty()) {
                        if (FSnapshot) break;
                        throw EFormError({}, 0,
                                         TrFormat("%1 holds %2, which is no value of its enumeration",
                                                  {Where(Obj, name), std::to_string(ord)}));
                    }
                    add(name, Ident(n));
                    break;
                }
                case TPropKind::Char:
                    add(name, Str(std::string(1, static_cast<char>(p->GetOrd(Obj)))));
                    break;
                case TPropKind::Color: {
                    const auto c = static_cast<TColor>(p->GetOrd(Obj));
                    std::string n;
                    if (ColorToIdent(c, n)) {
                        add(name, Ident(n));
                    } else {
                        TFormValue v;
                        // Going through uint32_t keeps the number from being negative: a colour of
                        // -1 becomes 4294967295, is printed as $FFFFFFFF, and Int32Of makes it -1
                        // again.
                        v.Int = static_cast<uint32_t>(c);
                        v.Hex = true;
                        add(name, v);
                    }
                    break;
                }
                case TPropKind::String:
                    add(name, Str(p->GetStr(Obj)));
                    break;
                case TPropKind::Float: {
                    TFormValue v;
                    v.Kind = TFormValue::vkFloat;
                    v.Float = p->GetFloat(Obj);
                    // Infinity and NaN would come out of to_chars as words, not numbers, so the
                    // writer stops here.
                    if (!std::isfinite(v.Float)) {
                        if (FSnapshot) break;
                        throw EFormError({}, 0, TrFormat("%1 is not a finite number", {Where(Obj, name)}));
                    }
                    add(name, v);
                    break;
                }
                case TPropKind::Object:
                    if (const TPersistent* sub = p->GetObj(Obj)) Collect(sub, name + ".", Out, Depth + 1);
                    break;
                case TPropKind::Collection: {
                    const auto* coll = dynamic_cast<const TCollection*>(p->GetObj(Obj));
                    // A snapshot keeps even an empty collection, because putting it back clears
                    // the items a failed read has added.
                    if (!coll || (!FSnapshot && coll->Count() == 0)) break;
                    TFormValue v;
                    v.Kind = TFormValue::vkCollection;
                    for (int i = 0; i < coll->Count(); ++i) {
                        v.Items.emplace_back();
                        // ItemLines runs parallel to Items. These items come from no text, and a
                        // line of 0 stays out of messages.
                        v.ItemLines.push_back(0);
                        Collect(coll->Items(i), {}, v.Items.back(), Depth + 1);
                    }
                    add(name, std::move(v));
                    break;
                }
                case TPropKind::Strings: {
                    const auto* list = dynamic_cast<const TStringList*>(p->GetObj(Obj));
                    // As with collections, an empty list matters to a snapshot: assigning it back
                    // empties the property.
                    if (!list || (!FSnapshot && list->Empty())) break;
                    TFormValue v;
                    v.Kind = TFormValue::vkList;
                    for (const auto& s : list->Lines()) v.List.push_back(Str(s));
                    add(name + ".Strings", std::move(v));
                    break;
                }
                case TPropKind::Reference: {
                    TPersistent* target = p->GetObj(Obj);
                    if (FSnapshot) {
                        // SetValue accepts only an identifier for a reference, so "nil" stands in
                        // as the name while the pointer travels in Direct. HasDirect tells a
                        // target that was null from a name still to be looked up.
                        TFormValue v = Ident("nil");
                        v.Direct = target;
                        v.HasDirect = true;
                        add(name, std::move(v));
                        break;
                    }
                    if (!target) break;
                    add(name, Ident(ReferenceName(Obj, name, target)));
                    break;
                }
                case TPropKind::Event: {
                    const std::string handler = p->GetEventName(Obj);
                    // A handler bound in code has no name and cannot be stored or brought back.
                    if (handler.empty()) break;
                    // The name goes into the text bare, without quotes, so it must be an
                    // identifier. A snapshot is never printed and takes any name.
                    if (!FSnapshot && !IsIdentifier(handler))
                        throw EFormError({}, 0,
                                         TrFormat("%1 is bound to \"%2\", which is not a name a form can hold",
                                                  {Where(Obj, name), handler}));
                    add(name, Ident(handler));
                    break;
                }
            }
        }
    }

private:
    static std::string Where(const TPersistent* Obj, const std::string& Name) {
        return Obj->GetNamePath() + "." + Name;
    }
    // A reference is stored as a bare name, which Resolve looks up in the root and the components
    // it owns directly. A target must therefore be one of these and have a name; anything else
    // stops the write, as the text could not lead back to it.
    std::string ReferenceName(const TPersistent* Obj, const std::string& Name, TPersistent* Target) const {
        const auto* c = dynamic_cast<const TComponent*>(Target);
        if (!c || (c != FRoot && c->Owner() != FRoot))
            throw EFormError({}, 0, TrFormat("%1 refers to a component outside the form", {Where(Obj, Name)}));
        if (c->Name().empty())
            throw EFormError({}, 0, TrFormat("%1 refers to a component without a name", {Where(Obj, Name)}));
        return c->Name();
    }

    const TComponent* FRoot;
    bool FSnapshot;
};

// ---- text output ----

void AppendQuoted(std::string& Out, std::string_view S) {
    // Needs its own case, because the loop below would print nothing at all.
    if (S.empty()) {
        Out += "''";
        return;
    }
    // Tells whether a quoted run is unfinished. Printable ASCII stays in quotes, with a quote
    // doubled, and any other byte is written outside them as # and its decimal value: it's, a line
    // feed and 5 become 'it''s'#10'5'. Opening a new quote before the 5 keeps it apart from the
    // number 10.
    bool open = false;
    for (const char ch : S) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127) {
            if (!open) Out += '\'';
            open = true;
            if (c == '\'') Out += '\'';
            Out += static_cast<char>(c);
        } else {
            if (open) Out += '\'';
            open = false;
            Out += '#';
            // Bytes are numbered, not characters: an e with an acute accent in UTF-8 becomes
            // #195#169.
            Out += std::to_string(c);
        }
    }
    if (open) Out += '\'';
}

// Without a precision, to_chars gives the shortest digits that read back as the same double and
// ignores the locale, so 0.1 stays 0.1 with a point. 3 becomes 3.0, while 1e+30 already has its e
// and is left alone.
void AppendFloat(std::string& Out, double D) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, D);
    std::string s(buf, ec == std::errc() ? end : buf);
    // Keep floats looking like floats, so a reader of the text sees the kind.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    Out += s;
}

void Indent(std::string& Out, int Level) { Out.append(static_cast<size_t>(Level) * 2, ' '); }

void AppendProps(std::string& Out, const std::vector<TFormProp>& Props, int Level);

// Prints from the current column: the caller has written the name and adds the line end. Level is
// that of the property's own line, from which the lines of lists and collections are indented.
void AppendValue(std::string& Out, const TFormValue& V, int Level) {
    switch (V.Kind) {
        case TFormValue::vkInteger:
            if (V.Hex) {
                char buf[16];
                // Always eight digits, with the value cut to its low 32 bits: 255 gives $000000FF.
                std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(V.Int & 0xFFFFFFFF));
                Out += buf;
            } else {
                Out += std::to_string(V.Int);
            }
            break;
        case TFormValue::vkFloat: AppendFloat(Out, V.Float); break;
        case TFormValue::vkString: AppendQuoted(Out, V.Str); break;
        case TFormValue::vkIdent: Out += V.Str; break;
        case TFormValue::vkSet:
            Out += '[';
            for (size_t i = 0; i < V.List.size(); ++i) {
                if (i) Out += ", ";
                Out += V.List[i].Str;
            }
            Out += ']';
            break;
        case TFormValue::vkList:
            Out += '(';
            for (const auto& e : V.List) {
                Out += '\n';
                Indent(Out, Level + 1);
                AppendValue(Out, e, Level + 1);
            }
            Out += ')';
            break;
        case TFormValue::vkCollection:
            Out += '<';
            for (const auto& item : V.Items) {
                // The words item and end stand one level in and the item's properties two, so a
                // collection inside an item indents correctly from the level it is given.
                Out += '\n';
                Indent(Out, Level + 1);
                Out += "item\n";
                AppendProps(Out, item, Level + 2);
                Indent(Out, Level + 1);
                Out += "end";
            }
            Out += '>';
            break;
    }
}

void AppendProps(std::string& Out, const std::vector<TFormProp>& Props, int Level) {
    for (const auto& p : Props) {
        Indent(Out, Level);
        Out += p.Name;
        Out += " = ";
        AppendValue(Out, p.Value, Level);
        Out += '\n';
    }
}

// The components a form nests under Parent: controls owned by the root whose parent it is.
std::vector<const TComponent*> NestedUnder(const TControl& Parent, const TComponent& Root) {
    std::vector<const TComponent*> r;
    for (const TControl* c : Parent.ControlList())
        if (c->Owner() == &Root) r.push_back(c);
    return r;
}

// The components written right inside the root: all it owns but the controls nested in another
// control of the form. Controls parented to the root keep their order as controls.
std::vector<const TComponent*> TopLevel(const TComponent& Root) {
    const auto* rootControl = dynamic_cast<const TControl*>(&Root);
    std::vector<const TComponent*> r;
    std::vector<size_t> slots;
    for (const TComponent* c : Root.ComponentList()) {
        const auto* ctl = dynamic_cast<const TControl*>(c);
        const TControl* parent = ctl ? ctl->Parent() : nullptr;
        // AppendObject writes such a control inside its parent. A control whose parent is not
        // owned by the root stays in this list, or it would appear nowhere.
        if (parent && parent != rootControl && parent->Owner() == &Root) continue;
        // Nested in another component of the form (a field in its dataset): written there.
        if (const TComponent* holder = c->GetParentComponent(); holder && holder != &Root && holder->Owner() == &Root)
            continue;
        if (parent && parent == rootControl) slots.push_back(r.size());
        r.push_back(c);
    }
    if (rootControl) {
        const auto ordered = NestedUnder(*rootControl, Root);
        // Puts the controls into their slots in control order and leaves the other components
        // where they are. With owned components A, Q, B, where Q is no control, and root controls
        // in the order B, A, the slots are 0 and 2 and the result is B, Q, A.
        for (size_t i = 0; i < slots.size() && i < ordered.size(); ++i) r[slots[i]] = ordered[i];
    }
    return r;
}

// Writes one block: the object line, the properties, the children by recursion, and end.
// Properties stand before children, the order in which the reader applies them too. A component
// without a name gets only its class on the object line.
void AppendObject(std::string& Out, const TComponent& C, const TComponent& Root, int Level) {
    if (!C.Name().empty() && !IsIdentifier(C.Name()))
        throw EFormError({}, 0, TrFormat("component name \"%1\" is not a name a form can hold", {C.Name()}));
    Indent(Out, Level);
    Out += "object ";
    if (!C.Name().empty()) Out += C.Name() + ": ";
    Out += C.ClassName();
    Out += '\n';
    std::vector<TFormProp> props;
    // The collector gets the form's root and not C, because references are judged against what the
    // root owns.
    TCollector(&Root, false).Collect(&C, {}, props, 1);
    AppendProps(Out, props, Level + 1);
    std::vector<const TComponent*> children;
    if (&C == &Root)
        children = TopLevel(Root);
    else if (const auto* ctl = dynamic_cast<const TControl*>(&C))
        children = NestedUnder(*ctl, Root);
    // For the root, TopLevel has already gathered these. Below it, components that are tied to C
    // by GetParentComponent follow the controls nested in C.
    if (&C != &Root)
        for (const TComponent* c : Root.ComponentList())
            if (c->GetParentComponent() == &C) children.push_back(c);
    for (const TComponent* child : children) AppendObject(Out, *child, Root, Level + 1);
    Indent(Out, Level);
    Out += "end\n";
}

// ---- from the tree to objects ----

struct TPendingRef {
    // Not owned. A later setter may free the object before its turn comes, and ForgetTheDeparted
    // then drops the entry.
    TPersistent* Obj;
    const TPropInfo* Prop;
    // Empty for nil; Resolve then sets a null target without a lookup.
    std::string Name;
    int Line;
    // The target itself, when the value comes from a snapshot. It counts only if HasDirect is set,
    // and then even when it is null.
    TPersistent* Direct;
    bool HasDirect;
};

// A handler name from the text, kept with its line until Resolve binds it, so that an unknown name
// is reported where it was written.
struct TPendingEvent {
    TPersistent* Obj;
    const TPropInfo* Prop;
    std::string Handler;
    int Line;
};

// Applies one tree or one snapshot to one root. The queues hold raw pointers to objects being
// read, and a failed Read leaves entries in them, so a reader is not used again after a failure:
// ReadFormInto makes a second one for the way back.
class TFormReader {
public:
    TFormReader(const std::string& SourceName, TComponent& Root) : FSource(SourceName), FRoot(Root) {}

    [[noreturn]] void Fail(int Line, const std::string& Msg) const { throw EFormError(FSource, Line, Msg); }

    // Properties and nested objects of the root, then references and handlers, then Loaded.
    void Read(const TFormObject& Node) {
        // Comes before the name and the properties, so that whatever they trigger finds the root
        // loading. InsertComponent also looks at that state and spares the siblings their
        // insertion notices.
        StartLoading(FRoot, Node.Line);
        Guard(Node.Line, [&] { return TrFormat("cannot name the form %1", {Node.Name}); },
              [&] { FRoot.SetName(Node.Name); });
        ApplyProps(FRoot, Node.Props);
        ReadChildren(Node, FRoot);
        // Has to stand between the last setter of the text and Resolve, which goes through the
        // queued object pointers.
        ForgetTheDeparted();
        Resolve();
        // The root comes first, then the components in the order they were made, each before those
        // nested in it. References and handlers are all in place by now, so Loaded may use them.
        for (const auto& [c, line] : FLoading) {
            const int l = line;
            TComponent* comp = c;
            // Counted before the call: EndLoading clears the loading state before it runs Loaded,
            // so even when Loaded throws, RootLoading must not ask for a second round.
            ++FEnded;
            Guard(l, [&] { return TrFormat("cannot finish loading %1: ", {comp->Name()}); },
                  [comp] { comp->EndLoading(); }, true);
        }
        FLoading.clear();
    }

    // Puts back the values of a snapshot; failures are skipped, since this runs on the way out
    // of another failure.
    void Restore(TPersistent& Obj, const std::vector<TFormProp>& Props) {
        // Each property goes in by itself, so a setter that refuses costs only its own value. A
        // collection is cleared and filled with new items, whose references enter FRefs with the
        // new addresses.
        for (const auto& p : Props) {
            try {
                std::vector<TFormProp> one{p};
                ApplyProps(Obj, one);
            } catch (const std::exception&) {
            }
        }
        // Resolve would stop at the first failure, so the queue is worked off here with each entry
        // caught separately. Snapshot references carry their pointer and need no lookup by name.
        for (const auto& r : FRefs) {
            try {
                r.Prop->SetObj(r.Obj, r.Direct);
            } catch (const std::exception&) {
            }
        }
        FRefs.clear();
        for (const auto& e : FEvents) {
            try {
                // A name that is no longer in the registry is passed over.
                if (const std::any* h = TEventRegistry::Instance().Find(e.Handler))
                    e.Prop->BindEvent(e.Obj, e.Handler, *h);
            } catch (const std::exception&) {
            }
        }
        FEvents.clear();
    }

    // Components put in loading state that never reached EndLoading (the root of ReadFormInto).
    bool RootLoading() const { return FEnded == 0 && !FLoading.empty() && FLoading.front().first == &FRoot; }

private:
    template <class Msg, class Fn>
    void Guard(int Line, Msg&& What, Fn&& F, bool Join = false) {
        // Any other standard exception becomes an EFormError with the line, the text of What
        // standing before its message. An EFormError passes unchanged, because it already names
        // the more exact line, such as that of a property inside a collection item. Join says that
        // What ends in its own separator, as "cannot finish loading X: " does.
        try {
            F();
        } catch (const EFormError&) {
            throw;
        } catch (const std::exception& e) {
            // The message is made only when it is needed: a form sets thousands of properties.
            Fail(Line, What() + (Join ? "" : ": ") + e.what());
        }
    }

    // Whether the root owns a component of that name. Components come one by one and are named
    // right after they are made, so those added since the last question are taken in first; a
    // hit is confirmed on the list itself, in case one went away meanwhile.
    bool NameTaken(const std::string& Name) {
        const auto& list = FRoot.ComponentList();
        // A shorter list means that components have left and the positions have moved, so the
        // names are gathered afresh.
        if (FNamesScanned > list.size()) {
            FNames.clear();
            FNamesScanned = 0;
        }
        for (; FNamesScanned < list.size(); ++FNamesScanned)
            if (!list[FNamesScanned]->Name().empty()) FNames.insert(UpperCase(list[FNamesScanned]->Name()));
        return FNames.count(UpperCase(Name)) != 0 && FRoot.FindComponent(Name) != nullptr;
    }

    // Whether a component of the form other than C bears C's name.
    bool NameUsedByAnother(const TComponent& C) const {
        // Components without a name never clash, and a form may hold several.
        if (C.Name().empty()) return false;
        // The root is not in its own component list, yet FindByName searches it along with the
        // rest, so its name must differ from theirs as well.
        if (&C != &FRoot && SameText(FRoot.Name(), C.Name())) return true;
        for (const TComponent* other : FRoot.ComponentList())
            if (other != &C && SameText(other->Name(), C.Name())) return true;
        return false;
    }

    // The line is kept with the component so that an error in Loaded, raised long after the object
    // was read, can still point to its place in the text.
    void StartLoading(TComponent& C, int Line) {
        C.BeginLoading();
        FLoading.emplace_back(&C, Line);
    }

    // Makes the children in text order, each with its own children before the next sibling.
    // Nesting in the text decides only the parent; the root owns every component, so one lookup
    // finds them all and the callers can clear them away after a failure.
    void ReadChildren(const TFormObject& Node, TComponent& Enclosing) {
        for (const TFormObject& child : Node.Children) {
            const TClassInfo* cls = TClassRegistry::Instance().Find(child.ClassName);
            if (!cls) Fail(child.Line, UnknownClassMessage(child.ClassName));
            if (!cls->InheritsFrom(TComponent::StaticClassInfo()))
                Fail(child.Line, TrFormat("class %1 is not a component", {cls->Name}));
            if (!cls->Create) Fail(child.Line, TrFormat("class %1 cannot be created from a form", {cls->Name}));
            // Asked before the object is made, so a refused duplicate leaves nothing to take back.
            if (!child.Name.empty() && (NameTaken(child.Name) || SameText(FRoot.Name(), child.Name)))
                Fail(child.Line, TrFormat("duplicate component name '%1'", {child.Name}));
            TPersistent* made = nullptr;
            Guard(child.Line, [&] { return TrFormat("cannot create a %1", {cls->Name}); },
                  [&] { made = cls->Create(&FRoot); });
            auto* comp = dynamic_cast<TComponent*>(made);
            if (!comp) {
                // The object is no component and so cannot be owned by the root; it has to be
                // deleted here. A null result passes through delete without effect.
                delete made;
                Fail(child.Line, TrFormat("class %1 did not make a component", {cls->Name}));
            }
            // For a creator that did not use the owner it was given. Without an owner in the form,
            // the component would be missed by name lookups and by the cleanup after a failure.
            if (comp->Owner() != &FRoot) FRoot.InsertComponent(comp);
            StartLoading(*comp, child.Line);
            Guard(child.Line, [&] { return TrFormat("cannot name a %1 '%2'", {cls->Name, child.Name}); },
                  [&] { comp->SetName(child.Name); });
            ApplyProps(*comp, child.Props);
            // Controls join their parent once their own properties are in, so bands and lines
            // register with their report or band in the order of the text.
            auto* ctl = dynamic_cast<TControl*>(comp);
            // Null when the enclosing object is no control. A control placed directly in such a
            // root is accepted and simply has no parent.
            auto* parent = dynamic_cast<TControl*>(&Enclosing);
            // A control inside a component that holds none (a band inside a query) would be
            // written elsewhere than it was read, and read back as another form.
            if (ctl && !parent && &Enclosing != &FRoot)
                Fail(child.Line, TrFormat("cannot put %1 inside %2: a %3 holds no controls",
                                          {child.Name, Enclosing.Name(), Enclosing.ClassName()}));
            if (ctl && parent)
                Guard(child.Line, [&] { return TrFormat("cannot put %1 inside %2", {child.Name, Enclosing.Name()}); },
                      [&] { ctl->SetParent(parent); });
            else if (!ctl)
                Guard(child.Line, [&] { return TrFormat("cannot put %1 inside %2", {child.Name, Enclosing.Name()}); },
                      [&] { comp->SetParentComponent(&Enclosing); });
            // Only after this component has its properties and its parent, so a nested control
            // joins a parent that is already in place.
            ReadChildren(child, *comp);
        }
    }

    // One object's properties. A property given twice is refused, whatever its kind: a second
    // collection would free the items the first one made while their references wait to be set.
    void ApplyProps(TPersistent& Obj, const std::vector<TFormProp>& Props) {
        // Lives for one list of properties, so the same name in two collection items is no
        // repetition.
        std::map<std::pair<const TPersistent*, const TPropInfo*>, int> seen;
        for (const TFormProp& p : Props) ApplyProp(Obj, p, seen);
    }

    // Finds the object and property a possibly dotted name stands for, then sets the value.
    void ApplyProp(TPersistent& Obj, const TFormProp& P,
                   std::map<std::pair<const TPersistent*, const TPropInfo*>, int>& Seen) {
        // The key is the object and property reached, not the text of the name: "Lines" and
        // "Lines.Strings" lead to the same pair, so giving both counts as twice.
        auto once = [&](const TPersistent* Target, const TPropInfo* Prop) {
            const auto [it, fresh] = Seen.emplace(std::make_pair(Target, Prop), P.Line);
            if (!fresh)
                Fail(P.Line, TrFormat("property '%1' of %2 is given twice (first on line %3)",
                                      {P.Name, Obj.ClassName(), std::to_string(it->second)}));
        };
        // Walks a dotted name. For "Font.Size" the first round finds Font, an object, and moves
        // target to it with "Size" as the rest; the second round finds Size there, sees no further
        // dot and sets the value.
        TPersistent* target = &Obj;
        std::string_view rest = P.Name;
        for (;;) {
            const size_t dot = rest.find('.');
            const std::string segment(rest.substr(0, dot));
            const TPropInfo* prop = target->ClassInfo().FindProp(segment);
            if (!prop) Fail(P.Line, TrFormat("unknown property '%1' of %2", {P.Name, Obj.ClassName()}));
            if (dot == std::string_view::npos) {
                once(target, prop);
                SetValue(*target, *prop, P.Value, P.Line);
                // A component renamed by a stored Name must stay the only one of that name, as
                // its object line would have had to be: else the form reads but cannot be read
                // back once written.
                if (auto* comp = dynamic_cast<TComponent*>(target); comp && SameText(prop->Name, "Name")) {
                    // What the reader takes the writer writes: a name is one an object line holds.
                    if (!comp->Name().empty() && !IsIdentifier(comp->Name()))
                        Fail(P.Line, TrFormat("component name \"%1\" is not a name a form can hold", {comp->Name()}));
                    if (NameUsedByAnother(*comp)) Fail(P.Line, TrFormat("duplicate component name '%1'", {comp->Name()}));
                }
                return;
            }
            rest = rest.substr(dot + 1);
            // SQL.Strings = ( ... ): the list itself, as string-list properties are written.
            if (prop->Kind == TPropKind::Strings && SameText(rest, "Strings")) {
                once(target, prop);
                SetValue(*target, *prop, P.Value, P.Line);
                return;
            }
            if (prop->Kind != TPropKind::Object)
                Fail(P.Line, TrFormat("unknown property '%1' of %2: %3 has no properties of its own",
                                      {P.Name, Obj.ClassName(), prop->Name}));
            // Sub-objects belong to their holder and are not made by the reader, so one that is
            // absent is an error.
            TPersistent* sub = prop->GetObj(target);
            if (!sub) Fail(P.Line, TrFormat("%1 of %2 is not there to be set", {prop->Name, target->ClassName()}));
            target = sub;
        }
    }

    // Does not return, which lets a case of SetValue end in it without running into the next one.
    [[noreturn]] void BadValue(const TPropInfo& Prop, int Line, const std::string& Expected) const {
        Fail(Line, TrFormat("bad value for %1: expected %2", {Prop.Name, Expected}));
    }

    // Fits a number into 32 bits. A hexadecimal one is taken as a bit pattern, so $80000005 gives
    // -2147483643, while the same amount in decimal, 2147483653, is refused. Hexadecimal values
    // above $FFFFFFFF fail the range test too.
    static bool Int32Of(const TFormValue& V, int64_t& Out) {
        if (V.Hex && V.Int >= 0 && V.Int <= 0xFFFFFFFFll) {  // $FFFFFFFF is the bits of -1
            Out = static_cast<int32_t>(static_cast<uint32_t>(V.Int));
            return true;
        }
        if (V.Int < std::numeric_limits<int32_t>::min() || V.Int > std::numeric_limits<int32_t>::max())
            return false;
        Out = V.Int;
        return true;
    }

    void SetOrd(TPersistent& Obj, const TPropInfo& Prop, int64_t Value, int Line) {
        Guard(Line, [&] { return TrFormat("cannot set %1", {Prop.Name}); }, [&] { Prop.SetOrd(&Obj, Value); });
    }

    // Checks that the kind of value suits the property, then sets it. References and handler names
    // are only queued, since the component they need may stand further down in the text; Resolve,
    // or Restore for a snapshot, takes them up.
    void SetValue(TPersistent& Obj, const TPropInfo& Prop, const TFormValue& V, int Line) {
        switch (Prop.Kind) {
            case TPropKind::Integer: {
                int64_t n = 0;
                if (V.Kind != TFormValue::vkInteger) BadValue(Prop, Line, Tr("an integer"));
                if (!Int32Of(V, n)) BadValue(Prop, Line, Tr("a 32-bit integer"));
                // Tested before the setter runs, so the message can state the limit and the line.
                if (Prop.MinOrd && n < *Prop.MinOrd)
                    Fail(Line, TrFormat("bad value %1 for %2: it must be at least %3",
                                        {std::to_string(n), Prop.Name, std::to_string(*Prop.MinOrd)}));
                SetOrd(Obj, Prop, n, Line);
                return;
            }
            case TPropKind::Boolean:
                if (V.Kind == TFormValue::vkIdent && SameText(V.Str, "True")) return SetOrd(Obj, Prop, 1, Line);
                if (V.Kind == TFormValue::vkIdent && SameText(V.Str, "False")) return SetOrd(Obj, Prop, 0, Line);
                BadValue(Prop, Line, Tr("True or False"));
            case TPropKind::Enumeration: {
                const std::string type = Prop.Enum ? Prop.Enum->TypeName : std::string("enumeration");
                if (V.Kind != TFormValue::vkIdent) BadValue(Prop, Line, TrFormat("a value name of %1", {type}));
                const int ord = Prop.Enum ? Prop.Enum->ValueOf(V.Str) : -1;
                if (ord < 0) Fail(Line, TrFormat("bad value '%1' for %2: not a value of %3", {V.Str, Prop.Name, type}));
                return SetOrd(Obj, Prop, ord, Line);
            }
            case TPropKind::Char:
                // One byte, not one character: an accented letter takes two bytes in UTF-8 and is
                // refused. The cast keeps values from 128 up positive.
                if (V.Kind == TFormValue::vkString && V.Str.size() == 1)
                    return SetOrd(Obj, Prop, static_cast<unsigned char>(V.Str[0]), Line);
                BadValue(Prop, Line, Tr("one character"));
            case TPropKind::Color: {
                if (V.Kind == TFormValue::vkIdent) {
                    TColor c = 0;
                    if (!IdentToColor(V.Str, c))
                        Fail(Line, TrFormat("bad value '%1' for %2: not a colour name", {V.Str, Prop.Name}));
                    return SetOrd(Obj, Prop, c, Line);
                }
                int64_t n = 0;
                if (V.Kind != TFormValue::vkInteger || !Int32Of(V, n)) BadValue(Prop, Line, Tr("a colour"));
                return SetOrd(Obj, Prop, n, Line);
            }
            case TPropKind::String:
                if (V.Kind != TFormValue::vkString) BadValue(Prop, Line, Tr("a string"));
                Guard(Line, [&] { return TrFormat("cannot set %1", {Prop.Name}); }, [&] { Prop.SetStr(&Obj, V.Str); });
                return;
            case TPropKind::Float: {
                double d = 0;
                // 3 and 3.0 mean the same to a float property, but a hexadecimal number is not
                // accepted.
                if (V.Kind == TFormValue::vkFloat) d = V.Float;
                else if (V.Kind == TFormValue::vkInteger && !V.Hex) d = static_cast<double>(V.Int);
                else
                    BadValue(Prop, Line, Tr("a number"));
                Guard(Line, [&] { return TrFormat("cannot set %1", {Prop.Name}); }, [&] { Prop.SetFloat(&Obj, d); });
                return;
            }
            case TPropKind::Object:
                Fail(Line, TrFormat("%1 is an object: its properties are set one by one (%2.Name = ...)",
                                    {Prop.Name, Prop.Name}));
            case TPropKind::Collection:
                return SetCollection(Obj, Prop, V, Line);
            case TPropKind::Strings: {
                auto* list = dynamic_cast<TStringList*>(Prop.GetObj(&Obj));
                if (!list) Fail(Line, TrFormat("%1 of %2 is not a string list", {Prop.Name, Obj.ClassName()}));
                if (V.Kind != TFormValue::vkList) BadValue(Prop, Line, Tr("a list of strings in parentheses"));
                TStringList lines;
                for (const auto& e : V.List) {
                    if (e.Kind != TFormValue::vkString)
                        Fail(e.Line, TrFormat("bad value in %1: expected a string", {Prop.Name}));
                    lines.Add(e.Str);
                }
                // One assignment, so an owner watching the list learns of one change.
                Guard(Line, [&] { return TrFormat("cannot set %1", {Prop.Name}); }, [&] { list->Assign(&lines); });
                return;
            }
            case TPropKind::Reference:
                if (V.Kind != TFormValue::vkIdent) BadValue(Prop, Line, Tr("a component name"));
                FRefs.push_back(TPendingRef{&Obj, &Prop, SameText(V.Str, "nil") ? std::string() : V.Str, Line,
                                            V.Direct, V.HasDirect});
                return;
            case TPropKind::Event:
                if (V.Kind != TFormValue::vkIdent) BadValue(Prop, Line, Tr("a handler name"));
                // There is nothing to look up for nil, so the event is cleared at once and never
                // enters the queue.
                if (SameText(V.Str, "nil")) {
                    Guard(Line, [&] { return TrFormat("cannot clear %1", {Prop.Name}); },
                          [&] { Prop.ClearEvent(&Obj); });
                    return;
                }
                FEvents.push_back(TPendingEvent{&Obj, &Prop, V.Str, Line});
                return;
        }
    }

    // Replaces the items instead of adding to them: the old ones are cleared, then each item of
    // the text is made and given its properties before the next one.
    void SetCollection(TPersistent& Obj, const TPropInfo& Prop, const TFormValue& V, int Line) {
        auto* coll = dynamic_cast<TCollection*>(Prop.GetObj(&Obj));
        if (!coll) Fail(Line, TrFormat("%1 of %2 is not a collection", {Prop.Name, Obj.ClassName()}));
        if (V.Kind != TFormValue::vkCollection) BadValue(Prop, Line, Tr("a collection (< item ... end >)"));
        // One change notification for the whole collection, even when an item fails.
        coll->BeginUpdate();
        try {
            Guard(Line, [&] { return TrFormat("cannot clear %1", {Prop.Name}); }, [&] { coll->Clear(); });
            for (size_t i = 0; i < V.Items.size(); ++i) {
                // Without a line of its own an item is reported at the line of the property.
                const int itemLine = i < V.ItemLines.size() ? V.ItemLines[i] : Line;
                TCollectionItem* item = nullptr;
                Guard(itemLine, [&] { return TrFormat("cannot add an item to %1", {Prop.Name}); },
                      [&] { item = coll->Add(); });
                if (!item) Fail(itemLine, TrFormat("cannot add an item to %1", {Prop.Name}));
                ApplyProps(*item, V.Items[i]);
            }
        } catch (...) {
            // The count has to come down on this path too, or the collection would go on holding
            // back its change notices, which it gives only at a count of 0.
            coll->EndUpdate();
            throw;
        }
        // Update may run here and throw, and its error then gets the property's line.
        Guard(Line, [&] { return TrFormat("cannot update %1", {Prop.Name}); }, [&] { coll->EndUpdate(); });
    }

    // Every object the form holds now: its components, their published sub-objects and the items
    // of their collections.
    void CollectLive(const TPersistent* Obj, std::set<const TPersistent*>& Live, int Depth) const {
        // insert tells whether the object is new, so each one is walked once and objects that hold
        // each other end the recursion. References are not followed, as they do not make their
        // target a part of the form.
        if (!Obj || Depth > MaxFormNesting || !Live.insert(Obj).second) return;
        for (const TPropInfo* p : Obj->ClassInfo().AllProps()) {
            if (p->Kind == TPropKind::Object) {
                CollectLive(p->GetObj(Obj), Live, Depth + 1);
            } else if (p->Kind == TPropKind::Collection) {
                if (const auto* coll = dynamic_cast<const TCollection*>(p->GetObj(Obj)))
                    for (int i = 0; i < coll->Count(); ++i) CollectLive(coll->Items(i), Live, Depth + 1);
            }
        }
        if (const auto* comp = dynamic_cast<const TComponent*>(Obj))
            for (const TComponent* c : comp->ComponentList()) CollectLive(c, Live, Depth + 1);
    }

    // A setter may free objects the text made (a collection cleared, an item list rebuilt): the
    // references, handlers and loading calls waiting for them go with them.
    void ForgetTheDeparted() {
        std::set<const TPersistent*> live;
        CollectLive(&FRoot, live, 0);
        // Compares addresses only. The object behind P may already be freed, so nothing here may
        // read its members.
        auto gone = [&](const TPersistent* P) { return !live.count(P); };
        std::erase_if(FRefs, [&](const TPendingRef& r) { return gone(r.Obj); });
        std::erase_if(FEvents, [&](const TPendingEvent& e) { return gone(e.Obj); });
        std::erase_if(FLoading, [&](const auto& l) { return gone(l.first); });
    }

    TComponent* FindByName(const std::string& Name) const {
        if (!FRoot.Name().empty() && SameText(FRoot.Name(), Name)) return &FRoot;
        return FRoot.FindComponent(Name);
    }

    // References and handlers, once every component of the text exists.
    void Resolve() {
        for (const TPendingRef& r : FRefs) {
            // Null unless the entry brings a pointer or a name, so nil clears the property. Names
            // are looked up only now, which lets a component refer to one written after it.
            TPersistent* target = r.Direct;
            if (!r.HasDirect && !r.Name.empty()) {
                TComponent* c = FindByName(r.Name);
                if (!c) Fail(r.Line, TrFormat("unknown component '%1' referenced by %2", {r.Name, r.Prop->Name}));
                // A property without a RefClass takes any component.
                if (r.Prop->RefClass && !c->ClassInfo().InheritsFrom(*r.Prop->RefClass))
                    Fail(r.Line, TrFormat("%1 needs a %2, and '%3' is a %4",
                                          {r.Prop->Name, r.Prop->RefClass->Name, r.Name, c->ClassName()}));
                target = c;
            }
            Guard(r.Line, [&] { return TrFormat("cannot set %1", {r.Prop->Name}); },
                  [&] { r.Prop->SetObj(r.Obj, target); });
        }
        FRefs.clear();
        // Every handler is looked up before any is bound.
        std::vector<const std::any*> handlers;
        // The handlers found run parallel to FEvents, so both loops must see the same entries in
        // the same order. An unknown name stops the read before the first handler is bound.
        for (const TPendingEvent& e : FEvents) {
            const std::any* h = TEventRegistry::Instance().Find(e.Handler);
            if (!h) Fail(e.Line, TrFormat("unknown event handler '%1' for %2", {e.Handler, e.Prop->Name}));
            handlers.push_back(h);
        }
        for (size_t i = 0; i < FEvents.size(); ++i) {
            const TPendingEvent& e = FEvents[i];
            Guard(e.Line, [&] { return TrFormat("cannot bind %1", {e.Prop->Name}); },
                  [&] { e.Prop->BindEvent(e.Obj, e.Handler, *handlers[i]); });
        }
        FEvents.clear();
    }

    // A reference, so the string given to the constructor must outlive the reader.
    const std::string& FSource;
    TComponent& FRoot;
    std::vector<std::pair<TComponent*, int>> FLoading;  // creation order, with the line of each object
    // Names (upper case) of the root's components up to FNamesScanned, so that the duplicate check
    // of each new object is not a walk over all the objects before it.
    std::unordered_set<std::string> FNames;
    size_t FNamesScanned = 0;
    std::vector<TPendingRef> FRefs;
    std::vector<TPendingEvent> FEvents;
    size_t FEnded = 0;  // components whose EndLoading was called
};

// A base folder given by the caller wins over the one in the source name.
std::string DirectoryFor(const std::string& SourceName, const std::string& BaseDir) {
    return BaseDir.empty() ? FolderOf(SourceName) : BaseDir;
}

std::string ReadFormFile(const std::string& FileName) {
    try {
        return ReadFileBytes(FileName);
    } catch (const EInOutError& e) {
        throw EFormError(FileName, 0, e.what());
    }
}

}  // namespace

namespace {

// Common path of both ReadForm functions. With an Owner the new root belongs to it and the
// returned pointer is only lent; without one the caller must take the root over, as the unique_ptr
// does.
TComponent* ReadRoot(std::string_view Text, const std::string& SourceName, TComponent* Owner,
                     const std::string& BaseDir) {
    // Parsing and the class checks come first, so their errors are raised before any object
    // exists.
    const TFormObject tree = formfile::ParseFormText(Text, SourceName);
    const TClassInfo* cls = TClassRegistry::Instance().Find(tree.ClassName);
    if (!cls) throw EFormError(SourceName, tree.Line, UnknownClassMessage(tree.ClassName));
    if (!cls->InheritsFrom(TComponent::StaticClassInfo()))
        throw EFormError(SourceName, tree.Line, TrFormat("class %1 is not a component", {cls->Name}));
    if (!cls->Create)
        throw EFormError(SourceName, tree.Line, TrFormat("class %1 cannot be created from a form", {cls->Name}));

    // Must exist before Create, so that constructors as well as setters can resolve paths against
    // the form's folder.
    TFormLoadContext context(SourceName, DirectoryFor(SourceName, BaseDir));
    TPersistent* made = nullptr;
    try {
        made = cls->Create(Owner);
    } catch (const std::exception& e) {
        throw EFormError(SourceName, tree.Line, TrFormat("cannot create a %1: %2", {cls->Name, e.what()}));
    }
    auto* root = dynamic_cast<TComponent*>(made);
    if (!root) {
        delete made;
        throw EFormError(SourceName, tree.Line, TrFormat("class %1 did not make a component", {cls->Name}));
    }
    try {
        TFormReader(SourceName, *root).Read(tree);
    } catch (...) {
        delete root;  // takes every component the text made with it
        throw;
    }
    return root;
}

}  // namespace

std::unique_ptr<TComponent> ReadForm(std::string_view Text, const std::string& SourceName, const std::string& BaseDir) {
    return std::unique_ptr<TComponent>(ReadRoot(Text, SourceName, nullptr, BaseDir));
}

TComponent* ReadForm(std::string_view Text, const std::string& SourceName, TComponent& Owner,
                     const std::string& BaseDir) {
    return ReadRoot(Text, SourceName, &Owner, BaseDir);
}

// Reads onto a root that already exists and may be of a class derived from the one the text names.
// Parsing and the class check happen before anything is changed; a later failure removes the
// components that were added, restores the snapshot and passes the first error on.
void ReadFormInto(std::string_view Text, const std::string& SourceName, TComponent& Root, const std::string& BaseDir) {
    const TFormObject tree = formfile::ParseFormText(Text, SourceName);
    if (!Root.ClassInfo().InheritsFrom(tree.ClassName))
        throw EFormError(SourceName, tree.Line,
                         TrFormat("the form holds a %1, which %2 is not", {tree.ClassName, Root.ClassName()}));

    // The way back: the root's values and the components it owned before the read.
    std::vector<TFormProp> snapshot;
    // Taken before the first change, with references as pointers, so it does not depend on names
    // that the read may alter.
    TCollector(&Root, true).Collect(&Root, {}, snapshot, 1);
    const std::set<const TComponent*> before(Root.ComponentList().begin(), Root.ComponentList().end());

    TFormLoadContext context(SourceName, DirectoryFor(SourceName, BaseDir));
    TFormReader reader(SourceName, Root);
    try {
        reader.Read(tree);
    } catch (...) {
        // Deleting one component may take others with it (a control its children): look again
        // after each.
        for (;;) {
            // Fetched anew on each pass, since every deletion changes the list. The search runs
            // from the end, so the last component added goes first.
            const auto& owned = Root.ComponentList();
            TComponent* added = nullptr;
            for (auto it = owned.rbegin(); it != owned.rend(); ++it)
                if (!before.count(*it)) {
                    added = *it;
                    break;
                }
            if (!added) break;
            delete added;
        }
        // A fresh reader, because the queues of the failed one may still hold references and
        // handlers from the text, which Restore would set along with the old values.
        TFormReader back(SourceName, Root);
        back.Restore(Root, snapshot);
        // Only when the root has not been through EndLoading yet, or Loaded would run twice. It
        // stands after Restore, so Loaded meets the values that were put back.
        if (reader.RootLoading()) {
            try {
                Root.EndLoading();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
}

// The folder of the file becomes the base folder, so relative paths in the form count from the
// form file and not from the working directory.
std::unique_ptr<TComponent> LoadForm(const std::string& FileName) {
    const std::string text = ReadFormFile(FileName);
    return ReadForm(text, FileName, FolderOf(FileName));
}

TComponent* LoadForm(const std::string& FileName, TComponent& Owner) {
    const std::string text = ReadFormFile(FileName);
    return ReadForm(text, FileName, Owner, FolderOf(FileName));
}

void LoadFormInto(const std::string& FileName, TComponent& Root) {
    const std::string text = ReadFormFile(FileName);
    ReadFormInto(text, FileName, Root, FolderOf(FileName));
}

// Root is passed twice: as the object to write and as the form against which references and
// nesting are judged.
std::string WriteForm(const TComponent& Root) {
    std::string out;
    AppendObject(out, Root, Root, 0);
    return out;
}

void SaveForm(const TComponent& Root, const std::string& FileName) {
    std::string text;
    try {
        // The whole text is made before the file is touched, so a form that cannot be written
        // leaves an existing file as it was.
        text = WriteForm(Root);
    } catch (const EFormError& e) {
        // Text() is the message without a prefix, to which the file name is now added.
        throw EFormError(FileName, 0, e.Text());
    }
    try {
        ReplaceFile(FileName, text);
    } catch (const EInOutError& e) {
        throw EFormError(FileName, 0, e.what());
    }
}

}  // namespace linhagrafo
