// The updater end to end over loopback HTTP: feed, download, signature check, replacement of a
// stand-in program file, through the service commands the pages call.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <vector>

#include "base/base64.h"
#include "base/format.h"
#include "fakes/fake_host.h"
#include "fakes/fake_task_runtime.h"
#include "host/task_runtime.h"
#include "host/temp_folder.h"
#include "host/updater/minisign_signer.h"
#include "host/updater/soup_http_client.h"
#include "host/updater/staged_package.h"
#include "host/updater/updater.h"
#include "host/updater/updater_service.h"
#include "loopback_server.h"

namespace tarn::host::updater {
namespace {

using minisign::SignedData;
using testing::LoopbackServer;
using testing::Route;

// Differs from every package the tests serve, so reading the program file back shows whether it
// was replaced.
constexpr std::string_view kOldProgram = "#!/bin/sh\necho old program\n";
// The trusted comment of a package built for the feed's 0.1.38 on this test's platform.
constexpr std::string_view kReleaseComment =
    "timestamp:1740823200\tfile:tarn-screenshot\thashed\tversion:0.1.38\tplatform:linux-x86_64";

// Over several read chunks, so progress shows more than one step.
std::string package_bytes() {
    // 204807 bytes, an odd count on purpose for the tests: half of it is 102403, the figure the
    // cut-short case expects in its error.
    std::string bytes(200 * 1024 + 7, '\0');
    // The pattern repeats only every 251 bytes, which is no divisor of a power-of-two buffer size,
    // so chunks that are swapped or written twice change the content.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

std::span<const uint8_t> span_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string base64_of(std::string_view text) {
    return base::base64::encode(span_of(text));
}

// Reports a pattern that is not found; replace() then throws std::out_of_range, so no case
// continues with the text unaltered.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Wires a real Updater and HTTP client to a loopback server, with a fake task runtime and fake
// events around them. Tests publish a feed, call the service commands by name and then look at the
// program file, its folder and the recorded restarts.
class UpdaterLoopback : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = folder_.put("tarn-screenshot", kOldProgram);
        // Mode 0700, deliberately unlike the 0755 expected after an installation, so the first
        // round shows that the new mode is not taken from the old file.
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
        // The server is a member and already listening here, so its port is known when the URL is
        // built.
        settings_.endpoint = server_.url("/latest.json");
        settings_.public_key = minisign::encode_public_key(key_.public_key());
        settings_.current_version = "0.1.37";
        settings_.program = program_;
        settings_.platform = "linux-x86_64";
        make_updater();
    }

    // Called again after a change to settings_, so that the new values reach an Updater. The
    // assignment destroys the previous one, so registering again in the same registry has to put
    // the new updater behind the command names.
    void make_updater() {
        updater_ = std::make_unique<Updater>(settings_, http_);
        register_updater_service(
            registry_, *updater_, runtime_, events_, resources_,
            [this](const std::filesystem::path& path) { restarts_.push_back(path); });
    }

    // The default comment names 0.1.38 whatever version is published, so a test that installs
    // another version has to pass its own comment.
    std::string sign(std::string_view bytes, SignedData covers = SignedData::digest,
                     std::string_view comment = kReleaseComment) const {
        return minisign::sign_file(key_, span_of(bytes), comment, covers);
    }

