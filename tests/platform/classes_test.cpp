#include "linhagrafo/platform/classes.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace linhagrafo
