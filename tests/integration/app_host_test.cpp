// The host as the program wires it: the real embedded pages, the permission record, the services
// and the command router, driven by a script injected into the real page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/app_config.h"
#include "app/command_router.h"
#include "app/second_instance.h"
#include "host/asset_protocol.h"
#include "host/byte_channel.h"
#include "host/call_dispatcher.h"
#include "host/file_scope.h"
#include "host/gtk/gtk_host.h"
#include "host/page_protocol.h"
#include "host/service_registry.h"
#include "host/services/event_service.h"
#include "host/services/file_services.h"
#include "host/services/window_service.h"
#include "host/task_runtime.h"
#include "platform/linux/single_instance.h"
#include "tree_removal.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

// Holds one complete host for a test. The order of the members matters, since they are built in
// that order and destroyed in reverse: the scope is made from the folders, the file service from
// both, and the dispatcher and channel take units declared above them. A new member belongs below
// whatever it uses.
class AppHost {
  public:
    explicit AppHost(std::string script, fs::path root)
        : root_(std::move(root)),
          gtk_host_(options(std::move(script))),
          pages_(host::embedded_assets(), host::embedded_script_digests(), app::page_origin(),
                 app::content_security_policy()),
          access_(host::default_access_list()),
          folders_(folders_under(root_)),
          scope_(host::default_file_scope(folders_)),
          fs_(folders_, scope_),
          path_(folders_),
          runtime_(2),
          router_(bodies(), runtime_),
          assets_({folders_.temp_captures, folders_.app_local_data / "library"}),
          dispatcher_(access_, services_, [this](host::PageCall& call) {
              app::Invocation invocation{call.command, std::move(call.args), false,
                                         call.window_label, call.reply};
              // The router's answer says whether it knew the command, and the dispatcher gets it
              // back unchanged. The reply itself travels separately, through call.reply.
              return router_.dispatch_command(std::move(invocation));
          }) {
        host::services::register_event_service(services_, gtk_host_);
        host::services::register_window_service(services_, gtk_host_);
        host::services::register_file_services(services_, fs_, path_, file_work_);
        gtk_host_.set_page_handler([this](const std::string& uri) { return pages_.serve(uri); });
        gtk_host_.set_asset_handler([this](const std::string& uri) { return assets_.serve(uri); });
        gtk_host_.set_channel_handler([this](host::ChannelRequest request,
                                             std::function<void(host::SchemeResponse)> respond) {
            // Counted before the work is handed over, so the plain int is not touched by the
            // worker thread. The request and the responder move into the task because this handler
            // returns before the task has to run; respond is then called from the worker.
            ++channel_requests;
            file_work_.spawn([this, request = std::move(request), respond = std::move(respond)] {
                respond(channel_.serve(request));
            });
        });
        gtk_host_.set_call_handler([this](host::PageCall call) {
            // Reports are taken out before the dispatcher sees them, so a window without any grant
            // can still report. The arguments are stored first, then the page's call is answered
            // so that its await ends, and only then does the test's own callback run.
            if (call.command == "test_report") {
                reports_.push_back(call.args);
                call.reply(std::string("null"));
                if (on_report) on_report(reports_.back());
                return;
            }
            dispatcher_.dispatch(std::move(call));
        });
    }

    // The label names the window in its calls and so decides what the page may do. A failed
    // assertion here leaves only this function, not the test that called it; such a test goes on
    // and then fails for want of a report.
    void open(const std::string& label) {
        host::WindowSpec spec;
        spec.label = label;
        spec.title = "Tarn Screenshot";
        spec.width = 800;
        spec.height = 600;
        ASSERT_TRUE(gtk_host_.create(spec).ok());
    }