    // Serves a feed for `version` whose package is `package` with `signature_text`.
    void publish(const std::string& version, Route package, const std::string& signature_text) {
        server_.route("/package", std::move(package));
        // The signature goes into the feed as base64 of the whole signature file. Encoding it here
        // lets a case pass plain text that decodes well but is no signature.
        const base::Json feed{
            {"version", version},
            {"notes", "Notes for " + version},
            {"pub_date", "2025-03-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", server_.url("/package")}, {"signature", base64_of(signature_text)}}}}}};
        server_.route("/latest.json", Route::ok(feed.dump()));
    }

    // Runs a command as a page would and waits for its reply. Handlers may queue their work on the
    // runtime, so run_all() has to come before the answer is read.
    Result<std::string> call(const std::string& command, base::Json args) {
        const ServiceHandler* handler = registry_.find(command);
        EXPECT_NE(handler, nullptr) << command;
        // Stays empty when the handler does not reply, which is then returned as an error instead
        // of being dereferenced.
        std::optional<Result<std::string>> answer;
        (*handler)(ServiceCall{command, "main", std::move(args)},
                   [&](Result<std::string> reply) { answer.emplace(std::move(reply)); });
        runtime_.run_all();
        if (!answer) return fail("no reply");
        return std::move(*answer);
    }

    // updater.check, answering the update's JSON (null when none) or the error.
    Result<base::Json> check(int timeout_ms = 10000) {
        auto reply = call("updater.check", {{"timeout", timeout_ms}});
        if (!reply) return std::move(reply).take_error();
        // A reply of "null" parses to a JSON null, so callers test is_object() for an offer and
        // is_null() for none.
        return base::Json::parse(*reply);
    }

    std::string program_text() const {
        std::ifstream in(program_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Hidden entries are listed too, so a staged package left beside the program shows up. The
    // order is unspecified, which does not matter while the expected list has one name.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // A refused installation must leave three things alone: the program's bytes, the folder
    // without leftovers, and no restart requested.
    void expect_program_untouched(const std::string& name) {
        EXPECT_EQ(program_text(), kOldProgram) << name;
        EXPECT_EQ(folder_names(), std::vector<std::string>{"tarn-screenshot"}) << name;
        EXPECT_TRUE(restarts_.empty()) << name;
    }

    host::testing::TempFolder folder_;
    std::filesystem::path program_;
    // Declared before the client and the updater, so it is destroyed after them and still answers
    // while they shut down.
    LoopbackServer server_;
    // Generated for each test; its public half goes into settings_, so only signatures made with
    // this key can verify.
    const minisign::SecretKey key_ = minisign::generate_secret_key();
    // Declared before updater_, which is handed this client, so the client outlives it.
    SoupHttpClient http_{"tarn-updater-test"};
    UpdaterSettings settings_;
    std::unique_ptr<Updater> updater_;
    fakes::FakeTaskRuntime runtime_;
    fakes::FakeEvents events_;
    services::ResourceTable resources_;
    ServiceRegistry registry_;
    // Paths passed to the restart callback, which records them instead of starting anything.
    std::vector<std::filesystem::path> restarts_;
};

TEST_F(UpdaterLoopback, InstallsAVerifiedUpdateAndRestarts) {
    const std::string package = package_bytes();
    // A digest signature can be checked from the hash alone, while a file signature needs all the
    // bytes, so both ways through the installation are run.
    for (SignedData covers : {SignedData::digest, SignedData::file}) {
        // The first round has replaced the program, so the old one is put back; otherwise the
        // second round could pass without writing anything.
        std::ofstream(program_, std::ios::binary | std::ios::trunc) << kOldProgram;
        events_.emitted.clear();
        restarts_.clear();
        publish("0.1.38", Route::ok(package), sign(package, covers));

        auto offered = check();
        ASSERT_TRUE(offered.ok()) << offered.error();
        ASSERT_TRUE(offered->is_object()) << offered->dump();
        EXPECT_EQ((*offered)["version"], "0.1.38");
        EXPECT_EQ((*offered)["currentVersion"], "0.1.37");
        EXPECT_EQ((*offered)["date"], "2025-03-01T10:00:00Z");
        EXPECT_EQ((*offered)["body"], "Notes for 0.1.38");
        // The id stands for the offered update in the resource table; the install command receives
        // this number and not the feed's data.
        const uint32_t rid = (*offered)["rid"].get<uint32_t>();

        auto installed = call("updater.download_and_install", {{"rid", rid}});
        ASSERT_TRUE(installed.ok()) << installed.error();
        EXPECT_EQ(*installed, "null");
        EXPECT_EQ(program_text(), package);
        EXPECT_EQ(std::filesystem::status(program_).permissions(),
                  static_cast<std::filesystem::perms>(0755));
        EXPECT_EQ(folder_names(), std::vector<std::string>{"tarn-screenshot"});
        EXPECT_EQ(restarts_, std::vector<std::filesystem::path>{program_});

        // Started with the length, chunks adding up to it, then Finished.
        ASSERT_GE(events_.emitted.size(), 4u);
        uint64_t received = 0;
        for (size_t i = 0; i < events_.emitted.size(); ++i) {
            const auto& [name, payload] = events_.emitted[i];
            EXPECT_EQ(name, "updater://progress");
            EXPECT_EQ(payload["rid"], rid);
            // Position decides the name: index 0 is Started, the last index is Finished and what
            // lies between is Progress.
            const std::string expected = i == 0                            ? "Started"
                                         : i + 1 == events_.emitted.size() ? "Finished"
                                                                           : "Progress";
            ASSERT_EQ(payload["event"], expected) << i;
            if (expected == "Started") {
                EXPECT_EQ(payload["data"]["contentLength"], package.size());
            }
            if (expected == "Progress") received += payload["data"]["chunkLength"].get<uint64_t>();
        }
        EXPECT_EQ(received, package.size());
    }
}

TEST_F(UpdaterLoopback, RefusesAPackageThatFailsAnyCheckAndReplacesNothing) {
    const std::string package = package_bytes();
    const minisign::SecretKey stranger = minisign::generate_secret_key();
    // The feed announces 0.1.38 in every case, so a signed comment naming 0.1.30 or 0.1.39 shows
    // that the signed fields count and not the feed's word. In the altered comment the edited text
    // does name 0.1.38, so only the signature over the comment can refuse it. The stranger's
    // comment lacks release fields, yet the error expected is about the key.
    struct Case {
        const char* name;
        Route route;
        std::string signature;
        const char* error;
    } cases[] = {
        {"signature over other bytes", Route::ok(package), sign("another program"),
         "signature does not verify"},
        {"signed by another key", Route::ok(package),
         minisign::sign_file(stranger, span_of(package), "file:tarn-screenshot"),
         "signed with another key"},
        {"download cut short",
         Route::cut_short(package.substr(0, package.size() / 2), package.size()), sign(package),
         "cut short: 102403 of 204807 bytes"},
        {"package missing", Route::answer(404, "gone"), sign(package), "404"},
        {"not a signature", Route::ok(package), "just text", "not a minisign signature"},
        {"signed for an older version", Route::ok(package),
         sign(package, SignedData::digest, "version:0.1.30\tplatform:linux-x86_64"),
         "signed for version 0.1.30, which is not newer than the running version 0.1.37"},
        {"signed for the running version", Route::ok(package),
         sign(package, SignedData::digest, "version:0.1.37\tplatform:linux-x86_64"),
         "signed for version 0.1.37, which is not newer than the running version 0.1.37"},
        {"signed for another version than the feed's", Route::ok(package),
         sign(package, SignedData::file, "version:0.1.39\tplatform:linux-x86_64"),
         "signed for version 0.1.39, not 0.1.38 as the feed announced"},
        {"signed for another platform", Route::ok(package),
         sign(package, SignedData::digest, "version:0.1.38\tplatform:linux-aarch64"),
         "signed for platform linux-aarch64, not linux-x86_64"},
        {"signed without release fields", Route::ok(package),
         sign(package, SignedData::digest, "timestamp:1740823200\tfile:tarn-screenshot\thashed"),
         "does not name the version and platform"},
        {"trusted comment altered after signing", Route::ok(package),
         replaced(sign(package, SignedData::digest, "version:0.1.30\tplatform:linux-x86_64"),
                  "version:0.1.30", "version:0.1.38"),
         "trusted comment does not verify"},
    };
    for (const auto& c : cases) {
        events_.emitted.clear();
        publish("0.1.38", c.route, c.signature);
        // The check reads only the feed and succeeds even for a bad package; every refusal here
        // belongs to the installation.
        auto offered = check();
        ASSERT_TRUE(offered.ok() && offered->is_object()) << c.name;

        auto installed =
            call("updater.download_and_install", {{"rid", (*offered)["rid"].get<uint32_t>()}});
        ASSERT_FALSE(installed.ok()) << c.name;
        EXPECT_NE(installed.error().find(c.error), std::string::npos)
            << c.name << ": " << installed.error();
        expect_program_untouched(c.name);
    }
}

TEST_F(UpdaterLoopback, OffersNothingForAnEqualOrOlderVersion) {
    const std::string package = package_bytes();
    // The running version is 0.1.37: the first is equal, the second older, and 0.1.37-rc.2 is a
    // pre-release that sorts before it.
    for (const char* version : {"0.1.37", "0.1.36", "0.1.37-rc.2"}) {
        publish(version, Route::ok(package), sign(package));
        auto offered = check();
        ASSERT_TRUE(offered.ok()) << version << ": " << offered.error();
        EXPECT_TRUE(offered->is_null()) << version;
    }
}

TEST_F(UpdaterLoopback, CheckFailsWhenTheFeedDoesNotAnswerInTime) {
    server_.route("/latest.json", Route::hanging());
    // 200 ms is the timeout given to the command, and the error repeats it. The hanging route
    // keeps the server's thread busy, so nothing further could be requested in this test.
    auto offered = check(200);
    ASSERT_FALSE(offered.ok());
    EXPECT_NE(offered.error().find("no answer within 200 ms"), std::string::npos)
        << offered.error();
}

TEST_F(UpdaterLoopback, RefusesARedirectAwayFromAnAllowedAddress) {
    // "localhost" is loopback too, but no literal address, so the policy refuses it.
    server_.route("/latest.json",
                  Route::redirect(fmt::format("http://localhost:{}/other.json", server_.port())));
    auto offered = check();
    ASSERT_FALSE(offered.ok());
    // /other.json has no route, so a redirect that was followed would fail with another message;
    // this text shows that the address itself was refused.
    EXPECT_NE(offered.error().find("is not https"), std::string::npos) << offered.error();
}

TEST_F(UpdaterLoopback, InstallNeedsAnUpdateResourceAndRunsOneAtATime) {
    // A live id of the wrong kind: the table holds a string under it, so the command has to check
    // the type and not just that the id exists.
    const uint32_t picture = resources_.add(std::make_shared<const std::string>("\x89PNG..."));
    auto refused = call("updater.download_and_install", {{"rid", picture}});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("is not an update"), std::string::npos) << refused.error();

    const std::string package = package_bytes();
    publish("0.1.38", Route::ok(package), sign(package));
    auto offered = check();
    ASSERT_TRUE(offered.ok() && offered->is_object());
    const ServiceHandler* install = registry_.find("updater.download_and_install");
    std::vector<Result<std::string>> replies;
    // Both calls are made before run_all(), so the first is accepted but still queued when the
    // second arrives and is refused on the spot.
    for (int i = 0; i < 2; ++i) {
        (*install)(ServiceCall{"updater.download_and_install",
                               "main",
                               {{"rid", (*offered)["rid"].get<uint32_t>()}}},
                   [&](Result<std::string> reply) { replies.push_back(std::move(reply)); });
    }
    // Network work waits for the runtime; only the second call, refused, has answered.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].error().find("already being installed"), std::string::npos);
    runtime_.run_all();
    // Replies are stored in order of arrival, so index 0 is the second call's refusal and index 1
    // the first call's success.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[1].ok()) << replies[1].error();
    EXPECT_EQ(program_text(), package);
}

