#pragma once
// Which signed updater the plug-in accepts: a chain the system trusts, a signing key from
// the build's pinned list and the publisher's exact name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneUpdate {

// What the system's signature check found for one file; the decision is acceptedSignature.
struct SignatureFacts {
    bool trusted = false;           // valid signature, chain to a trusted root, nothing revoked
    bool revocationUnknown = false; // some certificate of the chain has no revocation answer
    std::string signerKeyInfo;      // DER SubjectPublicKeyInfo of the signing certificate
    std::vector<std::wstring> subjectNames; // its subject's common names, as encoded
};

// Where the file came from: a fresh download must have a known revocation status; a copy
// already installed may start offline.
enum class UpdaterOrigin { Installed, Downloaded };

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// True when the chain is trusted, the signing key's SHA-256 is one of `pinnedKeys` (hex, any
// case), the subject has exactly one common name and it equals `publisher` in full, and for
// a download the revocation status is known.
bool acceptedSignature(const SignatureFacts& facts, const std::wstring& publisher,
                       const std::vector<std::string>& pinnedKeys, UpdaterOrigin origin);

// The pinned list as the build gives it: hashes separated by ";" "," or blanks.
std::vector<std::string> parseKeyList(std::string_view text);

} // namespace OrvaneUpdate
