/*
 * Checks minisign keys and signatures from text to verdict: key and signature files are parsed,
 * then the signature is verified over the file's bytes or over a digest of them. Fixed vectors pin
 * the format, and freshly generated keys cover what the vectors cannot, such as a second key and
 * files written by the signer itself. Refusals to verify are matched by part of their message, so
 * a case that fails for the wrong reason is caught.
 */
#include "host/updater/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "base/base64.h"
#include "host/updater/minisign_signer.h"

namespace tarn::host::updater::minisign {
namespace {

// Made with the minisign tool itself (0.11), so the format is checked against another
// implementation, not only against our own signer.
constexpr std::string_view kVectorPublicKey =
    "untrusted comment: minisign public key EB03322E1156395A\n"
    "RWRaOVYRLjID61upAy5sTGgCLpQEuIxeaA2Qp78GeAFEubobsztkl0Fh\n";
constexpr std::string_view kVectorFile = "tarn package bytes\n";
// The prehashed form signs a digest of the file, the legacy form the file's own bytes; both
// vectors use the same key and the same file.
constexpr std::string_view kVectorPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RURaOVYRLjID6/pE1qvgA64eAkBX89rK2aP8SAuwe/dTGr7HGO+VUO/"
    "i9jZssSDoWy5sC6MntTgiZrl8dWEUwI40zOXWbauPWww=\n"
    "trusted comment: timestamp:1700000000\tfile:pkg.bin\thashed\n"
    "1L3Z0v7inMlq02djnkAMDgUAywMacLVQBM9x8K3Y7cV0CtV8kXex3B5tv4vC50cCh2gpwawlbb7c6puvY9a9AQ==\n";
constexpr std::string_view kVectorLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWRaOVYRLjID69YkzxejEm7/odVvkirL8gEYXIka3buJF7Cvo3g0VrBXi/"
    "qmkKJ69uyxdOrnR1lcWPNHzznzo0lhRDXg3+82nwM=\n"
    "trusted comment: legacy vector\n"
    "AcdbheR2TqzG0i4LX2N88cZ0QOWo/DfsvX8FgrqgStH8x7IsbyWTp2pmMxBo2ujLbGZojIU7T1U+qLM/iqkiAg==\n";

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Changes the first occurrence only. A pattern that is not found is reported and then makes
// replace() throw std::out_of_range, so a case does not go on with unaltered text.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Runs the whole path and returns the first error, whichever of the three steps gives it.
Status check(std::string_view key_text, std::string_view signature_text, std::string_view file) {
    auto key = parse_public_key_file(key_text);
    if (!key) return std::move(key).take_error();
    auto signature = parse_signature_file(signature_text);
    if (!signature) return std::move(signature).take_error();
    return verify(*key, *signature, bytes_of(file));
}

TEST(MinisignVerify, AcceptsBothFormsMadeByMinisign) {
    EXPECT_TRUE(check(kVectorPublicKey, kVectorPrehashed, kVectorFile).ok());
    EXPECT_TRUE(check(kVectorPublicKey, kVectorLegacy, kVectorFile).ok());

    auto key = parse_public_key_file(kVectorPublicKey);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key_id_text(key->key_id), "EB03322E1156395A");

    // A prehashed signature can be checked from the digest alone, as downloads are.
    auto prehashed = parse_signature_file(kVectorPrehashed);
    ASSERT_TRUE(prehashed.ok());
    EXPECT_EQ(prehashed->covers, SignedData::digest);
    FileDigest digest;
    // Fed in two pieces, 5 and 14 bytes, as a download arrives in chunks; where the split falls
    // must not change the digest.
    digest.update(bytes_of(kVectorFile.substr(0, 5)));
    digest.update(bytes_of(kVectorFile.substr(5)));
    EXPECT_TRUE(verify_digest(*key, *prehashed, digest.finish()).ok());

    auto legacy = parse_signature_file(kVectorLegacy);
    ASSERT_TRUE(legacy.ok());
    EXPECT_EQ(legacy->covers, SignedData::file);
    // A legacy signature covers the file itself, so no digest can settle it and verify_digest has
    // to fail.
    EXPECT_FALSE(verify_digest(*key, *legacy, Digest{}).ok());
}

TEST(MinisignVerify, RefusesWhatWasNotSignedByTheKey) {
    // This key keeps its own id, which differs from the vector's, so the refusal comes from
    // comparing ids and not from the signature.
    const std::string other_key = public_key_file_text(generate_secret_key().public_key());
    // Same key id as the vector's key, different key: only the signature check can tell.
    auto impostor = generate_secret_key().public_key();
    impostor.key_id = parse_public_key_file(kVectorPublicKey)->key_id;
    const std::string impostor_key = public_key_file_text(impostor);

    // The altered legacy file lacks only the final newline. Tampering with the trusted comment
    // leaves the file's signature intact, so only the global signature over the comment can refuse
    // it. Switching the algorithm makes the verifier hold the raw file against a signature that
    // was made over its digest.
    struct Case {
        const char* name;
        std::string key;
        std::string signature;
        std::string file;
        const char* error;
    } cases[] = {
        {"altered file, prehashed", std::string(kVectorPublicKey), std::string(kVectorPrehashed),
         "tarn package bytez\n", "signature does not verify"},
        {"altered file, legacy", std::string(kVectorPublicKey), std::string(kVectorLegacy),
         "tarn package bytes", "signature does not verify"},
        {"other key id", other_key, std::string(kVectorPrehashed), std::string(kVectorFile),
         "signed with another key"},
        {"other key with the same id", impostor_key, std::string(kVectorPrehashed),
         std::string(kVectorFile), "signature does not verify"},
        {"tampered trusted comment", std::string(kVectorPublicKey),
         replaced(std::string(kVectorPrehashed), "timestamp:1700000000", "timestamp:1700000001"),
         std::string(kVectorFile), "trusted comment does not verify"},
        {"algorithm switched to legacy", std::string(kVectorPublicKey),
         replaced(std::string(kVectorPrehashed), "RURaOVYR", "RWRaOVYR"), std::string(kVectorFile),
         "signature does not verify"},
    };
    for (const auto& c : cases) {
        const Status result = check(c.key, c.signature, c.file);
        // Asserted rather than expected, because the next statement reads error(), which needs a
        // failed result.
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error().find(c.error), std::string::npos)
            << c.name << ": " << result.error();
    }
}

