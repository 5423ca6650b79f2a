#include "linhagrafo/fiscal/model_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linhagrafo/fiscal/file_ini.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lg-model-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string path = (FDir / Name).string();
        std::ofstream(path, std::ios::binary) << Bytes;
        return path;
    }
    static std::vector<std::string> Section(const TModelFile& M, const std::string& Name) {
        TStringList lines{"left over from before"};
        M.ReadSection(Name, lines);
        return lines.Lines();
    }
    fs::path FDir;
};

using Lines = std::vector<std::string>;

// One model with the edge cases of the format, in the three line-end styles.
const char* const kModel =
    "Linha antes de tudo\r\n"
    "[Especificacoes]\r\n"
    "MaximoDeItensPorNota=vinte\r\n"
    "ImprimirLinhaDeDesconto=sim\r\n"
    "SaltarAposImpressao=Sim\r\n"
    "MargemEsquerda = 0x0A \r\n"
    "[TopNota]\r\n"
    "      #NUMNOTA#\r\n"           // six blanks kept: the value prints from column 7
    "[X] Sa\xED" "da  #X#   \r\n"       // begins with a bracket but does not end with one: content
    "   \r\n"                        // blanks only: dropped
    "\r\n"
    "\tTAB\n"                        // a tab is not a blank here
    "[ItensNota]\r"
    "#ITEM#\r"
    "[EndNota]   \n"                 // trailing blanks: an ordinary line of ItensNota
    "  [#TOTAL#]\r\n"                // only a bracketed token: a header, even after blanks
    "fim\r\n"
    "[ TopNota]\r\n"                 // a blank after "[" is part of the name
    "outro\r\n"
    "[topnota]\r\n"                  // the second TopNota is never read
    "repetido\r\n"
    "[Vazia]";                       // a header on the last line, no final line end

TEST_F(ModelFileTest, SectionsAndLinesKeepTheirEdges) {
    TModelFile m(Write("NOTA.NTF", kModel));
    EXPECT_TRUE(m.IsSection("TOPNOTA"));
    EXPECT_TRUE(m.IsSection("itensnota"));
    EXPECT_FALSE(m.IsSection("EndNota"));
    EXPECT_TRUE(m.IsSection("#TOTAL#"));
    EXPECT_TRUE(m.IsSection(" TopNota"));
    EXPECT_TRUE(m.IsSection("Vazia"));

    EXPECT_EQ(Section(m, "topnota"), (Lines{"      #NUMNOTA#", "[X] Sa\xED" "da  #X#   ", "\tTAB"}));
    EXPECT_EQ(Section(m, "ItensNota"), (Lines{"#ITEM#", "[EndNota]   "}));
    EXPECT_EQ(Section(m, "#TOTAL#"), (Lines{"fim"}));
    EXPECT_EQ(Section(m, " topnota"), (Lines{"outro"}));
    EXPECT_EQ(Section(m, "Vazia"), Lines{});
    EXPECT_EQ(Section(m, "EndNota"), Lines{});  // no such section: emptied, nothing added

    // Headers stay in the line list, blank lines do not; the first line belongs to no section.
    ASSERT_EQ(m.Lines().Count(), 20);
    EXPECT_EQ(m.Lines()[0], "Linha antes de tudo");
    EXPECT_EQ(m.SectionCount(), 7);
    EXPECT_EQ(m.SectionName(0), "Especificacoes");
    EXPECT_EQ(m.SectionInfo(0).FirstLine, 2);
    EXPECT_EQ(m.SectionInfo(0).LastLine, 5);
    EXPECT_EQ(m.SectionInfo(6).FirstLine, 20);  // past the end: an empty section
    EXPECT_EQ(m.SectionInfo(6).LastLine, 19);
}

TEST_F(ModelFileTest, SettingsThroughFileIni) {
    const auto path = Write("NOTA.NTF", kModel);
    TFileIni ini(path);
    // Lines of the other sections do not disturb the settings reader.
    EXPECT_EQ(ini.ReadInteger("ESPECIFICACOES", "MaximoDeItensPorNota", 0), 0);  // "vinte": the default
    EXPECT_EQ(ini.ReadInteger("Especificacoes", "margemesquerda", 0), 10);
    EXPECT_FALSE(ini.ReadBool("Especificacoes", "ImprimirLinhaDeDesconto", true));  // "sim" is not "Sim"
    EXPECT_TRUE(ini.ReadBool("Especificacoes", "SaltarAposImpressao", false));
    EXPECT_TRUE(ini.ReadBool("Especificacoes", "Ausente", true));
    EXPECT_FALSE(ini.ReadBool("Especificacoes", "Ausente", false));
    EXPECT_EQ(ini.ReadInteger("Especificacoes", "SequenciaTopNota", 1), 1);
}

TEST_F(ModelFileTest, FileIniWritesSimAndNao) {
    const auto path = (FDir / "D.DNF").string();
    TFileIni ini(path);
    ini.WriteBool("Especificacoes", "A", true);
    ini.WriteBool("Especificacoes", "B", false);
    EXPECT_EQ(ini.ReadString("Especificacoes", "A", ""), "Sim");
    EXPECT_EQ(ini.ReadString("Especificacoes", "B", ""), "Nao");
    TFileIni again(path);
    EXPECT_TRUE(again.ReadBool("Especificacoes", "A", false));
    EXPECT_FALSE(again.ReadBool("Especificacoes", "B", true));
}

TEST_F(ModelFileTest, MissingFileIsEmptyAndReloadReplaces) {
    const auto path = (FDir / "NOTA.NTF").string();
    TModelFile m(path);
    EXPECT_EQ(m.Lines().Count(), 0);
    EXPECT_EQ(m.SectionCount(), 0);
    EXPECT_FALSE(m.IsSection("TopNota"));
    EXPECT_EQ(Section(m, "TopNota"), Lines{});
    // Loading a file that is not there is a read failure, named.
    try {
        m.LoadFileData();
        FAIL() << "loaded a missing file";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("NOTA.NTF"), std::string::npos) << e.what();
    }
    Write("NOTA.NTF", "[TopNota]\nA\n");
    m.LoadFileData();
    Write("NOTA.NTF", "[EndNota]\nB\n");
    m.LoadFileData();  // a second load replaces the first
    EXPECT_FALSE(m.IsSection("TopNota"));
    EXPECT_EQ(Section(m, "EndNota"), Lines{"B"});
    m.DestroyFSecions();
    EXPECT_EQ(m.SectionCount(), 0);
    EXPECT_EQ(m.Lines().Count(), 2);
}

TEST(ModelTrim, OnlySpaces) {
    EXPECT_EQ(Etrim("   a b  "), "a b  ");
    EXPECT_EQ(DTrim("   a b  "), "   a b");
    EXPECT_EQ(Etrim("\t a"), "\t a");
    EXPECT_EQ(DTrim("a \t"), "a \t");
    EXPECT_EQ(Etrim("    "), "");
    EXPECT_EQ(DTrim("    "), "");
    EXPECT_EQ(Etrim(""), "");
}

}  // namespace
}  // namespace linhagrafo
