/*
 * Creates minisign keys, writes them as key files, reads secret-key files back and signs files, in
 * the formats that the parse functions of this namespace read. A secret key is handled as one
 * fixed-size record in a WipedBytes buffer: when written it is filled in, checksummed and then
 * encrypted if there is a password; when read it is decrypted first and the checksum is compared
 * last. sign_file makes two signatures, one over the file or its digest and one over that
 * signature and the trusted comment.
 */
#include "host/updater/minisign_signer.h"

#include <cstring>
#include <vector>

#include "base/base64.h"
#include "base/format.h"

namespace tarn::host::updater::minisign {
namespace {

// Layout of the decoded secret-key line.
constexpr size_t kAlgorithm = 0;    // "Ed"
constexpr size_t kKdf = 2;          // "Sc" (scrypt) or two zero bytes (unencrypted)
constexpr size_t kChecksumAlg = 4;  // "B2"
constexpr size_t kSalt = 6;
// With libsodium's 32-byte salt and 64-byte secret key, the offsets from here on are 38, 46, 54,
// 62 and 126, and the whole record is 158 bytes.
constexpr size_t kOpslimit = kSalt + crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr size_t kMemlimit = kOpslimit + 8;
constexpr size_t kKeyId = kMemlimit + 8;  // from here on the part that a password encrypts
constexpr size_t kSecret = kKeyId + 8;
constexpr size_t kChecksum = kSecret + crypto_sign_SECRETKEYBYTES;
constexpr size_t kChecksumBytes = 32;
constexpr size_t kSecretFileBytes = kChecksum + kChecksumBytes;
// Key id, secret key and checksum: 158 - 54 = 104 bytes, which is also the length of the password
// stream.
constexpr size_t kEncryptedBytes = kSecretFileBytes - kKeyId;

void ensure_sodium() {
    [[maybe_unused]] static const int ready = sodium_init();
}

// Wipes a buffer of secret material when it ends.
struct WipedBytes {
    std::vector<uint8_t> bytes;
    ~WipedBytes() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Lowest byte first whatever the machine's byte order: 258 gives 2, 1 and six zeros.
void put_le64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t get_le64(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

// Covers the algorithm, key id and secret key, 2 + 8 + 64 bytes, but not the salt or cost. These
// must be in plain form, so call it before encrypting and after decrypting.
std::array<uint8_t, kChecksumBytes> checksum(const uint8_t* file) {
    std::array<uint8_t, kChecksumBytes> sum;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sum.size());
    crypto_generichash_update(&state, file + kAlgorithm, 2);
    crypto_generichash_update(&state, file + kKeyId, 8 + crypto_sign_SECRETKEYBYTES);
    crypto_generichash_final(&state, sum.data(), sum.size());
    return sum;
}

// XORs the key id, secret key and checksum with the scrypt stream of the password.
Status apply_password(uint8_t* file, std::string_view password) {
    // Needs the salt and both limits in the record already; they lie before the encrypted part, so
    // they stay readable. XOR undoes itself, so the same call encrypts and decrypts.
    WipedBytes stream{std::vector<uint8_t>(kEncryptedBytes)};
    if (crypto_pwhash_scryptsalsa208sha256(
            stream.bytes.data(), stream.bytes.size(), password.data(), password.size(),
            file + kSalt, get_le64(file + kOpslimit), get_le64(file + kMemlimit)) != 0) {
        return fail("cannot derive the key from the password (out of memory?)");
    }
    for (size_t i = 0; i < kEncryptedBytes; ++i) file[kKeyId + i] ^= stream.bytes[i];
    return {};
}

// Both lines end in "\n", so two results joined make the four lines of a signature file.
std::string lines(std::string_view comment, std::span<const uint8_t> bytes) {
    return fmt::format("{}\n{}\n", comment, base::base64::encode(bytes));
}

}  // namespace

PublicKey SecretKey::public_key() const {
    PublicKey out;
    out.key_id = key_id;
    // libsodium keeps an Ed25519 secret key as the 32-byte seed followed by the 32-byte public
    // key, so the second half is copied.
    std::memcpy(out.key.data(), key.data() + crypto_sign_SEEDBYTES, out.key.size());
    return out;
}

SecretKey generate_secret_key() {
    ensure_sodium();
    SecretKey secret;
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> public_key;
    crypto_sign_keypair(public_key.data(), secret.key.data());
    // The id is random, not derived from the key, so it has to be stored with it.
    randombytes_buf(secret.key_id.data(), secret.key_id.size());
    return secret;
}

std::string public_key_file_text(const PublicKey& key) {
    std::vector<uint8_t> bytes{'E', 'd'};
    bytes.insert(bytes.end(), key.key_id.begin(), key.key_id.end());
    bytes.insert(bytes.end(), key.key.begin(), key.key.end());
    return lines("untrusted comment: minisign public key " + key_id_text(key.key_id), bytes);
}

std::string encode_public_key(const PublicKey& key) {
    const std::string text = public_key_file_text(key);
    return base::base64::encode({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

Result<std::string> secret_key_file_text(const SecretKey& key, std::string_view password,
                                         KeyFileCost cost) {
    ensure_sodium();
    WipedBytes file{std::vector<uint8_t>(kSecretFileBytes, 0)};
    uint8_t* out = file.bytes.data();
    std::memcpy(out + kAlgorithm, "Ed", 2);
    std::memcpy(out + kChecksumAlg, "B2", 2);
    std::memcpy(out + kKeyId, key.key_id.data(), 8);
    std::memcpy(out + kSecret, key.key.data(), key.key.size());
    const auto sum = checksum(out);
    std::memcpy(out + kChecksum, sum.data(), sum.size());
    // Without a password the derivation bytes, salt and limits stay zero, which
    // parse_secret_key_file takes as unencrypted, and `cost` is not used.
    if (!password.empty()) {
        std::memcpy(out + kKdf, "Sc", 2);
        randombytes_buf(out + kSalt, crypto_pwhash_scryptsalsa208sha256_SALTBYTES);
        put_le64(out + kOpslimit, cost.opslimit);
        put_le64(out + kMemlimit, cost.memlimit);
        if (auto sealed = apply_password(out, password); !sealed)
            return std::move(sealed).take_error();
    }
    return lines("untrusted comment: minisign encrypted secret key", file.bytes);
}

Result<SecretKey> parse_secret_key_file(std::string_view text,
                                        const std::function<Result<std::string>()>& password) {
    ensure_sodium();
    const size_t first_break = text.find('\n');
    if (first_break == std::string_view::npos || !text.starts_with("untrusted comment: ")) {
        return fail("not a minisign secret-key file");
    }
    std::string_view line = text.substr(first_break + 1);
    // Text after the second line is ignored.
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto decoded = base::base64::decode(line);
    if (!decoded) return fail("not a minisign secret-key file");
    WipedBytes file{std::move(decoded).value()};
    uint8_t* in = file.bytes.data();
    if (file.bytes.size() != kSecretFileBytes || std::memcmp(in + kAlgorithm, "Ed", 2) != 0 ||
        std::memcmp(in + kChecksumAlg, "B2", 2) != 0) {
        return fail("not a minisign Ed25519 secret key");
    }
    const bool encrypted = std::memcmp(in + kKdf, "Sc", 2) == 0;
    if (!encrypted && (in[kKdf] != 0 || in[kKdf + 1] != 0)) {
        return fail("the secret key uses an unknown key derivation");
    }
    if (encrypted) {
        // `password` is called at most once, and only for an encrypted key whose fixed fields were
        // accepted, so an unencrypted file asks for nothing.
        auto secret = password();
        if (!secret) return std::move(secret).take_error();
        auto opened = apply_password(in, *secret);
        // Done before the result is tested, so the password is wiped on failure too.
        sodium_memzero(secret->data(), secret->size());
        if (!opened) return std::move(opened).take_error();
    }
    // An unencrypted key made by some tools carries no checksum (all zero).
    const auto sum = checksum(in);
    const bool no_checksum = !encrypted && sodium_is_zero(in + kChecksum, kChecksumBytes) == 1;
    // The checksum is encrypted along with the key, so a wrong password leaves bytes that do not
    // match; nothing earlier reveals it.
    if (!no_checksum && sodium_memcmp(sum.data(), in + kChecksum, kChecksumBytes) != 0) {
        return fail(encrypted ? "wrong password for the secret key" : "the secret key is damaged");
    }
    SecretKey key;
    std::memcpy(key.key_id.data(), in + kKeyId, 8);
    std::memcpy(key.key.data(), in + kSecret, key.key.size());
    return key;
}

// `trusted_comment` must be a single line: a line break in it would give more than four lines,
// which parse_signature_file refuses.
std::string sign_file(const SecretKey& key, std::span<const uint8_t> file,
                      std::string_view trusted_comment, SignedData covers) {
    ensure_sodium();
    // The second letter becomes `covers` in parse_signature_file: "ED" for a digest, "Ed" for the
    // file.
    std::vector<uint8_t> main{'E', covers == SignedData::digest ? uint8_t('D') : uint8_t('d')};
    main.insert(main.end(), key.key_id.begin(), key.key_id.end());
    std::array<uint8_t, crypto_sign_BYTES> signature;
    if (covers == SignedData::digest) {
        FileDigest digest;
        digest.update(file);
        const Digest hashed = digest.finish();
        crypto_sign_detached(signature.data(), nullptr, hashed.data(), hashed.size(),
                             key.key.data());
    } else {
        crypto_sign_detached(signature.data(), nullptr, file.data(), file.size(), key.key.data());
    }
    main.insert(main.end(), signature.begin(), signature.end());

    // Must join the same bytes in the same order as verify_global, or the comment will not verify.
    std::vector<uint8_t> global_input(signature.begin(), signature.end());
    global_input.insert(global_input.end(), trusted_comment.begin(), trusted_comment.end());
    std::array<uint8_t, crypto_sign_BYTES> global;
    crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(),
                         key.key.data());

    return lines("untrusted comment: signature from tarn release key", main) +
           lines(fmt::format("trusted comment: {}", trusted_comment), global);
}

}  // namespace tarn::host::updater::minisign
