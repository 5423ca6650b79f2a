/*
 * Supplies what the two ends of a spool connection need to prove that they share a secret: reading
 * the secret from a file, random nonces, and an HMAC-SHA-256 proof over a role and both nonces.
 * Each side computes the proof from the same text, and SpoolProofsEqual compares the received one
 * with the expected one. Problems with the file or the random source are thrown as ESpoolError.
 */
#include "linhagrafo/printer/spool_auth.h"

#include "linhagrafo/platform/i18n.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace linhagrafo {

namespace {

// Two lower-case digits per byte, high half first: 0xa5 becomes "a5". Proofs are compared as text,
// so the letter case matters.
std::string Hex(const unsigned char* P, size_t N) {
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    Out.reserve(N * 2);
    for (size_t I = 0; I < N; ++I) {
        Out += Digits[P[I] >> 4];
        Out += Digits[P[I] & 15];
    }
    return Out;
}

// SHA-256 (FIPS 180-4), small and self-contained: it hashes a few hundred bytes per connection.
class TSha256 {
public:
    // Collects input in FBlock and compresses it whenever 64 bytes are together, so the digest
    // does not depend on how the input was cut into calls. On return FFill is below 64.
    void Update(const unsigned char* P, size_t N) {
        FLength += N;
        while (N > 0) {
            const size_t Take = std::min(N, sizeof FBlock - FFill);
            std::memcpy(FBlock + FFill, P, Take);
            FFill += Take;
            P += Take;
            N -= Take;
            if (FFill == sizeof FBlock) {
                Compress();
                FFill = 0;
            }
        }
    }
    void Update(const std::string& S) { Update(reinterpret_cast<const unsigned char*>(S.data()), S.size()); }
    // Pads the message with 0x80, zeros and its length in bits, so that it ends on a full block.
    // For 3 bytes, 0x80 brings FFill to 4, 52 zeros bring it to 56, and the 8 length bytes fill
    // the block. With 60 bytes the zeros run over into a second block. The padding alters the
    // state, so call this once, last.
    std::array<unsigned char, 32> Final() {
        // Taken before the padding, because Update adds the padding bytes to FLength too.
        const uint64_t Bits = FLength * 8;
        const unsigned char Pad = 0x80, Zero = 0;
        Update(&Pad, 1);
        while (FFill != 56) Update(&Zero, 1);
        unsigned char Len[8];
        // The length goes in with its highest byte first, as the standard asks.
        for (int I = 0; I < 8; ++I) Len[I] = static_cast<unsigned char>(Bits >> (56 - 8 * I));
        Update(Len, 8);
        std::array<unsigned char, 32> Out{};
        for (size_t I = 0; I < 8; ++I)
            for (size_t J = 0; J < 4; ++J) Out[4 * I + J] = static_cast<unsigned char>(FState[I] >> (24 - 8 * J));
        return Out;
    }

private:
    // N must be 1 to 31; with 0 the left shift would be by 32 bits, which C++ leaves undefined.
    static uint32_t Rotr(uint32_t X, int N) { return (X >> N) | (X << (32 - N)); }
    // Mixes the full FBlock into FState. The additions rely on uint32_t wrapping at 2^32, so these
    // types must not be widened.
    void Compress() {
        static const uint32_t K[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t W[64];
        for (int I = 0; I < 16; ++I)
            W[I] = uint32_t(FBlock[4 * I]) << 24 | uint32_t(FBlock[4 * I + 1]) << 16 | uint32_t(FBlock[4 * I + 2]) << 8 |
                   uint32_t(FBlock[4 * I + 3]);
        // Stretches the 16 words of the block to 64, one for each round below.
        for (int I = 16; I < 64; ++I) {
            const uint32_t S0 = Rotr(W[I - 15], 7) ^ Rotr(W[I - 15], 18) ^ (W[I - 15] >> 3);
            const uint32_t S1 = Rotr(W[I - 2], 17) ^ Rotr(W[I - 2], 19) ^ (W[I - 2] >> 10);
            W[I] = W[I - 16] + S0 + W[I - 7] + S1;
        }
        uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3], E = FState[4], F = FState[5],
                 G = FState[6], H = FState[7];
        for (int I = 0; I < 64; ++I) {
            const uint32_t T1 = H + (Rotr(E, 6) ^ Rotr(E, 11) ^ Rotr(E, 25)) + ((E & F) ^ (~E & G)) + K[I] + W[I];
            const uint32_t T2 = (Rotr(A, 2) ^ Rotr(A, 13) ^ Rotr(A, 22)) + ((A & B) ^ (A & C) ^ (B & C));
            H = G;
            G = F;
            F = E;
            E = D + T1;
            D = C;
            C = B;
            B = A;
            A = T1 + T2;
        }
        // The rounds' result is added to the old state, not stored over it, which chains each
        // block to those before it.
        FState[0] += A;
        FState[1] += B;
        FState[2] += C;
        FState[3] += D;
        FState[4] += E;
        FState[5] += F;
        FState[6] += G;
        FState[7] += H;
    }