    // Pumps the main loop until `count` reports arrived or the time is up.
    const std::vector<base::Json>& wait_for_reports(size_t count, int timeout_ms = 20000) {
        // The clock counts microseconds: the default 20000 ms becomes 20,000,000. Widening to
        // gint64 first keeps a long timeout from overflowing an int.
        const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
        // Running out of time is not an error here: the list comes back shorter than asked, so
        // callers check its size. With a count of 0 the loop does not turn at all, which gives the
        // present list at once. The result refers to the live list, which grows with later
        // reports.
        while (reports_.size() < count && g_get_monotonic_time() < deadline) {
            // Does not block when nothing is pending; a blocking turn could sleep past the
            // deadline. The short sleep keeps the wait from using a full processor core.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return reports_;
    }

    host::gtk::GtkHost& host() { return gtk_host_; }
    const host::KnownFolders& folders() const { return folders_; }
    std::function<void(const base::Json&)> on_report;
    int channel_requests = 0;

  private:
    // Static, because it is called while the members are still being built; the same goes for the
    // two functions after it.
    static host::gtk::HostOptions options(std::string script) {
        host::gtk::HostOptions options;
        options.extra_user_script = std::move(script);
        // The program's own extensions, as it loads them.
        options.web_extensions_directory = TARN_WEB_EXTENSIONS_DIR;
        return options;
    }
    static host::KnownFolders folders_under(const fs::path& root) {
        host::KnownFolders folders;
        // Everything lies under the test's own root, so the user's real folders stay out of it.
        // Tests spell out some of these paths again, such as run/tarn-screenshot-captures, and
        // must change along with them.
        folders.home = root / "home";
        folders.downloads = root / "home/Downloads";
        folders.pictures = root / "home/Pictures";
        folders.desktop = root / "home/Desktop";
        folders.temp_captures = root / "run/tarn-screenshot-captures";
        folders.app_local_data = root / "home/.local/share/com.tarn.screenshot";
        // Only these three are made, together with their parents, so home and run exist as well
        // once the host is built. Pictures and Desktop are just names until a test makes them.
        for (const auto* folder :
             {&folders.downloads, &folders.temp_captures, &folders.app_local_data}) {
            fs::create_directories(*folder);
        }
        return folders;
    }
    static app::CommandBodies bodies() {
        // One command that succeeds and one that fails are enough to see both kinds of answer
        // reach the page. The rest have no body, which the router reports as not available in this
        // build yet.
        app::CommandBodies bodies;
        bodies.get_settings = [] { return app::reply_json(base::Json{{"autoSave", true}}); };
        bodies.get_monitors = [] { return app::Reply(fail("No monitors found")); };
        return bodies;
    }

    fs::path root_;
    host::gtk::GtkHost gtk_host_;
    host::PageProtocol pages_;
    host::AccessList access_;
    host::KnownFolders folders_;
    host::FileScope scope_;
    host::services::FsService fs_;
    host::services::PathService path_;
    host::ServiceRegistry services_;
    host::ThreadPoolRuntime runtime_;
    app::CommandRouter router_;
    host::AssetProtocol assets_;
    host::ByteChannel channel_{access_, fs_, "tarn://localhost"};
    host::CallDispatcher dispatcher_;
    std::vector<base::Json> reports_;
    // Last: its tasks use the units above.
    host::ThreadPoolRuntime file_work_{1};
};

// Runs `body` (an async function body using `tarn` = window.__TARN__) once the real page loaded.
std::string page_script(const std::string& body) {
    // The helper attempt turns a refused call into { error }, so one report can carry good and bad
    // answers side by side. An exception outside it is reported as scriptError, which lets a test
    // show the cause instead of waiting for its time to run out. The script runs in each window
    // that opens, so tests with several windows put the label in the report.
    return "window.addEventListener('load', async () => { const tarn = window.__TARN__; "
           "const report = (value) => tarn.invoke('test_report', value); "
           "const attempt = async (command, args) => { try { return { ok: await "
           "tarn.invoke(command, args) }; } catch (e) { return { error: e }; } }; try { " +
           body + " } catch (e) { report({ label: tarn.label, scriptError: String(e) }); } });";
}

class AppHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarn-apphost-XXXXXX";
        // mkdtemp fills in the X's of the array itself and returns a pointer to it; the path takes
        // its own copy before the array goes out of scope.
        root = mkdtemp(pattern);
    }
    // Each test keeps its AppHost as a local of the test body, so it is already destroyed when the
    // tree is removed.
    void TearDown() override { remove_tree_when_free(root); }
    fs::path root;
};

