/*
 * Reads minisign key and signature files and checks Ed25519 signatures with libsodium. The decode
 * functions strip an outer base64 layer and hand the text to the parse functions, which split it
 * into lines and copy fixed byte ranges into a PublicKey or Signature. The verify functions
 * compare key ids first, then check the main signature, then the global one;
 * verify_trusted_comment leaves out the middle step. A signature's `covers` decides whether the
 * main signature is checked over the file itself or its digest, and FileDigest computes that
 * digest.
 */
#include "host/updater/minisign.h"

#include <cstring>
#include <vector>

#include "base/base64.h"
#include "base/format.h"

namespace tarn::host::updater::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr size_t kAlgorithmBytes = 2;

// Lines without their "\n" or "\r\n"; a final line break adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // With no "\n" left, `end` is npos and substr takes the rest. "a\r\nb\n" gives "a" and
        // "b", while "a\n\n" gives "a" and an empty line.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

Result<std::string> decode_text(std::string_view base64_text, std::string_view what) {
    auto bytes = base::base64::decode(base64_text);
    if (!bytes) return fail(fmt::format("{} is not base64: {}", what, bytes.error()));
    return std::string(bytes->begin(), bytes->end());
}

// `bytes` must hold at least `offset` + N bytes; the callers check the decoded size first.
template <size_t N>
void copy_into(std::array<uint8_t, N>& out, const std::vector<uint8_t>& bytes, size_t offset) {
    std::memcpy(out.data(), bytes.data() + offset, N);
}

// Safe to repeat and to call from any thread; picks the library's fastest implementations.
void ensure_sodium() {
    [[maybe_unused]] static const int ready = sodium_init();
}

Status verify_global(const PublicKey& key, const Signature& signature) {
    // The signed message is the 64 signature bytes followed directly by the comment, without its
    // "trusted comment: " prefix or line break.
    std::vector<uint8_t> signed_text(signature.signature.begin(), signature.signature.end());
    signed_text.insert(signed_text.end(), signature.trusted_comment.begin(),
                       signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), signed_text.data(),
                                    signed_text.size(), key.key.data()) != 0) {
        return fail("the update signature's trusted comment does not verify");
    }
    return {};
}

// Lets a wrong key be reported by its id rather than as a bad signature. The id is not covered by
// either signature, so a match alone proves nothing.
Status check_key_id(const PublicKey& key, const Signature& signature) {
    if (key.key_id != signature.key_id) {
        return fail(fmt::format("the update is signed with another key ({}, expected {})",
                                key_id_text(signature.key_id), key_id_text(key.key_id)));
    }
    return {};
}

// `signed_bytes` must be what `covers` names: the file's bytes or its digest.
Status verify_signed_bytes(const PublicKey& key, const Signature& signature,
                           std::span<const uint8_t> signed_bytes) {
    ensure_sodium();
    if (auto same_key = check_key_id(key, signature); !same_key) return same_key;
    if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(),
                                    signed_bytes.size(), key.key.data()) != 0) {
        return fail("the update signature does not verify");
    }
    return verify_global(key, signature);
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    std::string text;
    // Goes from the last byte to the first, two digits each: 01 02 03 04 05 06 07 08 becomes
    // "0807060504030201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) text += fmt::format("{:02X}", *it);
    return text;
}

Result<PublicKey> parse_public_key_file(std::string_view text) {
    const auto lines = split_lines(text);
    // A final line break is allowed, but an extra blank line makes three lines and is refused.
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
        return fail("the update public key is not a minisign public-key file");
    }
    auto bytes = base::base64::decode(lines[1]);
    // Algorithm, key id and key take 2 + 8 + 32 = 42 bytes. The size is tested before memcmp so
    // that a short line is not read past its end.
    if (!bytes || bytes->size() != kAlgorithmBytes + 8 + crypto_sign_PUBLICKEYBYTES ||
        std::memcmp(bytes->data(), "Ed", kAlgorithmBytes) != 0) {
        return fail("the update public key is not a minisign Ed25519 key");
    }
    PublicKey key;
    copy_into(key.key_id, *bytes, kAlgorithmBytes);
    copy_into(key.key, *bytes, kAlgorithmBytes + 8);
    return key;
}

Result<PublicKey> decode_public_key(std::string_view base64_text) {
    auto text = decode_text(base64_text, "the update public key");
    if (!text) return std::move(text).take_error();
    return parse_public_key_file(*text);
}

Result<Signature> parse_signature_file(std::string_view text) {
    const auto lines = split_lines(text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return fail("the update signature is not a minisign signature file");
    }
    Signature signature;
    auto main = base::base64::decode(lines[1]);
    // Algorithm, key id and signature take 2 + 8 + 64 = 74 bytes.
    if (!main || main->size() != kAlgorithmBytes + 8 + crypto_sign_BYTES) {
        return fail("the update signature's signature line is malformed");
    }
    if (std::memcmp(main->data(), "Ed", kAlgorithmBytes) == 0) {
        signature.covers = SignedData::file;
    } else if (std::memcmp(main->data(), "ED", kAlgorithmBytes) == 0) {
        signature.covers = SignedData::digest;
    } else {
        return fail("the update signature uses an unknown algorithm");
    }
    copy_into(signature.key_id, *main, kAlgorithmBytes);
    copy_into(signature.signature, *main, kAlgorithmBytes + 8);
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = base::base64::decode(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES) {
        return fail("the update signature's global signature line is malformed");
    }
    copy_into(signature.global_signature, *global, 0);
    return signature;
}

Result<Signature> decode_signature(std::string_view base64_text) {
    auto text = decode_text(base64_text, "the update signature");
    if (!text) return std::move(text).take_error();
    return parse_signature_file(*text);
}

FileDigest::FileDigest() {
    ensure_sodium();
    // An unkeyed hash of 64 bytes, the size of Digest.
    crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void FileDigest::update(std::span<const uint8_t> bytes) {
    crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

// Call it once, after the last update(): libsodium's hash state cannot be used again after the
// final call.
Digest FileDigest::finish() {
    Digest digest;
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
}

Status verify(const PublicKey& key, const Signature& signature, std::span<const uint8_t> file) {
    if (signature.covers == SignedData::file) return verify_signed_bytes(key, signature, file);
    FileDigest digest;
    digest.update(file);
    return verify_digest(key, signature, digest.finish());
}

Status verify_trusted_comment(const PublicKey& key, const Signature& signature) {
    ensure_sodium();
    if (auto same_key = check_key_id(key, signature); !same_key) return same_key;
    return verify_global(key, signature);
}

Status verify_digest(const PublicKey& key, const Signature& signature, const Digest& file_digest) {
    // Under "Ed" the 64 digest bytes would be checked as if they were the file's content, and fail
    // with a misleading message.
    if (signature.covers != SignedData::digest) {
        return fail("the update signature covers the whole file, not its digest");
    }
    return verify_signed_bytes(key, signature, file_digest);
}

}  // namespace tarn::host::updater::minisign