    uint32_t FState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char FBlock[64] = {};
    size_t FFill = 0;
    uint64_t FLength = 0;
};

}  // namespace

std::string SpoolHmacSha256(const std::string& Key, const std::string& Message) {
    // RFC 2104: a key longer than a block is hashed first; then H(K ^ opad, H(K ^ ipad, m)).
    unsigned char Block[64] = {};
    if (Key.size() > sizeof Block) {
        TSha256 H;
        H.Update(Key);
        const auto D = H.Final();
        std::memcpy(Block, D.data(), D.size());
    } else {
        // A shorter key keeps the zeros Block was filled with; one of exactly 64 bytes is used as
        // it is.
        std::memcpy(Block, Key.data(), Key.size());
    }
    unsigned char Inner[64], Outer[64];
    for (size_t I = 0; I < sizeof Block; ++I) {
        Inner[I] = Block[I] ^ 0x36;
        Outer[I] = Block[I] ^ 0x5c;
    }
    TSha256 In;
    In.Update(Inner, sizeof Inner);
    In.Update(Message);
    const auto InDigest = In.Final();
    TSha256 Out;
    Out.Update(Outer, sizeof Outer);
    Out.Update(InDigest.data(), InDigest.size());
    const auto D = Out.Final();
    return Hex(D.data(), D.size());
}

// Opens first and then examines the descriptor, so the file that is checked is the very file that
// is read. The first failed test sets Why, which skips the read but still reaches the close.
std::string ReadSpoolSecret(const std::string& Path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
    // from waiting for a writer on a named pipe, which the regular file test then rejects.
    int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) throw ESpoolError(TrFormat("cannot read the spool secret file %1: %2", {Path, std::strerror(errno)}));
    struct stat St{};
    std::string Why;
    if (::fstat(Fd, &St) != 0)
        Why = std::strerror(errno);
    else if (!S_ISREG(St.st_mode))
        Why = "not a regular file";
    else if (St.st_uid != ::geteuid())
        Why = "it belongs to user " + std::to_string(St.st_uid) + ", not to user " + std::to_string(::geteuid());
    else if (St.st_mode & 077)
        Why = "other users may read or change it (make it mode 0600)";
    else if (St.st_size > 4096)
        Why = "longer than 4096 bytes";
    std::string Secret;
    if (Why.empty()) {
        char Buf[4097];
        ssize_t N;
        do N = ::read(Fd, Buf, sizeof Buf);
        while (N < 0 && errno == EINTR);
        if (N < 0) Why = std::strerror(errno);
        else Secret.assign(Buf, static_cast<size_t>(N));
    }
    ::close(Fd);
    // Removes one line end, "\n" or "\r\n", as an editor leaves it; the newline must go first to
    // uncover the "\r". Other white space counts as part of the secret.
    if (!Secret.empty() && Secret.back() == '\n') Secret.pop_back();
    if (!Secret.empty() && Secret.back() == '\r') Secret.pop_back();
    // Measured after the line end is gone, and only when no earlier reason is set, so that reason
    // is the one reported.
    if (Why.empty() && Secret.size() < SpoolMinSecretSize)
        Why = "the secret must have at least " + std::to_string(SpoolMinSecretSize) + " bytes";
    if (!Why.empty()) throw ESpoolError(TrFormat("refusing the spool secret file %1: %2", {Path, Why}));
    return Secret;
}

// 16 random bytes, returned as 32 hex digits.
std::string SpoolNonce() {
    unsigned char B[16];
    size_t Got = 0;
    // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from Got
    // until the buffer is full.
    while (Got < sizeof B) {
        ssize_t N = ::getrandom(B + Got, sizeof B - Got, 0);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) throw ESpoolError(TrFormat("no random numbers: %1", {std::strerror(errno)}));
        Got += static_cast<size_t>(N);
    }
    return Hex(B, sizeof B);
}

// Role makes the client's proof differ from the server's for the same nonces, so neither side can
// send back the other's. Both ends must build this text byte for byte alike.
std::string SpoolAuthProof(const std::string& Secret, const std::string& Role, const std::string& ServerNonce,
                           const std::string& ClientNonce) {
    return SpoolHmacSha256(Secret, "lnspoold " + Role + "\n" + ServerNonce + "\n" + ClientNonce);
}

// Looks at each byte even after a difference, so the time taken does not tell where two proofs of
// equal length part. A differing bit stays set in Diff.
bool SpoolProofsEqual(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    unsigned char Diff = 0;
    for (size_t I = 0; I < A.size(); ++I) Diff |= static_cast<unsigned char>(A[I] ^ B[I]);
    return Diff == 0;
}

}  // namespace linhagrafo
