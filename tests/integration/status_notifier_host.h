#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace tarn::testing {

// A stand-in for the desktop's panel: it owns the status-notifier watcher name on the session
// bus, takes the items that register, and drives an item's icon and menu over the bus the way a
// panel does when the user clicks. The watcher answers on a thread of its own.
class StatusNotifierHost {
  public:
    struct Item {
        std::string service;
        std::string path;
    };
    struct MenuEntry {
        int32_t id = 0;
        std::string label;
        bool separator = false;
    };

    StatusNotifierHost();
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost&) = delete;
    StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

    // Whether the watcher name is ours; the error text otherwise.
    const std::string& error() const { return error_; }

    // From now on every registration is answered with this bus error instead of being taken.
    static constexpr const char* kRefusalName = "org.freedesktop.DBus.Error.AccessDenied";
    static constexpr const char* kRefusalText = "this panel takes no items";
    void refuse_items();

    struct Pixmap {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> argb;
    };

    // The item registered by process `pid`, waiting up to `timeout_ms` for it. With a prefix,
    // only an item announced by a name that begins with it counts.
    std::optional<Item> wait_for_item(pid_t pid, int timeout_ms,
                                      const std::string& name_prefix = "");

    // One property of the item in the bus's text form ("'text'", "false", "objectpath '/x'").
    std::string property(const Item& item, const std::string& name, std::string* failure = nullptr);
    std::vector<Pixmap> icon_pixmaps(const Item& item, std::string* failure = nullptr);

    // The menu's top-level entries, top to bottom; empty with `failure` set on a bus error.
    std::vector<MenuEntry> menu(const Item& item, std::string* failure = nullptr);
    // Sends "clicked" for the entry labelled `label`; false (with `failure`) when there is none.
    bool click(const Item& item, const std::string& label, std::string* failure = nullptr);
    // Sends "clicked" for the menu entry `id`.
    bool click_id(const Item& item, int32_t id, std::string* failure = nullptr);
    // What a left click on the icon sends.
    bool activate(const Item& item, std::string* failure = nullptr);
    // What a middle click on the icon sends.
    bool secondary_activate(const Item& item, std::string* failure = nullptr);
    // What a right click sends on panels that leave the menu to the item.
    bool context_menu(const Item& item, int32_t x, int32_t y, std::string* failure = nullptr);

    // Called on the watcher's thread; false when the item is refused.
    bool on_registered(const std::string& sender, const std::string& argument);

  private:
    void run();
    // The object path of the item's menu.
    std::optional<std::string> menu_path(const Item& item, std::string* failure);

    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::string error_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool refusing_ = false;
    // Registrations as (sender, argument), in arrival order.
    std::vector<std::pair<std::string, std::string>> registrations_;
};

}  // namespace tarn::testing
