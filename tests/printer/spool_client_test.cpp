/*
 * Checks the spool client from the text of its commands up to the shared secret, without a spool
 * server running. Commands, results, ids and application names are tested as plain functions on
 * strings. Framing is tested by passing the output of EncodeSpoolFrame to a TSpoolFrameReader,
 * where Feed adds bytes and Next takes out one message, gives nothing while it is incomplete, or
 * throws when it is malformed. CoKRVSpool is only pointed at addresses where nobody answers, which
 * covers its failure results and its name checks. The last tests cover the digest, the proofs
 * built with a secret, and the conditions under which a secret file is accepted.
 */
#include "linhagrafo/printer/spool_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "linhagrafo/printer/spool_auth.h"

#include "printer_test_util.h"

using namespace linhagrafo;

namespace {

TEST(SplCommands, NewEntryHasFourLineBreaksAndNoneAtTheEnd) {
    // \xF3 is one byte of an eight-bit code page. The expected command holds the same byte, so the
    // title must pass through without conversion to UTF-8.
    const std::string C = GetSplNewEntryCmd("Relat\xF3rio", "VENDAS", "LPT1", "VENDAS140509");
    EXPECT_EQ(C, "GET_ENTRY\r\nRelat\xF3rio\r\nVENDAS\r\nLPT1\r\nVENDAS140509");
    // Five fields need four separators; a fifth line feed would mean a break after the last field.
    EXPECT_EQ(std::count(C.begin(), C.end(), '\n'), 4);
    EXPECT_EQ(GetSplConfirmCmd("0012"), "CONFIRM_ENTRY\r\n0012");
    EXPECT_EQ(GetSplCancelCmd("0012"), "CANCEL_ENTRY\r\n0012");
}

TEST(DecodeSplResult, TakesTrimmedValues) {
    std::string Conect, Name, Seq;
    DecodeSplResult("CONECT=VENDAS140509|SPLNAME= C:\\SPOOL\\J1.PRN |SPLSEQ=12345", Conect, Name, Seq);
    EXPECT_EQ(Conect, "VENDAS140509");
    EXPECT_EQ(Name, "C:\\SPOOL\\J1.PRN");
    // The link keeps only four characters of it; the decoder gives it whole.
    EXPECT_EQ(Seq, "12345");
}

TEST(DecodeSplResult, LaterFieldsOverrideAndMissingOnesKeepTheirValue) {
    std::string Conect = "old", Name = "keep", Seq = "x";
    // The fields are read left to right, so the second SPLSEQ replaces the first. The piece
    // without an equals sign changes nothing, and Name, which the message does not mention, keeps
    // what the caller put in it.
    DecodeSplResult("SPLSEQ=1|junk|SPLSEQ=2|CONECT=A", Conect, Name, Seq);
    EXPECT_EQ(Conect, "A");
    EXPECT_EQ(Name, "keep");
    EXPECT_EQ(Seq, "2");
}

struct TReturnCase {
    // Becomes the last part of the test's name, so it must be unique in its table and use only
    // ASCII letters, digits and underscores. The other case tables here follow the same rule.
    const char* Name;
    const char* Msg;
    const char* Id;
    bool Expected;
};

const TReturnCase ReturnCases[] = {
    {"SameId", "CONECT=VENDAS140509|SPLSEQ=1", "VENDAS140509", true},
    // Letter case is ignored on both sides.
    {"CaseIgnored", "CONECT=vendas140509|SPLSEQ=1", "Vendas140509", true},
    {"OtherId", "CONECT=OUTRO|SPLSEQ=1", "VENDAS140509", false},
    // Only the first field counts: an id further on is not looked at.
    {"FirstFieldOnly", "SPLNAME=/x|CONECT=VENDAS140509", "VENDAS140509", false},
    // A first field without the key compares as empty, which an empty id matches.
    {"NoKeyEmptyId", "SPLNAME=/x|CONECT=A", "", true},
    {"WholeMessageIsFirstField", "CONECT=A", "a", true},
};

class IsSplCallReturnTable : public ::testing::TestWithParam<TReturnCase> {};

TEST_P(IsSplCallReturnTable, Compares) {
    const auto& C = GetParam();
    EXPECT_EQ(IsSplCallReturn(C.Msg, C.Id), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(All, IsSplCallReturnTable, ::testing::ValuesIn(ReturnCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(ConnectionId, AppNameAndTime) {
    EXPECT_EQ(SpoolAppName("/opt/app/VENDAS.EXE"), "VENDAS");
    // The extension goes first, then everything after the first remaining dot.
    EXPECT_EQ(SpoolAppName("/usr/bin/vendas.v2.bin"), "vendas");
    EXPECT_EQ(SpoolAppName("relatorios"), "relatorios");
    std::tm At{};
    // Minute 5 and second 9 have one digit each and must be padded: 14, 05 and 09 give 140509.
    // Without the padding the id would be VENDAS1459.
    At.tm_hour = 14;
    At.tm_min = 5;
    At.tm_sec = 9;
    EXPECT_EQ(SpoolConnectionId("VENDAS", At), "VENDAS140509");
}

TEST(SpoolFrame, RoundTripsValuesThatWouldBreakATextCommand) {
    // The explicit length of 3 keeps the NUL and the b after it; built from the literal alone, the
    // string would stop at "a". The other values hold line breaks, a field separator, nothing at
    // all, and text that looks like a length prefix.
    const std::vector<std::string> Fields = {"GET_ENTRY", "Doc\r\nCONFIRM_ENTRY\r\n0001", std::string("a\0b", 3),
                                             "x|SPLSEQ=9", "", "12:3,"};
    const std::string Frame = EncodeSpoolFrame(Fields);
    // Fed one byte at a time, the reader finds exactly one message with the same fields.
    TSpoolFrameReader R;
    std::optional<std::vector<std::string>> Got;
    for (char C : Frame) {
        // Checked before each byte is fed, so a message reported on any incomplete part of the
        // frame fails the test. Only the last byte may complete it.
        EXPECT_FALSE(Got.has_value());
        R.Feed(std::string_view(&C, 1));
        Got = R.Next();
    }
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(*Got, Fields);
    EXPECT_FALSE(R.Next().has_value());
    EXPECT_EQ(R.Pending(), 0u);
}

TEST(SpoolFrame, TwoFramesInOnePieceAreTwoMessages) {
    TSpoolFrameReader R;
    // Both frames arrive in a single Feed, so the reader must keep the bytes of the second one
    // after the first Next has returned.
    R.Feed(EncodeSpoolFrame({"STATUS"}) + EncodeSpoolFrame({"CANCEL_ENTRY", "0001"}));
    EXPECT_EQ(*R.Next(), std::vector<std::string>{"STATUS"});
    EXPECT_EQ(*R.Next(), (std::vector<std::string>{"CANCEL_ENTRY", "0001"}));
    EXPECT_FALSE(R.Next().has_value());
}

struct TBadFrame {
    const char* Name;
    const char* Bytes;
};

// The cases for too many fields, a field over the limit and an empty length stop right after a
// number. They must be refused from that number alone: Next has to throw instead of reporting an
// incomplete message and waiting for more bytes.
const TBadFrame BadFrames[] = {
    {"TextCommand", "GET_ENTRY\r\n"},
    {"LeadingZero", "01:6:STATUS,\n"},
    {"FieldLongerThanSaid", "1:3:STATUS,\n"},
    {"NoEndOfMessage", "1:6:STATUS,X"},
    {"TooManyFields", "17:"},
    {"FieldOverLimit", "1:99999999:"},
    {"EmptyLength", "1::"},
};

class SpoolFrameRejects : public ::testing::TestWithParam<TBadFrame> {};

TEST_P(SpoolFrameRejects, Malformed) {
    TSpoolFrameReader R;
    R.Feed(GetParam().Bytes);
    EXPECT_THROW(R.Next(), ESpoolError);
}

INSTANTIATE_TEST_SUITE_P(All, SpoolFrameRejects, ::testing::ValuesIn(BadFrames),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(CoKRVSpool, ServerThatCannotBeReachedAnswersStatusZero) {
    lgtest::TTempDir Dir;
    // The folder is new and empty, so no socket exists at this path. Creating the client must
    // still succeed, because the failure is expected from the calls made on it.
    auto S = CoKRVSpool::CreateAt(Dir / "nobody.sock");
    EXPECT_EQ(S->Status(), 0);
    auto R = CoKRVSpool::CreateRemote("127.0.0.1:" + std::to_string(lgtest::FreePort()));
    EXPECT_EQ(R->Status(), 0);
    // Other calls fail loudly: nothing may look granted or confirmed.
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "A1"), ESpoolError);
    EXPECT_THROW(S->ConfirmEntry("0001"), ESpoolError);
}

TEST(CoKRVSpool, RemoteNamesAreChecked) {
    // Refused while the name is read: an empty name, port 0, and a bracket that is never closed.
    // In the accepted form the brackets separate the colons of ::1 from the one before the port.
    EXPECT_THROW(CoKRVSpool::CreateRemote(""), ESpoolError);
    EXPECT_THROW(CoKRVSpool::CreateRemote("host:0"), ESpoolError);
    EXPECT_THROW(CoKRVSpool::CreateRemote("[::1"), ESpoolError);
    EXPECT_NO_THROW(CoKRVSpool::CreateRemote("[::1]:5170"));
}

TEST(DefaultSpoolSocketPath, EnvironmentThenRuntimeFolder) {
    ::setenv("LINHAGRAFO_SPOOL_SOCKET", "/run/x.sock", 1);
    EXPECT_EQ(DefaultSpoolSocketPath(), "/run/x.sock");
    ::unsetenv("LINHAGRAFO_SPOOL_SOCKET");
    // An empty configuration folder keeps settings in the user's own one from influencing the
    // path.
    lgtest::TTempDir Cfg;
    ::setenv("LINHAGRAFO_CONFIG_DIR", Cfg.Path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    // A check that does not stop the test, so the variables below are removed even after a
    // mismatch. The environment belongs to the whole test program and would otherwise leak into
    // later tests.
    EXPECT_EQ(DefaultSpoolSocketPath(), "/run/user/1000/linhagrafo/lnspoold.sock");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("LINHAGRAFO_CONFIG_DIR");
}

struct THmacCase {
    const char* Name;
    // Strings that carry their length, since a key may hold arbitrary bytes. The 131-byte key is
    // longer than the 64-byte block of SHA-256, so HMAC hashes it first.
    std::string Key, Message;
    const char* Hex;
};

// RFC 4231, cases 1, 2, 4 and 6 (a key longer than a block).
const THmacCase HmacCases[] = {
    {"Rfc4231Case1", std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Rfc4231Case2", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"Rfc4231Case4", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19", 25),
     std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"Rfc4231Case6", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

class SpoolHmac : public ::testing::TestWithParam<THmacCase> {};

TEST_P(SpoolHmac, MatchesTheKnownDigest) { EXPECT_EQ(SpoolHmacSha256(GetParam().Key, GetParam().Message), GetParam().Hex); }

INSTANTIATE_TEST_SUITE_P(All, SpoolHmac, ::testing::ValuesIn(HmacCases), [](const auto& I) { return std::string(I.param.Name); });

TEST(SpoolAuth, ProofsDependOnRoleNoncesAndSecret) {
    const std::string S = "0123456789abcdef-segredo";
    const std::string P = SpoolAuthProof(S, "client", "n1", "n2");
    // SHA-256 gives 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(P.size(), 64u);
    EXPECT_TRUE(SpoolProofsEqual(P, SpoolAuthProof(S, "client", "n1", "n2")));
    // The role is part of the proof, so a client's proof cannot serve as the server's. The next
    // check swaps the nonces to show that their order counts too.
    EXPECT_FALSE(SpoolProofsEqual(P, SpoolAuthProof(S, "server", "n1", "n2")));
    EXPECT_FALSE(SpoolProofsEqual(P, SpoolAuthProof(S, "client", "n2", "n1")));
    EXPECT_FALSE(SpoolProofsEqual(P, SpoolAuthProof(S + "x", "client", "n1", "n2")));
    // One character shorter, 63 instead of 64: different lengths must compare as unequal.
    EXPECT_FALSE(SpoolProofsEqual(P, P.substr(1)));
    EXPECT_NE(SpoolNonce(), SpoolNonce());
    EXPECT_EQ(SpoolNonce().size(), 32u);
}

struct TSecretCase {
    const char* Name;
    const char* Content;
    mode_t Mode;
    const char* Error;  // null: read
};

// The accepted content is exactly 16 bytes, the smallest length allowed. With its line end the
// file has 17 bytes, yet the secret returned must be the 16 without it.
const TSecretCase SecretCases[] = {
    {"Private", "0123456789abcdef\n", 0600, nullptr},
    {"ReadOnlyForOwner", "0123456789abcdef", 0400, nullptr},
    {"ReadableByGroup", "0123456789abcdef\n", 0640, "other users may read"},
    {"ReadableByAll", "0123456789abcdef\n", 0644, "other users may read"},
    {"TooShort", "curto\n", 0600, "at least 16 bytes"},
};

class SpoolSecretFile : public ::testing::TestWithParam<TSecretCase> {};

TEST_P(SpoolSecretFile, IsTakenOnlyWhenPrivateAndLongEnough) {
    lgtest::TTempDir Dir;
    const std::string F = Dir / "secret";
    lgtest::WriteFile(F, GetParam().Content);
    // The mode of a new file depends on the process's umask, so it is set explicitly. This comes
    // after the writing because mode 0400 would deny a later write to an ordinary user.
    ASSERT_EQ(::chmod(F.c_str(), GetParam().Mode), 0);
    if (!GetParam().Error) {
        EXPECT_EQ(ReadSpoolSecret(F), "0123456789abcdef");
        return;
    }
    try {
        ReadSpoolSecret(F);
        FAIL() << "taken";
    } catch (const ESpoolError& E) {
        // Only a part of the message is compared, so the rest of its wording may change. The full
        // text is printed when the part is not found.
        EXPECT_NE(std::string(E.what()).find(GetParam().Error), std::string::npos) << E.what();
    }
}

INSTANTIATE_TEST_SUITE_P(All, SpoolSecretFile, ::testing::ValuesIn(SecretCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SpoolSecretFile, SymbolicLinkIsNotFollowed) {
    lgtest::TTempDir Dir;
    lgtest::WriteFile(Dir / "real", "0123456789abcdef");
    ::chmod((Dir / "real").c_str(), 0600);
    // The target has the same mode and length as the accepted private case, so an exception here
    // can only come from the link.
    std::filesystem::create_symlink(Dir / "real", Dir / "link");
    EXPECT_THROW(ReadSpoolSecret(Dir / "link"), ESpoolError);
}

}  // namespace
