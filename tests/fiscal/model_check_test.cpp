/*
 * Runs CheckModelFile on small model and dictionary pairs written to a temporary folder, and
 * compares the key uses, column count, warnings and unused keys it reports. The dictionary is not
 * passed in: it is found beside the model under the same base name, so a test writes M.DNF before
 * checking M.NTF. Warnings are compared as whole lists, which makes their wording and order part
 * of what is tested.
 */
#include "linhagrafo/fiscal/model_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

class ModelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lg-check-XXXXXX").string();
        // A fatal failure in SetUp skips the test body, so no test writes with an empty dir.
        // TearDown still runs then, and removing an empty path does nothing.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Returns the full path, which is what CheckModelFile takes; for a dictionary the result can
    // be ignored.
    std::string Write(const std::string& Name, const std::string& Text) {
        const std::string path = dir + "/" + Name;
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }
    std::string dir;
};

// A model of 20 columns whose quantity key has no width: the warning that explains a quantity of
// 1,25 printed as "3".
TEST_F(ModelCheck, AKeyWithoutAWidthIsListedAndWarnedAbout) {
    // Two keys lack a width here, PRODUTOQUANTIDADE and LINHAEMBRANCO, but only the first may be
    // warned about.
    Write("M.DNF",
          "[Translate]\r\nPRODUTOQUANTIDADE=#QT#\r\nPRODUTODESCRICAO=#DS#\r\nLINHAEMBRANCO=#LB#\r\n"
          "[Comprimentos]\r\nPRODUTODESCRICAO=10\r\n");
    const std::string model = Write("M.NTF", "[Especificacoes]\r\nMargemEsquerda=2\r\n[TopNota]\r\n#LB#\r\n"
                                             "[ItensNota]\r\n#DS# x #QT#       |\r\n");
    const TModelCheck c = CheckModelFile(model);
    EXPECT_EQ(c.Dictionary, dir + "/M.DNF");
    EXPECT_EQ(c.Margin, 2);
    // Tokens count as written and the margin is left out: #DS# 4, " x " 3, #QT# 4, seven blanks
    // and the bar make 19. At printed widths the same line would come to 22.
    EXPECT_EQ(c.Columns, 19) << "the widest line of the file";
    // Uses follow the order of the model, so the #LB# of TopNota is entry 0.
    ASSERT_EQ(c.Uses.size(), 3u);
    const TModelKeyUse& ds = c.Uses[1];
    EXPECT_EQ(ds.Block, "ItensNota");
    // Lines are counted from 1 within their block; this one is the sixth line of the file.
    EXPECT_EQ(ds.Line, 1);
    EXPECT_EQ(ds.Key, "PRODUTODESCRICAO");
    EXPECT_EQ(ds.Format, "A L");
    // The margin's two columns, then ten of the description.
    EXPECT_EQ(ds.FirstColumn, 3);
    EXPECT_EQ(ds.LastColumn, 12);
    EXPECT_TRUE(ds.HasWidth);
    const TModelKeyUse& qt = c.Uses[2];
    EXPECT_EQ(qt.Key, "PRODUTOQUANTIDADE");
    EXPECT_EQ(qt.Format, "Nq R");
    EXPECT_EQ(qt.FirstColumn, 16);  // after " x "
    // A missing width is reported as one column, so HasWidth is what tells it from a real width of
    // 1.
    EXPECT_EQ(qt.Width, 1);
    EXPECT_FALSE(qt.HasWidth);
    EXPECT_EQ(c.Uses[0].Width, 0) << "the blank line takes no columns";
    EXPECT_EQ(c.Warnings, std::vector<std::string>{
                              "PRODUTOQUANTIDADE (#QT#) has no width in [Comprimentos]: it prints in 1 column"})
        << "the blank line needs no width";
    EXPECT_TRUE(c.Unused.empty());
}

TEST_F(ModelCheck, WarnsAboutSharedTokensStrayNamesAndValuesPastTheForm) {
    // Holds three faults of its own: #NF# given to two keys, a key the translator does not know,
    // and a width for VALORTOTALNOTA, which has no token.
    Write("M.DNF",
          "[Translate]\r\nNUMERONOTAFISCAL=#NF#\r\nCFOP=#NF#\r\nDATADEEMISSAO=#DT#\r\nSYSDATA=#HOJE#\r\n"
          "CHAVEINVENTADA=#ZZ#\r\nVALORTOTALDANOTA=#TOT#\r\n"
          "[Comprimentos]\r\nNUMERONOTAFISCAL=6\r\nCFOP=3\r\nDATADEEMISSAO=10\r\nSYSDATA=8\r\nCHAVEINVENTADA=2\r\n"
          "VALORTOTALDANOTA=12\r\nVALORTOTALNOTA=12\r\n");
    // In #DT#HOJE# the middle "#" closes the first token, leaving none to open the second. There
    // is no margin, so text starts in column 1.
    const std::string model = Write("M.NTF", "[TopNota]\r\nN #XX# #NF# #DT#HOJE#\r\n[EndNota]\r\n#ZZ# #TOT#\r\n");
    const TModelCheck c = CheckModelFile(model, 15);
    // The width passed in wins over the file's widest line, which has 21 characters.
    EXPECT_EQ(c.Columns, 15);
    // Faults of the dictionary come first, then those of the model in reading order.
    EXPECT_EQ(c.Warnings, (std::vector<std::string>{
                              "CFOP shares the token #NF# with NUMERONOTAFISCAL: only NUMERONOTAFISCAL prints",
                              "CHAVEINVENTADA in [Translate] is no key of the translator: #ZZ# prints as written",
                              "the width of VALORTOTALNOTA in [Comprimentos] belongs to no key of [Translate]",
                              "#XX# in TopNota line 1 is not in the dictionary: it prints as written",
                              // "N #XX# " (7), six columns of the number, a blank, ten of the date.
                              "DATADEEMISSAO in TopNota line 1 prints in columns 15-24, past the model's 15 columns",
                              "#DT# and #HOJE# share a \"#\" in TopNota line 1: #HOJE# is not translated",
                              // "#ZZ#" as written (4) and a blank: the total takes 6 to 17.
                              "VALORTOTALDANOTA in EndNota line 1 prints in columns 6-17, past the model's 15 columns",
                          }));
    // Both tokens do occur in the model, yet neither key prints: #NF# goes to NUMERONOTAFISCAL and
    // #HOJE# is left untranslated. CHAVEINVENTADA appears only among the warnings.
    EXPECT_EQ(c.Unused, (std::vector<std::string>{"CFOP #NF#", "SYSDATA #HOJE#"}));
}

TEST_F(ModelCheck, AMissingModelOrDictionaryIsAnError) {
    EXPECT_THROW(CheckModelFile(dir + "/NADA.NTF"), Exception);
    // The model has to exist here, or the second check would fail for the same reason as the
    // first.
    const std::string model = Write("S.NTF", "[TopNota]\r\nx\r\n");
    EXPECT_THROW(CheckModelFile(model), Exception) << "no S.DNF beside it";
}

}  // namespace
}  // namespace linhagrafo
