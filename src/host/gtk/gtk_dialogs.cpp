#include "host/gtk/gtk_dialogs.h"

// Xlib spells its own result type with a macro that would hide ours.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#undef Status

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace tarn::host::gtk {

namespace {

using PathResult = Result<std::optional<std::string>>;

// The answer of one open dialog. It lives as long as the dialog's "response" handler, so a
// dialog destroyed without an answer still completes, as cancelled.
struct Pending {
    std::function<void(gpointer dialog, int response)> finish;
    bool answered = false;
};

void answer(Pending& pending, gpointer dialog, int response) {
    if (pending.answered) return;
    pending.answered = true;
    if (pending.finish) pending.finish(dialog, response);
}

// A window the window manager does not manage (an overlay, override-redirect above every window
// it stacks) gets no focus from it and hides every window it stacks: a dialog of such a window is
// one of the same kind, raised above it, and the keyboard moves between them by our hand.
bool is_unmanaged(GtkWindow* window) {
    return window && gtk_window_get_window_type(window) == GTK_WINDOW_POPUP;
}

void give_keyboard(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window || !gtk_widget_get_mapped(window)) return;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_window), RevertToParent,
                   CurrentTime);
    gdk_display_flush(display);
    gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean on_unmanaged_dialog_mapped(GtkWidget* dialog, GdkEvent*, gpointer) {
    gdk_window_raise(gtk_widget_get_window(dialog));
    give_keyboard(dialog);
    return FALSE;
}

// The type a dialog of `parent` is made with (a construct-only property).
GtkWindowType dialog_type(GtkWindow* parent) {
    return is_unmanaged(parent) ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL;
}

// Ties a dialog to its parent, modal to it; one of an unmanaged parent is centred on it and
// takes the keyboard once shown.
void belong_to(GtkWidget* dialog, GtkWindow* parent) {
    if (!parent) return;
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (!is_unmanaged(parent)) return;
    // No window manager keeps it on the screen: it stays inside the overlay, a margin from its
    // edges.
    int width = 0;
    int height = 0;
    gtk_window_get_size(parent, &width, &height);
    GdkGeometry limits{};
    limits.max_width = std::max(width - 48, 200);
    limits.max_height = std::max(height - 48, 150);
    gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &limits, GDK_HINT_MAX_SIZE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    g_signal_connect(dialog, "map-event", G_CALLBACK(on_unmanaged_dialog_mapped), nullptr);
}

// Before an unmanaged dialog goes, its parent takes the keyboard back: once the focused window is
// gone the focus would fall to the root window, and no window manager hands it on to an overlay.
void return_keyboard(GtkWindow* dialog) {
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    if (is_unmanaged(dialog) && is_unmanaged(parent)) give_keyboard(GTK_WIDGET(parent));
}

void on_response(gpointer dialog, int response, gpointer data) {
    answer(*static_cast<Pending*>(data), dialog, response);
    if (GTK_IS_NATIVE_DIALOG(dialog)) {
        g_object_unref(dialog);  // The reference taken when it was made.
    } else {
        return_keyboard(GTK_WINDOW(dialog));
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }
}

void on_response_gone(gpointer data, GClosure*) {
    auto* pending = static_cast<Pending*>(data);
    answer(*pending, nullptr, GTK_RESPONSE_DELETE_EVENT);
    delete pending;
}

void on_response_do(gpointer dialog, std::function<void(gpointer, int)> finish) {
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new Pending{std::move(finish)}, on_response_gone, GConnectFlags{});
}

// Page-supplied texts may be any bytes; GTK wants UTF-8.
std::string valid_utf8(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}

