#pragma once
// The shared secret of a spool server that listens on TCP. The secret itself never travels: each
// side sends a fresh random nonce and proves that it knows the secret with an HMAC-SHA256 over
// both nonces and its role, so a recorded exchange is of no use and a server that does not know
// the secret is found out before the client sends it a job.
//
//     client: HELLO <client nonce>         server: OK <server nonce>
//     client: AUTH  <client proof>         server: OK <server proof>    (or ERR, connection closed)
#include "linhagrafo/config.h"
#include <string>

#include "linhagrafo/printer/spool_wire.h"

namespace linhagrafo {

// A secret shorter than this is refused: it could be guessed by trying.
constexpr size_t SpoolMinSecretSize = 16;

// Reads the secret file Path: it must be a regular file owned by the calling user that no one
// else may read or write (mode 0600 or 0400), holding at least SpoolMinSecretSize bytes; one
// trailing line break is not part of the secret. Raises ESpoolError saying what is wrong.
LINHAGRAFO_EXPORT std::string ReadSpoolSecret(const std::string& Path);

// 32 hexadecimal digits from the system's random source.
LINHAGRAFO_EXPORT std::string SpoolNonce();

// The proof of Role ("client" or "server") for the two nonces, as hexadecimal digits.
LINHAGRAFO_EXPORT std::string SpoolAuthProof(const std::string& Secret, const std::string& Role, const std::string& ServerNonce,
                           const std::string& ClientNonce);

// HMAC-SHA256 of Message under Key, as 64 hexadecimal digits.
LINHAGRAFO_EXPORT std::string SpoolHmacSha256(const std::string& Key, const std::string& Message);

// Compares two proofs in a time that does not depend on where they differ.
LINHAGRAFO_EXPORT bool SpoolProofsEqual(const std::string& A, const std::string& B);

}  // namespace linhagrafo