// Lets a test call download_and_install directly, without the service that would turn progress
// into events.
class NoProgress final : public InstallProgress {
  public:
    void started(std::optional<uint64_t>) override {}
    void received(uint64_t) override {}
    void finished() override {}
};

TEST_F(UpdaterLoopback, ATricklingDownloadIsCutOffAndLeavesNothing) {
    using namespace std::chrono_literals;
    const std::string package = package_bytes();
    // About 50 bytes a second: it never stalls, and would take more than an hour.
    publish("0.1.38", Route::trickling(package, 20ms), sign(package));
    // Each case leaves the other limit out of reach. At 20 ms a byte about 15 bytes arrive in 300
    // ms, far below 1024, while 600 s is far off. With a least count of 0 no window can fall
    // short, so the 400 ms deadline ends the second.
    const struct {
        const char* name;
        uint64_t least_bytes;
        std::chrono::milliseconds window;
        std::chrono::milliseconds deadline;
        const char* error;
    } cases[] = {
        {"below the least rate", 1024, 300ms, 600s,
         "could not download the update: fewer than 1024 bytes arrived in 300 ms"},
        {"past the deadline", 0, 0ms, 400ms,
         "could not download the update: not complete within 400 ms"},
    };
    for (const auto& c : cases) {
        settings_.download_least_bytes = c.least_bytes;
        settings_.download_rate_window = c.window;
        settings_.download_deadline = c.deadline;
        make_updater();
        // The server handles one connection at a time, so the second case gets an answer only
        // because the first download's connection was dropped, which makes the server's next sends
        // fail.
        auto offered = check();
        ASSERT_TRUE(offered.ok() && offered->is_object()) << c.name;
        auto installed =
            call("updater.download_and_install", {{"rid", (*offered)["rid"].get<uint32_t>()}});
        ASSERT_FALSE(installed.ok()) << c.name;
        EXPECT_EQ(installed.error(), c.error) << c.name;
        expect_program_untouched(c.name);
    }
}

