// How long picture bytes take between the back end and a page, each way, through the real
// WebKitGTK bridge. Run on a display: scripts/with-display build/bench/bench_bridge_bytes
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/base64.h"
#include "base/json.h"
#include "host_fixture.h"

int main(int argc, char** argv) {
    // gtk_init_check reports a missing display where gtk_init would end the process. Exit code 0
    // makes that a skip, while the failures further down return 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::puts("bench_bridge_bytes: no display, skipped (run under scripts/with-display)");
        return 0;
    }
    tarn::testing::HostFixture fixture;
    std::string payload_cache;
    size_t cached_mib = 0;
    // The page starts its timer before it invokes a command, so what this handler does before
    // replying counts in the page's figures, including filling and encoding a payload that is not
    // cached.
    fixture.on_call = [&](tarn::host::PageCall call) {
        if (call.command == "bytes_to_page") {
            const size_t mib = call.args["mib"].get<size_t>();
            if (mib != cached_mib) {
                std::vector<uint8_t> bytes(mib << 20);
                // A fixed pattern that repeats after 256 bytes: index 9 gives 279, stored as 23.
                // The page checks the type and length of what arrives, not these values.
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
                // The JSON is joined by hand, which works because base64 text has no character
                // that needs escaping in a JSON string.
                payload_cache =
                    "{\"data\":{\"$tarnBytes\":\"" + tarn::base::base64::encode(bytes) + "\"}}";
                cached_mib = mib;
            }
            call.reply(payload_cache);
        } else if (call.command == "bytes_to_backend") {
            const auto start = std::chrono::steady_clock::now();
            // get_ref hands out the argument's string in place. At 32 MiB that is about 44.7
            // million characters, and a copy would add to the measured time.
            auto decoded = tarn::base::base64::decode(
                call.args["data"]["$tarnBytes"].get_ref<const std::string&>());
            const auto ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            // A failed decode answers with size 0. The page compares the size with what it sent,
            // throws 'bad upload' and reports that as its error.
            call.reply(
                tarn::base::Json{{"size", decoded ? decoded->size() : 0}, {"decodeMs", ms}}.dump());
        } else {
            call.reply(tarn::fail("unknown"));
        }
    };
    auto report = fixture.run_page(R"JS(
        (async () => {
          const rows = [];
          for (const mib of [1, 8, 32]) {
            let t = performance.now();
            const reply = await window.__TARN__.invoke('bytes_to_page', { mib });
            const toPage = performance.now() - t;
            if (!(reply.data instanceof Uint8Array) || reply.data.length !== mib * 1048576) throw 'bad reply';
            t = performance.now();
            const back = await window.__TARN__.invoke('bytes_to_backend', { data: reply.data });
            const toBackend = performance.now() - t;
            if (back.size !== mib * 1048576) throw 'bad upload';
            rows.push({ mib, toPage, toBackend });
          }
          await window.__TARN__.invoke('report', { rows });
        })().catch((e) => window.__TARN__.invoke('report', { error: String(e) }));
    )JS",
                                   "main", 120000);
    if (!report) {
        std::puts("bench_bridge_bytes: the page did not finish");
        return 1;
    }
    // The script's catch turns a thrown check or a rejected call into a report with "error" in
    // place of "rows", so this test has to come before the rows are read.
    if (report->contains("error")) {
        std::printf("bench_bridge_bytes: %s\n", (*report)["error"].dump().c_str());
        return 1;
    }
    std::puts("bytes through the bridge (base64 in a JSON reply / argument)");
    std::puts("  size    back end -> page    page -> back end");
    for (const auto& row : (*report)["rows"]) {
        std::printf("  %2d MiB  %10.1f ms       %10.1f ms\n", row["mib"].get<int>(),
                    row["toPage"].get<double>(), row["toBackend"].get<double>());
    }
    return 0;
}
