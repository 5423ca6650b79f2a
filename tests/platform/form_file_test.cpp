/*
 * Checks that forms written as text read back as the same tree of components, and that bad texts
 * are refused with the file, the line and the reason. Small classes publish properties of the
 * different kinds through their tables; the reader, the writer and the comparison helpers here
 * work from those tables, so a property left out of a table goes unseen. MakeRichForm builds the
 * tree that the round-trip, layout and cut tests share. The FormFile fixture registers the classes
 * and event handlers first, since a text names both. Static Live counters and a process-wide log
 * of Loaded calls show what was freed and in which order loading finished.
 */
#include "linhagrafo/platform/form_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {
namespace {

// ---- small classes that use every kind of published property ----

enum TFfPitch { ffpNormal, ffpCondensed, ffpWide };
// The names stand in the order of the enumerators, so the position of a name is its value:
// ffpCondensed is second and has the value 1. A new enumerator needs its name at the same place.
const TEnumInfo FfPitchInfo{"TFfPitch", {"ffpNormal", "ffpCondensed", "ffpWide"}};

class TFfFont : public TPersistent {
    LG_DECLARE_CLASS(TFfFont)
public:
    int Size() const { return FSize; }
    void SetSize(int V) { FSize = V; }
    TFfPitch Pitch() const { return FPitch; }
    void SetPitch(TFfPitch V) { FPitch = V; }
    TColor Color() const { return FColor; }
    void SetColor(TColor V) { FColor = V; }

private:
    int FSize = 10;
    TFfPitch FPitch = ffpNormal;
    TColor FColor = clBlack;
};
// A default given here has to agree with the member's initial value. The writer leaves out a value
// equal to the default and the reader then keeps what the constructor set, so Default(10) beside
// FSize = 12 would turn a written 10 into 12.
LG_DEFINE_CLASS(TFfFont, TPersistent, [](auto& c) {
    c.Integer("Size", &TFfFont::Size, &TFfFont::SetSize).Default(10);
    // The word template is needed because c is the parameter of a generic lambda: without it the
    // compiler would read the < as a comparison.
    c.template Enumeration<TFfPitch>("Pitch", FfPitchInfo, &TFfFont::Pitch, &TFfFont::SetPitch).Default(ffpNormal);
    c.Color("Color", &TFfFont::Color, &TFfFont::SetColor).Default(clBlack);
})

class TFfItem : public TCollectionItem {
    LG_DECLARE_CLASS(TFfItem)
public:
    using TCollectionItem::TCollectionItem;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V) { FText = V; }
    int Width() const { return FWidth; }
    void SetWidth(int V) { FWidth = V; }
    TFfFont& Font() { return FFont; }
    // A reference held by an item, as a cell holds its dataset.
    TControl* Link() const { return FLink; }
    // ReadForm calls this once the whole tree exists, not when it meets the property, so the item
    // may have been freed in between; the Emptied property of TFfBox exists to make that happen.
    void SetLink(TControl* V) { FLink = V; }

private:
    std::string FText;
    int FWidth = 0;
    TFfFont FFont;
    TControl* FLink = nullptr;
};
// Abstract for the registry because an item is built from its collection, not from an owning
// component. The factory in TFfItems makes the items, and an object line in a form cannot.
LG_DEFINE_ABSTRACT_CLASS(TFfItem, TCollectionItem, [](auto& c) {
    c.String("Text", &TFfItem::Text, &TFfItem::SetText);
    c.Integer("Width", &TFfItem::Width, &TFfItem::SetWidth).Default(0);
    c.Object("Font", TFfFont::StaticClassInfo(), &TFfItem::Font);
    c.template Reference<TControl>("Link", &TFfItem::Link, &TFfItem::SetLink);
})

class TFfItems : public TCollection {
public:
    // The base class is told which table describes its items and how to make one. The factory
    // passes the collection on, so that a new item knows where it belongs.
    TFfItems() : TCollection(TFfItem::StaticClassInfo(), [](TCollection* c) { return new TFfItem(c); }) {}
};

// Every Loaded call, in order, with what the component saw then.
std::vector<std::string>& LoadedLog() {
    // A local static is built at the first call, whatever the order in which other globals start.
    // It lives for the whole process, so SetUp empties it before each test.
    static std::vector<std::string> log;
    return log;
}

