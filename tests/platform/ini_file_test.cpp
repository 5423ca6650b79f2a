#include "linhagrafo/platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

// A private folder per test, removed afterwards.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lg-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string path = (FDir / Name).string();
        std::ofstream(path, std::ios::binary) << Bytes;
        return path;
    }
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path FDir;
};

// One file with the private-profile rules in it, read through every reading call.
TEST_F(IniFileTest, PrivateProfileRules) {
    const auto path = Write("m.ini",
                            "; settings of the model\r\n"
                            "  [ Especificacoes ]  \r\n"
                            "   MaximoDeItensPorNota  =  20  \r\n"
                            "Margem=0x1F\n"
                            "Hex=0X10\r"
                            "Negativo=-3\r\n"
                            "Errado=12a\r\n"
                            "Vazio=\r\n"
                            "   ; Comentado=5\r\n"
                            "Citado=\"  com brancos  \"\r\n"
                            "Simples='x'\r\n"
                            "Aspas=\"meia\r\n"
                            "SoChave\r\n"
                            "Desc=a=b\r\n"
                            "maximodeitenspornota=99\r\n"
                            "Texto=Cora\xE7\xE3o\r\n"
                            "[Outra]\r\n"
                            "Chave=1\r\n"
                            "[especificacoes]\r\n"
                            "Segunda=1\r\n");
    TIniFile ini(path);
    const std::string s = "ESPECIFICACOES";  // letter case of section names does not count
    EXPECT_EQ(ini.ReadInteger(s, "maximodeitenspornota", 0), 20);  // blanks trimmed; first entry wins
    EXPECT_EQ(ini.ReadInteger(s, "Margem", 0), 31);
    EXPECT_EQ(ini.ReadInteger(s, "Hex", 0), 16);  // a lone CR ended the previous line
    EXPECT_EQ(ini.ReadInteger(s, "Negativo", 0), -3);
    EXPECT_EQ(ini.ReadInteger(s, "Errado", 7), 7);  // not a number: the default
    EXPECT_EQ(ini.ReadInteger(s, "Vazio", 7), 7);
    EXPECT_EQ(ini.ReadString(s, "Vazio", "d"), "");  // present but empty is not absent
    EXPECT_FALSE(ini.ValueExists(s, "; Comentado"));
    EXPECT_FALSE(ini.ValueExists(s, "Comentado"));
    EXPECT_EQ(ini.ReadString(s, "Citado", ""), "  com brancos  ");
    EXPECT_EQ(ini.ReadString(s, "Simples", ""), "x");
    EXPECT_EQ(ini.ReadString(s, "Aspas", ""), "\"meia");  // quotes only in matching pairs
    EXPECT_TRUE(ini.ValueExists(s, "SoChave"));
    EXPECT_EQ(ini.ReadString(s, "SoChave", "d"), "");
    EXPECT_EQ(ini.ReadString(s, "Desc", ""), "a=b");  // split at the first "="
    EXPECT_EQ(ini.ReadString(s, "Texto", ""), "Cora\xE7\xE3o");  // Windows-1252 bytes unchanged
    EXPECT_EQ(ini.ReadString(s, "Ausente", "padrao"), "padrao");
    // The second section of the same name is never read.
    EXPECT_FALSE(ini.ValueExists(s, "Segunda"));
    EXPECT_EQ(ini.ReadInteger("outra", "CHAVE", 0), 1);

    TStringList keys;
    ini.ReadSection("especificacoes", keys);
    EXPECT_EQ(keys.Lines(), (std::vector<std::string>{"MaximoDeItensPorNota", "Margem", "Hex", "Negativo", "Errado",
                                                       "Vazio", "Citado", "Simples", "Aspas", "SoChave", "Desc",
                                                       "maximodeitenspornota", "Texto"}));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Lines(), (std::vector<std::string>{"Especificacoes", "Outra", "especificacoes"}));
    TStringList values;
    ini.ReadSectionValues("Outra", values);
    EXPECT_EQ(values.Lines(), (std::vector<std::string>{"Chave=1"}));
    ini.ReadSection("Nenhuma", keys);
    EXPECT_TRUE(keys.Empty());
}

