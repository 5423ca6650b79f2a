#include "linhagrafo/platform/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "settings_p.h"

namespace fs = std::filesystem;
using namespace linhagrafo;

namespace {

// A private settings folder, removed at the end of the test.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Folder = tmpl;
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string ReadFile(const std::string& Name) const {
        std::ifstream in(Folder + "/" + Name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& Name, const std::string& Bytes) const {
        std::ofstream(Folder + "/" + Name, std::ios::binary) << Bytes;
    }

    std::string Folder;
};

std::string Utf16Le(const std::u16string& S) {
    std::string out = "\xFF\xFE";
    for (char16_t c : S) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string ErrorOf(const std::string& Bytes) {
    try {
        ParseRegFile(Bytes, "t.reg");
    } catch (const ESettingsError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(RegFileParse, ReadsEveryValueForm) {
    const std::string text =
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment line is skipped\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV]\r\n"
        "@=\"default\"\r\n"
        "\"Path\"=\"C:\\\\out \\\"x\\\".txt\"\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  03,ff\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Exp\"=hex(2):25,50,00\r\n"
        "\"Gone\"=-\r\n"
        "\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n";
    TRegDocument doc = ParseRegFile(text, "t.reg");
    ASSERT_EQ(doc.Keys.size(), 2u);
    const TRegKey& k = doc.Keys[0];
    EXPECT_EQ(k.Path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV");
    ASSERT_EQ(k.Values.size(), 7u);
    EXPECT_EQ(k.Values[0].Name, "");
    EXPECT_EQ(k.Values[0].Data, "default");
    EXPECT_EQ(k.Values[1].Data, "C:\\out \"x\".txt");  // \\ and \" unescaped
    EXPECT_EQ(k.Values[2].Type, rvInteger);
    EXPECT_EQ(k.Values[2].AsInteger(), 42u);
    EXPECT_EQ(k.Values[3].Type, rvBinary);
    EXPECT_EQ(k.Values[3].Data, std::string("\x01\x02\x03\xff", 4));  // joined across the "\" line
    EXPECT_EQ(k.Values[4].Data, "");
    EXPECT_EQ(k.Values[5].Type, rvExpandString);
    EXPECT_EQ(k.Values[5].Data, std::string("%P\0", 3));
    EXPECT_TRUE(k.Values[6].Deleted);
    EXPECT_TRUE(doc.Keys[1].Deleted);
    EXPECT_EQ(doc.Keys[1].Path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Old");
}

TEST(RegFileParse, FaultsNameFileAndLine) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Expected;  // the start of the message: file, line and reason
    };
    const std::string h = "REGEDIT4\n\n";
    const Case cases[] = {
        // Without the header nothing says which format the bytes are in.
        {"no header", "[HKEY_LOCAL_MACHINE\\A]\n", "t.reg:1: header REGEDIT4 expected"},
        {"empty", "\n\n", "t.reg:1: empty file"},
        // A value needs a key to live in.
        {"value first", h + "\"a\"=\"b\"\n", "t.reg:3: value before the first key"},
        {"open quote", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\n", "t.reg:4: quoted text without its closing quote"},
        {"bad escape", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"\\q\"\n", "t.reg:4: unknown escape"},
        {"dword too long", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123456789\n", "t.reg:4: dword: needs"},
        {"bad hex", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:0g\n", "t.reg:4: bad byte"},
        // The error is reported at the line where the broken value began.
        {"trailing comma", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\\n  02,\n", "t.reg:4: hex list ends with a comma"},
        {"unclosed key", h + "[HKEY_LOCAL_MACHINE\\A\n", "t.reg:3: key line without"},
        {"garbage", h + "[HKEY_LOCAL_MACHINE\\A]\nname=1\n", "t.reg:4: a key, a value or a comment expected"},
        {"unknown type", h + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=qword:1\n", "t.reg:4: unknown value data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.Text).rfind(c.Expected, 0), 0u) << ErrorOf(c.Text);
    }
}

TEST(RegFileFormat, WritesRegedit4Exactly) {
    TRegDocument doc;
    TRegKey k{"HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV", {}, false};
    k.Values.push_back({"OutFile", rvString, "C:\\a \"b\"", false});
    k.Values.push_back({"UseSpool", rvInteger, EncodeInteger(1), false});
    k.Values.push_back({"Lines", rvString, "a\r\nb", false});  // line break: kept through hex(1)
    k.Values.push_back({"B", rvBinary, std::string(30, '\x1b'), false});
    doc.Keys.push_back(k);
    const std::string expected =
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV]\r\n"
        "\"OutFile\"=\"C:\\\\a \\\"b\\\"\"\r\n"
        "\"UseSpool\"=dword:00000001\r\n"
        "\"Lines\"=hex(1):61,0d,0a,62,00\r\n"
        // 7 + 23 * 3 = 76 columns, then the wrap; no line passes 80 columns.
        "\"B\"=hex:1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,\\\r\n"
        "  1b,1b,1b,1b,1b,1b,1b\r\n"
        "\r\n";
    EXPECT_EQ(FormatRegFile(doc), expected);
    // And it reads back to the same values.
    TRegDocument back = ParseRegFile(expected, "t.reg");
    ASSERT_EQ(back.Keys.size(), 1u);
    ASSERT_EQ(back.Keys[0].Values.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Keys[0].Values[i].Type, k.Values[i].Type) << i;
        EXPECT_EQ(back.Keys[0].Values[i].Data, k.Values[i].Data) << i;
    }
}

TEST(RegFileFormat, EveryByteValueSurvivesTheRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    TRegDocument doc;
    doc.Keys.push_back({"HKEY_CURRENT_USER\\X", {{"bin", rvBinary, all, false}, {"txt", rvString, all, false}}, false});
    const std::string once = FormatRegFile(doc);
    TRegDocument back = ParseRegFile(once, "t.reg");
    EXPECT_EQ(back.Keys.at(0).Values.at(0).Data, all);
    EXPECT_EQ(back.Keys.at(0).Values.at(1).Data, all);
    EXPECT_EQ(FormatRegFile(back), once);
}

TEST(RegFileFormat, KeyPathsBeginningWithADashReadBackAsKeysNotDeletions) {
    struct {
        const char* Line;  // the key line as read
        const char* Path;  // the path it stands for
        bool Deleted;
        const char* Written;  // the key line the writer gives it
    } cases[] = {
        {"[\\-Y]", "-Y", false, "[\\-Y]"},        // a leading separator keeps the dash a name
        {"[\\\\-\\]", "-", false, "[\\-]"},      // "-" alone would be no path at all
        {"[-\\-Y]", "-Y", true, "[-\\-Y]"},       // the deletion of such a key
        {"[-X\\-Y]", "X\\-Y", true, "[-X\\-Y]"},  // a dash further in needs nothing
    };
    for (const auto& c : cases) {
        const TRegDocument doc = ParseRegFile(std::string("REGEDIT4\r\n\r\n") + c.Line + "\r\n", "t.reg");
        ASSERT_EQ(doc.Keys.size(), 1u) << c.Line;
        EXPECT_EQ(doc.Keys[0].Path, c.Path) << c.Line;
        EXPECT_EQ(doc.Keys[0].Deleted, c.Deleted) << c.Line;
        const std::string written = FormatRegFile(doc);
        EXPECT_EQ(written, std::string("REGEDIT4\r\n\r\n") + c.Written + "\r\n\r\n") << c.Line;
        const TRegDocument back = ParseRegFile(written, "back.reg");
        ASSERT_EQ(back.Keys.size(), 1u) << c.Line;
        EXPECT_EQ(back.Keys[0].Path, c.Path) << c.Line;
        EXPECT_EQ(back.Keys[0].Deleted, c.Deleted) << c.Line;
    }
}

TEST(RegFileParse, ReadsUnicodeExport) {
    // As regedit writes it: BOM, the 5.00 header, CR LF, texts in UTF-16; ã is U+00E3.
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Enum\\Printer]\r\n"
        u"\"Driver\"=\"IMPRESS\u00C3O\"\r\n"
        u"\"Exp\"=hex(2):25,00,e3,00,00,00\r\n"
        u"\"UseSpool\"=dword:00000000\r\n";
    TRegDocument doc = ParseRegFile(Utf16Le(text), "w.reg");
    const TRegKey& k = doc.Keys.at(0);
    EXPECT_EQ(k.Values.at(0).Data, "IMPRESS\xC3O");  // Windows-1252 byte of Ã
    EXPECT_EQ(k.Values.at(1).Data, std::string("%\xE3\0", 3));  // UTF-16 data turned to 8-bit
    EXPECT_EQ(k.Values.at(2).AsInteger(), 0u);
    // A REGEDIT4 header inside a UTF-16 file is a mismatch, not something to guess about.
    EXPECT_EQ(ErrorOf(Utf16Le(u"REGEDIT4\r\n")).rfind("t.reg:1: header", 0), 0u);
}

TEST(RegFileParse, UnicodeCharacterOutsideWindows1252StopsAtItsLine) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"\u4E2D\"\r\n";
    EXPECT_EQ(ErrorOf(Utf16Le(text)).rfind("t.reg:4: ", 0), 0u) << ErrorOf(Utf16Le(text));
}

TEST_F(SettingsFolderTest, RegistryValuesAndKeys) {
    TRegistry r(srMachine, Folder);
    EXPECT_FALSE(r.OpenKey("\\SOFTWARE\\KRV\\Enum\\Printer", false));
    EXPECT_FALSE(fs::exists(Folder + "/machine.reg"));  // a failed open writes nothing
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\KRV\\Enum\\Printer", true));
    EXPECT_TRUE(fs::exists(Folder + "/machine.reg"));
    EXPECT_FALSE(r.HasValues());
    r.WriteString("OutFile", "/tmp/x.prn");
    r.WriteInteger("UseSpool", -1);
    r.WriteBinaryData("Blob", std::string("\0\1", 2));
    r.WriteString("outfile", "/tmp/y.prn");  // same value, other letter case: replaced in place
    EXPECT_EQ((r.GetValueNames()), (std::vector<std::string>{"OutFile", "UseSpool", "Blob"}));
    EXPECT_EQ(r.ReadString("OUTFILE"), "/tmp/y.prn");
    EXPECT_EQ(r.ReadInteger("UseSpool"), -1);
    EXPECT_EQ(r.ReadBinaryData("Blob"), std::string("\0\1", 2));
    EXPECT_THROW(r.ReadInteger("OutFile"), ESettingsError);  // of another type
    EXPECT_THROW(r.ReadString("Missing"), ESettingsError);
    EXPECT_TRUE(r.DeleteValue("Blob"));
    EXPECT_FALSE(r.DeleteValue("Blob"));

    // Another object over the same folder sees what was written, through the file only.
    TRegistry other(srMachine, Folder);
    ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\KRV", false));
    EXPECT_EQ(other.GetKeyNames(), std::vector<std::string>{"Enum"});
    ASSERT_TRUE(other.OpenKey("Enum\\Printer", false));  // relative to the current key
    EXPECT_EQ(other.ReadString("OutFile"), "/tmp/y.prn");
    other.WriteString("Driver", "EPSON");
    EXPECT_EQ(r.ReadString("Driver"), "EPSON");  // the cache follows the file

    EXPECT_TRUE(r.DeleteKey("\\SOFTWARE\\KRV"));  // with its subkeys
    EXPECT_FALSE(r.KeyExists("\\SOFTWARE\\KRV\\Enum\\Printer"));
    EXPECT_TRUE(r.KeyExists("\\SOFTWARE"));
    // The user root is a file of its own.
    TRegistry user(srUser, Folder);
    user.OpenKey("\\Software\\KRV\\Formista", true);
    user.WriteString("Dir", "/m");
    EXPECT_NE(ReadFile("user.reg").find("[HKEY_CURRENT_USER\\Software\\KRV\\Formista]"), std::string::npos);
    EXPECT_EQ(ReadFile("machine.reg").find("Formista"), std::string::npos);
}

// Readers of one file in a process share what was read while the file stays the one it was
// (same device, inode, size and time): a file another program put in its place, or that no longer
// parses, is read again by every reader, old and new.
TEST_F(SettingsFolderTest, ReadersOfOneFileFollowItWhenAnotherProgramReplacesIt) {
    auto put = [&](const std::string& Value) {
        WriteFile("new.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"" + Value + "\"\r\n");
        fs::rename(Folder + "/new.reg", Folder + "/machine.reg");
    };
    auto value = [&](TRegistry& R) {
        EXPECT_TRUE(R.OpenKey("\\A", false));
        return R.ReadString("x");
    };
    put("1");
    TRegistry first(srMachine, Folder), second(srMachine, Folder);
    EXPECT_EQ(value(first), "1");
    EXPECT_EQ(value(second), "1");
    put("22");
    TRegistry third(srMachine, Folder);
    EXPECT_EQ(value(third), "22");
    EXPECT_EQ(value(first), "22");
    WriteFile("new.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=dword:zz\r\n");
    fs::rename(Folder + "/new.reg", Folder + "/machine.reg");
    TRegistry fourth(srMachine, Folder);
    EXPECT_THROW(fourth.OpenKey("\\A", false), ESettingsError);
    EXPECT_THROW(second.OpenKey("\\A", false), ESettingsError);
    put("333");
    EXPECT_EQ(value(fourth), "333");
    EXPECT_EQ(value(second), "333");
}

TEST_F(SettingsFolderTest, FileThatDoesNotParseIsNeverOverwritten) {
    const std::string broken = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=dword:zz\r\n";
    WriteFile("machine.reg", broken);
    TRegistry r(srMachine, Folder);
    try {
        r.OpenKey("\\A", true);
        FAIL() << "no error";
    } catch (const ESettingsError& e) {
        EXPECT_EQ(std::string(e.what()), Folder + "/machine.reg:4: dword: needs 1 to 8 hex digits");
    }
    EXPECT_THROW(r.WriteString("y", "1"), ESettingsError);
    EXPECT_THROW(r.DeleteKey("\\A"), ESettingsError);
    EXPECT_EQ(ReadFile("machine.reg"), broken);
    // Keys under the other root do not belong in this file either.
    WriteFile("user.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n");
    TRegistry u(srUser, Folder);
    EXPECT_THROW(u.OpenKey("\\A", false), ESettingsError);
}

TEST_F(SettingsFolderTest, AChangeThatLeavesTheBytesAsTheyAreWritesNothing) {
    TRegistry r(srMachine, Folder);
    ASSERT_TRUE(r.OpenKey("\\A", true));
    r.WriteString("x", "1");
    struct stat before {};
    ASSERT_EQ(::stat((Folder + "/machine.reg").c_str(), &before), 0);
    // A value set to what it holds, a key made that exists: the same file, not a new copy.
    r.WriteString("x", "1");
    r.File().Modify([](TSettingsTree& t) { t.EnsureKey("A"); });
    struct stat after {};
    ASSERT_EQ(::stat((Folder + "/machine.reg").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged file was replaced";
    // A real change still replaces it, and is read back.
    r.WriteString("x", "2");
    ASSERT_EQ(::stat((Folder + "/machine.reg").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(TRegistry(srMachine, Folder).OpenKey("\\A", false), true);
    EXPECT_NE(ReadFile("machine.reg").find("\"x\"=\"2\""), std::string::npos);
}

TEST_F(SettingsFolderTest, StaleTemporaryFilesAreRemovedUnderTheLock) {
    WriteFile(".machine.reg.tmp.abc123", "half");
    TRegistry r(srMachine, Folder);
    r.OpenKey("\\A", true);
    EXPECT_FALSE(fs::exists(Folder + "/.machine.reg.tmp.abc123"));
    EXPECT_TRUE(fs::exists(Folder + "/machine.reg.lock"));
}

TEST_F(SettingsFolderTest, TwoWritingProcessesKeepEachOthersValues) {
    const int perChild = 60;
    pid_t kids[2];
    for (int c = 0; c < 2; ++c) {
        kids[c] = ::fork();
        ASSERT_GE(kids[c], 0);
        if (kids[c] == 0) {
            try {
                TRegistry r(srMachine, Folder);
                r.OpenKey("\\K", true);
                for (int i = 0; i < perChild; ++i) r.WriteInteger("c" + std::to_string(c) + "_" + std::to_string(i), i);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t k : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(k, &status, 0), k);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry r(srMachine, Folder);
    ASSERT_TRUE(r.OpenKey("\\K", false));
    EXPECT_EQ(r.GetValueNames().size(), static_cast<size_t>(2 * perChild));
    EXPECT_EQ(r.ReadInteger("c0_59"), 59);
    EXPECT_EQ(r.ReadInteger("c1_0"), 0);
}

TEST_F(SettingsFolderTest, WriterKilledAtRandomLeavesOldOrNewContent) {
    // Each generation rewrites every value with its number, so a file mixing two generations, or
    // a cut one, shows at once.
    std::mt19937 rng(12345);
    int lastSeen = -1;
    for (int round = 0; round < 15; ++round) {
        pid_t kid = ::fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            TRegistry r(srMachine, Folder);
            r.OpenKey("\\Gen", true);
            for (int gen = 0;; ++gen) {
                r.File().Modify([gen](TSettingsTree& t) {
                    TRegKey& k = t.EnsureKey("Gen");
                    for (int i = 0; i < 20; ++i)
                        k.SetValue({"v" + std::to_string(i), rvBinary, std::string(1469, static_cast<char>(gen & 0xFF)), false});
                    k.SetValue({"gen", rvInteger, EncodeInteger(static_cast<uint32_t>(gen)), false});
                });
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
        ::kill(kid, SIGKILL);
        ::waitpid(kid, nullptr, 0);
        if (!fs::exists(Folder + "/machine.reg")) continue;  // killed before the first rename
        TSettingsFile f(Folder, srMachine);
        const TSettingsTree& t = f.Read();  // must parse
        const TRegKey* k = t.FindKey("Gen");
        if (!k || !k->FindValue("gen")) continue;  // the key alone, from OpenKey
        const uint32_t gen = k->FindValue("gen")->AsInteger();
        ASSERT_EQ(k->Values.size(), 21u);
        for (const auto& v : k->Values) {
            if (v.Name == "gen") continue;
            ASSERT_EQ(v.Data, std::string(1469, static_cast<char>(gen & 0xFF))) << v.Name;
        }
        // Each round starts from the file the previous round left: generations restart from 0,
        // but a complete file is there.
        lastSeen = static_cast<int>(gen);
    }
    EXPECT_GE(lastSeen, 0) << "no round got past its first write";
}