// The main component of these forms: a control that publishes plain values, a nested object, a
// collection, a string list, a reference and an event. It serves as root and as child alike.
class TFfBox : public TControl {
    LG_DECLARE_CLASS(TFfBox)
public:
    // Live goes up here and down in the destructor, so a test that notes it before a read can tell
    // whether a failed read left a component behind.
    explicit TFfBox(TComponent* Owner) : TControl(Owner) { ++Live; }
    ~TFfBox() override { --Live; }
    static inline int Live = 0;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& V) { FTitle = V; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool V) { FFlag = V; }
    TFfPitch Kind() const { return FKind; }
    void SetKind(TFfPitch V) { FKind = V; }
    char Sep() const { return FSep; }
    void SetSep(char V) { FSep = V; }
    TColor Back() const { return FBack; }
    void SetBack(TColor V) { FBack = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    int Count() const { return FCount; }
    void SetCount(int V) {
        // The throw comes before the assignment, so a refused value leaves the old one in place.
        // The reader adds the line and the property: for -1 the message ends in "cannot set Count:
        // a count is never negative".
        if (V < 0) throw EConvertError("a count is never negative");
        FCount = V;
    }
    TFfFont& Font() { return FFont; }
    TFfItems& Items() { return FItems; }
    // A setter that frees what the form made before it: the items, with their pending links.
    bool Emptied() const { return false; }
    void SetEmptied(bool V) {
        if (V) FItems.Clear();
    }
    TStringList& Lines() { return FLines; }
    // A reference to the class's own type would make its table refer to itself while it is
    // being built; a reference to a base class avoids that.
    TControl* Link() const { return FLink; }
    // Asking for the notification is what lets FLink be cleared when the linked control is freed
    // first. Without it Loaded and RefName could read the name of a freed control.
    void SetLink(TControl* V) {
        FLink = V;
        if (V) V->FreeNotification(this);
    }
    TNotifyEvent OnPrint;

protected:
    void Notification(TComponent* C, TOperation Op) override {
        TControl::Notification(C, Op);
        // Just the address is compared, because C is already on its way out when opRemove arrives.
        // Other components that go away leave the link alone.
        if (Op == opRemove && C == FLink) FLink = nullptr;
    }
    // Writes "First->Last" when the link is set and plain "Last" when it is not, so the log shows
    // both the order of the calls and whether references were in place by then.
    void Loaded() override { LoadedLog().push_back(Name() + (FLink ? "->" + FLink->Name() : std::string())); }

private:
    std::string FTitle;
    bool FFlag = false;
    TFfPitch FKind = ffpNormal;
    char FSep = ',';
    TColor FBack = clWhite;
    double FRatio = 0;
    int FCount = 0;
    TFfFont FFont;
    TFfItems FItems;
    TStringList FLines;
    TControl* FLink = nullptr;
};
// The same agreement between defaults and initial values holds here as for TFfFont. Left, Top,
// Width and Height are not listed because they come with the table of TControl.
LG_DEFINE_CLASS(TFfBox, TControl, [](auto& c) {
    c.String("Title", &TFfBox::Title, &TFfBox::SetTitle);
    c.Boolean("Flag", &TFfBox::Flag, &TFfBox::SetFlag).Default(0);
    c.template Enumeration<TFfPitch>("Kind", FfPitchInfo, &TFfBox::Kind, &TFfBox::SetKind).Default(ffpNormal);
    c.Char("Sep", &TFfBox::Sep, &TFfBox::SetSep).Default(',');
    c.Color("Back", &TFfBox::Back, &TFfBox::SetBack).Default(clWhite);
    c.Float("Ratio", &TFfBox::Ratio, &TFfBox::SetRatio).DefaultNumber(0);
    c.Integer("Count", &TFfBox::Count, &TFfBox::SetCount).Default(0);
    c.Object("Font", TFfFont::StaticClassInfo(), &TFfBox::Font);
    c.Collection("Items", TFfItem::StaticClassInfo(), &TFfBox::Items);
    // The getter returns False whatever was set, which equals the default, so the writer leaves
    // Emptied out and a written form never clears its own items.
    c.Boolean("Emptied", &TFfBox::Emptied, &TFfBox::SetEmptied).Default(0);
    c.Strings("Lines", &TFfBox::Lines);
    c.template Reference<TControl>("Link", &TFfBox::Link, &TFfBox::SetLink);
    c.Event("OnPrint", &TFfBox::OnPrint);
})

// A component that is no control, holding a file name that the form resolves.
class TFfData : public TComponent {
    LG_DECLARE_CLASS(TFfData)
public:
    explicit TFfData(TComponent* Owner) : TComponent(Owner) { ++Live; }
    ~TFfData() override { --Live; }
    static inline int Live = 0;
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& V) { FFileName = V; }
    const std::string& OpenedPath() const { return FOpened; }
    TFfBox* Master() const { return FMaster; }
    void SetMaster(TFfBox* V) { FMaster = V; }
    bool FailInLoaded = false;
    void SetFailInLoaded(bool V) { FailInLoaded = V; }
    bool GetFailInLoaded() const { return FailInLoaded; }

protected:
    // Fails before anything is stored or logged when told to, which gives the reader an error
    // after the tree is complete. The path is resolved here because the folder of the form is
    // known only while it loads.
    void Loaded() override {
        if (FailInLoaded) throw EConvertError("database missing");
        FOpened = ResolveFormPath(FFileName);
        LoadedLog().push_back(Name());
    }

private:
    std::string FFileName;
    std::string FOpened;
    TFfBox* FMaster = nullptr;
};
LG_DEFINE_CLASS(TFfData, TComponent, [](auto& c) {
    c.String("FileName", &TFfData::FileName, &TFfData::SetFileName);
    // The class given is what a referenced component is checked against: a name that belongs to a
    // component of another class is an error and not a null reference.
    c.template Reference<TFfBox>("Master", &TFfData::Master, &TFfData::SetMaster);
    c.Boolean("FailInLoaded", &TFfData::GetFailInLoaded, &TFfData::SetFailInLoaded).Default(0);
})

class TFfAbstract : public TComponent {
    // Exists to be found in the registry and still be refused, which is a different error from an
    // unknown class name.
    LG_DECLARE_CLASS(TFfAbstract)
public:
    using TComponent::TComponent;
};
LG_DEFINE_ABSTRACT_CLASS(TFfAbstract, TComponent, LG_NO_PROPS)

// ---- deep comparison through the property tables ----

std::string RefName(const TPersistent* P) {
    // The cast of a null pointer gives null, so both a missing object and one that is no component
    // reach the second test, which tells them apart. Names are compared because the two trees hold
    // different objects.
    const auto* c = dynamic_cast<const TComponent*>(P);
    return c ? c->Name() : P ? "<unnamed>" : "<nil>";
}

