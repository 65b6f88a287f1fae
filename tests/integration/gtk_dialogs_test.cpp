/*
 * Opens real GTK dialogs through GtkDialogs, answers them with keystrokes from xdotool and checks
 * what the callbacks receive. A test makes its call inside open(), waits until the dialog has the
 * focus, types a key, then pumps the loop until the callback has set a local variable. Meanwhile
 * the fixture's 5 ms timer counts the loop's turns and records a dialog that blocks it, which the
 * destructor reports. The overlay test asks the X server itself about focus and stacking order,
 * since a window manager has no hand in an override-redirect window.
 */
#include "host/gtk/gtk_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/gtk/gtk_host.h"
#include "loop_pump.h"
// Last: Xlib defines macros (Status, None) that clash with names of ours.
#include <gdk/gdkx.h>
#undef Status

namespace tarn::testing {
namespace {

// A shown window labelled "main" for the dialogs to belong to, and a timer that notices a
// dialog blocking the loop: one that keeps the call from returning or runs a nested loop.
class GtkDialogsTest : public ::testing::Test {
  protected:
    GtkDialogsTest() {
        parent_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(parent_), "dialog parent");
        gtk_widget_show(parent_);
        // The timer is handed this object, so the destructor has to remove it before the fixture
        // is gone.
        timer_ = g_timeout_add(5, on_tick, this);
    }
    ~GtkDialogsTest() override {
        EXPECT_FALSE(blocked_) << "a dialog blocked the main loop";
        g_source_remove(timer_);
        gtk_widget_destroy(parent_);
    }

    // Our dialog titled `title` once it has the focus and the loop has turned a few more times
    // with it open; nullptr when it never came.
    GtkWindow* wait_for(const std::string& title) {
        GtkWindow* dialog = nullptr;
        int ticks_open = -1;
        const bool ready = pump_until([&] {
            if (!dialog) {
                dialog = find_window(title);
                if (dialog) ticks_open = ticks_;
            }
            // The count starts when the window is first seen: found at tick 7, it is ready at tick
            // 9 at the earliest. Those extra ticks give on_tick the chance to notice a nested loop
            // that began with the dialog.
            return dialog && gtk_window_is_active(dialog) && ticks_ >= ticks_open + 2;
        });
        if (!ready) ADD_FAILURE() << "dialog \"" << title << "\" never got the focus";
        return ready ? dialog : nullptr;
    }

    // Types `key` into the focused window, as a user would.
    static void press(const std::string& key) {
        ProcessResult typed = run_pumping({"xdotool", "key", "--clearmodifiers", key});
        EXPECT_TRUE(typed.exited && typed.exit_code == 0);
    }

    static GtkWindow* find_window(const std::string& title) {
        GtkWindow* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next) {
            GtkWindow* window = GTK_WINDOW(it->data);
            const char* its_title = gtk_window_get_title(window);
            // A window without a title gives null here, and a dialog that is built but hidden must
            // not count as open.
            if (its_title && title == its_title && gtk_widget_get_mapped(GTK_WIDGET(window))) {
                found = window;
            }
        }
        g_list_free(windows);
        return found;
    }

    // Makes one dialog call; it has to return while its dialog is still open.
    template <class Call>
    void open(Call call) {
        // The flag is up only during the call itself. Ticks come from the loop, so a tick that
        // sees it proves the call is running a loop of its own.
        calling_ = true;
        call();
        calling_ = false;
    }

    static gboolean on_tick(gpointer self) {
        auto* test = static_cast<GtkDialogsTest*>(self);
        ++test->ticks_;
        // Two signs, as each misses a case. A loop run inside the call from a test body has depth
        // 1, because nothing was being dispatched, and only calling_ gives it away. A loop started
        // later from within a callback has depth 2 or more.
        if (test->calling_ || g_main_depth() > 1) {
            test->blocked_ = true;
            // Nobody would answer the blocking dialog; end it so the test fails instead of hanging.
            GList* windows = gtk_window_list_toplevels();
            for (GList* it = windows; it; it = it->next) {
                if (GTK_IS_DIALOG(it->data)) {
                    gtk_dialog_response(GTK_DIALOG(it->data), GTK_RESPONSE_NONE);
                }
            }
            g_list_free(windows);
        }
        return G_SOURCE_CONTINUE;
    }

