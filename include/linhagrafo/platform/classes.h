#pragma once
// Object model of the library: persistent objects, components with ownership and removal
// notification, collections with change notification, string lists and event holders.
//
// Who owns what:
// - A component made with an owner (new TFoo(Owner)) belongs to that owner, which deletes it when
//   it is deleted itself; deleting it earlier is allowed and takes it off the owner's list.
// - A component made without an owner is the caller's: keep it in a std::unique_ptr. The root of
//   a form read without an owner comes back that way (ReadForm, form_file.h).
// - References between components (a cell's DataSet, a band's FooterBand) own nothing: the
//   referring component is told when its target is freed and the reference becomes null.
// - Sub-objects published as properties (a report's Printer, a cell's Font) belong to the object
//   that publishes them; their setters copy (Assign) what they are given.
// - Collections own their items; a string list owns its strings, never the objects beside them.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

struct TClassInfo;
class TComponent;

// Base of every object with published properties. Assign copies another object's state into this
// one; an unsupported pair raises EConvertError ("Cannot assign a X to a Y").
class LINHAGRAFO_EXPORT TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    std::string ClassName() const;
    // True when this object's class is ClassName or derives from it.
    bool InheritsFrom(const std::string& ClassName) const;

    // Copies Source into this object. The default asks Source to do it (AssignTo); a null Source
    // is an assignment error.
    virtual void Assign(const TPersistent* Source);
    // Copies this object into Dest. The default raises the assignment error.
    virtual void AssignTo(TPersistent* Dest) const;
    // The object that owns this one in a form (a collection's line, an item's collection).
    virtual TPersistent* GetOwner() const { return nullptr; }
    // The path of names used in messages ("Report1.TextCells").
    virtual std::string GetNamePath() const;

protected:
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// Declares the class metadata accessors in a class derived from TPersistent. Put it right after
// the opening brace; the matching LG_DEFINE_CLASS (typinfo.h) goes in one .cpp file.
#define LG_DECLARE_CLASS(T)                                                              \
public:                                                                                  \
    static const ::linhagrafo::TClassInfo& StaticClassInfo();                            \
    const ::linhagrafo::TClassInfo& ClassInfo() const override { return StaticClassInfo(); } \
                                                                                         \
private:

enum TOperation : int { opInsert, opRemove };

// Component state flags (a bit set).
enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
};

// A component owns the components created with it as owner and deletes them when it is deleted.
// Components that hold references to others ask for a removal notification (FreeNotification)
// and clear the reference in Notification(.., opRemove). An owner passes every notification on to
// the components it owns, so siblings on one form learn of each other's removal; except while the
// owner is going away (its components go too and were told directly what they asked for) and
// insertions while it is being read from a form. Both keep teardown and reading linear.
class LINHAGRAFO_EXPORT TComponent : public TPersistent {
    LG_DECLARE_CLASS(TComponent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    const std::vector<TComponent*>& ComponentList() const { return FComponents; }
    // The owned component of that name (letter case ignored), or null.
    TComponent* FindComponent(const std::string& AName) const;

    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& NewName);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    unsigned ComponentState() const { return FComponentState; }
    bool HasState(unsigned Flag) const { return (FComponentState & Flag) != 0; }
    void SetDesigning(bool Value);
    // Called by a form reader around reading this component's properties.
    void BeginLoading() { FComponentState |= csLoading | csReading; }
    void EndLoading();

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    // Asks AComponent to tell this component when it goes away, and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TPersistent* GetOwner() const override { return FOwner; }
    std::string GetNamePath() const override { return FName; }

    // The component a form nests this one in when that is not its parent control (a persistent
    // field in its dataset), or null. A form reader calls SetParentComponent with the component
    // it found this one nested in (the root for one at the top); the default ignores it, and an
    // override may raise EConvertError for a place it cannot be.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Parent) { (void)Parent; }

protected:
    // Told of components being inserted into or removed from this one's owner, and of the
    // removal of every component this one asked FreeNotification for. Runs inside destructors,
    // so an override must not throw (what it lets out is dropped) and fires no event (none is
    // delivered while a component is being destroyed).
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Called once all properties of a component read from a form are set and resolved.
    virtual void Loaded() {}
    // Marks the component as going away (csDestroying). A destructor that deletes components
    // before the base destructor runs calls it first, so that what this component owns leaves
    // without a removal notice to each sibling (see RemoveComponent). From then until the base
    // destructor ends no event handler runs on this thread (EventsHeld): user code never runs,
    // nor throws, inside a destructor.
    void Destroying();

private:
    void NotifyAll(TComponent* AComponent, TOperation Operation);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    int FTag = 0;
    unsigned FComponentState = 0;
};

