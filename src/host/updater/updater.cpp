/*
 * Fetches the update feed into memory, picks an update from it, and on request streams the chosen
 * package to disk and installs it. Both downloads go through the same HttpClient, which feeds a
 * BodySink: one sink gathers text, the other writes to a StagedPackage. An installation settles
 * key, signature and signed version first, then downloads, verifies the stored bytes and renames.
 * The working state of a call lives in its locals, so concurrent calls share just the settings and
 * the client.
 */
#include "host/updater/updater.h"

#include "base/format.h"
#include "host/updater/download_limits.h"
#include "host/updater/minisign.h"
#include "host/updater/signed_release.h"
#include "host/updater/staged_package.h"

namespace tarn::host::updater {
namespace {

class TextSink final : public BodySink {
  public:
    explicit TextSink(size_t max_bytes) : max_bytes_(max_bytes) {}
    Status started(std::optional<uint64_t> length) override {
        if (length && *length > max_bytes_) return too_large();
        return {};
    }
    // The declared length may be absent or too small, so the running total is tested as well,
    // before the append. Exactly max_bytes_ still passes: with kMaxFeedBytes, 1048576 bytes are
    // accepted and one more is refused.
    Status chunk(std::span<const uint8_t> bytes) override {
        if (text.size() + bytes.size() > max_bytes_) return too_large();
        text.append(bytes.begin(), bytes.end());
        return {};
    }
    std::string text;

  private:
    Status too_large() const {
        return fail(fmt::format("the feed is larger than {} bytes", max_bytes_));
    }
    size_t max_bytes_;
};

class PackageSink final : public BodySink {
  public:
    PackageSink(StagedPackage& package, uint64_t max_bytes, InstallProgress& progress)
        : package_(package), limits_(max_bytes), progress_(progress) {}

    Status started(std::optional<uint64_t> length) override {
        if (auto within = limits_.start(length); !within) return within;
        progress_.started(length);
        return {};
    }
    // The limit is tested before the write, so an oversized chunk never reaches the disk, and
    // progress counts a chunk only once it has been written.
    Status chunk(std::span<const uint8_t> bytes) override {
        if (auto within = limits_.add(bytes.size()); !within) return within;
        if (auto written = package_.write(bytes); !written) return written;
        progress_.received(bytes.size());
        return {};
    }
    Status finish() const { return limits_.finish(); }

  private:
    // The sink owns neither the package nor the progress object; both must outlive the transfer.
    StagedPackage& package_;
    DownloadLimits limits_;
    InstallProgress& progress_;
};

Error framed(std::string_view what, const std::string& cause) {
    return fail(fmt::format("{}: {}", what, cause));
}

}  // namespace

Updater::Updater(UpdaterSettings settings, HttpClient& http)
    : settings_(std::move(settings)), http_(http) {}

Result<std::optional<Update>> Updater::check(std::chrono::milliseconds timeout) const {
    TextSink feed(kMaxFeedBytes);
    if (auto fetched = http_.get(settings_.endpoint, {.deadline = timeout}, feed); !fetched) {
        return framed("could not fetch the update feed", fetched.error());
    }
    auto manifest = parse_manifest(feed.text);
    if (!manifest) return std::move(manifest).take_error();
    return select_update(*manifest, settings_.current_version, settings_.platform);
}

Status Updater::download_and_install(const Update& update, InstallProgress& progress) const {
    // Key and signature are read before any byte is fetched: a bad one needs no download.
    auto key = minisign::decode_public_key(settings_.public_key);
    if (!key) return framed("the updater's public key is unusable", key.error());
    auto signature = minisign::decode_signature(update.package.signature);
    if (!signature) return std::move(signature).take_error();
    // Any package signed by the key would verify, an old one too: the signed comment must name
    // this platform and the announced version, and that version must be newer than ours.
    if (auto trusted = minisign::verify_trusted_comment(*key, *signature); !trusted) return trusted;
    auto release = parse_signed_release(signature->trusted_comment);
    if (!release) return std::move(release).take_error();
    if (auto fits = check_signed_release(*release, settings_.platform, update.version,
                                         settings_.current_version);
        !fits) {
        return fits;
    }
    // Tested before staging, because the temporary file is placed in this program's folder.
    if (settings_.program.empty()) return fail("the installed program is unknown");

    // This local owns the temporary file, so a return before install() succeeds leaves its removal
    // to the destructor.
    auto staged = StagedPackage::create_beside(settings_.program);
    if (!staged) return std::move(staged).take_error();
    PackageSink sink(*staged, settings_.max_package_bytes, progress);
    const TransferLimits limits{.deadline = settings_.download_deadline,
                                .least_bytes = settings_.download_least_bytes,
                                .window = settings_.download_rate_window};
    if (auto fetched = http_.get(update.package.url, limits, sink); !fetched) {
        return framed("could not download the update", fetched.error());
    }
    // A transfer reported as successful must still pass the sink's closing check. finished()
    // therefore means that the download is complete, not that the package has been verified or
    // installed.
    if (auto complete = sink.finish(); !complete) return complete;
    progress.finished();

    // install() takes neither key nor signature, so this order alone keeps an unverified package
    // from replacing the program.
    if (auto verified = staged->verify(*key, *signature); !verified) return verified;
    return staged->install();
}

}  // namespace tarn::host::updater
