// The example forms read, write and read back to the same text: every published property of every
// component survives the round trip through the property tables.
#include <memory>

#include "cli_fixture.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/totals.h"

namespace linhagrafo::testing {
namespace {

class ExampleForms : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The classes enter the registry when first asked for, as the tool does before loading.
        (void)TLinhagrafo::StaticClassInfo(), (void)TLNTextBand::StaticClassInfo(),
            (void)TLNDetailBand::StaticClassInfo(), (void)TLNSubDetailBand::StaticClassInfo(),
            (void)TLNGroupBand::StaticClassInfo(), (void)TLNTextLine::StaticClassInfo(),
            (void)TLNDataLine::StaticClassInfo(), (void)TLNDirectPrint::StaticClassInfo(),
            (void)TDataSource::StaticClassInfo(), (void)TSQLiteConnection::StaticClassInfo(),
            (void)TSQLiteQuery::StaticClassInfo();
        RegisterFieldClasses();
        // The generic group handler and the totals named by the sales report.
        std::function<void(TPersistent*, bool&)> none = [](TPersistent*, bool&) {};
        for (const char* group : {"NewGroupOn_cliente_id", "NewGroupOn_cidade", "NewGroupOn_pedido"})
            TEventRegistry::Instance().Register(group, none);
        for (const char* total :
             {"LastPrinted_nome", "Count_pedido", "Sum_total", "LastPrinted_cidade", "Sum_subtotal", "GroupSum_subtotal"})
            RegisterTotalHandler(total);
        RegisterPageCountHandler();
    }
};

TEST_P(ExampleForms, RoundTripGivesTheSameTree) {
    const fs::path file = fs::path(LG_EXAMPLES_DIR) / GetParam();
    const std::string original = Slurp(file);
    std::unique_ptr<TComponent> first(ReadForm(original, file.string()));
    const std::string written = WriteForm(*first);
    std::unique_ptr<TComponent> second(ReadForm(written, "written.lfm"));
    // Equal trees write equal texts: every stored property, collection item and reference.
    EXPECT_EQ(WriteForm(*second), written);
    EXPECT_EQ(second->ComponentCount(), first->ComponentCount());
    for (int i = 0; i < first->ComponentCount(); ++i) {
        EXPECT_EQ(second->Components(i)->Name(), first->Components(i)->Name()) << "components keep their order";
        EXPECT_EQ(second->Components(i)->ClassName(), first->Components(i)->ClassName());
    }
    // Every accented text of the example comes back with the same #nnn codes.
    for (size_t p = original.find("'#"); p != std::string::npos; p = original.find("'#", p + 1)) {
        const size_t from = original.rfind('\'', p - 1), to = original.find('\n', p);
        EXPECT_NE(written.find(original.substr(from, to - from)), std::string::npos) << original.substr(from, to - from);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleForms, ::testing::Values("vendas.lfm", "itens132.lfm", "grupos.lfm", "direto.lfm"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                             std::string n = I.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace linhagrafo::testing
