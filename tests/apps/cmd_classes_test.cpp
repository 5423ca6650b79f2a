// linhagrafo classes and docs/forms.md: the reference of the form format, checked against the
// property tables the form reader itself uses.
#include <set>
#include <sstream>

#include "cli_fixture.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo::testing {
namespace {

class ClassesCommand : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        RegisterFiscalClasses();  // what the tool registers before it reads a form
    }
    static std::vector<std::string> Lines(const std::string& Text) {
        std::vector<std::string> r;
        std::istringstream in(Text);
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }
};

TEST_F(ClassesCommand, ListsEveryRegisteredClassOnce) {
    const TCliRun r = Run({"classes"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::set<std::string> listed;
    for (const std::string& l : Lines(r.Out)) EXPECT_TRUE(listed.insert(l.substr(0, l.find('\t'))).second) << l;
    std::set<std::string> registered;
    for (const TClassInfo* c : TClassRegistry::Instance().All()) registered.insert(c->Name);
    EXPECT_EQ(listed, registered);
    // A class of the form's own tree, with its parent; a collection item is held by its owner.
    EXPECT_NE(r.Out.find("TLNGroupBand\tTLNCustomBand\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("TTextCell\tTCollectionItem\theld\n"), std::string::npos) << r.Out;
}

TEST_F(ClassesCommand, AClassShowsEveryPropertyWithItsTypeDefaultAndValues) {
    const TCliRun r = Run({"classes", "tlinhagrafo"});  // letter case ignored
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TLinhagrafo (TLNCustomSheet < TControl < TComponent < TPersistent)");
    // Every published property and event of the table, once, in its order.
    const TClassInfo* info = TClassRegistry::Instance().Find("TLinhagrafo");
    ASSERT_NE(info, nullptr);
    size_t at = 0;
    for (const TPropInfo* p : info->AllProps()) {
        const std::string start = "  " + p->Name;
        auto it = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), [&](const std::string& l) {
            return l == start || l.rfind(start + "\t", 0) == 0;
        });
        ASSERT_NE(it, lines.end()) << p->Name << "\n" << r.Out;
        at = static_cast<size_t>(it - lines.begin());
    }
    // What a form author needs of each: CharPage's values as the reader takes them, PageLines'
    // default as the writer leaves it out.
    EXPECT_NE(r.Out.find("  CharPage\tTLNCharSet\tdefault csASCII\tvalues csASCII, csOverWrite, csNormalChar\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("  PageLines\tInteger\tdefault 57\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("  DataSet\treference to TDataSet\tdefault none\n"), std::string::npos) << r.Out;
    // An event with the generic handlers it can name.
    const TCliRun g = Run({"classes", "TLNGroupBand"});
    EXPECT_NE(g.Out.find("  OnEvaluateExpression\tgeneric handlers NewGroupOn_<FIELD>\n"), std::string::npos) << g.Out;
    EXPECT_NE(g.Out.find("  BeforePrint\tgeneric handlers PrintWhenFilled_<FIELD>\n"), std::string::npos) << g.Out;
    const TCliRun c = Run({"classes", "TTextCell"});
    EXPECT_NE(c.Out.find("GroupSum_<FIELD>"), std::string::npos) << c.Out;
    EXPECT_NE(c.Out.find("PageCount"), std::string::npos) << c.Out;

    const TCliRun unknown = Run({"classes", "TNada"});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_NE(unknown.Err.find("no published class is called 'TNada'"), std::string::npos) << unknown.Err;
}

TEST_F(ClassesCommand, DocsFormsMdIsTheReferenceOfTheTablesAndDescribesEveryValue) {
    const TCliRun r = Run({"classes", "--markdown"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string docs = Slurp(fs::path(LG_EXAMPLES_DIR).parent_path() / "docs" / "forms.md");
    EXPECT_EQ(docs, r.Out) << "docs/forms.md is out of date: write it again with 'linhagrafo classes --markdown "
                              "> docs/forms.md'; "
                           << FirstDifference(docs, r.Out);
    // Every value of every enumeration a published property takes says what it does.
    std::set<std::string> enums;
    for (const TClassInfo* c : TClassRegistry::Instance().All())
        for (const TPropInfo* p : c->AllProps())
            if (p->Kind == TPropKind::Enumeration && p->Enum) {
                enums.insert(p->Enum->TypeName);
                for (const std::string& v : p->Enum->Names)
                    EXPECT_NE(r.Out.find("| `" + v + "` | "), std::string::npos) << p->Enum->TypeName << " " << v;
            }
    EXPECT_EQ(r.Out.find("(not described)"), std::string::npos);
    EXPECT_TRUE(enums.count("TLNCharSet"));
    // Every class has its section.
    for (const TClassInfo* c : TClassRegistry::Instance().All())
        EXPECT_NE(r.Out.find("\n### " + c->Name + "\n"), std::string::npos) << c->Name;
}

}  // namespace
}  // namespace linhagrafo::testing
