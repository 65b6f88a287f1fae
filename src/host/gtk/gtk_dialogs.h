#pragma once

#include <functional>
#include <string>

#include "host/dialogs.h"
#include "host/main_thread.h"

typedef struct _GtkWidget GtkWidget;

namespace tarn::host::gtk {

// The toplevel of a window label, or nullptr when there is none.
using WindowLookup = std::function<GtkWidget*(const std::string& label)>;

// File choosers (the desktop's own through GtkFileChooserNative) and message boxes, each
// answered through its "response" signal, never a nested loop. A dialog whose parent window is
// shown stays above it and is modal to it. The dialog of a window the window manager does not
// manage (an overlay) is unmanaged too: raised above it with the keyboard, which goes back to the
// parent when the dialog ends.
class GtkDialogs final : public Dialogs {
  public:
    GtkDialogs(MainThread& main_thread, WindowLookup window_of)
        : main_thread_(main_thread), window_of_(std::move(window_of)) {}

    void pick_folder(const FolderDialogOptions& options, PathDone done) override;
    void save_file(const SaveDialogOptions& options, PathDone done) override;
    void ask(const MessageDialogOptions& options, std::function<void(bool)> done) override;
    void message(const MessageDialogOptions& options, std::function<void()> done) override;

  private:
    MainThread& main_thread_;
    WindowLookup window_of_;
};

}  // namespace tarn::host::gtk
