// Element detection at a point over the real accessibility bus, as the hover loop asks it, with
// its own deadline for the accessibility answer: a GTK window with a few hundred and one with
// 5,000 controls. Prints p50 / p95 of the search, and how many answers came without the
// elements because the accessibility answer was late. Run under scripts/with-display.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "accessible_fixture_layout.h"
#include "element_detection/accessibility_client.h"
#include "element_detection/detect_elements.h"
#include "platform/linux/spawned_helper.h"
#include "platform/x11/x11_window_lookup.h"

namespace {

using namespace std::chrono_literals;
using namespace tarn;
using Clock = std::chrono::steady_clock;

constexpr int kQueries = 300;

// Takes its own copy to sort, so the caller's series keeps its order. The rank is share times
// count, cut to a whole number and capped at the last index: of 300 values, 0.50 reads index 150
// and 0.95 index 285. The series must hold at least one value.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
    return values[index];
}

// Returns 0 once all three timed passes are printed, 1 when the window can't be started or found.
// The passes come after the wait for the accessibility bus, so start-up cost stays out of the
// figures.
int run(int widgets) {
    platform::linux_desktop::SpawnedHelper fixture(
        TARN_FIXTURE_PATH, {"--widgets", std::to_string(widgets), "--x", "0", "--y", "0"});
    if (!fixture.start().ok()) return 1;
    auto ready = fixture.read_line(Clock::now() + 30s);
    // Two outcomes end here: the read failed, or it succeeded without a line.
    if (!ready.ok() || !ready->has_value()) {
        std::printf("%d widgets: the fixture window did not appear\n", widgets);
        return 1;
    }
    // The number starts after the six characters of "ready ", so "ready 4194307" gives window
    // 4194307.
    const auto window = static_cast<uint32_t>(std::stoul((*ready)->substr(6)));
    platform::x11::X11WindowLookup lookup;
    const auto client = lookup.client_rect(window);
    if (!client) return 1;
    platform::linux_desktop::SpawnedHelper helper(TARN_HELPER_PATH);
    element_detection::AccessibilityClient accessibility(helper);
    // The lookup fills two roles. The callback holds the client by reference, so the client has to
    // outlive these deps.
    const element_detection::ElementDetectionDeps deps{
        lookup,
        lookup,
        [&](const element_detection::AccessibleTarget& target) {
            return accessibility.elements_at_point(
                target, element_detection::kHoverAccessibilityTimeout, false);
        },
        {}};

    // A named button, the text area and grid buttons, in turn, as a moving pointer meets them.
    const auto layout = testing::fixture_layout(widgets);
    // Screen coordinates: the layout's positions are relative to the client area, so its origin is
    // added to each.
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const auto& c : layout.controls) {
        points.emplace_back(client->x + c.x + c.width / 2, client->y + c.y + c.height / 2);
    }
    // Spreads the points over the whole grid: 300 widgets give a step of 18 and 17 points, 5,000 a
    // step of 312 and also 17. The minimum of 1 keeps the loop moving when there are fewer than 16
    // widgets.
    for (int i = 0; i < widgets; i += std::max(1, widgets / 16)) {
        points.emplace_back(client->x + testing::grid_x(i) + 5, client->y + testing::grid_y(i) + 5);
    }
    // The window joins the accessibility bus on its own time.
    const auto joined_by = Clock::now() + 30s;
    // Asks until one control is found, with a 2 s limit per question instead of the hover
    // deadline. If 30 s pass without one, the measuring goes on regardless.
    while (Clock::now() < joined_by) {
        const auto& [x, y] = points[0];
        const auto frame = lookup.facts(window);
        if (!frame) continue;
        auto found = accessibility.elements_at_point(
            {frame->process_id, frame->rect.x, frame->rect.y,
             static_cast<int32_t>(frame->rect.x + frame->rect.width),
             static_cast<int32_t>(frame->rect.y + frame->rect.height), x, y},
            2s, false);
        // A successful but empty answer doesn't count as joined.
        if (found.ok() && !found->empty()) break;
    }
    // The same points with the accessibility search alone, and with the window lookups alone.
    std::vector<double> search_times;
    // Looked up once, ahead of the loop, so that the search times contain no window lookup.
    const auto frame = lookup.facts(window);
    for (int i = 0; i < kQueries && frame; ++i) {
        const auto& [x, y] = points[i % points.size()];
        // The target takes edges, not sizes: x 100 with width 800 gives a right edge of 900.
        const element_detection::AccessibleTarget target{
            frame->process_id,
            frame->rect.x,
            frame->rect.y,
            static_cast<int32_t>(frame->rect.x + frame->rect.width),
            static_cast<int32_t>(frame->rect.y + frame->rect.height),
            x,
            y};
        const auto start = Clock::now();
        (void)accessibility.elements_at_point(target, 2s, false);
        search_times.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<double> window_times;
    // Answers the accessibility question at once with an empty success, which leaves the window
    // lookups and the detection's own work to be timed.
    const element_detection::ElementDetectionDeps windows_only{
        lookup,
        lookup,
        [](const element_detection::AccessibleTarget&)
            -> Result<std::vector<element_detection::ElementCandidate>> {
            return std::vector<element_detection::ElementCandidate>{};
        },
        {}};
    for (int i = 0; i < kQueries; ++i) {
        const auto& [x, y] = points[i % points.size()];
        const auto start = Clock::now();
        (void)element_detection::detect_elements_at_point(windows_only, x, y);
        window_times.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<double> times;
    // A failed query adds to neither count but still divides the average: 280 answers of 3
    // elements and 20 of 1 print as 2.9 each, 20 with the window alone.
    size_t elements = 0, windows_alone = 0;
    for (int i = 0; i < kQueries; ++i) {
        const auto& [x, y] = points[i % points.size()];
        const auto start = Clock::now();
        auto found = element_detection::detect_elements_at_point(deps, x, y);
        // The clock is read before the answer is counted, so the bookkeeping isn't timed.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (found.ok()) elements += found->size();
        if (found.ok() && found->size() == 1) ++windows_alone;
    }
    std::printf(
        "%5d widgets: hover query (deadline %lld ms) p50 %.2f ms, p95 %.2f ms, max %.2f ms (%d "
        "queries, %.1f elements each, %zu with the window alone)\n",
        widgets, static_cast<long long>(element_detection::kHoverAccessibilityTimeout.count()),
        percentile(times, 0.50), percentile(times, 0.95),
        *std::max_element(times.begin(), times.end()), kQueries,
        static_cast<double>(elements) / kQueries, windows_alone);
    std::printf(
        "       of which accessibility search p50 %.2f ms, p95 %.2f ms; window lookups "
        "p50 %.2f ms, p95 %.2f ms\n",
        percentile(search_times, 0.50), percentile(search_times, 0.95),
        percentile(window_times, 0.50), percentile(window_times, 0.95));
    const std::string figure = "element search, " + std::to_string(widgets) + " widgets, p50 / p95";
    // The limit at the end is printed text; missing it doesn't change the exit status.
    std::printf("  %-44s %4.0f / %3.0f ms %6s %8s   %s\n", figure.c_str(), percentile(times, 0.50),
                percentile(times, 0.95), "-", "-", "p95 <= 200 ms");
    return 0;
}

}  // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, and skipping exits with 0, so a machine without a display
    // reports no failure.
    if (display == nullptr || *display == '\0') {
        std::printf(
            "bench_element_detection: DISPLAY is not set; skipped (run it under "
            "scripts/with-display)\n");
        return 0;
    }
    int failed = 0;
    // The |= lets the larger window run even after the smaller one failed, while keeping that
    // failure in the exit status.
    for (int widgets : {300, 5000}) failed |= run(widgets);
    return failed;
}