TEST_F(AppHostTest, MainWindowLoadsTheEmbeddedPageWithItsSecurityPolicy) {
    // A page cannot read the headers it was itself loaded with, so it fetches its own address
    // again to see the policy.
    AppHost app(page_script(R"JS(
        const response = await fetch('/index.html');
        report({
          label: tarn.label,
          root: document.getElementById('root') !== null,
          policy: response.headers.get('Content-Security-Policy'),
          styles: document.styleSheets.length,
          settings: await attempt('get_settings', {}),
          monitors: await attempt('get_monitors', {}),
          missing: await attempt('capture_window', {}),
          unknown: await attempt('capture_screens', {}),
          unavailable: await attempt('get_windows', {}),
        });
    )JS"),
                root);
    app.open("main");
    const auto& reports = app.wait_for_reports(1);
    ASSERT_EQ(reports.size(), 1u) << "the page never reported";
    const auto& r = reports[0];
    EXPECT_EQ(r["label"], "main");
    EXPECT_EQ(r["root"], true);
    const std::string policy = r["policy"].get<std::string>();
    // With position 0, rfind looks only at the start, so this is a prefix test. What follows
    // sha256- depends on the embedded scripts and is left open.
    EXPECT_EQ(policy.rfind("default-src 'self'; script-src 'self' 'sha256-", 0), 0u) << policy;
    EXPECT_GE(r["styles"], 1);
    EXPECT_EQ(r["settings"]["ok"], (base::Json{{"autoSave", true}}));
    EXPECT_EQ(r["monitors"]["error"], "No monitors found");
    // Three different refusals follow: a known command without its required argument, a name the
    // router does not know, and a known command that has no body in this test.
    EXPECT_EQ(r["missing"]["error"],
              "invalid args `windowId` for command `capture_window`: command capture_window "
              "missing required key windowId");
    EXPECT_EQ(r["unknown"]["error"], "Command capture_screens not found");
    EXPECT_EQ(r["unavailable"]["error"], "Command get_windows is not available in this build yet");
}

TEST_F(AppHostTest, ServiceCommandsFollowThePermissionRecordAndTheFileScope) {
    AppHost app(page_script(R"JS(
        const downloads = await tarn.invoke('path.resolve_directory', { directory: 'Download' });
        // A folder of the test's own: the real page manages library/ itself.
        await tarn.invoke('fs.mkdir', { path: 'probe', options: { baseDir: 'AppLocalData', recursive: true } });
        await tarn.invoke('fs.write_file', { path: 'probe/probe.json', data: new TextEncoder().encode('[]'), options: { baseDir: 'AppLocalData' } });
        // Every byte value, over megabytes, there and back through the byte channel.
        const big = new Uint8Array(3 * 1024 * 1024 + 5).map((_, i) => (i * 7) % 256);
        const bigPath = { path: 'probe/big-' + tarn.label + '.bin', options: { baseDir: 'AppLocalData' } };
        await tarn.invoke('fs.write_file', { ...bigPath, data: big });
        const back = await tarn.invoke('fs.read_file', bigPath);
        report({
          bigBack: back instanceof Uint8Array && back.length === big.length && back.every((b, i) => b === big[i]),
          label: tarn.label,
          listen: await attempt('event.listen', { event: 'shortcut-triggered' }),
          hide: await attempt('window.hide', {}),
          show: await attempt('window.show', {}),
          settings: await attempt('get_settings', {}),
          manifest: await attempt('fs.read_file', { path: 'probe/probe.json', options: { baseDir: 'AppLocalData' } }),
          inside: await attempt('fs.exists', { path: downloads + '/a.png' }),
          dotdot: await attempt('fs.read_file', { path: downloads + '/../secret.txt' }),
          symlink: await attempt('fs.read_file', { path: downloads + '/link.txt' }),
          documents: await attempt('fs.read_file', { path: downloads + '/../Documents/notes.txt' }),
        });
    )JS"),
                root);
    // Made after the host, whose constructor creates home/Downloads, and before any window opens,
    // because the script tries these paths as soon as its page loads. The link sits in an allowed
    // folder but leads to a file outside it.
    fs::create_directories(root / "home/Documents");
    std::ofstream(root / "home/secret.txt") << "secret";
    std::ofstream(root / "home/Documents/notes.txt") << "notes";
    fs::create_symlink(root / "home/secret.txt", root / "home/Downloads/link.txt");
    // Both windows run the same script against the same folders; the label in the big file's name
    // keeps them from overwriting each other. Their reports may come in either order, so the loop
    // below takes the label from the report.
    for (const char* label : {"main", "overlay-9"}) app.open(label);
    const auto& reports = app.wait_for_reports(2);
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        const std::string label = r["label"];
        SCOPED_TRACE(label);
        ASSERT_FALSE(r.contains("scriptError")) << r["scriptError"];
        // Success with no value arrives as JSON null. A failed call would have no ok field but an
        // error.
        EXPECT_EQ(r["listen"]["ok"], nullptr);
        EXPECT_EQ(r["hide"]["error"], "Command window.hide not allowed by ACL");
        EXPECT_EQ(r["show"]["ok"], nullptr);
        EXPECT_EQ(r["settings"]["ok"], (base::Json{{"autoSave", true}}));
        // These are the two bytes of the [] the page wrote. Read back they are a byte array, and a
        // byte array inside a report travels as base64 under $tarnBytes.
        EXPECT_EQ(r["manifest"]["ok"], (base::Json{{"$tarnBytes", "W10="}}))
            << r["manifest"].dump();
        // The file does not exist, but its path is allowed, so the answer is a plain false and not
        // a forbidden path.
        EXPECT_EQ(r["inside"]["ok"], false);
        EXPECT_EQ(r["bigBack"], true);
        // The file is also read straight from disk, since a write and a read that were wrong in
        // matching ways would still agree in the page. Byte i is i * 7 modulo 256, so byte 37 is
        // 259 - 256 = 3; as 7 is odd, 256 bytes in a row hold each value once.
        std::ifstream big(
            root / ("home/.local/share/com.tarn.screenshot/probe/big-" + label + ".bin"),
            std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(big), {}};
        ASSERT_EQ(bytes.size(), size_t{3 * 1024 * 1024 + 5});
        for (size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(static_cast<uint8_t>(bytes[i]), (i * 7) % 256) << i;
        }
        const std::string downloads = (root / "home/Downloads").string();
        // The error repeats the path as the page gave it, with the dots and the link unresolved,
        // so it does not tell the page where the path leads.
        EXPECT_EQ(r["dotdot"]["error"], "forbidden path: " + downloads + "/../secret.txt");
        EXPECT_EQ(r["symlink"]["error"], "forbidden path: " + downloads + "/link.txt");
        EXPECT_EQ(r["documents"]["error"],
                  "forbidden path: " + downloads + "/../Documents/notes.txt");
    }
    // The whole-file reads and writes went through the byte channel, not as messages.
    EXPECT_GE(app.channel_requests, 2 * 6);
}