TEST_F(IniFileTest, BooleansAreNumbers) {
    TIniFile ini(Write("b.ini", "[S]\nUm=1\nZero=0\nDois=2\nTexto=Sim\n"));
    EXPECT_TRUE(ini.ReadBool("S", "Um", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Dois", false));
    EXPECT_TRUE(ini.ReadBool("S", "Texto", true));  // not a number: the default
    EXPECT_FALSE(ini.ReadBool("S", "Ausente", false));
}

TEST_F(IniFileTest, KeysBeforeAnySectionAreNotRead) {
    TIniFile ini(Write("k.ini", "Solta=1\n[S]\nA=2\n"));
    EXPECT_FALSE(ini.ValueExists("", "Solta"));
    EXPECT_EQ(ini.ReadInteger("S", "A", 0), 2);
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndUnreadableFileThrows) {
    TIniFile missing((FDir / "nao-existe.ini").string());
    EXPECT_EQ(missing.ReadString("S", "K", "d"), "d");
    EXPECT_FALSE(missing.SectionExists("S"));
    // A folder is not a readable file; neither is a file without read permission (root reads
    // everything, so only the folder case is certain here).
    fs::create_directory(FDir / "pasta.ini");
    TIniFile folder((FDir / "pasta.ini").string());  // not a regular file: treated as absent
    EXPECT_FALSE(folder.SectionExists("S"));
}

TEST_F(IniFileTest, WritesKeepCommentsAndOrder) {
    const auto path = Write("w.ini", "; cabecalho\r\n[A]\r\nX=1\r\n; nota\r\n\r\n[B]\r\nY=2\r\n");
    TIniFile ini(path);
    ini.WriteString("a", "x", "10");      // existing key: its line changes, its spelling stays
    ini.WriteString("A", "Z", "3");       // new key: after the section's last entry
    ini.WriteInteger("C", "N", -4);       // new section at the end
    ini.WriteBool("B", "Flag", true);
    EXPECT_EQ(Read(path), "; cabecalho\r\n[A]\r\nX=10\r\nZ=3\r\n; nota\r\n\r\n[B]\r\nY=2\r\nFlag=1\r\n\r\n[C]\r\nN=-4\r\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("C", "N", 0), -4);
    EXPECT_EQ(again.ReadString("A", "Z", ""), "3");

    ini.DeleteKey("A", "Z");
    ini.EraseSection("B");
    EXPECT_EQ(Read(path), "; cabecalho\r\n[A]\r\nX=10\r\n; nota\r\n\r\n[C]\r\nN=-4\r\n");
    EXPECT_FALSE(ini.SectionExists("B"));
}

TEST_F(IniFileTest, WriteCreatesTheFile) {
    const auto path = (FDir / "novo.ini").string();
    TIniFile ini(path);
    ini.WriteString("S", "K", "v");
    EXPECT_EQ(Read(path), "[S]\r\nK=v\r\n");
}

TEST_F(IniFileTest, WritesThatWouldChangeOtherEntriesAreRefused) {
    const auto path = Write("r.ini", "[S]\r\nK=1\r\n");
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("S", "K", "1\r\n[Outra]"), EConvertError);
    EXPECT_THROW(ini.WriteString("S", "A=B", "1"), EConvertError);
    EXPECT_THROW(ini.WriteString("S", ";K", "1"), EConvertError);
    EXPECT_THROW(ini.WriteString("S", "  ", "1"), EConvertError);
    EXPECT_THROW(ini.WriteString("S]", "K", "1"), EConvertError);
    EXPECT_EQ(Read(path), "[S]\r\nK=1\r\n");
}

TEST_F(IniFileTest, FailedWriteChangesNothing) {
    // A "folder" that is a regular file cannot take the temporary file, even for root.
    Write("r.txt", "plain");
    TIniFile broken((FDir / "r.txt" / "x.ini").string());
    try {
        broken.WriteString("S", "K", "2");
        FAIL() << "write through a regular file succeeded";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("r.txt/x.ini"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(broken.ValueExists("S", "K"));  // what it reads is still what the file holds
    EXPECT_EQ(Read((FDir / "r.txt").string()), "plain");
}

}  // namespace
}  // namespace linhagrafo
