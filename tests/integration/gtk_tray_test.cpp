#include "host/gtk/gtk_tray.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "base/png_codec.h"
#include "host/gtk/status_notifier_item.h"
#include "host/gtk/status_notifier_tray.h"
#include "loop_pump.h"
#include "stalled_bus.h"
#include "status_notifier_host.h"

namespace tarn::testing {
namespace {

// A fresh runtime folder, so the test sees only the icon file it wrote.
class GtkTrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/tarn-tray-test-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        runtime_ = templ;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) old_runtime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (old_runtime_) {
            ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(runtime_);
    }

    static mode_t mode_of(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode;
    }

    std::filesystem::path runtime_;
    std::optional<std::string> old_runtime_;
};

TEST_F(GtkTrayTest, CreatesWithoutATrayHostAndKeepsItsIconPrivate) {
    auto png = app::tray_icon_png();
    ASSERT_TRUE(png) << png.error();
    std::string chosen;
    host::TraySpec spec{.tooltip = app::kTrayTooltip,
                        .icon_png = *png,
                        .menu = app::tray_menu_entries(),
                        .activate_entry = "show",
                        .on_menu = [&](const std::string& id) { chosen = id; },
                        .on_activate = [] {}};

    host::gtk::GtkTray tray;
    ASSERT_TRUE(tray.create(spec));
    EXPECT_FALSE(tray.create(spec)) << "the tray is created once";
    // Give the indicator time to find no tray host on the bus and fall back.
    (void)pump_until([] { return false; }, 500);

    const std::filesystem::path icon = tray.icon_path();
    EXPECT_EQ(icon.parent_path(), runtime_ / "tarn-screenshot-icons");
    const mode_t folder_mode = mode_of(icon.parent_path());
    EXPECT_TRUE(S_ISDIR(folder_mode));
    EXPECT_EQ(folder_mode & 0777, 0700u);
    const mode_t file_mode = mode_of(icon);
    EXPECT_TRUE(S_ISREG(file_mode));
    EXPECT_EQ(file_mode & 0777, 0600u);

    std::ifstream in(icon, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    EXPECT_EQ(written, *png);
    EXPECT_TRUE(chosen.empty());
}

// The panel's calls block until our item answers, and it answers on this thread's main loop: the
// call runs on a thread of its own while the loop turns.
template <typename Call>
auto answered(Call call) -> decltype(call()) {
    std::optional<decltype(call())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(call());
        done = true;
        g_main_context_wakeup(nullptr);
    });
    (void)pump_until([&] { return done.load(); });
    worker.join();
    return std::move(*result);
}

// The labels of the popped-up menu of this process, or empty while none shows.
std::vector<std::string> shown_menu_labels() {
    std::vector<std::string> labels;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at; at = at->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
        if (!gtk_widget_get_mapped(GTK_WIDGET(at->data)) || !child || !GTK_IS_MENU(child)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = items; item; item = item->next) {
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
            labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item->data) ? "-" : label ? label : "");
        }
        g_list_free(items);
    }
    g_list_free(windows);
    return labels;
}

const std::string kItemName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-";
const std::vector<std::string> kLabels{
    "Show", "Quick Capture", "New Screenshot (Open)", "Check for Updates\u2026", "-", "Quit"};

class StatusNotifierTrayTest : public GtkTrayTest {
  protected:
    host::TraySpec spec() {
        auto png = app::tray_icon_png();
        EXPECT_TRUE(png) << png.error();
        return host::TraySpec{.tooltip = app::kTrayTooltip,
                              .icon_png = png ? *png : std::vector<uint8_t>{},
                              .menu = app::tray_menu_entries(),
                              .activate_entry = "show",
                              .on_menu = [this](const std::string& id) { chosen_.push_back(id); },
                              .on_activate = [this] { ++activations_; }};
    }

    std::optional<StatusNotifierHost::Item> wait_for_item(StatusNotifierHost& panel) {
        return answered([&] { return panel.wait_for_item(::getpid(), 30000, kItemName); });
    }

    std::vector<std::string> chosen_;
    int activations_ = 0;
};