TEST(MinisignParse, RefusesMalformedFiles) {
    const std::string sig(kVectorPrehashed);
    // Apart from the empty text, each entry is the good vector with one defect. The pattern
    // "trusted comment: timestamp" runs on into the timestamp because "trusted comment: " alone
    // would match first inside "untrusted comment: " on the opening line.
    const std::string signatures[] = {
        "",
        sig.substr(0, sig.rfind("1L3Z")),                                   // no global line
        replaced(sig, "untrusted comment: ", "comment: "),                  // no comment prefix
        replaced(sig, "trusted comment: timestamp", "trusted: timestamp"),  //
        replaced(sig, "RURaOVYR", "WFhaOVYR"),                              // algorithm "XX"
        replaced(sig, "RURaOVYRLjID6/", "RURaOVYRLjID/"),                   // not base64 length
        replaced(sig, "1L3Z0v7i", "1L3Z"),  // short global signature
        sig + "extra line\n",
    };
    for (const auto& text : signatures) {
        EXPECT_FALSE(parse_signature_file(text).ok()) << text;
    }
    const std::string key(kVectorPublicKey);
    // parse_public_key_file wants the comment line as well as the key line; decode_public_key,
    // tried after the loop, takes the key text alone.
    const std::string keys[] = {
        "",
        key.substr(key.find('\n') + 1),         // key line without comment
        replaced(key, "RWRaOVYR", "RURaOVYR"),  // "ED" is no key algorithm
        replaced(key, "0Fh", ""),               // short key
    };
    for (const auto& text : keys) {
        EXPECT_FALSE(parse_public_key_file(text).ok()) << text;
    }
    EXPECT_FALSE(decode_public_key("not base64!").ok());
}

TEST(MinisignParse, ReadsTheBuiltInUpdaterKey) {
    // Pins the key built into the program: whoever changes kDefaultUpdaterPublicKey has to change
    // the id expected here with it.
    auto key = decode_public_key(app::kDefaultUpdaterPublicKey);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key_id_text(key->key_id), "4268B41E3037EC88");
}

TEST(MinisignSigner, SignaturesAndKeyFilesRoundTrip) {
    const SecretKey secret = generate_secret_key();
    const PublicKey key = secret.public_key();
    const std::string file = "a release";
    // The parser is not told which form was signed, so `covers` has to come back from the
    // signature text itself.
    for (SignedData covers : {SignedData::digest, SignedData::file}) {
        const std::string text = sign_file(secret, bytes_of(file), "file:tarn", covers);
        auto parsed = parse_signature_file(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->covers, covers);
        EXPECT_EQ(parsed->trusted_comment, "file:tarn");
        EXPECT_TRUE(verify(key, *parsed, bytes_of(file)).ok());
    }
    auto public_again = decode_public_key(encode_public_key(key));
    ASSERT_TRUE(public_again.ok());
    EXPECT_EQ(public_again->key, key.key);

    // A cheap scrypt cost keeps the test fast; the layout is the same at any cost.
    const KeyFileCost cheap{crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE};
    auto sealed = secret_key_file_text(secret, "correct horse", cheap);
    ASSERT_TRUE(sealed.ok());
    // The password comes from a callback, so it need be asked for only when the file requires one;
    // `asked` checks that for the plain file below.
    auto opened =
        parse_secret_key_file(*sealed, [] { return Result<std::string>("correct horse"); });
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->key, secret.key);
    EXPECT_EQ(opened->key_id, secret.key_id);
    // A wrong password has to be noticed and named in the error, not yield a key made of wrongly
    // decrypted bytes.
    auto wrong = parse_secret_key_file(*sealed, [] { return Result<std::string>("wrong"); });
    ASSERT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error().find("wrong password"), std::string::npos);

    auto plain = secret_key_file_text(secret, "");
    ASSERT_TRUE(plain.ok());
    bool asked = false;
    auto read = parse_secret_key_file(*plain, [&] {
        asked = true;
        return Result<std::string>("unused");
    });
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(asked);
    EXPECT_EQ(read->key, secret.key);
}

}  // namespace
}  // namespace tarn::host::updater::minisign
