/*
 * Finds enum values, properties, classes and event handlers by name at run time, ignoring case.
 * Class descriptions are linked through Parent, and searches climb from the most derived class to
 * the root. The class registry holds finished descriptions beside functions that build one on
 * demand, and building a class enters it among the finished ones. Both registries are single
 * instances whose maps are read under a shared lock and changed under an exclusive one.
 */
#include "linhagrafo/platform/typinfo.h"

#include <mutex>

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

// The position in Names is the ordinal; an unknown name gives -1.
int TEnumInfo::ValueOf(const std::string& Name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], Name)) return static_cast<int>(i);
    return -1;
}

std::string TEnumInfo::NameOf(int64_t Ordinal) const {
    // An ordinal outside the list gives an empty name.
    if (Ordinal < 0 || Ordinal >= static_cast<int64_t>(Names.size())) return {};
    return Names[static_cast<size_t>(Ordinal)];
}

bool TPropInfo::IsStored(const TPersistent* Obj) const {
    // StoredFn can only veto: when it agrees, the comparison with the default still decides.
    if (StoredFn && !StoredFn(Obj)) return false;
    switch (Kind) {
        case TPropKind::Integer:
        case TPropKind::Boolean:
        case TPropKind::Enumeration:
        case TPropKind::Char:
        case TPropKind::Color:
            // Without a declared default the value is always stored.
            return !DefaultOrd || GetOrd(Obj) != *DefaultOrd;
        case TPropKind::String:
            // A missing default counts as the empty string, so an empty text is stored only when
            // the default is some other text.
            return GetStr(Obj) != DefaultStr.value_or(std::string());
        case TPropKind::Float:
            return !DefaultFloat || GetFloat(Obj) != *DefaultFloat;
        case TPropKind::Reference:
            return GetObj(Obj) != nullptr;
        case TPropKind::Event:
            return !GetEventName(Obj).empty();
        case TPropKind::Object:
        case TPropKind::Collection:
        case TPropKind::Strings:
            // Stored whenever the object exists, whatever it holds.
            return GetObj(Obj) != nullptr;
    }
    return true;
}

// A class inherits from itself here. Descriptions are compared by address, so each class needs
// exactly one.
bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &Other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(const std::string& ClassName) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (SameText(c->Name, ClassName)) return true;
    return false;
}

// The most derived class is searched first, so a property published again hides the inherited one.
// The pointer leads into Props and is good while that list is unchanged.
const TPropInfo* TClassInfo::FindProp(const std::string& PropName) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const auto& p : c->Props)
            if (SameText(p.Name, PropName)) return &p;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
    std::vector<const TClassInfo*> chain;
    // Inserting at the front puts the root first, so inherited properties come before added ones.
    for (const TClassInfo* c = this; c; c = c->Parent) chain.insert(chain.begin(), c);
    std::vector<const TPropInfo*> r;
    for (const auto* c : chain)
        for (const auto& p : c->Props) {
            // A class may publish again a property of its ancestor (with another default): the
            // most derived entry replaces the inherited one in place.
            bool replaced = false;
            for (auto& q : r)
                if (SameText(q->Name, p.Name)) {
                    // With Left and Top in the parent and Left and Width in the child, the result
                    // is the child's Left, then Top, then Width.
                    q = &p;
                    replaced = true;
                }
            if (!replaced) r.push_back(&p);
        }
    return r;
}

TClassRegistry& TClassRegistry::Instance() {
    static TClassRegistry r;
    return r;
}

// Keeps just the address, so Info must live as long as the registry is used. A second registration
// under the same name takes the place of the first.
void TClassRegistry::Register(const TClassInfo& Info) {
    std::unique_lock lock(FMutex);
    FClasses[UpperCase(Info.Name)] = &Info;
}

// Nothing is built here; Make runs when Find or BuildAll needs the class.
void TClassRegistry::RegisterLazy(const char* Name, const TClassInfo& (*Make)()) {
    std::unique_lock lock(FMutex);
    FLazy[UpperCase(Name)] = Make;
}

std::recursive_mutex& ClassBuildLock() {
    // Recursive, so that a thread building one class can take the lock again for another that it
    // leads to.
    static std::recursive_mutex lock;
    return lock;
}

const TClassInfo* TClassRegistry::Find(const std::string& Name) const {
    const std::string key = UpperCase(Name);
    const TClassInfo& (*make)() = nullptr;
    {
        std::shared_lock lock(FMutex);
        auto it = FClasses.find(key);
        if (it != FClasses.end()) return it->second;
        auto lazy = FLazy.find(key);
        if (lazy != FLazy.end()) make = lazy->second;
    }
    // Built without the registry's lock: building registers the class (and those it leads to).
    if (make) return &make();
    // The name may belong to a class that gets registered only while another is built, so
    // everything is built before giving up.
    BuildAll();
    std::shared_lock lock(FMutex);
    auto it = FClasses.find(key);
    return it == FClasses.end() ? nullptr : it->second;
}

void TClassRegistry::BuildAll() const {
    // The functions are collected under the lock and run after it is released: each one registers,
    // which needs the exclusive lock and would wait forever on this shared one. Two threads may
    // collect the same function, so it must bear being called twice.
    std::vector<const TClassInfo& (*)()> makers;
    {
        std::shared_lock lock(FMutex);
        for (const auto& [name, make] : FLazy)
            if (!FClasses.count(name)) makers.push_back(make);
    }
    for (const auto make : makers) make();
}

std::vector<const TClassInfo*> TClassRegistry::All() const {
    BuildAll();
    std::shared_lock lock(FMutex);
    std::vector<const TClassInfo*> r;
    for (const auto& [k, v] : FClasses) r.push_back(v);
    return r;
}

TEventRegistry& TEventRegistry::Instance() {
    static TEventRegistry r;
    return r;
}

void TEventRegistry::Register(const std::string& Name, std::any Handler) {
    std::string key = UpperCase(Name);
    std::unique_lock lock(FMutex);
    // The key is upper case, while the entry keeps the spelling given for Names. An existing
    // handler of that name is replaced.
    FHandlers[std::move(key)] = {Name, std::move(Handler)};
}

void TEventRegistry::Unregister(const std::string& Name) {
    const std::string key = UpperCase(Name);
    std::unique_lock lock(FMutex);
    FHandlers.erase(key);
}

// The pointer is used after the lock is gone: it holds until this name is unregistered, and
// registering the name again changes what it points to.
const std::any* TEventRegistry::Find(const std::string& Name) const {
    const std::string key = UpperCase(Name);
    std::shared_lock lock(FMutex);
    auto it = FHandlers.find(key);
    // Map nodes stay where they are while other names come and go.
    return it == FHandlers.end() ? nullptr : &it->second.Handler;
}

std::vector<std::string> TEventRegistry::Names() const {
    std::shared_lock lock(FMutex);
    std::vector<std::string> r;
    r.reserve(FHandlers.size());
    for (const auto& [key, entry] : FHandlers) r.push_back(entry.Name);
    return r;
}

}  // namespace linhagrafo