// File work grows with its input (a path of any length), so it runs beside the main loop; a
// path far beyond the system's limits is refused from its text alone, and a pipe in a file's
// place is refused at once rather than read: nobody may ever write it.
TEST_F(AppHostTest, FileCallsRunBesideTheMainLoopAndAHugePathOrAPipeIsRefusedAtOnce) {
    // The read of the pipe is started but not awaited before the first report, so get_settings is
    // asked while that read may still be pending. Its answer comes in a second report of its own.
    AppHost app(page_script(R"JS(
        const local = { baseDir: 'AppLocalData' };
        const huge = 'library/' + 'a/'.repeat(100000);
        const refused = {
          exists: await attempt('fs.exists', { path: huge, options: local }),
          read: await attempt('fs.read_file', { path: huge, options: local }),
          join: await attempt('path.join', { paths: ['library', 'a/'.repeat(100000)] }),
        };
        const pipe = attempt('fs.read_file', { path: 'probe/pipe', options: local });
        report({ refused, settings: await attempt('get_settings', {}) });
        const read = await pipe;
        report({ read: read.ok ? new TextDecoder().decode(read.ok) : read });
    )JS"),
                root);
    const fs::path pipe = app.folders().app_local_data / "probe/pipe";
    fs::create_directories(pipe.parent_path());
    // Opening a pipe to read normally blocks until somebody opens it to write, and nobody does
    // here. It has to exist before the window opens, or the page would find no file at all.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    app.open("main");
    const auto& first = app.wait_for_reports(1);
    ASSERT_EQ(first.size(), 1u) << "the page never reported";
    // This refers into the list that the later wait lets grow, and growing may move its elements.
    // It is therefore used only before that wait.
    const auto& r = first[0];
    ASSERT_FALSE(r.contains("scriptError")) << r["scriptError"];
    EXPECT_EQ(r["settings"]["ok"], (base::Json{{"autoSave", true}}));
    // The first 64 bytes of the path, then an ellipsis.
    std::string shown = "library/";
    // library/ is 8 bytes and 28 times a/ adds 56, which makes the 64.
    for (int i = 0; i < 28; ++i) shown += "a/";
    shown += "\u2026";
    // The full path is 8 + 2 * 100000 = 200008 bytes. The join call gets library without its
    // slash, and joining adds it, so all three calls give the same text.
    const std::string too_long =
        "path " + shown + " is 200008 bytes long, more than the 4095 the system allows";
    for (const char* call : {"exists", "read", "join"}) {
        EXPECT_EQ(r["refused"][call]["error"], too_long) << call;
    }

    // Nobody writes the pipe: its read is answered all the same.
    const auto& second = app.wait_for_reports(2, 90000);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1]["read"]["error"],
              "failed to read file at path: " + pipe.string() + " with error: not a regular file")
        << second[1].dump();
}

