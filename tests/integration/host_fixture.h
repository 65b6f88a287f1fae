/*
 * Runs a test's script in a real host window and hands back what the script reports. run_page
 * stores the script, opens a window and turns the host's loop; the page's requests are answered by
 * serve, which supplies that script and any extra files. The "report" command stores its arguments
 * and quits the loop, which lets run_page return them.
 */
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"
#include "host/gtk/gtk_host.h"

namespace tarn::testing {

// A GtkHost serving a page whose script the test supplies. The page reports back by invoking
// the command "report"; everything else goes to the test's own call handler.
class HostFixture {
public:
    explicit HostFixture(std::string policy = "default-src 'self'; script-src 'self'",
                         host::gtk::HostOptions options = {})
        : host_(std::move(options)), policy_(std::move(policy)) {
        // Both handlers capture this, so the fixture must stay at the same address for as long as
        // the host can call them.
        host_.set_page_handler([this](const std::string& uri) { return serve(uri); });
        host_.set_call_handler([this](host::PageCall call) {
            if (call.command == "report") {
                report_ = call.args;
                call.reply(std::string("null"));
                host_.quit();
                return;
            }
            if (on_call) {
                on_call(std::move(call));
            } else {
                call.reply(fail("Command " + call.command + " not found"));
            }
        });
    }

    // Loads a page running `script` in the window `label` and waits for its report.
    std::optional<base::Json> run_page(const std::string& script, const std::string& label = "main",
                                       int timeout_ms = 30000) {
        script_ = script;
        // Drops an earlier run's report, so that a run which times out returns nullopt and not the
        // old result.
        report_.reset();
        host::WindowSpec spec;
        spec.label = label;
        spec.title = "fixture";
        spec.width = 400;
        spec.height = 300;
        if (auto created = host_.create(spec); !created) return std::nullopt;
        const guint timer = g_timeout_add(
            static_cast<guint>(timeout_ms),
            [](gpointer self) -> gboolean {
                static_cast<HostFixture*>(self)->host_.quit();
                return G_SOURCE_REMOVE;
            },
            this);
        host_.run();
        // After a report the timer is still pending and could quit a later run. After a timeout
        // its callback has already removed it, and its id must not be removed again.
        if (report_) g_source_remove(timer);
        (void)host_.destroy(label);
        return report_;
    }

    // The script of the pages loaded from now on, for windows the test makes itself.
    void serve_script(std::string script) { script_ = std::move(script); }

    host::gtk::GtkHost& host() { return host_; }
    std::function<void(host::PageCall)> on_call;
    std::map<std::string, std::string> extra_files;

private:
    Result<host::SchemeResponse> serve(const std::string& uri) {
        const std::string origin = "tarn://localhost";
        std::string path = uri.rfind(origin, 0) == 0 ? uri.substr(origin.size()) : uri;
        host::SchemeResponse response;
        if (path == "/test.js") {
            response.content_type = "text/javascript";
            response.body = std::make_shared<const std::string>(script_);
        } else if (auto it = extra_files.find(path); it != extra_files.end()) {
            response.content_type = "text/plain";
            response.body = std::make_shared<const std::string>(it->second);
        } else {
            // Every other path gets the page itself, even an unknown one. Under the default policy
            // the inline script is blocked while /test.js runs, so window.inlineRan stays
            // undefined there.
            response.content_type = "text/html";
            response.headers.emplace_back("Content-Security-Policy", policy_);
            response.body = std::make_shared<const std::string>(
                "<!doctype html><html><head><script>window.inlineRan = true;</script>"
                "<script src=\"/test.js\"></script></head><body></body></html>");
        }
        return response;
    }

    host::gtk::GtkHost host_;
    std::string policy_;
    std::string script_;
    std::optional<base::Json> report_;
};

}  // namespace tarn::testing