// As the program quits: the download's worker ends, so joining it does not wait for the server.
TEST_F(UpdaterLoopback, StoppingEndsADownloadUnderWayAndRefusesLaterRequests) {
    using namespace std::chrono_literals;
    const std::string package = package_bytes();
    publish("0.1.38", Route::trickling(package, 20ms), sign(package));
    // The updater is called directly, because run_all() would run the download on this thread and
    // leave nobody to stop it.
    auto update = updater_->check(10s);
    ASSERT_TRUE(update.ok() && update->has_value());

    // Written by the worker and read here without a lock, which is sound only after the worker has
    // been joined.
    std::optional<Status> installed;
    NoProgress progress;
    ThreadPoolRuntime worker(1);
    worker.spawn([&] { installed = updater_->download_and_install(**update, progress); });
    // A guard only: the request arrives long before.
    for (int i = 0; i < 2000 && server_.requests("/package") == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(server_.requests("/package"), 1u);

    http_.stop_all();
    // finish() blocks until the worker ends, so it runs on a thread of its own and the wait for it
    // can be limited to 60 s, far less than the trickling body would take.
    auto joined = std::async(std::launch::async, [&] { worker.finish(); });
    ASSERT_EQ(joined.wait_for(60s), std::future_status::ready) << "the download never ended";
    ASSERT_TRUE(installed.has_value());
    ASSERT_FALSE(installed->ok());
    EXPECT_EQ(installed->error(),
              "could not download the update: stopped: the program is quitting");
    expect_program_untouched("stopped");

    // Stopping is permanent for the client: a new request through the service fails with the same
    // reason instead of reaching the server, which still runs.
    auto later = check();
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), "could not fetch the update feed: stopped: the program is quitting");
}