// Walks the property table of A and reads the same properties of B, going down into objects and
// items. The path grows on the way, so a difference is reported as, say, Form1.Items[0].Font.Size.
// A failed ASSERT ends just the current call; the callers carry on with their next property.
void ExpectSameProps(const TPersistent& A, const TPersistent& B, const std::string& Path) {
    ASSERT_EQ(A.ClassName(), B.ClassName()) << Path;
    for (const TPropInfo* p : A.ClassInfo().AllProps()) {
        const std::string at = Path + "." + p->Name;
        // There is no default branch, so the compiler can warn when a new kind of property is
        // added and not compared here.
        switch (p->Kind) {
            case TPropKind::Integer:
            case TPropKind::Boolean:
            case TPropKind::Enumeration:
            case TPropKind::Char:
            case TPropKind::Color:
                EXPECT_EQ(p->GetOrd(&A), p->GetOrd(&B)) << at;
                break;
            case TPropKind::String: EXPECT_EQ(p->GetStr(&A), p->GetStr(&B)) << at; break;
            case TPropKind::Float: EXPECT_EQ(p->GetFloat(&A), p->GetFloat(&B)) << at; break;
            case TPropKind::Object: ExpectSameProps(*p->GetObj(&A), *p->GetObj(&B), at); break;
            case TPropKind::Collection: {
                const auto* ca = dynamic_cast<const TCollection*>(p->GetObj(&A));
                const auto* cb = dynamic_cast<const TCollection*>(p->GetObj(&B));
                // The counts are settled before the loop, which runs to the count of A and would
                // otherwise index past the end of B.
                ASSERT_EQ(ca->Count(), cb->Count()) << at;
                for (int i = 0; i < ca->Count(); ++i)
                    ExpectSameProps(*ca->Items(i), *cb->Items(i), at + "[" + std::to_string(i) + "]");
                break;
            }
            case TPropKind::Strings:
                EXPECT_EQ(dynamic_cast<const TStringList*>(p->GetObj(&A))->Lines(),
                          dynamic_cast<const TStringList*>(p->GetObj(&B))->Lines())
                    << at;
                break;
            case TPropKind::Reference: EXPECT_EQ(RefName(p->GetObj(&A)), RefName(p->GetObj(&B))) << at; break;
            // Equal names do not prove that a handler can be called, so the round-trip test also
            // fires the event.
            case TPropKind::Event: EXPECT_EQ(p->GetEventName(&A), p->GetEventName(&B)) << at; break;
        }
    }
}

// Same components in the same order, with the same parents and the same values.
void ExpectSameTree(const TComponent& A, const TComponent& B) {
    // The root is compared by itself, then what it owns. One flat loop is enough for these forms:
    // a nested box is owned by the root too, and its place shows in its parent.
    ExpectSameProps(A, B, A.Name());
    ASSERT_EQ(A.ComponentCount(), B.ComponentCount());
    for (int i = 0; i < A.ComponentCount(); ++i) {
        const TComponent* ca = A.Components(i);
        const TComponent* cb = B.Components(i);
        EXPECT_EQ(ca->Name(), cb->Name());
        ExpectSameProps(*ca, *cb, ca->Name());
        const auto* ka = dynamic_cast<const TControl*>(ca);
        const auto* kb = dynamic_cast<const TControl*>(cb);
        // Either both are controls or neither is, so from here on kb may be used whenever ka is
        // not null.
        ASSERT_EQ(ka == nullptr, kb == nullptr);
        if (!ka) continue;
        EXPECT_EQ(RefName(ka->Parent()), RefName(kb->Parent())) << ca->Name();
        ASSERT_EQ(ka->ControlCount(), kb->ControlCount()) << ca->Name();
        // The order of the children inside their parent is compared as well; equal parents alone
        // would let two siblings change places.
        for (int j = 0; j < ka->ControlCount(); ++j)
            EXPECT_EQ(ka->Controls(j)->Name(), kb->Controls(j)->Name()) << ca->Name();
    }
}

// Gives each test a clean log and a registry with the classes and handlers the texts name. Tests
// that call MakeRichForm need it, since that function looks up BoxPrinted.
class FormFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Classes join the registry on first use of their tables.
        TFfBox::StaticClassInfo();
        TFfData::StaticClassInfo();
        TFfAbstract::StaticClassInfo();
        LoadedLog().clear();
        // The handler captures this fixture, and the registry outlives it, so TearDown has to take
        // the handler out again; a later event would otherwise write into a fixture that is gone.
        TEventRegistry::Instance().Register("BoxPrinted", std::function<void(TPersistent*)>(
                                                              [this](TPersistent* S) { Printed.push_back(S); }));
        // Takes and returns int where OnPrint passes the sender, so binding it has to fail. It is
        // registered all the same, to keep that error apart from an unknown handler.
        TEventRegistry::Instance().Register("WrongShape", std::function<int(int)>([](int x) { return x; }));
    }
    void TearDown() override {
        TEventRegistry::Instance().Unregister("BoxPrinted");
        TEventRegistry::Instance().Unregister("WrongShape");
    }
    std::vector<TPersistent*> Printed;
};

