/*
 * Tests the dialog commands by registering the service on a fresh registry with fake dialogs and
 * calling the handlers by name, as a message from a page would. The fake answers inside the call,
 * so a reply can be checked as soon as the handler returns. The tests cover where a save dialog
 * opens, which paths the file scope admits after a pick, and how message boxes are held back and
 * released later. The scope starts without roots, so whatever it admits came from the dialog.
 */
#include "host/services/dialog_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/file_scope.h"
#include "host/service_registry.h"

namespace tarn::host::services {
namespace {

using namespace std::string_literals;

// Records the save dialogs it was asked to open; the user cancels each, or picks `answer`.
class FakeDialogs final : public Dialogs {
  public:
    // Leaves its callback uncalled, so a command that opened a folder dialog here would get no
    // reply.
    void pick_folder(const FolderDialogOptions&, PathDone) override {}
    // Calls back before returning; an empty `answer` plays the user who cancels.
    void save_file(const SaveDialogOptions& options, PathDone done) override {
        opened.push_back(options.default_path);
        done(answer);
    }
    void ask(const MessageDialogOptions& options, std::function<void(bool)> done) override {
        shown.push_back("ask " + options.message);
        done(true);
    }
    void message(const MessageDialogOptions& options, std::function<void()> done) override {
        shown.push_back("message " + options.message);
        done();
    }

    std::vector<std::string> opened;  // their default paths
    std::vector<std::string> shown;   // the message boxes, each answered at once
    std::optional<std::string> answer;
};

// A bare name, or none, opens in the Downloads folder, made when missing; a full path where it
// says; a NUL character is refused before any dialog opens.
TEST(DialogServiceTest, SaveStartsABareNameInTheDownloadsFolderAndRefusesANulCharacter) {
    const std::filesystem::path downloads =
        std::filesystem::path(::testing::TempDir()) / "dialog_service_test" / "Downloads";
    // Clears what an earlier run may have left, so that the check at the end proves the service
    // made the folder.
    std::filesystem::remove_all(downloads.parent_path());
    struct Case {
        std::string default_path;
        std::optional<std::string> error;  // none: the dialog opens at `opened`
        std::string opened;
    };
    // The s suffix on the last path keeps the characters after the NUL; a plain literal would end
    // there and turn the case into an ordinary valid path.
    const Case cases[] = {
        {"/home/u/Downloads/shot.png", {}, "/home/u/Downloads/shot.png"},
        {"shot.png", {}, (downloads / "shot.png").string()},
        {"", {}, downloads.string()},
        {"/home/u/Downloads/shot.png\0/../../.bashrc"s,
         "path /home/u/Downloads/shot.png\\0/../../.bashrc must not contain a NUL character", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.default_path);
        ServiceRegistry registry;
        FakeDialogs dialogs;
        FileScope scope({});
        register_dialog_service(registry, dialogs, scope, downloads);
        // Empty until the callback runs, which tells a missing reply apart from one that carries
        // an error.
        std::optional<Result<std::string>> reply;
        (*registry.find("dialog.save"))({"dialog.save", "main", {{"defaultPath", c.default_path}}},
                                        [&](Result<std::string> r) { reply = std::move(r); });
        ASSERT_TRUE(reply.has_value());
        if (c.error) {
            ASSERT_FALSE(reply->ok()) << **reply;
            EXPECT_EQ(reply->error(), *c.error);
            EXPECT_TRUE(dialogs.opened.empty());
        } else {
            ASSERT_TRUE(reply->ok()) << reply->error();
            // A cancelled dialog is a successful reply holding JSON null, not an error.
            EXPECT_EQ(**reply, "null");
            EXPECT_EQ(dialogs.opened, std::vector<std::string>{c.opened});
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(downloads));
}

TEST(DialogServiceTest, SaveAdmitsThePickedFileAndItWithAnOfferedExtension) {
    ServiceRegistry registry;
    FakeDialogs dialogs;
    dialogs.answer = "/srv/shots/x";
    FileScope scope({});
    register_dialog_service(registry, dialogs, scope, {});
    // Of the offered extensions, "jpg" counts as it stands and "*.webp" without its wildcard. The
    // bare "*" and the two with slashes must add nothing, since joined to the picked name they
    // could reach other files.
    const base::Json filters = base::Json::array(
        {{{"name", "JPG Image"}, {"extensions", {"jpg", "*.webp", "*", "../../.bashrc", "a/b"}}}});
    std::optional<Result<std::string>> reply;
    (*registry.find("dialog.save"))({"dialog.save", "main", {{"filters", filters}}},
                                    [&](Result<std::string> r) { reply = std::move(r); });
    ASSERT_TRUE(reply.has_value() && reply->ok());
    // The reply is JSON text, hence the quotes around the path.
    EXPECT_EQ(**reply, "\"/srv/shots/x\"");
    for (const char* admitted : {"/srv/shots/x", "/srv/shots/x.jpg", "/srv/shots/x.webp"}) {
        EXPECT_TRUE(scope.check(admitted).ok()) << admitted;
    }
    // The last of these has an offered extension but another name: a pick opens the picked name,
    // not the whole folder.
    for (const char* refused : {"/srv/shots/x.png", "/srv/shots/x.", "/srv/shots/x.*",
                                "/srv/shots/x../../.bashrc", "/srv/.bashrc", "/srv/shots/y.jpg"}) {
        EXPECT_FALSE(scope.check(refused).ok()) << refused;
    }
}

// A question and a message both wait while the holder keeps them, and each is answered once it
// is shown; what the holder passes over shows at once.
TEST(DialogServiceTest, MessageBoxesWaitWhileTheHolderKeepsThem) {
    ServiceRegistry registry;
    FakeDialogs dialogs;
    FileScope scope({});
    bool holding = true;
    std::vector<std::function<void()>> held;
    // The holder returns true when it has taken the box and will run `later` itself, and false to
    // have it shown right away.
    register_dialog_service(registry, dialogs, scope, {},
                            [&](const std::string& label, std::function<void()> later) {
                                if (!holding || label != "main") return false;
                                held.push_back(std::move(later));
                                return true;
                            });
    std::vector<std::string> replies;
    // Appends the reply's value, or its error text, so `replies` lists the answers in the order
    // they arrive.
    auto call = [&](const char* command, const char* label, const char* message) {
        (*registry.find(command))(
            {command, label, {{"message", message}}},
            [&](Result<std::string> r) { replies.push_back(r.ok() ? *r : r.error()); });
    };
    call("dialog.ask", "main", "Delete?");
    call("dialog.message", "main", "Capture failed");
    call("dialog.ask", "quick-editor", "Discard?");
    // Only the box of the other window got through; the two for "main" have neither been shown nor
    // answered.
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"ask Discard?"});
    EXPECT_EQ(replies, std::vector<std::string>{"true"});

    holding = false;
    // Running a held function shows its box and, through the fake, answers it too, so the replies
    // follow in the order the boxes were held.
    for (auto& later : held) later();
    EXPECT_EQ(dialogs.shown,
              (std::vector<std::string>{"ask Discard?", "ask Delete?", "message Capture failed"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"true", "true", "null"}));
    call("dialog.ask", "main", "Delete?");
    EXPECT_EQ(replies.back(), "true");
    // Still the two from before: the last question was passed over by the holder and went straight
    // to the dialog.
    EXPECT_EQ(held.size(), 2u);
}

}  // namespace
}  // namespace tarn::host::services