// The host knows the origin of a view's top-level page, not which frame posted a message: a
// frame inside a page, whatever its origin, finds no handler to post to; the page itself does.
TEST_F(AppHostTest, AFrameInsideAPageHasNoWayToTheHost) {
    // The frame has the page's own origin, which is what allows the page to look into its window
    // and report what it finds. The check waits for onload, so it sees the loaded document and not
    // the empty one before it.
    AppHost app(page_script(R"JS(
        const frame = document.createElement('iframe');
        frame.src = '/index.html';
        await new Promise((done) => { frame.onload = done; document.body.appendChild(frame); });
        const handlers = (w) => typeof (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.tarn);
        report({ page: handlers(window), frame: handlers(frame.contentWindow), settings: await attempt('get_settings', {}) });
    )JS"),
                root);
    app.open("main");
    const auto& reports = app.wait_for_reports(1);
    ASSERT_EQ(reports.size(), 1u) << "the page never reported";
    ASSERT_FALSE(reports[0].contains("scriptError")) << reports[0]["scriptError"];
    EXPECT_EQ(reports[0]["page"], "object");
    // Also the result when the frame has no webkit object at all, since the chain of && stops at
    // the first missing part.
    EXPECT_EQ(reports[0]["frame"], "undefined");
    EXPECT_EQ(reports[0]["settings"]["ok"], (base::Json{{"autoSave", true}}));
}

// Each renewed page runs again in its own window, the first window's too, while the other's
// page lives on beside it.
TEST_F(AppHostTest, RenewedPagesRunAgainInTheirOwnWindows) {
    AppHost app(page_script(R"JS(
        report({ label: tarn.label, settings: await attempt('get_settings', {}) });
    )JS"),
                root);
    for (const char* label : {"main", "overlay-1"}) app.open(label);
    ASSERT_EQ(app.wait_for_reports(2).size(), 2u);
    for (const char* label : {"main", "overlay-1", "main"}) {
        // Asking for 0 reports returns at once and gives the count so far. The wait below then
        // needs one more, so an old report cannot pass for the renewed page's.
        const size_t before = app.wait_for_reports(0).size();
        ASSERT_TRUE(app.host().renew_page(label).ok()) << label;
        const auto& reports = app.wait_for_reports(before + 1);
        // Exactly one more: a second report by this point would mean that the other window's page
        // had run again too.
        ASSERT_EQ(reports.size(), before + 1) << label << " never reported again";
        EXPECT_EQ(reports.back()["label"], label);
        EXPECT_EQ(reports.back()["settings"]["ok"], (base::Json{{"autoSave", true}}));
    }
}

TEST_F(AppHostTest, WindowWithoutAGrantIsRefusedServicesButKeepsAppCommands) {
    AppHost app(page_script(R"JS(
        report({
          label: tarn.label,
          listen: await attempt('event.listen', { event: 'shortcut-triggered' }),
          settings: await attempt('get_settings', {}),
        });
    )JS"),
                root);
    // This label gets no services from the default access list, unlike main and overlay-9 above.
    // The router's commands do not depend on that grant, so get_settings still answers.
    app.open("popup");
    const auto& reports = app.wait_for_reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["listen"]["error"], "Command event.listen not allowed by ACL");
    EXPECT_EQ(reports[0]["settings"]["ok"], (base::Json{{"autoSave", true}}));
}