// A form holding every kind of value, away from its defaults.
std::unique_ptr<TFfBox> MakeRichForm() {
    // The returned pointer owns the root, and the components made below with new are owned by the
    // root through their constructor argument, so nothing else is deleted by hand.
    auto form = std::make_unique<TFfBox>(nullptr);
    form->SetName("Form1");
    // Mixes what needs care in a quoted string: an apostrophe, which is doubled, and bytes outside
    // printable ASCII, which become codes. CR LF gives #13#10, the tab #9 and 0xFF gives #255.
    form->SetTitle("Relat\xF3rio 'mensal'\r\nde vendas\t\x01\x7F\xFF");
    form->SetFlag(true);
    form->SetKind(ffpWide);
    form->SetSep('\t');
    form->SetBack(0x00123456);  // no colour name: stored as a number
    // A third has no finite form in binary or decimal, and the comparison of floats is exact, so
    // the writer must give enough digits to find the same double again.
    form->SetRatio(1.0 / 3.0);
    form->SetCount(42);
    form->SetLeft(-5);
    form->Font().SetSize(17);
    form->Font().SetPitch(ffpCondensed);
    form->Font().SetColor(clRed);
    auto* i1 = static_cast<TFfItem*>(form->Items().Add());
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows: unsplit, the d of "digo" would belong to the escape.
    i1->SetText("C\xF3" "digo");
    i1->SetWidth(6);
    i1->Font().SetSize(12);
    form->Items().Add();  // an item at its defaults still counts
    form->Lines().Add("select *");
    form->Lines().Add("");
    form->Lines().Add("where NOME = 'Jo\xE3o'");
    // Components are compared by index, so the order of creation here (Data1, Box1, Box2, Box3) is
    // also the order in which reading the text has to make them.
    auto* data = new TFfData(form.get());
    data->SetName("Data1");
    data->SetFileName("base/vendas.db");
    auto* box1 = new TFfBox(form.get());
    box1->SetName("Box1");
    box1->SetParent(form.get());
    box1->SetRatio(-2.5e-7);
    auto* box2 = new TFfBox(form.get());
    box2->SetName("Box2");
    // Owned by the form but shown inside Box1: the writer nests an object by its parent, not by
    // its owner.
    box2->SetParent(box1);
    box2->SetSep('\'');
    auto* box3 = new TFfBox(form.get());
    box3->SetName("Box3");
    box3->SetParent(form.get());
    // Box1 comes before Box2 in the text, so this link points forward and can be set only after
    // Box2 has been made. The link from Box2 to the form points back to the root.
    box1->SetLink(box2);
    data->SetMaster(box3);
    box2->SetLink(form.get());
    const std::any* h = TEventRegistry::Instance().Find("BoxPrinted");
    // The handler is bound together with its registered name, because the name is what the writer
    // puts into the text. The lookup must have found it: h is used without a test for null.
    TFfBox::StaticClassInfo().FindProp("OnPrint")->BindEvent(box3, "BoxPrinted", *h);
    return form;
}

TEST_F(FormFile, WhatIsWrittenReadsBackAsAnEqualTree) {
    auto form = MakeRichForm();
    const std::string text = WriteForm(*form);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 128 up, and 127 itself, must appear as codes. The text is then the same in
        // Windows-1252 and in UTF-8, whichever way it is later read.
        ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "the writer emits plain ASCII with LF line ends";
    }
    std::unique_ptr<TComponent> back(ReadForm(text, "rich.lfm"));
    ASSERT_EQ(back->ClassName(), "TFfBox");
    ExpectSameTree(*form, *back);
    // Comparing the texts also covers what the tree comparison cannot see, such as a default
    // written out on one pass and left out on the other.
    EXPECT_EQ(WriteForm(*back), text) << "writing again gives the same text";
    // The handler is really bound, not only named.
    auto* box3 = static_cast<TFfBox*>(back->FindComponent("Box3"));
    // Fires the event with the box as sender; the handler of the fixture records it in Printed.
    box3->OnPrint(box3);
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0], box3);
}

TEST_F(FormFile, WritesTheClassicLayoutAndLeavesDefaultsOut) {
    auto form = MakeRichForm();
    const std::string text = WriteForm(*form);
    // Values by type, as a person reading the file expects them.
    EXPECT_NE(text.find("  Title = 'Relat'#243'rio ''mensal'''#13#10'de vendas'#9#1#127#255\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Back = $00123456\n"), std::string::npos);
    EXPECT_NE(text.find("  Font.Color = clRed\n"), std::string::npos);
    EXPECT_NE(text.find("  Font.Pitch = ffpCondensed\n"), std::string::npos);
    EXPECT_NE(text.find("  Sep = #9\n"), std::string::npos);
    // The second item has no lines of its own but is still written, as the number of items would
    // be lost otherwise. Its empty Text and its missing Link are left out along with the defaults.
    EXPECT_NE(text.find("  Items = <\n    item\n      Text = 'C'#243'digo'\n      Width = 6\n"
                        "      Font.Size = 12\n    end\n    item\n    end>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Lines.Strings = (\n    'select *'\n    ''\n    'where NOME = ''Jo'#227'o''')\n"),
              std::string::npos)
        << text;
    // Box2 nests in Box1, its parent; Box3 only differs from its class in its handler (the
    // bounds of a control have no default, so they are always there).
    const std::string bounds = "Left = 0\n{}Top = 0\n{}Width = 0\n{}Height = 0\n";
    // Fills the template with an indent: { becomes the indent and } vanishes. For four blanks the
    // result is the four lines from Left to Height, each behind four blanks.
    auto at = [&](const std::string& In) {
        std::string r;
        for (char c : bounds) r += c == '{' ? In : c == '}' ? std::string() : std::string(1, c);
        return In + r;
    };
    EXPECT_NE(text.find("  object Box1: TFfBox\n" + at("    ") + "    Ratio = -2.5e-07\n    Link = Box2\n"
                        "    object Box2: TFfBox\n" + at("      ") + "      Sep = ''''\n      Link = Form1\n"
                        "    end\n  end\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  object Box3: TFfBox\n" + at("    ") + "    OnPrint = BoxPrinted\n  end\nend\n"),
              std::string::npos)
        << text;
}

