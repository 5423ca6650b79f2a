// The generic handlers a stored form binds by name (NewGroupOn_, PrintWhenFilled_) keep the field
// they found from record to record: they must find it afresh when the dataset's fields are made
// again (closed, redefined, opened), and never read the field that went away.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/generic_handlers.h"
#include "report_fixture.h"

namespace linhagrafo::testing {
namespace {

using TBandHandler = std::function<void(TPersistent*, bool&)>;

TBandHandler Handler(const std::string& Name) {
    RegisterGenericHandlers(Name);
    const std::any* h = TEventRegistry::Instance().Find(Name);
    if (!h) throw std::runtime_error("no handler " + Name);
    return std::any_cast<TBandHandler>(*h);
}

size_t Count(const std::string& Text, const std::string& What) {
    size_t n = 0;
    for (size_t p = Text.find(What); p != std::string::npos; p = Text.find(What, p + 1)) ++n;
    return n;
}

class GenericHandlers : public ReportFixture {};

TEST_F(GenericHandlers, AGroupFollowsItsFieldWhenTheDatasetsFieldsAreMadeAgain) {
    auto* data = new TMemDataSet(form.get());
    // First the group's field is the first of two; then, made again, the second of three.
    data->AddFieldDef("GRUPO", ftString);
    data->AddFieldDef("N", ftInteger);
    for (int i = 0; i < 6; ++i) data->AppendRecord({std::string(i < 3 ? "a" : "b"), int64_t{i}});
    data->Open();
    report->SetDataSet(data);
    TLNDetailBand* detail = AddDetailField(data, "N", 2);
    TLNGroupBand* group = AddGroup(detail, {"grupo"});
    group->OnEvaluateExpression = Handler("NewGroupOn_GRUPO");
    report->Print();
    // A group line as each group starts, and one more as the last one closes.
    EXPECT_EQ(Count(Printed(), "grupo"), 3u) << "two groups";

    data->Close();
    data->ClearFieldDefs();
    data->AddFieldDef("N", ftInteger);
    data->AddFieldDef("X", ftString);
    data->AddFieldDef("GRUPO", ftString);
    for (int i = 0; i < 6; ++i) data->AppendRecord({int64_t{i}, std::string("x"), std::string(i % 2 ? "c" : "d")});
    data->Open();
    report->Print();
    EXPECT_EQ(Count(Printed(), "grupo"), 7u) << "every record starts a group of the new GRUPO, read from the new field";
}

TEST_F(GenericHandlers, PrintWhenFilledReadsTheFieldOfTheDatasetItIsAskedAbout) {
    auto* data = new TMemDataSet(form.get());
    data->AddFieldDef("OBS", ftString);
    data->AppendRecord({std::string("cheio")});
    data->AppendRecord({std::string("")});
    data->AppendRecord({std::string("outro")});
    data->Open();
    report->SetDataSet(data);
    TLNDetailBand* detail = AddDetailField(data, "OBS", 6);
    detail->BeforePrint = Handler("PrintWhenFilled_OBS");
    report->Print();
    const std::string first = Printed();
    EXPECT_NE(first.find("cheio"), std::string::npos);
    EXPECT_NE(first.find("outro"), std::string::npos);

    data->Close();
    data->ClearFieldDefs();
    data->AddFieldDef("N", ftInteger);
    data->AddFieldDef("OBS", ftString);
    data->AppendRecord({int64_t{1}, std::string("")});
    data->AppendRecord({int64_t{2}, std::string("novo")});
    data->Open();
    report->Print();
    const std::string second = Printed();
    EXPECT_NE(second.find("novo"), std::string::npos);
    EXPECT_EQ(second.find("cheio"), std::string::npos);
}

}  // namespace
}  // namespace linhagrafo::testing