    host::gtk::GtkHost host_{host::gtk::HostOptions{}};
    GtkWidget* parent_ = nullptr;
    // An override-redirect window as the overlays are, once a test makes one.
    GtkWidget* overlay_ = nullptr;
    // overlay_ is read each time the lookup runs, so one that a test sets later is found. Unknown
    // labels, and "overlay" before one exists, give nullptr.
    host::gtk::GtkDialogs dialogs_{host_, [this](const std::string& label) {
                                       if (label == "main") return parent_;
                                       return label == "overlay" ? overlay_ : nullptr;
                                   }};
    guint timer_ = 0;
    int ticks_ = 0;
    bool calling_ = false;
    bool blocked_ = false;
};

// Joins the text of the labels under `widget`, depth first; a widget that is neither label nor
// container adds nothing. gtk_label_get_text() returns what is displayed, without markup tags or
// mnemonic underscores, so text that was parsed as either comes back changed.
std::string shown_text(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
    std::string text;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it; it = it->next) text += shown_text(GTK_WIDGET(it->data));
        g_list_free(children);
    }
    return text;
}

TEST_F(GtkDialogsTest, AskAnswersWhatTheUserPressedWithoutBlockingTheLoop) {
    const struct {
        const char* key;
        bool confirmed;
    } cases[] = {{"Return", true}, {"Escape", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<bool> answer;
        // Counted apart from the value, because a second call with the same answer would leave
        // `answer` looking right.
        int answers = 0;
        host::MessageDialogOptions options;
        options.title = "Confirm Delete";
        // The percent signs would be misread if this were used as a printf format, and the tags
        // would vanish if it were read as markup.
        options.message = "Delete 50% of <b>%s</b>?";
        options.kind = host::MessageKind::warning;
        // Read as a mnemonic, the underscore would be dropped and the button would show
        // "Deleteall".
        options.ok_label = "Delete_all";
        options.parent = "main";
        open([&] {
            dialogs_.ask(options, [&](bool confirmed) {
                answer = confirmed;
                ++answers;
            });
        });
        EXPECT_FALSE(answer) << "answered before the user did";

        GtkWindow* dialog = wait_for("Confirm Delete");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(parent_));
        EXPECT_TRUE(gtk_window_get_modal(dialog));
        const std::string text = shown_text(GTK_WIDGET(dialog));
        EXPECT_NE(text.find("Delete 50% of <b>%s</b>?"), std::string::npos) << text;
        EXPECT_NE(text.find("Delete_all"), std::string::npos) << text;
        press(c.key);

        ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.confirmed);
        // Lets the loop run dry, so that a second answer or a late close would have happened
        // before the two checks below.
        pump_until([] { return !g_main_context_pending(nullptr); });
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(find_window("Confirm Delete")) << "the dialog stayed open";
    }
}

TEST_F(GtkDialogsTest, MessageCompletesWhenDismissed) {
    bool dismissed = false;
    host::MessageDialogOptions options;
    options.title = "Capture failed";
    options.message = "No monitor found";
    options.kind = host::MessageKind::error;
    open([&] { dialogs_.message(options, [&] { dismissed = true; }); });
    ASSERT_TRUE(wait_for("Capture failed"));
    press("Return");
    EXPECT_TRUE(pump_until([&] { return dismissed; }));
}