TEST_F(FormFile, ReadsTheVariantsOfTheSyntax) {
    // CR LF line ends, inherited objects, hex and negative numbers, joined strings, raw 8-bit
    // bytes, both list forms, an empty collection and a reference to a later component.
    const std::string text =
        "inherited Form1: TFfBox\r\n"
        "  Title = 'Ol'#225' ' +\r\n"
        "    'mundo '#$41'\xE9'\r\n"
        "  Count = $2A\r\n"
        "  Left = -7\r\n"
        "  Back = clRed\r\n"
        "  Font.Color = $FFFFFFFF\r\n"
        "  Ratio = 3\r\n"
        "  Sep = #0\r\n"
        "  Flag = true\r\n"
        "  Items = <>\r\n"
        "  Lines = ('a' 'b' + 'c')\r\n"
        "  Link = Later\r\n"
        "  object Later: TFfBox\r\n"
        "    Lines.Strings = (\r\n"
        "      'x')\r\n"
        "  end\r\n"
        "end\r\n";
    // Title is joined from two lines: #225 is 0xE1, #$41 is the letter A, and the raw byte 0xE9
    // stays as it is because, alone before a quote, it forms no UTF-8. The hexadecimal $2A of
    // Count is 42.
    std::unique_ptr<TComponent> c(ReadForm(text, "v.dfm"));
    auto* f = static_cast<TFfBox*>(c.get());
    EXPECT_EQ(f->Title(), "Ol\xE1 mundo A\xE9");
    EXPECT_EQ(f->Count(), 42);
    EXPECT_EQ(f->Left(), -7);
    EXPECT_EQ(f->Back(), clRed);
    EXPECT_EQ(f->Font().Color(), -1) << "$FFFFFFFF is the 32 bits of -1";
    EXPECT_EQ(f->Ratio(), 3.0);
    EXPECT_EQ(f->Sep(), '\0');
    EXPECT_TRUE(f->Flag());
    EXPECT_EQ(f->Items().Count(), 0);
    // Strings in a list are separated by blanks alone, while + joins two into one: 'a' 'b' + 'c'
    // gives the two lines a and bc.
    EXPECT_EQ(f->Lines().Lines(), (std::vector<std::string>{"a", "bc"}));
    ASSERT_NE(f->Link(), nullptr);
    // Later is named before its object line is reached, so the reader has to keep the name and set
    // the link afterwards.
    EXPECT_EQ(f->Link()->Name(), "Later");
    EXPECT_EQ(static_cast<TFfBox*>(f->Link())->Lines().Lines(), std::vector<std::string>{"x"});
    EXPECT_EQ(f->Link()->Parent(), f);
}

// "//" starts a comment that runs to the end of its line, anywhere between tokens; inside a
// string it is text. The examples say so which paper and printer they are for.
TEST_F(FormFile, CommentsRunToTheEndOfTheLine) {
    // The commented-out Count would be an error if it were read, since a property may be given
    // once; Count = 3// has its comment right behind the number. The last comment ends with the
    // text, without a line end.
    const std::string text =
        "// 80 columns, 66 lines: continuous paper on an 8\" printer\r\n"
        "object Form1: TFfBox // the root\n"
        "  Title = 'http://x' // a comment after a string\n"
        "  //Count = 5\n"
        "  Count = 3//\n"
        "end\n"
        "// last line, no line end";
    std::unique_ptr<TComponent> c(ReadForm(text, "c.lfm"));
    auto* f = static_cast<TFfBox*>(c.get());
    EXPECT_EQ(f->Title(), "http://x");
    EXPECT_EQ(f->Count(), 3);
}

struct TErrorCase {
    const char* Name;
    const char* Text;
    int Line;
    const char* Message;
};

