// The program's web engine, loaded after its start through trampolines: a call before the load
// says so, and after it every argument and result passes through as in a direct call.
#include "host/gtk/web_engine.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace tarn::host::gtk {
namespace {

TEST(DeferredWebEngine, ACallBeforeTheLoadEndsTheProgramSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(webkit_user_content_manager_new(), "called before the web engine was loaded");
}

TEST(DeferredWebEngine, AfterTheLoadEachCallReachesTheLibraryWithItsArgumentsAndResult) {
    ASSERT_TRUE(load_web_engine().ok());

    // A call of variable arguments too.
    GObject* data = G_OBJECT(webkit_website_data_manager_new("is-ephemeral", TRUE, nullptr));
    ASSERT_TRUE(G_IS_OBJECT(data));
    gboolean ephemeral = FALSE;
    g_object_get(data, "is-ephemeral", &ephemeral, nullptr);
    EXPECT_TRUE(ephemeral);
    g_object_unref(data);

    SoupMessage* message = soup_message_new("GET", "https://example.invalid/a/b?c=d");
    ASSERT_NE(message, nullptr);
    GUri* uri = soup_message_get_uri(message);
    EXPECT_STREQ(g_uri_get_path(uri), "/a/b");
    EXPECT_STREQ(g_uri_get_query(uri), "c=d");
    g_object_unref(message);
}

}  // namespace
}  // namespace tarn::host::gtk
