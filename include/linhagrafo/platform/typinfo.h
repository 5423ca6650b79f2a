#pragma once
// Published-property metadata: one table per class, with the class tree. Form files, the
// designer's object inspector and the property editors read these tables; no class writes its own
// serialisation.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

// Names of an enumeration's values, by ordinal.
struct LINHAGRAFO_EXPORT TEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;
    // The ordinal of a value name (letter case ignored), or -1.
    int ValueOf(const std::string& Name) const;
    // The name of an ordinal; empty when out of range.
    std::string NameOf(int64_t Ordinal) const;
};

enum class TPropKind {
    Integer,      // 32-bit integer
    Boolean,      // False/True
    Enumeration,  // stored by value name (Enum)
    Char,         // one byte, stored as #nnn or a quoted character
    Color,        // TColor, stored by colour name or number
    String,       // 8-bit text
    Float,        // double
    Object,       // owned persistent sub-object (Font, Printer); its own properties are stored
    Collection,   // owned TCollection; items stored as < item ... end >
    Strings,      // owned TStringList; stored as a parenthesised list
    Reference,    // reference to another component, stored by name
    Event,        // event handler, stored by the name it was bound under
};

// One published property. Only the accessors that fit the kind are set.
struct LINHAGRAFO_EXPORT TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;          // Enumeration
    const TClassInfo* RefClass = nullptr;     // Object, Collection, Reference: the class required
    std::function<int64_t(const TPersistent*)> GetOrd;   // Integer, Boolean, Enumeration, Char, Color
    std::function<void(TPersistent*, int64_t)> SetOrd;
    std::function<std::string(const TPersistent*)> GetStr;  // String
    std::function<void(TPersistent*, const std::string&)> SetStr;
    std::function<double(const TPersistent*)> GetFloat;  // Float
    std::function<void(TPersistent*, double)> SetFloat;
    // Object, Collection, Strings: the owned object. Reference: the referenced component.
    std::function<TPersistent*(const TPersistent*)> GetObj;
    std::function<void(TPersistent*, TPersistent*)> SetObj;  // Reference only
    // Event: the bound handler's name; binding takes a std::function of the event's signature
    // wrapped in std::any and raises EConvertError when it is of another signature.
    std::function<std::string(const TPersistent*)> GetEventName;
    std::function<void(TPersistent*, const std::string& Name, const std::any& Handler)> BindEvent;
    std::function<void(TPersistent*)> ClearEvent;
    // Event: whether a handler (as registered) is of the event's signature.
    std::function<bool(const std::any& Handler)> FitsHandler;

    std::optional<int64_t> DefaultOrd;   // ordinal kinds: not stored when equal
    // Integer: the least value it can hold. The setter ignores a smaller one silently, as setters
    // do; a form that stores one is refused when it is read, so that the value written is never
    // replaced by the default without a word.
    std::optional<int64_t> MinOrd;
    std::optional<std::string> DefaultStr;  // String: not stored when equal (empty when unset)
    std::optional<double> DefaultFloat;
    std::function<bool(const TPersistent*)> StoredFn;  // false: never stored

    // Whether a form writer stores the current value of Obj.
    bool IsStored(const TPersistent* Obj) const;

    TPropInfo& Default(int64_t Value) { DefaultOrd = Value; return *this; }
    TPropInfo& AtLeast(int64_t Value) { MinOrd = Value; return *this; }
    TPropInfo& DefaultText(std::string Value) { DefaultStr = std::move(Value); return *this; }
    TPropInfo& DefaultNumber(double Value) { DefaultFloat = Value; return *this; }
    TPropInfo& Stored(std::function<bool(const TPersistent*)> Fn) { StoredFn = std::move(Fn); return *this; }
    TPropInfo& NotStored() { StoredFn = [](const TPersistent*) { return false; }; return *this; }
};

// A class of the tree: its name, its parent, its own published properties and, for classes that a
// form may create, a factory taking the owner component (null for persistent non-components).
struct LINHAGRAFO_EXPORT TClassInfo {
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::vector<TPropInfo> Props;
    std::function<TPersistent*(TComponent* Owner)> Create;

    bool InheritsFrom(const TClassInfo& Other) const;
    bool InheritsFrom(const std::string& ClassName) const;
    // The property of that name in this class or an ancestor (letter case ignored), or null.
    const TPropInfo* FindProp(const std::string& PropName) const;
    // Every published property, ancestors' first, in declaration order.
    std::vector<const TPropInfo*> AllProps() const;
};

// The classes known by name, for form readers and the designer's palette. Safe to use from
// several threads at once.
class LINHAGRAFO_EXPORT TClassRegistry {
public:
    static TClassRegistry& Instance();
    void Register(const TClassInfo& Info);
    // Names the class whose metadata Make (its StaticClassInfo) builds, without building it: that
    // happens the first time the name is looked up, or All is asked. A program that reads one form
    // builds the tables of the classes the form names (and those they lead to), not of every class
    // it registered; building them all took a short print a fifth of its time.
    void RegisterLazy(const char* Name, const TClassInfo& (*Make)());
    // The class of that name (letter case ignored), or null. A name neither built nor named by
    // RegisterLazy has every named class built first, as a class may be registered only by the
    // building of another (a property's class, a parent).
    const TClassInfo* Find(const std::string& Name) const;
    std::vector<const TClassInfo*> All() const;

private:
    void BuildAll() const;

