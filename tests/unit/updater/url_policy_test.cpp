#include "host/updater/url_policy.h"

#include <gtest/gtest.h>

namespace tarn::host::updater {
namespace {

TEST(UpdateUrlPolicy, AdmitsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://download.example.com/latest.json", true},
        {"HTTPS://download.example.com/latest.json", true},
        {"http://127.0.0.1:8080/latest.json", true},
        {"http://127.2.3.4/latest.json", true},
        {"http://[::1]:9000/latest.json", true},
        {"http://download.example.com/latest.json", false},
        {"http://localhost/latest.json", false},  // a name could resolve anywhere
        {"http://127.0.0.1.example.com/latest.json", false},
        {"http://user@127.0.0.1.evil@10.0.0.1/x", false},
        {"http://128.0.0.1/latest.json", false},
        {"http://127.0.0.256/latest.json", false},
        {"http://[::2]/latest.json", false},
        {"ftp://127.0.0.1/latest.json", false},
        {"file:///tmp/latest.json", false},
        {"https:///latest.json", false},
        {"download.example.com/latest.json", false},
    };
    for (const auto& c : cases) {
        // The URL goes into the message because all rows share this assertion.
        EXPECT_EQ(check_update_url(c.url).ok(), c.allowed) << c.url;
    }
}

}  // namespace
}  // namespace tarn::host::updater
