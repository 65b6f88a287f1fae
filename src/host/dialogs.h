#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tarn::host {

struct FileFilter {
    std::string name;                     // "PNG image"
    std::vector<std::string> extensions;  // "png", ".png" or "*.png"; "*" admits every file
};

struct FolderDialogOptions {
    std::string title;
    std::string parent;  // Label of the window the dialog belongs to; empty for none.
};

struct SaveDialogOptions {
    std::string title;
    // A folder, a file name, or a folder and file name the dialog starts with; may be empty.
    std::string default_path;
    std::vector<FileFilter> filters;
    std::string parent;
};

enum class MessageKind { info, warning, error };

struct MessageDialogOptions {
    std::string title;
    std::string message;  // Plain text, shown as written.
    MessageKind kind = MessageKind::info;
    std::string ok_label;      // Empty for "OK".
    std::string cancel_label;  // Empty for "Cancel"; ask() only.
    std::string parent;
};

// Native dialogs that never block the event loop: each call returns at once and its completion
// runs later on the main thread, exactly once, never before the call has returned. Callable
// from any thread.
class Dialogs {
  public:
    // An absolute path, nullopt when the user cancelled, or an error text.
    using PathDone = std::function<void(Result<std::optional<std::string>>)>;

    virtual ~Dialogs() = default;
    virtual void pick_folder(const FolderDialogOptions& options, PathDone done) = 0;
    virtual void save_file(const SaveDialogOptions& options, PathDone done) = 0;
    // true only when the user confirmed; closing the dialog counts as cancel.
    virtual void ask(const MessageDialogOptions& options, std::function<void(bool)> done) = 0;
    virtual void message(const MessageDialogOptions& options, std::function<void()> done) = 0;
};

}  // namespace tarn::host
