#include "linhagrafo/platform/classes.h"

#include <algorithm>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

// TPersistent is the root of the tree: it has no parent.
const TClassInfo& TPersistent::StaticClassInfo() {
    static const TClassInfo& info = [] () -> const TClassInfo& {
        static TClassInfo i;
        i.Name = "TPersistent";
        TClassRegistry::Instance().Register(i);
        return i;
    }();
    return info;
}

std::string TPersistent::ClassName() const { return ClassInfo().Name; }

bool TPersistent::InheritsFrom(const std::string& Name) const { return ClassInfo().InheritsFrom(Name); }

void TPersistent::Assign(const TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

std::string TPersistent::GetNamePath() const { return ClassName(); }

void TPersistent::AssignError(const TPersistent* Source) const {
    const std::string source = Source ? Source->ClassName() : std::string("nil");
    throw EConvertError(TrFormat("Cannot assign a %1 to a %2", {source, ClassName()}));
}

// ---- TComponent ----

namespace {

// Removes Item (held at most once) from List. Components mostly leave in the reverse order of
// their coming (an owner deletes the last created first), so the search starts at the end.
void EraseFromEnd(std::vector<TComponent*>& List, const TComponent* Item) {
    auto it = std::find(List.rbegin(), List.rend(), Item);
    if (it != List.rend()) List.erase(std::next(it).base());
}

}  // namespace

LG_DEFINE_CLASS(TComponent, TPersistent, [](auto& c) {
    c.String("Name", &TComponent::Name, &TComponent::SetName).NotStored();
    c.Integer("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
})

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

namespace {
thread_local int GEventsHeld = 0;
}  // namespace

int EventsHeld() { return GEventsHeld; }

void TComponent::Destroying() {
    if (HasState(csDestroying)) return;
    FComponentState |= csDestroying;
    ++GEventsHeld;  // given back at the end of ~TComponent
}

TComponent::~TComponent() {
    Destroying();
    // Everyone holding a reference to this component learns of its removal first. A
    // notification that throws is dropped: nothing may leave a destructor.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        EraseFromEnd(other->FFreeNotifies, this);
        try {
            other->Notification(this, opRemove);
        } catch (...) {
        }
    }
    // Owned components go, last created first.
    while (!FComponents.empty()) delete FComponents.back();
    if (FOwner) {
        try {
            FOwner->RemoveComponent(this);
        } catch (...) {
        }
    }
    --GEventsHeld;
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (auto* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& NewName) { FName = NewName; }

void TComponent::SetDesigning(bool Value) {
    if (Value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~static_cast<unsigned>(csDesigning);
    for (auto* c : FComponents) c->SetDesigning(Value);
}

void TComponent::EndLoading() {
    FComponentState &= ~static_cast<unsigned>(csLoading | csReading);
    Loaded();
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (HasState(csDesigning)) AComponent->SetDesigning(true);
    // A form being read brings its components by the thousand, and their references are resolved
    // once it is read: an insertion notice to every sibling then would make reading quadratic.
    if (!HasState(csLoading)) Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // While this owner is being destroyed every component it owns goes too, and those that hold
    // a reference to the one leaving asked for its removal notice (FreeNotification), which
    // its destructor has sent: telling every sibling as well would make the teardown quadratic.
    if (!HasState(csDestroying)) Notification(AComponent, opRemove);
    EraseFromEnd(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // The pair is in both lists or in neither, so the shorter list answers (a report is asked by
    // every band and line of its form; each of those asks few).
    const bool shorter = FFreeNotifies.size() <= AComponent->FFreeNotifies.size();
    const auto& look = shorter ? FFreeNotifies : AComponent->FFreeNotifies;
    const TComponent* other = shorter ? AComponent : this;
    if (std::find(look.rbegin(), look.rend(), other) != look.rend()) return;
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    EraseFromEnd(FFreeNotifies, AComponent);
    EraseFromEnd(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // What this component owns goes with it, and each of those was told directly of the removal
    // of any component it holds (FreeNotification).
    if (!HasState(csDestroying)) NotifyAll(AComponent, Operation);
}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation) {
    // Last first, by position, with no copy of the list: a handler may delete components of this
    // owner, so the position is brought back within the list after each call. A deletion below the
    // position shifts the rest down, which can tell one component twice but never skips one; a
    // notice is safe to repeat.
    for (size_t i = FComponents.size(); i > 0;) {
        --i;
        TComponent* c = FComponents[i];
        if (c != AComponent) c->Notification(AComponent, Operation);
        if (i > FComponents.size()) i = FComponents.size();
    }
}

TComponent* OwningComponent(const TPersistent* P) {
    for (int depth = 0; P && depth < 64; ++depth, P = P->GetOwner())
        if (auto* c = dynamic_cast<const TComponent*>(P)) return const_cast<TComponent*>(c);
    return nullptr;
}

void WatchFromOwner(const TPersistent* Holder, TComponent* Target) {
    if (!Target) return;
    if (TComponent* owner = OwningComponent(Holder)) owner->FreeNotification(Target);
}

// ---- TCollectionItem ----

LG_DEFINE_ABSTRACT_CLASS(TCollectionItem, TPersistent, LG_NO_PROPS)

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
    const int cur = Index();
    if (cur < 0 || Value == cur || Value < 0 || Value >= FCollection->Count()) return;
    auto& items = FCollection->FItems;
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

std::string TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection ----

LG_DEFINE_ABSTRACT_CLASS(TCollection, TPersistent, LG_NO_PROPS)

TCollection::TCollection(const TClassInfo& ItemClass, TItemFactory Factory)
    : FItemClass(&ItemClass), FFactory(std::move(Factory)) {}

TCollection::~TCollection() {
    ++FUpdateCount;  // no change notifications while going away
    while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::Add() { return FFactory(this); }

TCollectionItem* TCollection::Insert(int Index) {
    BeginUpdate();
    TCollectionItem* item = nullptr;
    try {
        item = Add();
        item->SetIndex(Index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

void TCollection::Delete(int Index) {
    if (TCollectionItem* item = Items(Index)) delete item;
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (auto* i : FItems)
        if (i->FID == ID) return i;
    return nullptr;
}

void TCollection::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent* Source) {
    const auto* src = dynamic_cast<const TCollection*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this) return;
    BeginUpdate();
    try {
        Clear();
        for (auto* item : src->FItems) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FCollection = nullptr;
    Changed();
}

// ---- TStringList ----

LG_DEFINE_CLASS(TStringList, TPersistent, LG_NO_PROPS)

int TStringList::Add(const std::string& S) {
    FItems.push_back(S);
    Changed();
    return Count() - 1;
}

void TStringList::Insert(int Index, const std::string& S) {
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, S);
    Changed();
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

int TStringList::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(FItems[static_cast<size_t>(i)], S)) return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string r;
    for (const auto& s : FItems) {
        r += s;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(const std::string& Value) {
    FItems.clear();
    size_t start = 0;
    const size_t n = Value.size();
    while (start < n) {
        size_t end = start;
        while (end < n && Value[end] != '\r' && Value[end] != '\n') ++end;
        FItems.push_back(Value.substr(start, end - start));
        if (end < n && Value[end] == '\r' && end + 1 < n && Value[end + 1] == '\n')
            start = end + 2;
        else
            start = end + 1;
    }
    Changed();
}

void TStringList::Assign(const TPersistent* Source) {
    if (const auto* src = dynamic_cast<const TStringList*>(Source)) {
        if (src != this) FItems = src->FItems;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

}  // namespace linhagrafo
