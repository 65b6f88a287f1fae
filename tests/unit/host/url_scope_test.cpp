/*
 * Pins which URLs check_url lets through: lower-case schemes pass even with nothing after them,
 * and a refusal quotes the URL unchanged.
 */
#include "host/url_scope.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::host {
namespace {

TEST(UrlScopeTest, OpensMailTelephoneAndWebUrls) {
    for (const char* url :
         {"https://github.com/tarn/screenshot/releases", "http://localhost:8080/",
          "mailto:support@example.com", "tel:+441234567", "https://", "mailto:"}) {
        EXPECT_TRUE(check_url(url).ok()) << url;
    }
}

TEST(UrlScopeTest, RefusesEverythingElse) {
    // Near misses matter here: an upper-case letter in the scheme, one slash instead of two or a
    // leading space is refused, so nothing is trimmed or folded first.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "HTTPS://example.com",
                            "Mailto:a@b", "ftp://example.com", "https:/example.com",
                            " https://example.com", "tarn://localhost/index.html", ""}) {
        const Status status = check_url(url);
        ASSERT_FALSE(status.ok()) << url;
        EXPECT_EQ(status.error(), std::string("Not allowed to open url ") + url);
    }
}

}  // namespace
}  // namespace tarn::host