TEST_F(GtkDialogsTest, FileChoosersAnswerAnAbsolutePathOrNothing) {
    gchar* made = g_dir_make_tmp("tarn-dialogs-XXXXXX", nullptr);
    ASSERT_TRUE(made);
    const std::filesystem::path folder = made;
    g_free(made);
    const std::string target = (folder / "shot.png").string();
    // Not where the program was started: in the nearest folder that exists.
    const std::string in_missing_folder = (folder / "gone" / "deeper" / "shot.png").string();

    // An expected nullopt stands for a cancel. The second case expects `target` because neither
    // "gone" nor "deeper" exists, which leaves the temporary folder as the nearest one, with the
    // file name kept.
    const struct {
        const char* name;
        bool folder_pick;
        const char* key;
        std::optional<std::string> expected;
        std::string default_path;
    } cases[] = {
        {"save accepted", false, "Return", target, target},
        {"save into a missing folder", false, "Return", target, in_missing_folder},
        {"save cancelled", false, "Escape", std::nullopt, target},
        {"folder cancelled", true, "Escape", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three layers: the outer optional says that the callback ran, the Result that the dialog
        // worked, the inner optional that a path was picked. A cancel is therefore set, successful
        // and empty.
        std::optional<Result<std::optional<std::string>>> chosen;
        auto done = [&](Result<std::optional<std::string>> result) { chosen = std::move(result); };
        if (c.folder_pick) {
            open([&] { dialogs_.pick_folder({"Pick a folder", "main"}, done); });
        } else {
            host::SaveDialogOptions options;
            options.title = "Save screenshot";
            options.default_path = c.default_path;
            options.filters = {{"PNG image", {"png"}}};
            options.parent = "main";
            open([&] { dialogs_.save_file(options, done); });
        }
        ASSERT_TRUE(wait_for(c.folder_pick ? "Pick a folder" : "Save screenshot"));
        press(c.key);
        ASSERT_TRUE(pump_until([&] { return chosen.has_value(); }));
        ASSERT_TRUE(*chosen) << chosen->error();
        EXPECT_EQ(chosen->value(), c.expected);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(GtkDialogsTest, SaveRefusesAnUnusableFilterWithoutOpening) {
    std::optional<Result<std::optional<std::string>>> chosen;
    host::SaveDialogOptions options;
    options.title = "Save screenshot";
    options.filters = {{"Pictures", {"png", "../x"}}};
    open([&] { dialogs_.save_file(options, [&](auto result) { chosen = std::move(result); }); });
    // Even a refusal arrives from the loop afterwards, so a caller sees the same order as with a
    // dialog that opened.
    EXPECT_FALSE(chosen) << "completed before the call returned";
    ASSERT_TRUE(pump_until([&] { return chosen.has_value(); }));
    ASSERT_FALSE(*chosen);
    EXPECT_EQ(chosen->error(), "Failed to open save dialog: invalid file extension \"../x\"");
    EXPECT_FALSE(find_window("Save screenshot"));
}

// Needs a realised widget, as GTK has no X window before that; the callers pass windows already
// known to be mapped.
Window x_window(GtkWidget* widget) {
    return GDK_WINDOW_XID(gtk_widget_get_window(widget));
}

Window x_focus() {
    Window focus = 0;
    int revert = 0;
    // Asks the server rather than GTK, as the keys go where the server says. With no focus window
    // the result is 0 (None) or 1 (PointerRoot), which matches no window of ours.
    XGetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &focus, &revert);
    return focus;
}

// Where each window is in the screen's stacking order, counted from the bottom; -1 when it is not
// a child of the root (a managed window's frame is, in its place).
int stacking_place(Window window) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    if (children) XFree(children);
    // Up to the root's child that holds it.
    while (parent != root && parent != 0) {
        // A managed window sits inside a frame, so the climb goes from the window to the frame,
        // whose parent is the root, and stops with the frame in `window`. An override-redirect
        // window is the root's child already and skips the loop.
        window = parent;
        XQueryTree(display, window, &root, &parent, &children, &count);
        if (children) XFree(children);
    }
    // The server lists children from the bottom up, so the index is the place: in a list of three,
    // the topmost has place 2.
    XQueryTree(display, root, &root, &parent, &children, &count);
    int place = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == window) place = static_cast<int>(i);
    }
    if (children) XFree(children);
    return place;
}