TEST_F(UpdaterLoopback, StalePackagesBesideTheProgramGoAndOneUnderWayStays) {
    // Stale names are a dot, the program's name, ".update-" and six letters or digits. Content
    // does not matter: one of these files is half written and the other empty.
    const auto stale = folder_.put(".tarn-screenshot.update-Ab12Cd", "half a program");
    const auto other_stale = folder_.put(".tarn-screenshot.update-zzzzzz", "");
    // Each name misses the pattern in one way; the last has six characters after the dash, but one
    // of them is neither a letter nor a digit.
    const std::vector<std::string> kept_names = {
        ".tarn-screenshot.update-Ab12C",  // not a name mkostemp makes
        ".other-program.update-Ab12Cd",   // another program's
        "tarn-screenshot.update-Ab12Cd",  // not hidden
        ".tarn-screenshot.update-Ab12C-",
    };
    for (const auto& name : kept_names) folder_.put(name, "x");
    // Held until the test ends, so the sweep meets a package whose owner still exists and must
    // leave it there.
    auto under_way = StagedPackage::create_beside(program_);
    ASSERT_TRUE(under_way.ok()) << under_way.error();

    // The exact count also catches a sweep that removes more than the two stale files.
    EXPECT_EQ(remove_stale_packages(program_), 2u);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(other_stale));
    EXPECT_TRUE(std::filesystem::exists(under_way->path()));
    EXPECT_TRUE(std::filesystem::exists(program_));
    for (const auto& name : kept_names) {
        EXPECT_TRUE(std::filesystem::exists(folder_.path() / name)) << name;
    }
}

}  // namespace
}  // namespace tarn::host::updater
