/*
 * Reads a process's windows and their elements through libatspi. connect initialises the library;
 * windows_of_process then searches the desktop's applications for the wanted process id and wraps
 * their children in elements, from which callers step to parents and children. Each element owns
 * one reference to its libatspi object, and its failed calls come back as nothing or a null
 * pointer, without the error text.
 */
#include "platform/atspi/atspi_accessibility.h"

#include <atspi/atspi.h>

#include <string>

#include "base/format.h"

namespace tarn::platform::atspi {
namespace {

constexpr size_t kMaxApplications = 512;
constexpr size_t kMaxWindowsPerApplication = 64;

// One reference to a libatspi object, released on destruction.
template <class T>
struct Ref {
    T* object = nullptr;
    explicit Ref(T* o = nullptr) : object(o) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object) g_object_unref(object);
    }
    T* release() { return std::exchange(object, nullptr); }
};

// GLib wants the slot null before a call that may fill it, so each call below gets a slot of its
// own; the destructor frees whatever was reported.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
    std::string text() const { return error ? error->message : "unknown error"; }
};

std::optional<std::string> take_text(gchar* text) {
    if (!text) return std::nullopt;
    std::string copy(text);
    g_free(text);
    return copy;
}

class AtspiElement final : public AccessibleElement {
  public:
    explicit AtspiElement(AtspiAccessible* accessible) : accessible_(accessible) {}

    std::optional<AccessibleExtents> extents() override {
        // An element without the component interface has no extents to ask for; otherwise the
        // getter hands over a new reference, which Ref releases.
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible_.object));
        if (!component.object) return std::nullopt;
        ErrorSlot error;
        AtspiRect* rect =
            atspi_component_get_extents(component.object, ATSPI_COORD_TYPE_SCREEN, error.out());
        if (!rect) return std::nullopt;
        AccessibleExtents extents{rect->x, rect->y, rect->width, rect->height};
        // The rectangle is a copy this code owns, freed before the error check so that both ways
        // out release it.
        g_boxed_free(ATSPI_TYPE_RECT, rect);
        if (error.error) return std::nullopt;
        return extents;
    }

    std::optional<std::string> name() override {
        ErrorSlot error;
        // The text goes through take_text before the error is looked at, so it is freed even when
        // the call failed.
        auto name = take_text(atspi_accessible_get_name(accessible_.object, error.out()));
        if (error.error) return std::nullopt;
        return name;
    }

    std::optional<std::string> role() override {
        ErrorSlot error;
        auto role = take_text(atspi_accessible_get_role_name(accessible_.object, error.out()));
        if (error.error) return std::nullopt;
        return role;
    }

    std::unique_ptr<AccessibleElement> parent() override {
        ErrorSlot error;
        return wrap(atspi_accessible_get_parent(accessible_.object, error.out()));
    }

    std::unique_ptr<AccessibleElement> child_at_point(int32_t x, int32_t y) override {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible_.object));
        if (!component.object) return nullptr;
        ErrorSlot error;
        return wrap(atspi_component_get_accessible_at_point(component.object, x, y,
                                                            ATSPI_COORD_TYPE_SCREEN, error.out()));
    }

    std::optional<size_t> child_count() override {
        ErrorSlot error;
        const gint count = atspi_accessible_get_child_count(accessible_.object, error.out());
        // A negative count would turn into a huge size_t, so it is treated as unreadable.
        if (error.error || count < 0) return std::nullopt;
        return static_cast<size_t>(count);
    }

    std::unique_ptr<AccessibleElement> child(size_t index) override {
        ErrorSlot error;
        return wrap(atspi_accessible_get_child_at_index(accessible_.object,
                                                        static_cast<gint>(index), error.out()));
    }

    // Takes over the caller's reference, so what is passed in must not be released again.
    static std::unique_ptr<AccessibleElement> wrap(AtspiAccessible* accessible) {
        if (!accessible) return nullptr;
        return std::make_unique<AtspiElement>(accessible);
    }

  private:
    Ref<AtspiAccessible> accessible_;
};

}  // namespace

Result<std::unique_ptr<AtspiAccessibility>> AtspiAccessibility::connect(
    std::chrono::milliseconds call_timeout) {
    const int started = atspi_init();
    // atspi_init answers 0 on success and 1 when the library was initialised already; both leave
    // it usable.
    if (started != 0 && started != 1) {
        return fail(fmt::format("Failed to reach the accessibility bus (atspi_init {})", started));
    }
    // No start-up grace: a just-started application gets the same short timeout.
    atspi_set_timeout(static_cast<gint>(call_timeout.count()), 0);
    return std::unique_ptr<AtspiAccessibility>(new AtspiAccessibility());
}

AtspiAccessibility::~AtspiAccessibility() {
    atspi_exit();
}

Result<std::vector<std::unique_ptr<AccessibleElement>>> AtspiAccessibility::windows_of_process(
    uint32_t process_id) {
    // Registrations and removals of applications arrive as messages; take them in first.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop.object) return fail("Failed to reach the accessibility registry");
    std::vector<std::unique_ptr<AccessibleElement>> windows;
    // The second round runs only if the first found no window, so a process with none on the bus
    // costs two passes over the applications.
    for (int attempt = 0; attempt < 2 && windows.empty(); ++attempt) {
        // A second look asks the registry afresh, for an application it announced late.
        if (attempt == 1) atspi_accessible_clear_cache(desktop.object);
        ErrorSlot count_error;
        const gint count = atspi_accessible_get_child_count(desktop.object, count_error.out());
        if (count_error.error) {
            return fail(
                fmt::format("Failed to list accessible applications: {}", count_error.text()));
        }
        for (gint i = 0; i < count && static_cast<size_t>(i) < kMaxApplications; ++i) {
            ErrorSlot error;
            Ref<AtspiAccessible> application(
                atspi_accessible_get_child_at_index(desktop.object, i, error.out()));
            if (!application.object) continue;
            ErrorSlot pid_error;
            // A process id that cannot be read is skipped like a mismatch, so one broken
            // application does not end the lookup.
            if (atspi_accessible_get_process_id(application.object, pid_error.out()) !=
                    process_id ||
                pid_error.error) {
                continue;
            }
            AtspiElement app(application.release());
            const size_t windows_count = app.child_count().value_or(0);
            // Of 100 children, only indices 0 to 63 are asked for, and one that cannot be fetched
            // leaves no gap. The loop over applications goes on after a match, so several entries
            // with the same process id all contribute.
            for (size_t w = 0; w < windows_count && w < kMaxWindowsPerApplication; ++w) {
                if (auto window = app.child(w)) windows.push_back(std::move(window));
            }
        }
    }
    return windows;
}

}  // namespace tarn::platform::atspi