// A button label shown as written: an underscore is no mnemonic.
std::string button_label(const std::string& label, const char* fallback) {
    if (label.empty()) return fallback;
    std::string out;
    for (char c : valid_utf8(label)) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

// Runs fn on a later turn of the loop: run_on_main runs inline on the main thread, and a
// completion must never come before the call that asked for it has returned.
void complete_later(std::function<void()> fn) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GtkWindow* shown_parent(const WindowLookup& window_of, const std::string& label) {
    if (label.empty() || !window_of) return nullptr;
    GtkWidget* window = window_of(label);
    // Tied to a hidden window (the main window while in the tray) a dialog would be hidden or
    // placed with it.
    if (!window || !GTK_IS_WINDOW(window) || !gtk_widget_get_visible(window)) return nullptr;
    return GTK_WINDOW(window);
}

PathResult chosen_path(gpointer dialog, int response, const char* what) {
    if (response != GTK_RESPONSE_ACCEPT || !dialog) return std::optional<std::string>{};
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (!name || !g_path_is_absolute(name)) {
        g_free(name);
        return fail(std::string("Failed to ") + what + ": the chosen place is not a local path");
    }
    std::string path = name;
    g_free(name);
    return std::optional<std::string>(std::move(path));
}

// "png", ".png" and "*.png" all become "*.[pP][nN][gG]": file names match whatever their case.
Result<std::string> extension_pattern(const std::string& extension) {
    std::string bare = extension;
    if (bare.rfind("*.", 0) == 0) {
        bare.erase(0, 2);
    } else if (bare.rfind(".", 0) == 0) {
        bare.erase(0, 1);
    }
    if (bare == "*") return std::string("*");
    if (bare.empty() || bare.find_first_of("/\\*?[]") != std::string::npos) {
        return fail("Failed to open save dialog: invalid file extension \"" + extension + "\"");
    }
    std::string pattern = "*.";
    for (char c : bare) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

Status add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        if (filter.extensions.empty()) {
            return fail("Failed to open save dialog: the file filter \"" + filter.name +
                        "\" has no extensions");
        }
        std::vector<std::string> patterns;
        for (const std::string& extension : filter.extensions) {
            auto pattern = extension_pattern(extension);
            if (!pattern) return std::move(pattern).take_error();
            patterns.push_back(std::move(*pattern));
        }
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, valid_utf8(filter.name).c_str());
        for (const std::string& pattern : patterns)
            gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // Takes the floating reference.
    }
    return {};
}

