#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// The minisign signature format (Ed25519 keys and signatures, text files of comment and base64
// lines), for checking update packages.
namespace tarn::host::updater::minisign {

using KeyId = std::array<uint8_t, 8>;
using Digest = std::array<uint8_t, 64>;

struct PublicKey {
    KeyId key_id{};
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

enum class SignedData {
    file,    // "Ed": the signature is over the file's bytes
    digest,  // "ED": over the file's BLAKE2b-512 digest, so large files can be hashed in chunks
};

struct Signature {
    SignedData covers = SignedData::digest;
    KeyId key_id{};
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    // Over `signature` followed by `trusted_comment`, so the comment cannot be altered.
    std::array<uint8_t, crypto_sign_BYTES> global_signature{};
};

// The text of a public-key file: an untrusted comment line, then base64 of "Ed", key id, key.
Result<PublicKey> parse_public_key_file(std::string_view text);
// The configured form of a key: base64 of that file's text.
Result<PublicKey> decode_public_key(std::string_view base64_text);

// The text of a signature file: untrusted comment, signature line, trusted comment, global
// signature line.
Result<Signature> parse_signature_file(std::string_view text);
// The feed's form of a signature: base64 of that file's text.
Result<Signature> decode_signature(std::string_view base64_text);

// The key id as minisign prints it: the 8 bytes read as a little-endian number, in hex.
std::string key_id_text(const KeyId& id);

// BLAKE2b-512 of a file fed in chunks.
class FileDigest {
  public:
    FileDigest();
    void update(std::span<const uint8_t> bytes);
    Digest finish();

  private:
    crypto_generichash_state state_;
};

// Checks the key id, the signature over the file (or over its digest, as the signature says) and
// the global signature over the trusted comment.
Status verify(const PublicKey& key, const Signature& signature, std::span<const uint8_t> file);
// The same for an "ED" signature when only the file's digest is at hand; refuses an "Ed" one.
Status verify_digest(const PublicKey& key, const Signature& signature, const Digest& file_digest);
// Only the key id and the global signature, so the trusted comment can be believed before the
// file is at hand.
Status verify_trusted_comment(const PublicKey& key, const Signature& signature);

}  // namespace tarn::host::updater::minisign
