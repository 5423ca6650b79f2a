#include "linhagrafo/platform/classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <string>
#include <type_traits>
#include <vector>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

// A component that keeps a reference to another and clears it when that one goes.
class TRefHolder : public TComponent {
    LG_DECLARE_CLASS(TRefHolder)
public:
    explicit TRefHolder(TComponent* Owner) : TComponent(Owner) {}
    TComponent* Ref() const { return FRef; }
    void SetRef(TComponent* C) {
        FRef = C;
        if (C) C->FreeNotification(this);
    }
    int Count() const { return FCount; }
    void SetCount(int V) { FCount = V; }

protected:
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        if (Op == opRemove && C == FRef) FRef = nullptr;
    }

private:
    TComponent* FRef = nullptr;
    int FCount = 3;
};

LG_DEFINE_CLASS(TRefHolder, TComponent, [](auto& c) {
    c.Integer("Count", &TRefHolder::Count, &TRefHolder::SetCount).Default(3);
    c.template Reference<TComponent>("Ref", &TRefHolder::Ref, &TRefHolder::SetRef);
})

TEST(Components, OwnerDeletesWhatItOwnsAndReferencesAreCleared) {
    auto* form = new TComponent(nullptr);
    auto* holder = new TRefHolder(form);
    auto* target = new TComponent(form);
    auto* outsider = new TRefHolder(nullptr);
    holder->SetRef(target);
    outsider->SetRef(target);
    EXPECT_EQ(form->ComponentCount(), 2);
    delete target;
    EXPECT_EQ(holder->Ref(), nullptr);
    EXPECT_EQ(outsider->Ref(), nullptr) << "a free notification reaches a component of another owner";
    EXPECT_EQ(form->ComponentCount(), 1);
    delete form;  // deletes holder; outsider must not be told of anything stale
    delete outsider;
}

TEST(Components, DeletingTheHolderFirstLeavesNoDanglingNotification) {
    auto* target = new TComponent(nullptr);
    auto* holder = new TRefHolder(nullptr);
    holder->SetRef(target);
    delete holder;
    delete target;  // would touch the deleted holder if the link were kept
}

// Counts the notices it gets; with Victim set, deletes that sibling when told of any removal.
class TCounter : public TComponent {
public:
    explicit TCounter(TComponent* Owner, int* Total) : TComponent(Owner), FTotal(Total) {}
    int Removals = 0;
    TComponent* Victim = nullptr;

protected:
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        ++*FTotal;
        if (Op != opRemove) return;
        ++Removals;
        if (Victim && Victim != C) {
            TComponent* v = Victim;
            Victim = nullptr;
            delete v;
        }
    }

private:
    int* FTotal;
};

// A holder that reads its reference as it goes: were it not told of the referenced one's removal,
// this would read freed memory (the sanitizer run catches that).
class TTouchingHolder : public TRefHolder {
public:
    using TRefHolder::TRefHolder;
    ~TTouchingHolder() override {
        if (Ref()) Touched = Ref()->Name();
    }
    std::string Touched;
};

TEST(Components, FreeingAnOwnerSendsNoNoticePerPairOfSiblings) {
    // Were every removal told to every sibling, 1000 components would get about 500 000 notices.
    constexpr int N = 1000;
    int total = 0;
    auto* form = new TComponent(nullptr);
    for (int i = 0; i < N; ++i) new TCounter(form, &total);
    EXPECT_EQ(total, N * (N - 1) / 2) << "each insertion is told to the siblings already there";
    total = 0;
    delete form;
    EXPECT_EQ(total, 0);
}

TEST(Components, FreeingAnOwnerStillTellsEveryHolderOfItsReference) {
    auto* form = new TComponent(nullptr);
    auto* holder = new TTouchingHolder(form);  // made first, so freed after its target
    auto* target = new TComponent(form);
    target->SetName("Target");
    holder->SetRef(target);
    auto* outsider = new TRefHolder(nullptr);
    outsider->SetRef(holder);
    delete form;
    EXPECT_EQ(outsider->Ref(), nullptr) << "a holder on another form learns that the form's component went";
    delete outsider;
}