// A folder opens the dialog there; a file path opens its folder with its name filled in; a
// relative path only gives the name. Where that folder is missing the dialog opens in the
// nearest folder above it that exists, not wherever the program was started.
void start_at(GtkFileChooser* chooser, const std::string& default_path) {
    if (default_path.empty()) return;
    const std::filesystem::path path(default_path);
    std::error_code error;
    if (path.is_absolute() && std::filesystem::is_directory(path, error)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (path.is_absolute()) {
        std::filesystem::path folder = path.parent_path();
        while (!std::filesystem::is_directory(folder, error) && folder != folder.parent_path()) {
            folder = folder.parent_path();
        }
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    if (path.has_filename()) {
        gtk_file_chooser_set_current_name(chooser, valid_utf8(path.filename().string()).c_str());
    }
}

// The desktop's own chooser (GtkFileChooserNative), or for an unmanaged parent GTK's chooser
// dialog, which can be stacked above it: the desktop's may be another program's window.
gpointer new_file_chooser(const std::string& title, GtkWindow* parent, GtkFileChooserAction action,
                          const char* accept) {
    if (is_unmanaged(parent)) {
        GtkWidget* dialog =
            GTK_WIDGET(g_object_new(GTK_TYPE_FILE_CHOOSER_DIALOG, "type", GTK_WINDOW_POPUP, "title",
                                    valid_utf8(title).c_str(), "action", action, nullptr));
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), accept, GTK_RESPONSE_ACCEPT);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        belong_to(dialog, parent);
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
        return dialog;
    }
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(valid_utf8(title).c_str(), parent, action, accept, "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(native), TRUE);
    return native;
}

void show_chooser(gpointer chooser) {
    if (GTK_IS_NATIVE_DIALOG(chooser)) {
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    } else {
        gtk_window_present(GTK_WINDOW(chooser));
    }
}

void discard_chooser(gpointer chooser) {
    if (GTK_IS_NATIVE_DIALOG(chooser)) {
        g_object_unref(chooser);
    } else {
        gtk_widget_destroy(GTK_WIDGET(chooser));
    }
}

GtkMessageType message_type(MessageKind kind, bool question) {
    switch (kind) {
        case MessageKind::warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::error:
            return GTK_MESSAGE_ERROR;
        case MessageKind::info:
            break;
    }
    return question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

void open_message(const MessageDialogOptions& options, GtkWindow* parent, bool with_cancel,
                  std::function<void(int)> done) {
    // The text goes in as a property, never as a format string or markup.
    GtkWidget* dialog = GTK_WIDGET(
        g_object_new(GTK_TYPE_MESSAGE_DIALOG, "type", dialog_type(parent), "message-type",
                     message_type(options.kind, with_cancel), "buttons", GTK_BUTTONS_NONE, "text",
                     valid_utf8(options.message).c_str(), "use-markup", FALSE, "title",
                     valid_utf8(options.title).c_str(), nullptr));
    belong_to(dialog, parent);
    if (with_cancel) {
        gtk_dialog_add_button(GTK_DIALOG(dialog),
                              button_label(options.cancel_label, "_Cancel").c_str(),
                              GTK_RESPONSE_CANCEL);
    }
    GtkWidget* ok = gtk_dialog_add_button(
        GTK_DIALOG(dialog), button_label(options.ok_label, "_OK").c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_focus(ok);
    on_response_do(dialog, [done = std::move(done)](gpointer, int response) { done(response); });
    gtk_window_present(GTK_WINDOW(dialog));
}

// GTK's own question before a file is replaced is a managed window, which an unmanaged chooser
// would hide: the chooser asks with a box of its own kind instead, and on a yes accepts again.
GtkFileChooserConfirmation on_confirm_overwrite(GtkFileChooser* chooser, gpointer) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    const std::string path = name ? name : "";
    g_free(name);
    auto* agreed = static_cast<std::string*>(g_object_get_data(G_OBJECT(chooser), "tarn-replace"));
    if (agreed && *agreed == path) return GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME;
    MessageDialogOptions options;
    options.message = "A file named \u201c" + std::filesystem::path(path).filename().string() +
                      "\u201d already exists. Do you want to replace it?";
    options.kind = MessageKind::warning;
    options.ok_label = "Replace";
    auto chooser_ref = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    g_weak_ref_init(chooser_ref.get(), chooser);
    open_message(options, GTK_WINDOW(chooser), true, [chooser_ref, path](int response) {
        gpointer still = g_weak_ref_get(chooser_ref.get());
        if (!still) return;
        if (response == GTK_RESPONSE_OK) {
            g_object_set_data_full(G_OBJECT(still), "tarn-replace", new std::string(path),
                                   [](gpointer data) { delete static_cast<std::string*>(data); });
            GtkWidget* accept =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(still), GTK_RESPONSE_ACCEPT);
            if (accept) gtk_button_clicked(GTK_BUTTON(accept));
        }
        g_object_unref(still);
    });
    return GTK_FILE_CHOOSER_CONFIRMATION_SELECT_AGAIN;
}

void confirm_overwrite(gpointer chooser) {
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    if (!GTK_IS_NATIVE_DIALOG(chooser) && is_unmanaged(GTK_WINDOW(chooser))) {
        g_signal_connect(chooser, "confirm-overwrite", G_CALLBACK(on_confirm_overwrite), nullptr);
    }
}

}  // namespace

void GtkDialogs::pick_folder(const FolderDialogOptions& options, PathDone done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        gpointer chooser = new_file_chooser(options.title, shown_parent(window_of, options.parent),
                                            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
        on_response_do(chooser, [done](gpointer dialog, int response) {
            if (done) done(chosen_path(dialog, response, "pick folder"));
        });
        show_chooser(chooser);
    });
}

void GtkDialogs::save_file(const SaveDialogOptions& options, PathDone done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        gpointer made = new_file_chooser(options.title, shown_parent(window_of, options.parent),
                                         GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(made);
        if (Status added = add_filters(chooser, options.filters); !added) {
            discard_chooser(made);
            complete_later([done, error = std::move(added).take_error()] {
                if (done) done(error);
            });
            return;
        }
        confirm_overwrite(made);
        start_at(chooser, options.default_path);
        on_response_do(made, [done](gpointer dialog, int response) {
            if (done) done(chosen_path(dialog, response, "save file"));
        });
        show_chooser(made);
    });
}

void GtkDialogs::ask(const MessageDialogOptions& options, std::function<void(bool)> done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        open_message(options, shown_parent(window_of, options.parent), true, [done](int response) {
            if (done) done(response == GTK_RESPONSE_OK);
        });
    });
}

void GtkDialogs::message(const MessageDialogOptions& options, std::function<void()> done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        open_message(options, shown_parent(window_of, options.parent), false, [done](int) {
            if (done) done();
        });
    });
}

}  // namespace tarn::host::gtk