// The component that owns P in a form: P itself when it is one, else the first component up
// the GetOwner chain (a cell's line, an item list's document), or null.
LINHAGRAFO_EXPORT TComponent* OwningComponent(const TPersistent* P);
// Asks Holder's owning component to be told when Target goes (FreeNotification), so that a
// reference held by an object that is not a component is cleared through that component's
// Notification. A reference setter calls it at the moment the reference is set.
LINHAGRAFO_EXPORT void WatchFromOwner(const TPersistent* Holder, TComponent* Target);

class TCollection;

// One item of a collection. Deleting an item removes it from its collection.
class LINHAGRAFO_EXPORT TCollectionItem : public TPersistent {
    LG_DECLARE_CLASS(TCollectionItem)
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    void SetCollection(TCollection* Value);
    // Position of the item in its collection, from 0; -1 without a collection.
    int Index() const;
    void SetIndex(int Value);
    int ID() const { return FID; }
    // The item's name in editors: its class name unless a class says better.
    virtual std::string GetDisplayName() const;
    TPersistent* GetOwner() const override;
    std::string GetNamePath() const override;

protected:
    // Change notification: the collection's Update with this item, or with none when AllItems.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

// An ordered list of owned items of one class. Adding, deleting or changing an item calls Update,
// at once or, between BeginUpdate and EndUpdate, once at the end.
class LINHAGRAFO_EXPORT TCollection : public TPersistent {
    LG_DECLARE_CLASS(TCollection)
public:
    using TItemFactory = std::function<TCollectionItem*(TCollection*)>;

    TCollection(const TClassInfo& ItemClass, TItemFactory Factory);
    ~TCollection() override;

    const TClassInfo& ItemClass() const { return *FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int ID) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Clears the collection and adds a copy of every item of another collection.
    void Assign(const TPersistent* Source) override;

protected:
    // Called when Item changed, or with none when the whole collection changed.
    virtual void Update(TCollectionItem* Item) { (void)Item; }
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    const TClassInfo* FItemClass;
    TItemFactory FFactory;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// A list of 8-bit texts (Windows-1252 bytes where the engine says so).
class LINHAGRAFO_EXPORT TStringList : public TPersistent {
    LG_DECLARE_CLASS(TStringList)
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> Lines) : FItems(Lines) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    std::string& operator[](int Index) { return FItems.at(static_cast<size_t>(Index)); }
    int Add(const std::string& S);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear();
    // Position of S (letter case ignored), or -1.
    int IndexOf(const std::string& S) const;
    bool Empty() const { return FItems.empty(); }
    const std::vector<std::string>& Lines() const { return FItems; }

    // Every line followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const std::string& Value);

    void Assign(const TPersistent* Source) override;
    bool operator==(const TStringList& Other) const { return FItems == Other.FItems; }

    // Called after every change; owners set it to learn of changes.
    std::function<void(TStringList*)> OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    std::vector<std::string> FItems;
};

// Components being destroyed on this thread: while any is, events call no handler.
LINHAGRAFO_EXPORT int EventsHeld();

// An event property: the handler and, for form files, the name it was bound under.
// Assigning a plain function clears the name.
template <class Signature>
class TEvent {
    // Another event is copied as a whole (handler and name), never wrapped as a callable.
    template <class F>
    static constexpr bool IsHandler =
        !std::is_same_v<std::decay_t<F>, TEvent> && std::is_constructible_v<std::function<Signature>, F>;

public:
    TEvent() = default;
    TEvent(const TEvent&) = default;
    TEvent& operator=(const TEvent&) = default;
    template <class F, class = std::enable_if_t<IsHandler<F>>>
    TEvent(F&& Fn) : FHandler(std::forward<F>(Fn)) {}  // NOLINT(google-explicit-constructor)

    template <class F, class = std::enable_if_t<IsHandler<F>>>
    TEvent& operator=(F&& Fn) {
        FHandler = std::forward<F>(Fn);
        FHandlerName.clear();
        return *this;
    }
    void Bind(std::function<Signature> Fn, std::string HandlerName) {
        FHandler = std::move(Fn);
        FHandlerName = std::move(HandlerName);
    }
    void Clear() {
        FHandler = nullptr;
        FHandlerName.clear();
    }
    explicit operator bool() const { return static_cast<bool>(FHandler); }
    const std::string& HandlerName() const { return FHandlerName; }
    const std::function<Signature>& Handler() const { return FHandler; }

    template <class... A>
    void operator()(A&&... Args) const {
        if (FHandler && EventsHeld() == 0) FHandler(std::forward<A>(Args)...);
    }

private:
    std::function<Signature> FHandler;
    std::string FHandlerName;
};

// A plain notification: the sender only.
using TNotifyEvent = TEvent<void(TPersistent* Sender)>;

}  // namespace linhagrafo