TEST(Components, ARemovalFromALiveOwnerReachesEverySiblingOnce) {
    int total = 0;
    TComponent form(nullptr);
    std::vector<TCounter*> c;
    for (int i = 0; i < 5; ++i) c.push_back(new TCounter(&form, &total));
    delete c[2];
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(c[static_cast<size_t>(i)]->Removals, 1) << "sibling " << i;
}

TEST(Components, ASiblingDeletedByAHandlerDuringANoticeIsSkippedAndNoSurvivorMissed) {
    int total = 0;
    TComponent form(nullptr);
    std::vector<TCounter*> c;
    for (int i = 0; i < 6; ++i) c.push_back(new TCounter(&form, &total));
    // Told last first: c[4] hears of c[5]'s removal first and deletes c[1], below it.
    c[4]->Victim = c[1];
    delete c[5];
    EXPECT_EQ(form.ComponentCount(), 4);
    // c[1]'s own removal is told as well, so each survivor heard of at least the first one.
    for (int i : {0, 2, 3, 4}) EXPECT_GE(c[static_cast<size_t>(i)]->Removals, 1) << "sibling " << i;
}

TEST(PropertyTables, DescribeClassesAndInheritedProperties) {
    const TClassInfo& info = TRefHolder::StaticClassInfo();
    EXPECT_TRUE(info.InheritsFrom("TComponent"));
    EXPECT_FALSE(info.InheritsFrom("TControl"));
    ASSERT_NE(info.FindProp("tag"), nullptr);
    const TPropInfo* count = info.FindProp("Count");
    ASSERT_NE(count, nullptr);
    TRefHolder h(nullptr);
    EXPECT_FALSE(count->IsStored(&h)) << "default values are not stored";
    count->SetOrd(&h, 7);
    EXPECT_EQ(h.Count(), 7);
    EXPECT_TRUE(count->IsStored(&h));
    EXPECT_EQ(TClassRegistry::Instance().Find("trefholder"), &info);
    std::unique_ptr<TPersistent> made(info.Create(nullptr));
    EXPECT_EQ(made->ClassName(), "TRefHolder");
}

// Classes named with LG_REGISTER_CLASS are built when first looked up: one a form names, and
// the class of its property with it; a class that only such building registers is found too,
// before anything built it; threads looking the same class up at once build it once.
std::atomic<int> LazyBuilds{0}, LazyPartBuilds{0};
class TLazyPart : public TComponent {
    LG_DECLARE_CLASS(TLazyPart)
public:
    explicit TLazyPart(TComponent* Owner) : TComponent(Owner) {}
};
LG_DEFINE_CLASS(TLazyPart, TComponent, [](auto&) { ++LazyPartBuilds; })
class TLazyWhole : public TComponent {
    LG_DECLARE_CLASS(TLazyWhole)
public:
    explicit TLazyWhole(TComponent* Owner) : TComponent(Owner) {}
    TLazyPart* Part() const { return FPart; }
    void SetPart(TLazyPart* P) { FPart = P; }

private:
    TLazyPart* FPart = nullptr;
};
LG_DEFINE_CLASS(TLazyWhole, TComponent, [](auto& c) {
    ++LazyBuilds;
    c.template Reference<TLazyPart>("Part", &TLazyWhole::Part, &TLazyWhole::SetPart);
})
class TLazyUnlisted : public TComponent {
    LG_DECLARE_CLASS(TLazyUnlisted)
public:
    explicit TLazyUnlisted(TComponent* Owner) : TComponent(Owner) {}
};
LG_DEFINE_CLASS(TLazyUnlisted, TComponent, LG_NO_PROPS)
class TLazyLeader : public TComponent {
    LG_DECLARE_CLASS(TLazyLeader)
public:
    explicit TLazyLeader(TComponent* Owner) : TComponent(Owner) {}
    TLazyUnlisted* Other() const { return nullptr; }
    void SetOther(TLazyUnlisted*) {}
};
LG_DEFINE_CLASS(TLazyLeader, TComponent, [](auto& c) {
    c.template Reference<TLazyUnlisted>("Other", &TLazyLeader::Other, &TLazyLeader::SetOther);
})

