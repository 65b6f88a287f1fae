#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/updater/minisign.h"

// Making minisign keys and signatures: for the release-signing tool and for tests. The program
// itself only verifies.
namespace tarn::host::updater::minisign {

// An Ed25519 secret key (seed, then public key), wiped when it ends.
struct SecretKey {
    KeyId key_id{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> key{};

    SecretKey() = default;
    SecretKey(const SecretKey&) = default;
    SecretKey& operator=(const SecretKey&) = default;
    ~SecretKey() { sodium_memzero(key.data(), key.size()); }

    PublicKey public_key() const;
};

SecretKey generate_secret_key();

// scrypt cost of a password-protected key file.
struct KeyFileCost {
    uint64_t opslimit;
    uint64_t memlimit;
};
inline constexpr KeyFileCost kSensitiveCost{crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
                                            crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};

std::string public_key_file_text(const PublicKey& key);
// The configured form of a public key: base64 of its file text.
std::string encode_public_key(const PublicKey& key);

// minisign's secret-key file; an empty password leaves the key unencrypted.
Result<std::string> secret_key_file_text(const SecretKey& key, std::string_view password,
                                         KeyFileCost cost = kSensitiveCost);
// `password` is asked only when the file is encrypted.
Result<SecretKey> parse_secret_key_file(std::string_view text,
                                        const std::function<Result<std::string>()>& password);

// The text of a .minisig file for `file`.
std::string sign_file(const SecretKey& key, std::span<const uint8_t> file,
                      std::string_view trusted_comment, SignedData covers = SignedData::digest);

}  // namespace tarn::host::updater::minisign
