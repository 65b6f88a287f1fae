#pragma once

namespace tarn::host::gtk {

// Where the panel's status-notifier watcher sits on the session bus.
inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

}  // namespace tarn::host::gtk