TEST(ClassRegistry, NamedClassesAreBuiltWhenFirstLookedUp) {
    TClassRegistry& r = TClassRegistry::Instance();
    LG_REGISTER_CLASS(TLazyWhole);
    LG_REGISTER_CLASS(TLazyLeader);
    EXPECT_EQ(LazyBuilds, 0) << "named, not built";
    EXPECT_EQ(LazyPartBuilds, 0);
    std::vector<std::thread> readers;
    std::atomic<int> found{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            const TClassInfo* c = r.Find("tlazywhole");
            if (c && c == &TLazyWhole::StaticClassInfo() && c->Props.size() == 1 && c->Props[0].RefClass) ++found;
        });
    for (auto& t : readers) t.join();
    EXPECT_EQ(found, 4);
    EXPECT_EQ(LazyBuilds, 1) << "built once";
    EXPECT_EQ(LazyPartBuilds, 1) << "its property's class with it";
    EXPECT_EQ(r.Find("TLazyPart"), &TLazyPart::StaticClassInfo());
    // Registered only by the building of TLazyLeader, which nothing has looked up yet.
    EXPECT_EQ(r.Find("TLazyUnlisted"), &TLazyUnlisted::StaticClassInfo());
    EXPECT_EQ(r.Find("TNoSuchClass"), nullptr);
    bool leader = false;
    for (const TClassInfo* c : r.All()) leader = leader || c == &TLazyLeader::StaticClassInfo();
    EXPECT_TRUE(leader);
}

TEST(Persistent, UnsupportedAssignmentRaisesConvertError) {
    TStringList a;
    TComponent c(nullptr);
    try {
        a.Assign(&c);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TComponent to a TStringList");
    }
}

class TItem : public TCollectionItem {
    LG_DECLARE_CLASS(TItem)
public:
    using TCollectionItem::TCollectionItem;
    int Value = 0;
    void Assign(const TPersistent* S) override {
        if (auto* i = dynamic_cast<const TItem*>(S)) {
            Value = i->Value;
            return;
        }
        TCollectionItem::Assign(S);
    }
    void Touch() { Changed(false); }
};
LG_DEFINE_ABSTRACT_CLASS(TItem, TCollectionItem, LG_NO_PROPS)

class TItems : public TCollection {
public:
    TItems() : TCollection(TItem::StaticClassInfo(), [](TCollection* c) { return new TItem(c); }) {}
    std::vector<TCollectionItem*> Updates;

protected:
    void Update(TCollectionItem* Item) override { Updates.push_back(Item); }
};

TEST(Collections, NotifyChangesOnceInsideAnUpdateAndCopyByAssign) {
    TItems a;
    auto* first = static_cast<TItem*>(a.Add());
    first->Value = 5;
    a.Add();
    EXPECT_EQ(a.Updates.size(), 2u);
    first->Touch();
    ASSERT_EQ(a.Updates.size(), 3u);
    EXPECT_EQ(a.Updates.back(), first);
    TItems b;
    b.Add();
    b.Updates.clear();
    b.Assign(&a);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(static_cast<TItem*>(b.Items(0))->Value, 5);
    EXPECT_EQ(b.Updates.size(), 1u) << "one notification for the whole assignment";
    EXPECT_EQ(b.Items(2), nullptr);
    delete a.Items(0);
    EXPECT_EQ(a.Count(), 1);
    static_cast<TItem*>(a.Items(0))->SetIndex(0);
    EXPECT_EQ(a.Items(0)->Index(), 0);
}

TEST(StringLists, SplitAtEveryKindOfLineEnd) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\r\n");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[3], "d");
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    l.SetText("x\r\n\r\ny");
    EXPECT_EQ(l.Count(), 3);
}