TEST_F(GtkDialogsTest, ADialogOfAnOverlayShowsAboveItTakesTheKeysAndGivesThemBack) {
    gchar* made = g_dir_make_tmp("tarn-dialogs-XXXXXX", nullptr);
    ASSERT_TRUE(made);
    const std::filesystem::path folder = made;
    g_free(made);
    // The overlay: override-redirect over the screen, above the managed window, holding the keys.
    overlay_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(overlay_), "overlay");
    gtk_window_move(GTK_WINDOW(overlay_), 0, 0);
    gtk_window_resize(GTK_WINDOW(overlay_), 1000, 700);
    // A group of its own keeps GTK's modal grabs in other windows' dialogs away from the overlay.
    // The window holds the group, so our reference can go.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(overlay_));
    g_object_unref(group);
    gtk_widget_show(overlay_);
    // X refuses the focus to a window that is not viewable, so XSetInputFocus has to wait for
    // this.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(overlay_); }));
    gdk_window_raise(gtk_widget_get_window(overlay_));
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), x_window(overlay_),
                   RevertToParent, CurrentTime);
    ASSERT_TRUE(pump_until([&] { return x_focus() == x_window(overlay_); }));

    const struct {
        const char* name;
        const char* title;
        bool save;
    } cases[] = {{"the save dialog", "Save Screenshot", true},
                 {"a message box", "Save failed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Result<std::optional<std::string>>> chosen;
        bool dismissed = false;
        if (c.save) {
            host::SaveDialogOptions options;
            options.title = c.title;
            options.default_path = (folder / "shot.png").string();
            options.filters = {{"PNG Image", {"png"}}};
            options.parent = "overlay";
            open([&] {
                dialogs_.save_file(options, [&](auto result) { chosen = std::move(result); });
            });
        } else {
            host::MessageDialogOptions options;
            options.title = c.title;
            options.message = "Failed to save screenshot: the folder is a file";
            options.kind = host::MessageKind::error;
            options.parent = "overlay";
            open([&] { dialogs_.message(options, [&] { dismissed = true; }); });
        }
        GtkWindow* dialog = nullptr;
        ASSERT_TRUE(pump_until([&] {
            dialog = find_window(c.title);
            return dialog && x_focus() == x_window(GTK_WIDGET(dialog));
        })) << "the dialog never took the keyboard";
        EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(overlay_));
        EXPECT_TRUE(gtk_window_get_modal(dialog));
        EXPECT_GT(stacking_place(x_window(GTK_WIDGET(dialog))), stacking_place(x_window(overlay_)))
            << "the dialog is under the overlay";
        // No window manager keeps it on the screen: it lies wholly on the overlay.
        int x = 0, y = 0;
        // The origin is in root coordinates, which are the overlay's too, as it lies at 0, 0. A
        // dialog 600 wide at x 200 ends at 800, inside the 1000.
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog)), &x, &y);
        const int width = gdk_window_get_width(gtk_widget_get_window(GTK_WIDGET(dialog)));
        const int height = gdk_window_get_height(gtk_widget_get_window(GTK_WIDGET(dialog)));
        EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= 1000 && y + height <= 700)
            << "the dialog at " << x << ", " << y << " size " << width << " x " << height
            << " leaves the overlay";
        if (c.save) {
            // Typed over the offered name, the dialog answers what was typed.
            press("ctrl+a");
            ProcessResult typed = run_pumping({"xdotool", "type", "--delay", "20", "mine.png"});
            EXPECT_TRUE(typed.exited && typed.exit_code == 0);
            // Keystrokes arrive one by one; pressing Return before the last one is in would answer
            // with a part of the name, or the old one.
            ASSERT_TRUE(pump_until([&] {
                gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
                const bool done = name && std::string(name) == "mine.png";
                g_free(name);
                return done;
            })) << "the typed name did not reach the dialog";
        }
        press("Return");
        ASSERT_TRUE(pump_until([&] { return chosen.has_value() || dismissed; }));
        if (c.save) {
            ASSERT_TRUE(*chosen) << chosen->error();
            EXPECT_EQ(chosen->value(), (folder / "mine.png").string());
        }
        // The focus goes back when the dialog closes, so the closing is awaited before the focus
        // is compared.
        EXPECT_TRUE(pump_until([&] { return !find_window(c.title); })) << "the dialog stayed";
        EXPECT_EQ(x_focus(), x_window(overlay_)) << "the keyboard did not come back to the overlay";
    }
    gtk_widget_destroy(overlay_);
    // The lookup in dialogs_ reads this pointer and must not find a destroyed window.
    overlay_ = nullptr;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarn::testing