// Each text goes wrong at one place; the message names the file and that line.
const TErrorCase ErrorCases[] = {
    {"UnknownProperty", "object F: TFfBox\n  Count = 1\n  Foo = 2\nend\n", 3,
     "form.lfm:3: unknown property 'Foo' of TFfBox"},
    {"UnknownSubProperty", "object F: TFfBox\n  Font.Weight = 2\nend\n", 2,
     "form.lfm:2: unknown property 'Font.Weight' of TFfBox"},
    {"DotsOnAPlainValue", "object F: TFfBox\n  Count.X = 2\nend\n", 2,
     "form.lfm:2: unknown property 'Count.X' of TFfBox: Count has no properties of its own"},
    {"UnknownClass", "object F: TFfBox\n  object G: TNope\n  end\nend\n", 2, "form.lfm:2: unknown class 'TNope'"},
    // A class of a module the program did not register: the message names the call that does.
    {"UnregisteredReportClass", "object R: TLinhagrafo\nend\n", 1,
     "form.lfm:1: unknown class 'TLinhagrafo': a program registers the classes of the modules it uses before it "
     "reads a form, here with RegisterReportClasses() (linhagrafo/report/registration.h)"},
    {"AbstractClass", "object F: TFfBox\n\n  object G: TFfAbstract\n  end\nend\n", 3,
     "form.lfm:3: class TFfAbstract cannot be created from a form"},
    {"NotAComponent", "object F: TFfFont\nend\n", 1, "form.lfm:1: class TFfFont is not a component"},
    {"BadEnumName", "object F: TFfBox\n  Kind = ffpHuge\nend\n", 2,
     "form.lfm:2: bad value 'ffpHuge' for Kind: not a value of TFfPitch"},
    {"BadBoolean", "object F: TFfBox\n  Flag = 1\nend\n", 2, "form.lfm:2: bad value for Flag: expected True or False"},
    {"StringForInteger", "object F: TFfBox\n  Count = '3'\nend\n", 2,
     "form.lfm:2: bad value for Count: expected an integer"},
    {"IntegerTooBig", "object F: TFfBox\n  Count = 4294967296\nend\n", 2,
     "form.lfm:2: bad value for Count: expected a 32-bit integer"},
    {"SetterRefuses", "object F: TFfBox\n  Count = -1\nend\n", 2,
     "form.lfm:2: cannot set Count: a count is never negative"},
    {"TwoCharacters", "object F: TFfBox\n  Sep = 'ab'\nend\n", 2, "form.lfm:2: bad value for Sep: expected one character"},
    {"BadColourName", "object F: TFfBox\n  Back = clPink\nend\n", 2,
     "form.lfm:2: bad value 'clPink' for Back: not a colour name"},
    {"ObjectGivenAValue", "object F: TFfBox\n  Font = 3\nend\n", 2,
     "form.lfm:2: Font is an object: its properties are set one by one (Font.Name = ...)"},
    {"NumberInAStringList", "object F: TFfBox\n  Lines.Strings = (\n    'a'\n    5)\nend\n", 4,
     "form.lfm:4: bad value in Lines: expected a string"},
    {"UnknownPropertyInItem", "object F: TFfBox\n  Items = <\n    item\n      Colour = 1\n    end>\nend\n", 4,
     "form.lfm:4: unknown property 'Colour' of TFfItem"},
    {"UnterminatedString", "object F: TFfBox\n  Title = 'abc\nend\n", 2, "form.lfm:2: unterminated string"},
    {"CodeAbove255", "object F: TFfBox\n  Title = #256\nend\n", 2,
     "form.lfm:2: character code 256 is not an 8-bit character"},
    {"MissingEquals", "object F: TFfBox\n  Count 3\nend\n", 2, "form.lfm:2: expected '=', found a number"},
    {"MissingEnd", "object F: TFfBox\n  object G: TFfBox\n  end\n", 4, "form.lfm:4: missing 'end' of object F"},
    {"TextAfterEnd", "object F: TFfBox\nend\nobject G: TFfBox\nend\n", 3, "form.lfm:3: text after the end of the form"},
    {"BinaryData", "object F: TFfBox\n  Title = {0A0B}\nend\n", 2,
     "form.lfm:2: binary data ({ ... }) is not supported in form texts"},
    {"StrayByte", "object F: TFfBox\n  Count = 1\n  \x01\nend\n", 3, "form.lfm:3: unexpected character #1"},
    // A comment keeps the line count: the bad value is on line 4. One slash is no comment.
    {"LineAfterComments", "// a\r\nobject F: TFfBox // b\r\n  // c\r\n  Count = 'x'\r\nend\r\n", 4,
     "form.lfm:4: bad value for Count: expected an integer"},
    {"SingleSlash", "object F: TFfBox\n  / Count = 1\nend\n", 2, "form.lfm:2: unexpected character #47"},
    {"DuplicateName", "object F: TFfBox\n  object G: TFfBox\n  end\n  object g: TFfBox\n  end\nend\n", 4,
     "form.lfm:4: duplicate component name 'g'"},
    // A stored Name may not rename a component to one that is taken (the root's name included):
    // such a form would read, but once written it could not be read again.
    {"RenamedToASiblingsName", "object F: TFfBox\n  object G: TFfBox\n  end\n  object H: TFfBox\n    Name = 'g'\n  end\nend\n", 5,
     "form.lfm:5: duplicate component name 'g'"},
    {"RenamedToTheRootsName", "object F: TFfBox\n  object G: TFfBox\n    Name = 'f'\n  end\nend\n", 3,
     "form.lfm:3: duplicate component name 'f'"},
    // A control inside a component that holds none would be written elsewhere than it was read.
    {"ControlInsideANonControl", "object F: TFfBox\n  object D: TFfData\n    object G: TFfBox\n    end\n  end\nend\n", 3,
     "form.lfm:3: cannot put G inside D: a TFfData holds no controls"},
    // A stored Name must be a name an object line can hold, as the writer writes it.
    {"RenamedToNoIdentifier", "object F: TFfBox\n  object G: TFfBox\n    Name = 'ie = a'\n  end\nend\n", 3,
     "form.lfm:3: component name \"ie = a\" is not a name a form can hold"},
    {"RootRenamedToNoIdentifier", "object F: TFfBox\n  Name = '1x'\nend\n", 2,
     "form.lfm:2: component name \"1x\" is not a name a form can hold"},
    // The root's own properties are set before its objects are made: the child is the duplicate.
    {"RootRenamedToAChildsName", "object F: TFfBox\n  object G: TFfBox\n  end\n  Name = 'G'\nend\n", 2,
     "form.lfm:2: duplicate component name 'G'"},
    {"DanglingReference", "object F: TFfBox\n  object G: TFfBox\n    Link = Nobody\n  end\nend\n", 3,
     "form.lfm:3: unknown component 'Nobody' referenced by Link"},
    {"ReferenceOfTheWrongClass", "object F: TFfBox\n  object D: TFfData\n  end\n  Link = D\nend\n", 4,
     "form.lfm:4: Link needs a TControl, and 'D' is a TFfData"},
    {"UnknownHandler", "object F: TFfBox\n  OnPrint = Nowhere\nend\n", 2,
     "form.lfm:2: unknown event handler 'Nowhere' for OnPrint"},
    {"HandlerOfAnotherShape", "object F: TFfBox\n  OnPrint = WrongShape\nend\n", 2,
     "form.lfm:2: cannot bind OnPrint: handler \"WrongShape\" does not fit event OnPrint"},
    {"LoadedFails", "object F: TFfBox\n  object D: TFfData\n    FailInLoaded = True\n  end\nend\n", 2,
     "form.lfm:2: cannot finish loading D: database missing"},
    {"EmptyText", "", 1, "form.lfm:1: expected 'object', found the end of the text"},
    // A property given twice is refused for every kind, the second naming the first.
    {"IntegerTwice", "object F: TFfBox\n  Count = 1\n  Count = 2\nend\n", 3,
     "form.lfm:3: property 'Count' of TFfBox is given twice (first on line 2)"},
    {"TwiceInOtherLetterCase", "object F: TFfBox\n  Title = 'a'\n  TITLE = 'b'\nend\n", 3,
     "form.lfm:3: property 'TITLE' of TFfBox is given twice (first on line 2)"},
    {"SubPropertyTwice", "object F: TFfBox\n  Font.Size = 8\n  Font.Pitch = ffpWide\n  Font.Size = 9\nend\n", 4,
     "form.lfm:4: property 'Font.Size' of TFfBox is given twice (first on line 2)"},
    {"StringListBothWays", "object F: TFfBox\n  Lines = ('a')\n  Lines.Strings = ('b')\nend\n", 3,
     "form.lfm:3: property 'Lines.Strings' of TFfBox is given twice (first on line 2)"},
    {"ReferenceTwice", "object F: TFfBox\n  Link = F\n  Link = nil\nend\n", 3,
     "form.lfm:3: property 'Link' of TFfBox is given twice (first on line 2)"},
    {"EventTwice", "object F: TFfBox\n  OnPrint = BoxPrinted\n  OnPrint = BoxPrinted\nend\n", 3,
     "form.lfm:3: property 'OnPrint' of TFfBox is given twice (first on line 2)"},
    {"ItemPropertyTwice", "object F: TFfBox\n  Items = <\n    item\n      Width = 1\n      Width = 2\n    end>\nend\n", 5,
     "form.lfm:5: property 'Width' of TFfItem is given twice (first on line 4)"},
    // The second collection would free the first one's items while their links wait to be set.
    {"CollectionTwice",
     "object F: TFfBox\n  Items = <\n    item\n      Link = F\n    end>\n  Items = <\n    item\n    end>\nend\n", 6,
     "form.lfm:6: property 'Items' of TFfBox is given twice (first on line 2)"},
};

