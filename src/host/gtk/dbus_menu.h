#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "host/tray.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tarn::host::gtk {

// The tray's entries served over the com.canonical.dbusmenu interface at one object path, so a
// panel draws the menu itself. Item 0 is the root; the entries are 1, 2, … top to bottom, and the
// layout never changes. A "clicked" event on an entry calls `spec.on_menu` with its id.
class DbusMenu {
  public:
    // `spec` must outlive the menu. Calls arrive on the thread-default main context of the caller.
    static Result<std::unique_ptr<DbusMenu>> export_on(GDBusConnection* connection,
                                                       const std::string& path,
                                                       const TraySpec& spec);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    struct Calls;

  private:
    DbusMenu(GDBusConnection* connection, const TraySpec& spec)
        : connection_(connection), spec_(spec) {}

    GDBusConnection* connection_;
    const TraySpec& spec_;
    unsigned registration_ = 0;
};

}  // namespace tarn::host::gtk