    mutable std::shared_mutex FMutex;
    std::map<std::string, const TClassInfo*> FClasses;  // by upper-cased name
    std::map<std::string, const TClassInfo& (*)()> FLazy;  // named, maybe not built yet
};

// Held while a class's metadata is built (recursive: building a class builds its parent and the
// classes its properties name), so that two threads never build one class at once.
LINHAGRAFO_EXPORT std::recursive_mutex& ClassBuildLock();

// Registers class T by name, its metadata built when first looked up (TClassRegistry::RegisterLazy).
#define LG_REGISTER_CLASS(T) ::linhagrafo::TClassRegistry::Instance().RegisterLazy(#T, &T::StaticClassInfo)

// Handlers that form files bind by name: application code registers them before loading a form.
// Safe to use from several threads at once; a handler found stays valid until it is registered
// again or unregistered, which a program does only while no form naming it is being read.
class LINHAGRAFO_EXPORT TEventRegistry {
public:
    static TEventRegistry& Instance();
    // Handler must be a std::function of the event's exact signature.
    void Register(const std::string& Name, std::any Handler);
    void Unregister(const std::string& Name);
    const std::any* Find(const std::string& Name) const;
    // The names registered, as registered, in the order of their upper-cased names.
    std::vector<std::string> Names() const;

private:
    struct TEntry {
        std::string Name;
        std::any Handler;
    };
    mutable std::shared_mutex FMutex;
    std::map<std::string, TEntry> FHandlers;  // by upper-cased name
};

// Builds the property table of class C. Getters and setters are member functions or any callables
// taking the object first.
template <class C>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& Info) : FInfo(Info) {}

    template <class G, class S>
    TPropInfo& Integer(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Integer);
        p.GetOrd = [Get](const TPersistent* o) { return static_cast<int64_t>(std::invoke(Get, Obj(o))); };
        p.SetOrd = [Set](TPersistent* o, int64_t v) { std::invoke(Set, Obj(o), static_cast<int>(v)); };
        return p;
    }
    template <class G, class S>
    TPropInfo& Boolean(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Boolean);
        p.GetOrd = [Get](const TPersistent* o) { return static_cast<int64_t>(std::invoke(Get, Obj(o)) ? 1 : 0); };
        p.SetOrd = [Set](TPersistent* o, int64_t v) { std::invoke(Set, Obj(o), v != 0); };
        return p;
    }
    template <class E, class G, class S>
    TPropInfo& Enumeration(const std::string& Name, const TEnumInfo& Info, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Enumeration);
        p.Enum = &Info;
        p.GetOrd = [Get](const TPersistent* o) { return static_cast<int64_t>(std::invoke(Get, Obj(o))); };
        p.SetOrd = [Set](TPersistent* o, int64_t v) { std::invoke(Set, Obj(o), static_cast<E>(v)); };
        return p;
    }
    template <class G, class S>
    TPropInfo& Char(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Char);
        p.GetOrd = [Get](const TPersistent* o) {
            return static_cast<int64_t>(static_cast<unsigned char>(std::invoke(Get, Obj(o))));
        };
        p.SetOrd = [Set](TPersistent* o, int64_t v) { std::invoke(Set, Obj(o), static_cast<char>(v)); };
        return p;
    }
    template <class G, class S>
    TPropInfo& Color(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Color);
        p.GetOrd = [Get](const TPersistent* o) { return static_cast<int64_t>(std::invoke(Get, Obj(o))); };
        p.SetOrd = [Set](TPersistent* o, int64_t v) { std::invoke(Set, Obj(o), static_cast<int32_t>(v)); };
        return p;
    }
    template <class G, class S>
    TPropInfo& String(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::String);
        p.GetStr = [Get](const TPersistent* o) { return std::string(std::invoke(Get, Obj(o))); };
        p.SetStr = [Set](TPersistent* o, const std::string& v) { std::invoke(Set, Obj(o), v); };
        return p;
    }
    template <class G, class S>
    TPropInfo& Float(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Float);
        p.GetFloat = [Get](const TPersistent* o) { return static_cast<double>(std::invoke(Get, Obj(o))); };
        p.SetFloat = [Set](TPersistent* o, double v) { std::invoke(Set, Obj(o), v); };
        return p;
    }
    // An owned sub-object; Get returns a pointer or reference to it.
    template <class G>
    TPropInfo& Object(const std::string& Name, const TClassInfo& Class, G Get) {
        return Owned(Name, TPropKind::Object, &Class, Get);
    }
    template <class G>
    TPropInfo& Collection(const std::string& Name, const TClassInfo& ItemClass, G Get) {
        return Owned(Name, TPropKind::Collection, &ItemClass, Get);
    }
    template <class G>
    TPropInfo& Strings(const std::string& Name, G Get) {
        return Owned(Name, TPropKind::Strings, nullptr, Get);
    }
    // A reference to a component of class Class; Set receives a pointer of type R* or null.
    template <class R, class G, class S>
    TPropInfo& Reference(const std::string& Name, G Get, S Set) {
        auto& p = Add(Name, TPropKind::Reference);
        p.RefClass = &R::StaticClassInfo();
        p.GetObj = [Get](const TPersistent* o) -> TPersistent* {
            return const_cast<std::remove_const_t<R>*>(std::invoke(Get, Obj(o)));
        };
        p.SetObj = [Set](TPersistent* o, TPersistent* v) { std::invoke(Set, Obj(o), dynamic_cast<R*>(v)); };
        return p;
    }
    // An event member of type TEvent<Sig>, declared in C or an ancestor of C.
    template <class Sig, class Base>
    TPropInfo& Event(const std::string& Name, TEvent<Sig> Base::*Member) {
        static_assert(std::is_base_of_v<Base, C>, "the event must belong to the class or an ancestor");
        auto& p = Add(Name, TPropKind::Event);
        p.GetEventName = [Member](const TPersistent* o) { return (Obj(o).*Member).HandlerName(); };
        p.BindEvent = [Member, Name](TPersistent* o, const std::string& HandlerName, const std::any& Handler) {
            const auto* fn = std::any_cast<std::function<Sig>>(&Handler);
            if (!fn)
                throw EConvertError("handler \"" + HandlerName + "\" does not fit event " + Name);
            (Obj(o).*Member).Bind(*fn, HandlerName);
        };
        p.ClearEvent = [Member](TPersistent* o) { (Obj(o).*Member).Clear(); };
        p.FitsHandler = [](const std::any& Handler) { return std::any_cast<std::function<Sig>>(&Handler) != nullptr; };
        return p;
    }

