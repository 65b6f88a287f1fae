#include "host/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <filesystem>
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

void on_response(gpointer dialog, int response, gpointer data) {
    answer(*static_cast<Pending*>(data), dialog, response);
    if (GTK_IS_NATIVE_DIALOG(dialog)) {
        g_object_unref(dialog);  // The reference taken when it was made.
    } else {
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

GtkFileChooserNative* new_file_chooser(const std::string& title, GtkWindow* parent,
                                       GtkFileChooserAction action, const char* accept) {
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(valid_utf8(title).c_str(), parent, action, accept, "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(native), TRUE);
    return native;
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
    GtkWidget* dialog = GTK_WIDGET(g_object_new(
        GTK_TYPE_MESSAGE_DIALOG, "message-type", message_type(options.kind, with_cancel), "buttons",
        GTK_BUTTONS_NONE, "text", valid_utf8(options.message).c_str(), "use-markup", FALSE, "title",
        valid_utf8(options.title).c_str(), nullptr));
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    }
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

}  // namespace

void GtkDialogs::pick_folder(const FolderDialogOptions& options, PathDone done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        GtkFileChooserNative* native =
            new_file_chooser(options.title, shown_parent(window_of, options.parent),
                             GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
        on_response_do(native, [done](gpointer dialog, int response) {
            if (done) done(chosen_path(dialog, response, "pick folder"));
        });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    });
}

void GtkDialogs::save_file(const SaveDialogOptions& options, PathDone done) {
    main_thread_.run_on_main([options, done = std::move(done), window_of = window_of_] {
        GtkFileChooserNative* native =
            new_file_chooser(options.title, shown_parent(window_of, options.parent),
                             GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        if (Status added = add_filters(chooser, options.filters); !added) {
            g_object_unref(native);
            complete_later([done, error = std::move(added).take_error()] {
                if (done) done(error);
            });
            return;
        }
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        start_at(chooser, options.default_path);
        on_response_do(native, [done](gpointer dialog, int response) {
            if (done) done(chosen_path(dialog, response, "save file"));
        });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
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