// A 1x1 PNG picture.
const unsigned char kPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST_F(AppHostTest, AssetUrlsShowOnlyPicturesOfOurOwnFolders) {
    // The paths go into the script, so they are needed before the host is built. The captures
    // folder has to be the same one that folders_under names.
    const fs::path captures = root / "run/tarn-screenshot-captures";
    const fs::path home = root / "home";
    fs::create_directories(captures);
    for (const fs::path& file : {captures / "region one.png", home / "outside.png"}) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(kPixelPng), sizeof(kPixelPng));
    }
    fs::create_symlink(home / "outside.png", captures / "link.png");
    const std::string script = page_script(
        "const load = (path) => new Promise((done) => { const img = new Image(); "
        "img.onload = () => done(img.naturalWidth); img.onerror = () => done('refused'); "
        "img.src = 'asset://localhost/' + encodeURIComponent(path); }); "
        "report({ inside: await load('" +
        (captures / "region one.png").string() +
        "'), "
        "outside: await load('" +
        (home / "outside.png").string() +
        "'), "
        "escape: await load('" +
        (captures / "../../home/outside.png").string() +
        "'), "
        "link: await load('" +
        (captures / "link.png").string() + "') });");
    AppHost app(script, root);
    app.open("main");
    const auto& reports = app.wait_for_reports(1);
    ASSERT_EQ(reports.size(), 1u);
    // The script reports the picture's natural width, so 1 means the 1x1 PNG was really decoded.
    // The space in its name also shows that an encoded path is decoded on the way.
    EXPECT_EQ(reports[0]["inside"], 1);
    EXPECT_EQ(reports[0]["outside"], "refused");
    EXPECT_EQ(reports[0]["escape"], "refused");
    EXPECT_EQ(reports[0]["link"], "refused");
}

// Returns the program's exit code, or -1 when a signal ended it. The first argument is the path to
// run, used as it stands without a search through PATH.
int run_program(const std::vector<std::string>& args, const fs::path& runtime_dir) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit ends the child without running the exit handlers it
        // inherited from the test program, and 127 is the shell's usual code for a command that
        // could not be run.
        _exit(127);
    }
    int status = 0;
    // Keep our main loop turning while the child talks to our socket.
    while (waitpid(child, &status, WNOHANG) == 0) {
        // Blocking in waitpid instead could leave both sides waiting: the child for an answer, and
        // work queued for this main loop for its turn.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AppHostTest, SecondLaunchHandsOverItsCaptureRequestOrShowsTheMainWindow) {
    AppHost app(page_script(R"JS(
        await tarn.invoke('event.listen', { event: 'shortcut-triggered' });
        tarn.addListener('shortcut-triggered', (e) => report({ event: e.event, mode: e.payload }));
        report({ ready: true });
    )JS"),
                root);
    const fs::path runtime_dir = root / "run";
    // The child finds this socket through the XDG_RUNTIME_DIR that run_program sets, so folder and
    // file name must be the ones the program itself uses. The run folder exists because the host
    // has made the captures folder inside it.
    auto instance = platform::linux_desktop::SingleInstance::acquire(
        runtime_dir / "com.tarn.screenshot.sock", {{"tarn"}, "/"});
    ASSERT_TRUE(instance.ok()) << instance.error();
    // A good result can still carry no instance, so both are checked before it is used.
    ASSERT_TRUE(instance->instance);
    instance->instance->listen([&app](platform::linux_desktop::SecondLaunch launch) {
        // The launch is handed to the main loop, where the windows are worked on, and moves into
        // the task because the handler may return first. The instance is declared after app and so
        // is destroyed before it, which matters because the handler keeps a reference to app.
        app.host().run_on_main([&app, launch = std::move(launch)] {
            app::on_second_instance(app.host(), app.host(), launch.args);
        });
    });
    app.open("main");
    // The page reports ready only after it has begun to listen; a launch sent earlier could find
    // nobody to receive its event.
    ASSERT_EQ(app.wait_for_reports(1).size(), 1u);

    EXPECT_EQ(run_program({TARN_PROGRAM_PATH, "--capture=window"}, runtime_dir), 0);
    const auto& reports = app.wait_for_reports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1]["event"], "shortcut-triggered");
    EXPECT_EQ(reports[1]["mode"], "window");

    // Hidden first, so that becoming visible again can only come from the second launch.
    ASSERT_TRUE(app.host().hide("main").ok());
    EXPECT_FALSE(app.host().is_visible("main"));
    EXPECT_EQ(run_program({TARN_PROGRAM_PATH}, runtime_dir), 0);
    const gint64 deadline = g_get_monotonic_time() + 5'000'000;
    // The child may have ended before the main loop gets to show the window, so visibility is
    // polled for up to 5 seconds. No report comes in this case, so wait_for_reports would not do.
    while (!app.host().is_visible("main") && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    EXPECT_TRUE(app.host().is_visible("main"));
}

}  // namespace
}  // namespace tarn::testing
