// The link operations of the capture component.

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "game/capture/sns_manager.h"
#include "game/services/install/install_settings.h"

namespace game {
namespace {

constexpr const char* PRODUCT_NAME = "Yomibi";

// Callers test the result, so without platform services a link operation ends after this warning.
engine::PlatformServices* Platform(engine::World& world) {
    auto* platform = world.GetService<engine::PlatformServices>();
    if (!platform)
        engine::Log::Warning("SNSManager: no platform services in this world; no address opened");
    return platform;
}

// Keeps the joined address from getting a double slash: "host//" becomes "host", and an empty host
// stays empty.
std::string WithoutTrailingSlash(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

}  // namespace

std::string SNSManager::PercentEncode(const std::string& text) {
    std::string out;
    // Read as unsigned because a signed char above 0x7F would be sign-extended in the %X
    // conversion. UTF-8 characters are encoded byte by byte, so the two bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string SNSManager::TwitterIntentURL(const std::string& host, const std::string& downloadLink) {
    std::string post = std::string("\n#") + PRODUCT_NAME + "\nDownload: " + downloadLink;
    // Encoding covers the post alone, because the host and path must keep their slashes. For host
    // "h/" and link "d" the result is h/intent/tweet?text=%0A%23Yomibi%0ADownload%3A%20d.
    return WithoutTrailingSlash(host) + "/intent/tweet?text=" + PercentEncode(post);
}

// The address goes to the browser unchanged, so the caller must pass it already encoded.
void SNSManager::OpenURL(const std::string& URL) {
    if (auto* platform = Platform(world())) platform->browser->OpenURL(URL);
}

void SNSManager::OpenTwitter() {
    if (auto* platform = Platform(world())) {
        const InstallSettings settings(platform->config);
        platform->browser->OpenURL(TwitterIntentURL(settings.TweetHost(), settings.DownloadLink()));
    }
}

void SNSManager::OpenURLEachStore() {
    if (auto* platform = Platform(world()))
        platform->browser->OpenURL(InstallSettings(platform->config).StorePageUrl());
}

}  // namespace game