private:
    static C& Obj(TPersistent* o) { return *static_cast<C*>(o); }
    static const C& Obj(const TPersistent* o) { return *static_cast<const C*>(o); }
    template <class G>
    TPropInfo& Owned(const std::string& Name, TPropKind Kind, const TClassInfo* Class, G Get) {
        auto& p = Add(Name, Kind);
        p.RefClass = Class;
        p.GetObj = [Get](const TPersistent* o) -> TPersistent* {
            decltype(auto) r = std::invoke(Get, const_cast<C&>(Obj(o)));
            if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(r)>>)
                return r;
            else
                return &r;
        };
        return p;
    }
    TPropInfo& Add(const std::string& Name, TPropKind Kind) {
        FInfo.Props.push_back(TPropInfo{});
        auto& p = FInfo.Props.back();
        p.Name = Name;
        p.Kind = Kind;
        return p;
    }
    TClassInfo& FInfo;
};

// Registers the class once, on first use of its metadata. A property may name its own class (a
// band linking to another band): while the table is being built, that use (on the same thread)
// gets the table as far as it is built; another thread waits for the whole table.
template <class C, class Parent, class Fn>
const TClassInfo& MakeClassInfo(const char* Name, Fn Build, bool Creatable) {
    static TClassInfo info;
    static std::atomic<bool> done{false};
    static bool started = false;
    if (done.load(std::memory_order_acquire)) return info;
    std::lock_guard<std::recursive_mutex> building(ClassBuildLock());
    if (started) return info;
    started = true;
    info.Name = Name;
    info.Parent = &Parent::StaticClassInfo();
    TClassBuilder<C> builder(info);
    Build(builder);
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*>) {
        if (Creatable) info.Create = [](TComponent* Owner) -> TPersistent* { return new C(Owner); };
    } else if constexpr (std::is_default_constructible_v<C>) {
        if (Creatable) info.Create = [](TComponent*) -> TPersistent* { return new C(); };
    }
    TClassRegistry::Instance().Register(info);
    done.store(true, std::memory_order_release);
    return info;
}

// Defines the metadata of class T deriving from P; BODY is a lambda taking TClassBuilder<T>&.
// LG_DEFINE_ABSTRACT_CLASS is for classes a form never creates by itself.
#define LG_DEFINE_CLASS(T, P, BODY)                                             \
    const ::linhagrafo::TClassInfo& T::StaticClassInfo() {                      \
        return ::linhagrafo::MakeClassInfo<T, P>(#T, BODY, true);               \
    }
#define LG_DEFINE_ABSTRACT_CLASS(T, P, BODY)                                    \
    const ::linhagrafo::TClassInfo& T::StaticClassInfo() {                      \
        return ::linhagrafo::MakeClassInfo<T, P>(#T, BODY, false);              \
    }
#define LG_NO_PROPS [](auto&) {}

}  // namespace linhagrafo