TEST(Controls, AParentDeletesItsChildren) {
    auto* parent = new TControl(nullptr);
    auto* child = new TControl(nullptr);
    child->SetParent(parent);
    EXPECT_EQ(parent->ControlCount(), 1);
    EXPECT_THROW(parent->SetParent(child), Exception);
    delete parent;  // deletes child too (leak checkers would tell otherwise)
}

// A control that goes leaves its parent's list from its destructor, which raises nothing (the
// check against a control being its own parent does not run there).
TEST(Controls, AChildThatGoesLeavesItsParent) {
    TControl parent(nullptr);
    auto* first = new TControl(nullptr);
    auto* second = new TControl(nullptr);
    first->SetParent(&parent);
    second->SetParent(&parent);
    static_assert(std::is_nothrow_destructible_v<TControl>);
    delete first;
    EXPECT_EQ(parent.ControlCount(), 1);
    EXPECT_EQ(second->Parent(), &parent);
    delete second;
    EXPECT_EQ(parent.ControlCount(), 0);
}

}  // namespace
}  // namespace linhagrafo

namespace linhagrafo {
namespace {

TEST(Events, CopyingAnEventCopiesItsHandlerAndName) {
    int calls = 0;
    TNotifyEvent a;
    a.Bind([&](TPersistent*) { ++calls; }, "OnX");
    TNotifyEvent b;
    b = a;  // must not wrap a inside b (that recursed when b was later copied back)
    a = b;
    a(nullptr);
    b(nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(b.HandlerName(), "OnX");
    b = [](TPersistent*) {};
    EXPECT_EQ(b.HandlerName(), "") << "a plain function has no bound name";
}

// A component that fires its event when what it watches goes, and when it goes itself; and one
// whose removal notice throws.
class TWatcher : public TRefHolder {
public:
    using TRefHolder::TRefHolder;
    ~TWatcher() override {
        Destroying();
        OnChange(this);
    }
    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* C, TOperation Op) override {
        TRefHolder::Notification(C, Op);
        if (Op == opRemove) OnChange(this);
    }
};

class TThrowingHolder : public TRefHolder {
public:
    using TRefHolder::TRefHolder;

protected:
    void Notification(TComponent* C, TOperation Op) override {
        TRefHolder::Notification(C, Op);
        if (Op == opRemove) throw std::runtime_error("a notice that throws");
    }
};

TEST(Events, NoHandlerRunsWhileAComponentIsDestroyedAndNothingLeavesADestructor) {
    // A handler that throws would end the process from inside a destructor (std::terminate, even
    // within a try block): it must not be called there at all.
    int calls = 0;
    auto throwing = [&](TPersistent*) {
        ++calls;
        throw std::runtime_error("handler");
    };
    auto* watched = new TComponent(nullptr);
    auto* watcher = new TWatcher(nullptr);
    watcher->SetRef(watched);
    watcher->OnChange = throwing;
    EXPECT_NO_THROW(delete watched);  // the watcher's notice comes from watched's destructor
    EXPECT_EQ(watcher->Ref(), nullptr) << "the reference is still cleared";
    EXPECT_NO_THROW(delete watcher);  // its own destructor fires the event
    EXPECT_EQ(calls, 0);

    // Outside destructors events fire as before.
    TNotifyEvent after = [&](TPersistent*) { ++calls; };
    after(nullptr);
    EXPECT_EQ(calls, 1);

    // A removal notice that throws is dropped, and the others still arrive.
    auto* target = new TComponent(nullptr);
    auto* thrower = new TThrowingHolder(nullptr);
    auto* holder = new TRefHolder(nullptr);
    thrower->SetRef(target);
    holder->SetRef(target);
    EXPECT_NO_THROW(delete target);
    EXPECT_EQ(thrower->Ref(), nullptr);
    EXPECT_EQ(holder->Ref(), nullptr);
    delete thrower;
    delete holder;
}

}  // namespace
}  // namespace linhagrafo
