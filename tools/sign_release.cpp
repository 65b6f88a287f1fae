// Signs release packages for the updater, and makes the signing key pair.
//
//   tarn_sign_release keygen SECRET_KEY PUBLIC_KEY [--unencrypted]
//   tarn_sign_release sign SECRET_KEY PACKAGE --version VERSION --platform PLATFORM
//                     [--comment TEXT] [--output FILE]
//
// "sign" writes PACKAGE.minisig (or FILE) and prints the feed's "signature" value: the base64
// of that file's text. The trusted comment names VERSION and PLATFORM (the feed's platform key),
// which the updater requires to match the feed's update and the machine it runs on. Passwords are
// read from the terminal, else one line from standard input.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/format.h"
#include "host/updater/minisign_signer.h"
#include "host/updater/signed_release.h"
#include "host/updater/updater.h"
#include "host/updater/version.h"

namespace {

using namespace tarn;
namespace minisign = host::updater::minisign;

// Limit handed to base::read_file for the secret key file; the package is read under a separate
// limit.
constexpr size_t kKeyFileBytes = 4096;

// Exit status 2 marks a wrong command line, while failed() gives 1 for work that could not be
// done.
int usage() {
    std::fprintf(stderr,
                 "usage: tarn_sign_release keygen SECRET_KEY PUBLIC_KEY [--unencrypted]\n"
                 "       tarn_sign_release sign SECRET_KEY PACKAGE --version VERSION "
                 "--platform PLATFORM\n"
                 "                         [--comment TEXT] [--output FILE]\n");
    return 2;
}

// Messages go to standard error, so a script capturing standard output receives just the public
// key or the signature value.
int failed(const std::string& message) {
    std::fprintf(stderr, "tarn_sign_release: %s\n", message.c_str());
    return 1;
}

// Reads a password without echo from the terminal; from standard input when there is none.
Result<std::string> read_password(const char* prompt) {
    // /dev/tty reaches the controlling terminal even when standard input is redirected, so a piped
    // standard input is used only if this open fails.
    FILE* tty = std::fopen("/dev/tty", "r+");
    FILE* in = tty != nullptr ? tty : stdin;
    termios saved{};
    // False also when the terminal settings cannot be read; nothing is then changed, and nothing
    // is restored later.
    const bool quiet = tty != nullptr && tcgetattr(fileno(tty), &saved) == 0;
    if (tty != nullptr) {
        std::fputs(prompt, tty);
        std::fflush(tty);
    }
    if (quiet) {
        termios silent = saved;
        // Only ECHO is cleared, so the terminal keeps its line editing and still delivers the
        // password on Enter.
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    std::string password;
    // Stops after one newline and leaves the rest in the stream, so the two calls in keygen can
    // take two successive lines from standard input. End of input also ends the password.
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) password += static_cast<char>(c);
    if (quiet) {
        tcsetattr(fileno(tty), TCSAFLUSH, &saved);
        std::fputs("\n", tty);
    }
    if (tty != nullptr) std::fclose(tty);
    // A line ending in CR LF would otherwise leave the CR in the password: "abc\r" becomes "abc".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return fail("no password given");
    return password;
}

// Makes a key pair and stores the secret half before the public one. Neither path may exist
// beforehand: each create step returns an error for a failed write, or a false value when the file
// is already there, and both cases end the run.
int keygen(const std::filesystem::path& secret_path, const std::filesystem::path& public_path,
           bool unencrypted) {
    std::string password;
    if (!unencrypted) {
        auto first = read_password("Password for the new secret key: ");
        if (!first) return failed(first.error());
        auto again = read_password("The same password again: ");
        if (!again) return failed(again.error());
        if (*first != *again) return failed("the passwords differ");
        password = *first;
    }
    const minisign::SecretKey key = minisign::generate_secret_key();
    // The password is empty here only with --unencrypted, since read_password refuses an empty
    // one.
    auto secret_text = minisign::secret_key_file_text(key, password);
    if (!secret_text) return failed(secret_text.error());
    // Mode 0600 limits the secret key to its owner; the public file below is readable by everyone.
    auto made = base::create_file_atomically(secret_path, *secret_text, 0600);
    if (!made) return failed(made.error());
    if (!*made) return failed(secret_path.string() + " exists already");
    const minisign::PublicKey public_key = key.public_key();
    auto made_public =
        base::create_file_atomically(public_path, minisign::public_key_file_text(public_key), 0644);
    if (!made_public) return failed(made_public.error());
    if (!*made_public) return failed(public_path.string() + " exists already");
    std::fprintf(stderr, "key id %s; the updater's public-key setting:\n",
                 minisign::key_id_text(public_key.key_id).c_str());
    std::printf("%s\n", minisign::encode_public_key(public_key).c_str());
    return 0;
}

// The signature's trusted comment: minisign's usual fields (or `comment`) and the release's.
Result<std::string> trusted_comment(const std::filesystem::path& package, std::string comment,
                                    const host::updater::SignedRelease& release) {
    // The version is parsed only to validate it. The text goes into the comment as given, so a
    // leading "v" is kept.
    if (auto version = host::updater::parse_version(release.version); !version) {
        return fail(fmt::format("--version: {}", version.error()));
    }
    if (release.platform.empty() ||
        release.platform.find_first_of(" \t\r\n") != std::string::npos) {
        return fail("--platform must be the feed's platform key, such as linux-x86_64");
    }
    // An empty --comment counts as none. For dist/app.tar.gz the default holds the current time
    // and file:app.tar.gz, without the directory.
    if (comment.empty()) {
        comment = fmt::format("timestamp:{}\tfile:{}\thashed", std::time(nullptr),
                              package.filename().string());
    }
    // Covers the default comment too, since a file name may itself contain a line break.
    if (comment.find_first_of("\r\n") != std::string::npos) {
        return fail("the comment must be one line");
    }
    std::string text = host::updater::with_release_fields(comment, release);
    // Read back as the updater reads it, so a --comment with its own such fields is refused.
    if (auto read = host::updater::parse_signed_release(text); !read) {
        return fail(fmt::format("--comment: {}", read.error()));
    }
    return text;
}

// Builds the trusted comment, loads the key, signs the package, verifies the result, and only then
// writes and prints it. The comment comes first so that a bad option ends the run before a
// password is asked for.
int sign(const std::filesystem::path& secret_path, const std::filesystem::path& package,
         const host::updater::SignedRelease& release, std::string comment,
         std::filesystem::path output) {
    auto text = trusted_comment(package, std::move(comment), release);
    if (!text) return failed(text.error());
    auto secret_text = base::read_file(secret_path, kKeyFileBytes);
    if (!secret_text) return failed(secret_text.error());
    // The password is supplied through a callback, which leaves it to the key parser whether and
    // when to prompt.
    auto key = minisign::parse_secret_key_file(
        *secret_text, [] { return read_password("Password for the secret key: "); });
    if (!key) return failed(key.error());
    // Uses the updater's own default package limit, so signing and updating share one constant.
    auto bytes = base::read_file(package, host::updater::kDefaultMaxPackageBytes);
    if (!bytes) return failed(bytes.error());

    const std::string signature = minisign::sign_file(
        *key, {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, *text);
    // Checked against the public half before it is handed out.
    auto parsed = minisign::parse_signature_file(signature);
    if (!parsed) return failed(parsed.error());
    auto verified =
        minisign::verify(key->public_key(), *parsed,
                         {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    if (!verified) return failed(verified.error());

    // The suffix is added to the whole path: dist/app.tar.gz gives dist/app.tar.gz.minisig.
    if (output.empty()) output = package.string() + ".minisig";
    if (auto written = base::write_file_atomically(output, signature); !written) {
        return failed(written.error());
    }
    // Printed after the file is written, so a failed write leaves standard output empty. The
    // encoding covers the complete signature text, not just its signature bytes.
    std::printf("%s\n", base::base64::encode(
                            {reinterpret_cast<const uint8_t*>(signature.data()), signature.size()})
                            .c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "keygen") {
        if (args.size() == 3) return keygen(args[1], args[2], false);
        if (args.size() == 4 && args[3] == "--unencrypted") return keygen(args[1], args[2], true);
        return usage();
    }
    if (args.size() >= 3 && args[0] == "sign") {
        host::updater::SignedRelease release;
        std::string comment;
        std::filesystem::path output;
        // Options come in pairs after the two paths, so i always stands on a name. A name without
        // a value gives the usage text, a repeated option keeps its last value, and a value may
        // look like an option: "--comment --output" sets the comment to "--output".
        for (size_t i = 3; i < args.size(); i += 2) {
            if (i + 1 >= args.size()) return usage();
            if (args[i] == "--version") {
                release.version = args[i + 1];
            } else if (args[i] == "--platform") {
                release.platform = args[i + 1];
            } else if (args[i] == "--comment") {
                comment = args[i + 1];
            } else if (args[i] == "--output") {
                output = args[i + 1];
            } else {
                return usage();
            }
        }
        // Both fields are required, and an empty value counts as missing.
        if (release.version.empty() || release.platform.empty()) return usage();
        return sign(args[1], args[2], release, comment, output);
    }
    return usage();
}