// The parameter comes through WithParamInterface because FormFile already derives from Test;
// TestWithParam would bring in that base a second time. The fixture is needed for the cases that
// name registered classes and handlers.
class FormFileErrors : public FormFile, public ::testing::WithParamInterface<TErrorCase> {};

// One case, one fault: the text has to be refused with exactly the expected message, and the
// components made before the fault have to be gone.
TEST_P(FormFileErrors, NameTheFileAndTheLineAndLeaveNothingBehind) {
    const TErrorCase& c = GetParam();
    // The counters are shared by the whole process, so the test compares with the count found here
    // rather than with zero.
    const int boxes = TFfBox::Live;
    const int datas = TFfData::Live;
    try {
        ReadForm(c.Text, "form.lfm");
        FAIL() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(std::string(e.what()), c.Message);
        EXPECT_EQ(e.Line(), c.Line);
        EXPECT_EQ(e.SourceName(), "form.lfm");
    }
    // Checked after the handler, when the exception has left ReadForm and the part of the tree
    // built so far should have been released.
    EXPECT_EQ(TFfBox::Live, boxes);
    EXPECT_EQ(TFfData::Live, datas);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormFileErrors, ::testing::ValuesIn(ErrorCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(FormFile, NestingIsBoundedWithoutRunningTheStackOut) {
    // One hundred thousand brackets with no closing one: a reader that called itself for each
    // without a limit would exhaust the stack long before it missed the end.
    std::string lists = "object F: TFfBox\n  Lines = ";
    lists.append(100000, '(');
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "object B" + std::to_string(i) + ": TFfBox\n";
    struct {
        const std::string& Text;
        int Line;  // lists: all on line 2; objects: the 65th header is one too many
    } cases[] = {{lists, 2}, {objects, 65}};
    for (const auto& c : cases) {
        try {
            ReadForm(c.Text, "deep.lfm");
            ADD_FAILURE() << "no error";
        } catch (const EFormError& e) {
            // Text is the message without the file and line in front, so one expectation serves
            // both cases while the line is checked apart.
            EXPECT_EQ(e.Text(), "nesting deeper than 64 levels");
            EXPECT_EQ(e.Line(), c.Line);
        }
    }
}

TEST_F(FormFile, EveryCutOfAFormIsReadOrRefusedCleanly) {
    // A cheap stand-in for fuzzing: every prefix of a valid form either reads or gives an
    // EFormError; nothing else escapes and nothing stays alive.
    auto form = MakeRichForm();
    const std::string text = WriteForm(*form);
    // Counted after the form is made: its own four boxes stay alive through the loop and belong to
    // the expected number.
    const int boxes = TFfBox::Live;
    int read = 0;
    for (size_t n = 0; n <= text.size(); ++n) {
        try {
            // The view ends in the middle of a longer buffer, so the reader must go by the length
            // and not look for a closing zero. A successful read returns a tree that nobody keeps;
            // the counter afterwards shows that it is freed with the result.
            ReadForm(std::string_view(text).substr(0, n), "cut.lfm");
            ++read;
        } catch (const EFormError&) {
        }
    }
    EXPECT_EQ(TFfBox::Live, boxes);
    // At least one and not exactly one, since a cut that loses no more than the last line end may
    // read as well. The loop includes the full length, so the uncut text is among the cases.
    EXPECT_GE(read, 1) << "the whole text reads";
}

// Properties are set in the order of the text: the item of F is made, its link to G is put aside,
// and Emptied then removes the item before G exists.
TEST_F(FormFile, ReferencesOfObjectsFreedWhileReadingGoWithThem) {
    // Emptied frees the item whose Link is still waiting for the whole tree: the link must not
    // be set on freed memory (the sanitizer pass catches the write), and the form still reads.
    std::unique_ptr<TComponent> form(ReadForm(
        "object F: TFfBox\n  Items = <\n    item\n      Link = G\n    end>\n  Emptied = True\n"
        "  object G: TFfBox\n    Link = F\n  end\nend\n",
        "form.lfm"));
    auto* f = dynamic_cast<TFfBox*>(form.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Items().Count(), 0);
    auto* g = dynamic_cast<TFfBox*>(f->FindComponent("G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Link(), f) << "the links of objects still there are set";
}

TEST_F(FormFile, ReferencesAndLoadedComeAfterTheWholeTree) {
    // The root and First both point forward to Last, and D points back to First, so a reader that
    // set links as it met them would fail on the first two.
    const std::string text =
        "object Form1: TFfBox\n"
        "  Link = Last\n"
        "  object First: TFfBox\n"
        "    Link = Last\n"
        "  end\n"
        "  object D: TFfData\n"
        "    Master = First\n"
        "  end\n"
        "  object Last: TFfBox\n"
        "  end\n"
        "end\n";
    std::unique_ptr<TComponent> c(ReadForm(text, "refs.lfm"));
    // Loaded runs in creation order, and every reference is already in place when it does.
    EXPECT_EQ(LoadedLog(), (std::vector<std::string>{"Form1->Last", "First->Last", "D", "Last"}));
    EXPECT_EQ(static_cast<TFfData*>(c->FindComponent("D"))->Master(), c->FindComponent("First"));
    // The loading state is over by the time ReadForm returns, so a setter called later no longer
    // sees a component that is being read.
    EXPECT_FALSE(c->FindComponent("Last")->HasState(csLoading));
}

TEST_F(FormFile, RelativeFileNamesResolveAgainstTheFormsFolder) {
    // The process number keeps test runs that go on at the same time out of each other's folders.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lg_form_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string formPath = (dir / "vendas.lfm").string();
    {
        // The block closes the stream, so the text is on disk before LoadForm opens the file.
        std::ofstream out(formPath, std::ios::binary);
        out << "object Form1: TFfBox\n"
               "  object Rel: TFfData\n    FileName = 'dados/base.db'\n  end\n"
               "  object Abs: TFfData\n    FileName = '/srv/base.db'\n  end\n"
               "end\n";
    }
    std::unique_ptr<TComponent> c(LoadForm(formPath));
    auto* rel = static_cast<TFfData*>(c->FindComponent("Rel"));
    EXPECT_EQ(rel->OpenedPath(), dir.string() + "/dados/base.db");
    EXPECT_EQ(rel->FileName(), "dados/base.db") << "the stored name stays as written, so it is written back";
    EXPECT_EQ(static_cast<TFfData*>(c->FindComponent("Abs"))->OpenedPath(), "/srv/base.db");
    EXPECT_EQ(ResolveFormPath("dados/base.db"), "dados/base.db") << "outside loading nothing changes";
    // The folder of a form is known through this context, which must be gone after loading; a name
    // resolved later would otherwise land in the folder of the last form.
    EXPECT_EQ(TFormLoadContext::Current(), nullptr);

    // SaveForm then LoadForm gives the same tree back.
    const std::string copyPath = (dir / "copia.lfm").string();
    // The copy goes into the same folder, and the comparison covers the stored FileName, not the
    // path that was opened, which is no published property.
    SaveForm(*c, copyPath);
    std::unique_ptr<TComponent> again(LoadForm(copyPath));
    ExpectSameTree(*c, *again);

    // SaveForm does not make missing folders; it reports the failure as an EFormError, as the
    // reader does.
    EXPECT_THROW(SaveForm(*c, (dir / "no/such/dir/x.lfm").string()), EFormError);
    try {
        LoadForm((dir / "missing.lfm").string());
        FAIL() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_NE(std::string(e.what()).find("missing.lfm"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

// The root here exists before the read and outlives its failure, so the reader cannot just delete
// what it worked on: it has to remove what it added and put the old values back.
TEST_F(FormFile, AFailedReadIntoARootPutsItBackAsItWas) {
    TFfBox root(nullptr);
    root.SetName("Main");
    root.SetCount(5);
    root.Lines().Add("keep");
    root.Items().Add();
    auto* mine = new TFfBox(&root);
    mine->SetName("Mine");
    root.SetLink(mine);
    const int boxes = TFfBox::Live;
    // The text of the root serves as a picture of its state: values, items, strings and the child
    // it owned already. Writing it again after the failure shows a change in any of them.
    const std::string before = WriteForm(root);
    // The fault lies in a reference, which is looked up after the whole tree is made. By then the
    // text has given Count, Lines and Items new values and made three boxes, so there is much to
    // undo.
    const std::string bad =
        "object Other: TFfBox\n"
        "  Count = 9\n"
        "  Lines.Strings = ('changed')\n"
        "  Items = <>\n"
        "  Link = New1\n"
        "  object New1: TFfBox\n"
        "    object New2: TFfBox\n"
        "    end\n"
        "  end\n"
        "  object New3: TFfBox\n"
        "    Link = Ghost\n"
        "  end\n"
        "end\n";
    try {
        ReadFormInto(bad, "bad.lfm", root);
        FAIL() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(std::string(e.what()), "bad.lfm:11: unknown component 'Ghost' referenced by Link");
    }
    EXPECT_EQ(TFfBox::Live, boxes) << "the components the text made are gone";
    EXPECT_EQ(WriteForm(root), before) << "the root's values are back";
    // The text compares the link by name; this compares the address, so the link must lead to the
    // old component itself and not to a copy.
    EXPECT_EQ(root.Link(), mine);
    EXPECT_FALSE(root.HasState(csLoading));

    // The same root takes a good text, keeping what it already owned.
    ReadFormInto("object Main: TFfBox\n  Count = 8\n  object Added: TFfBox\n  end\nend\n", "good.lfm", root);
    EXPECT_EQ(root.Count(), 8);
    // Mine, which was there before, and Added from the text: reading into a root adds to its
    // components and does not replace them.
    EXPECT_EQ(root.ComponentCount(), 2);
    // The class in the text must fit the root that is given, because the root is filled in and not
    // created.
    EXPECT_THROW(ReadFormInto("object X: TFfData\nend\n", "other.lfm", root), EFormError);
}

TEST_F(FormFile, TheWriterRefusesWhatCannotBeReadBack) {
    TFfBox root(nullptr);
    root.SetName("Form1");
    TFfBox outsider(nullptr);
    outsider.SetName("Elsewhere");
    // The outsider has a valid name, but no object of that name would be in the text, so the link
    // could not be found again when reading.
    root.SetLink(&outsider);
    EXPECT_THROW(WriteForm(root), EFormError) << "a reference outside the form";
    // Each fault is taken away before the next is put in, so that every refusal has a single
    // cause.
    root.SetLink(nullptr);
    root.SetRatio(std::nan(""));
    EXPECT_THROW(WriteForm(root), EFormError) << "a number that is not finite";
    root.SetRatio(0);
    // An object line holds its name without quotes, so a blank would end the name early and the
    // line could not be read.
    root.SetName("Form 1");
    EXPECT_THROW(WriteForm(root), EFormError) << "a name with a blank";
}

}  // namespace
}  // namespace linhagrafo
