/*
 * Builds the page origin and content policy from the given scheme names, and reads the updater's
 * settings from the environment at each call.
 */
#include "app/app_config.h"

#include <cstdlib>

#include "base/format.h"

namespace tarn::app {
namespace {

std::string env_or(std::string_view name, std::string_view fallback) {
    // Copied because getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    // A variable set but empty counts as unset.
    if (value == nullptr || *value == '\0') return std::string(fallback);
    return value;
}

}  // namespace

std::string page_origin(const SchemeNames& schemes) {
    return fmt::format("{}://localhost", schemes.pages);
}

std::string content_security_policy(const SchemeNames& schemes) {
    return fmt::format(
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' {0}: http://{0}.localhost data: blob:; font-src 'self'; "
        "connect-src 'self' {1}: http://{1}.localhost;",
        schemes.assets, schemes.channel);
}

UpdaterConfig updater_config() {
    return UpdaterConfig{env_or(kUpdaterEndpointVariable, kDefaultUpdaterEndpoint),
                         env_or(kUpdaterPublicKeyVariable, kDefaultUpdaterPublicKey)};
}

}  // namespace tarn::app