TEST_F(StatusNotifierTrayTest, APanelSeesTheIconAndItsMenuAndItsClicksReachTheProgram) {
    StatusNotifierHost panel;
    ASSERT_TRUE(panel.error().empty()) << panel.error();
    host::gtk::StatusNotifierTray tray;
    ASSERT_TRUE(tray.create(spec()));
    EXPECT_FALSE(tray.create(spec())) << "the tray is created once";
    const auto item = wait_for_item(panel);
    ASSERT_TRUE(item) << "the item never registered with the watcher";
    EXPECT_FALSE(tray.showing_fallback());

    const std::pair<const char*, const char*> properties[] = {
        {"Id", "'tarn-screenshot'"},
        {"Category", "'ApplicationStatus'"},
        {"Status", "'Active'"},
        {"Title", "'Tarn Screenshot'"},
        {"IconName", "''"},
        {"ItemIsMenu", "false"},
        {"Menu", "objectpath '/MenuBar'"},
        {"ToolTip", "('', @a(iiay) [], 'Tarn Screenshot', '')"},
    };
    for (const auto& [name, expected] : properties) {
        std::string failure;
        EXPECT_EQ(answered([&] { return panel.property(*item, name, &failure); }), expected)
            << name << " " << failure;
    }

    // Known pixels of the mark, each with four different bytes, as the PNG holds them (RGBA) and
    // as the bus must carry them (ARGB, network byte order).
    struct KnownPixel {
        uint32_t x, y;
        std::array<uint8_t, 4> rgba, argb;
    };
    const KnownPixel known[] = {
        {2, 1, {0x1b, 0x22, 0x32, 0x60}, {0x60, 0x1b, 0x22, 0x32}},    // a rounded corner's edge
        {16, 16, {0x1b, 0x22, 0x32, 0xff}, {0xff, 0x1b, 0x22, 0x32}},  // the navy ground
        {26, 4, {0xbc, 0x20, 0x26, 0xff}, {0xff, 0xbc, 0x20, 0x26}},   // the red bracket
        {4, 4, {0xc9, 0xce, 0xd6, 0xff}, {0xff, 0xc9, 0xce, 0xd6}},    // a grey bracket
    };
    const auto icon = base::decode_png(spec().icon_png);
    ASSERT_TRUE(icon) << icon.error();
    std::string failure;
    const auto pixmaps = answered([&] { return panel.icon_pixmaps(*item, &failure); });
    ASSERT_EQ(pixmaps.size(), 1u) << failure;
    EXPECT_EQ(pixmaps[0].width, 32);
    EXPECT_EQ(pixmaps[0].height, 32);
    ASSERT_EQ(pixmaps[0].argb.size(), 32u * 32u * 4u);
    for (const KnownPixel& pixel : known) {
        const size_t at = (size_t{pixel.y} * 32 + pixel.x) * 4;
        const auto bytes = [at](const std::vector<uint8_t>& from) {
            return std::array<uint8_t, 4>{from[at], from[at + 1], from[at + 2], from[at + 3]};
        };
        EXPECT_EQ(bytes(icon->image.rgba), pixel.rgba) << pixel.x << "," << pixel.y;
        EXPECT_EQ(bytes(pixmaps[0].argb), pixel.argb) << pixel.x << "," << pixel.y;
    }
    // With the order pinned above, every pixel of the picture must come across in it.
    std::vector<uint8_t> moved;
    const std::vector<uint8_t>& rgba = icon->image.rgba;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        moved.insert(moved.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
    EXPECT_EQ(pixmaps[0].argb, moved);

    std::vector<std::string> labels;
    for (const auto& entry : answered([&] { return panel.menu(*item, &failure); }))
        labels.push_back(entry.separator ? "-" : entry.label);
    EXPECT_EQ(labels, kLabels) << failure;

    // Each entry runs its own choice; a left click shows the window, a middle click chooses Show.
    for (const std::string& label : kLabels) {
        if (label == "-") continue;
        EXPECT_TRUE(answered([&] { return panel.click(*item, label, &failure); })) << failure;
    }
    EXPECT_TRUE(answered([&] { return panel.activate(*item, &failure); })) << failure;
    EXPECT_TRUE(answered([&] { return panel.secondary_activate(*item, &failure); })) << failure;
    EXPECT_TRUE(pump_until([&] { return chosen_.size() >= 6 && activations_ >= 1; }, 30000));
    EXPECT_EQ(chosen_, (std::vector<std::string>{"show", "quick_capture", "capture",
                                                 "check_for_updates", "quit", "show"}));
    EXPECT_EQ(activations_, 1);

    EXPECT_FALSE(answered([&] { return panel.click_id(*item, 99, &failure); }));
    EXPECT_NE(failure.find("the tray menu has no item 99"), std::string::npos) << failure;

    // Panels that leave the menu to the item ask for it at the pointer.
    EXPECT_TRUE(answered([&] { return panel.context_menu(*item, 40, 30, &failure); })) << failure;
    EXPECT_TRUE(pump_until([] { return !shown_menu_labels().empty(); }, 30000));
    EXPECT_EQ(shown_menu_labels(), kLabels);
}

// Choices run in the order the user made them, however quickly the panel sends them: a Quit
// after a Quick Capture must not come first.
TEST_F(StatusNotifierTrayTest, QuickClicksRunInTheOrderTheyWereMade) {
    StatusNotifierHost panel;
    ASSERT_TRUE(panel.error().empty()) << panel.error();
    host::gtk::StatusNotifierTray tray;
    ASSERT_TRUE(tray.create(spec()));
    const auto item = wait_for_item(panel);
    ASSERT_TRUE(item) << "the item never registered with the watcher";

    const std::pair<const char*, const char*> entries[] = {
        {"Show", "show"}, {"Quick Capture", "quick_capture"}, {"Quit", "quit"}};
    std::vector<std::string> made;
    std::string failure;
    const bool all_answered = answered([&] {
        for (int i = 0; i < 150; ++i) {
            const auto& [label, id] = entries[i % 3];
            if (!panel.click(*item, label, &failure)) return false;
            made.push_back(id);
        }
        return true;
    });
    ASSERT_TRUE(all_answered) << failure;
    EXPECT_TRUE(pump_until([&] { return chosen_.size() >= made.size(); }, 30000));
    EXPECT_EQ(chosen_, made);
}

TEST_F(StatusNotifierTrayTest, TheIndicatorStandsInWhileNoWatcherOwnsTheName) {
    host::gtk::StatusNotifierTray tray;
    ASSERT_TRUE(tray.create(spec()));
    EXPECT_TRUE(pump_until([&] { return tray.showing_fallback(); }, 30000)) << "no watcher yet";
    // Nor does a classic system tray run on this display: nothing shows the icon.
    EXPECT_FALSE(tray.shown());

    auto panel = std::make_unique<StatusNotifierHost>();
    ASSERT_TRUE(panel->error().empty()) << panel->error();
    ASSERT_TRUE(wait_for_item(*panel)) << "the item never registered with the new watcher";
    EXPECT_TRUE(pump_until([&] { return !tray.showing_fallback(); }, 30000));
    EXPECT_TRUE(tray.shown()) << "the panel's host shows the item";

    panel.reset();
    EXPECT_TRUE(pump_until([&] { return tray.showing_fallback(); }, 30000)) << "the watcher ended";
    EXPECT_FALSE(tray.shown());
}

// The panel of these tests, ended the moment it has started: its end must never wait for ever.
TEST_F(StatusNotifierTrayTest, APanelEndedTheMomentItStartsEndsEachTime) {
    for (int i = 0; i < 200; ++i) {
        StatusNotifierHost panel;
        ASSERT_TRUE(panel.error().empty()) << panel.error();
    }
}

// A panel is there, yet our item does not reach it: the indicator must stand in, or a window
// hidden in the tray could not be brought back.
TEST_F(StatusNotifierTrayTest, TheIndicatorStandsInWhenTheItemCannotShowOnAPanel) {
    struct Case {
        const char* what;
        // Spoils the item; returns what undoes it.
        std::function<std::function<void()>(StatusNotifierHost&)> spoil;
        std::string log;
    };
    const Case cases[] = {
        {"the watcher refuses the item",
         [](StatusNotifierHost& panel) {
             panel.refuse_items();
             return [] {};
         },
         std::string("[tray] the status notifier watcher refused the icon: ") +
             StatusNotifierHost::kRefusalText + ": using the indicator"},
        {"the item's path is taken on our connection",
         [](StatusNotifierHost&) -> std::function<void()> {
             GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
             GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                 "<node><interface name='org.kde.StatusNotifierItem'/></node>", nullptr);
             static const GDBusInterfaceVTable kNone{};
             const guint taken =
                 g_dbus_connection_register_object(bus, "/StatusNotifierItem", node->interfaces[0],
                                                   &kNone, nullptr, nullptr, nullptr);
             EXPECT_NE(taken, 0u);
             return [bus, node, taken] {
                 g_dbus_connection_unregister_object(bus, taken);
                 g_dbus_node_info_unref(node);
                 g_object_unref(bus);
             };
         },
         "[tray] the status notifier item failed: cannot export the tray icon: An object is "
         "already exported for the interface org.kde.StatusNotifierItem at /StatusNotifierItem: "
         "using the indicator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusNotifierHost panel;
        ASSERT_TRUE(panel.error().empty()) << panel.error();
        const std::function<void()> undo = c.spoil(panel);
        std::vector<std::string> lines;
        {
            host::gtk::StatusNotifierTray tray(
                [&](const std::string& line) { lines.push_back(line); });
            ASSERT_TRUE(tray.create(spec()));
            EXPECT_TRUE(pump_until([&] { return tray.showing_fallback(); }, 30000));
        }
        undo();
        EXPECT_EQ(lines, std::vector<std::string>{c.log});
    }
}

// Start-up waits while the item asks the bus for its name: a bus that never answers must not
// hold it up for long. The unique name then stands in.
TEST_F(StatusNotifierTrayTest, ABusThatNeverAnswersHoldsTheItemUpOnlyBriefly) {
    StalledBus bus;
    ASSERT_TRUE(bus.client()) << bus.error();
    const host::TraySpec tray_spec = spec();
    const auto started = std::chrono::steady_clock::now();
    auto item = host::gtk::StatusNotifierItem::export_on(bus.client(), tray_spec);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(item) << item.error();
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ((*item)->bus_name(), StalledBus::kUniqueName);
}

}  // namespace
}  // namespace tarn::testing
