/*
 * Lets an address reach an external program only after it has passed as an absolute http or https
 * address. OpenURL is the public way in: it runs IsWebAddress, logs a refusal, and hands accepted
 * text to the virtual Open, which in SystemBrowser spawns the opener. The opener's exit code is
 * dealt with in a callback, apart from the returned value.
 */
#include "engine/platform/browser.h"

#include <cctype>

#include "engine/core/log.h"

namespace engine {
namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string Shortened(std::string_view text) {
    constexpr size_t MAX = 200;
    std::string out(text.substr(0, MAX));
    // Control characters become '?' so that refused text cannot break up the log line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text.size() > MAX ? out + "..." : out;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    size_t schemeLength = StartsWithNoCase(url, "https://")  ? 8
                          : StartsWithNoCase(url, "http://") ? 7
                                                             : 0;
    if (schemeLength == 0) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    std::string_view rest = url.substr(schemeLength);
    size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

bool IBrowser::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Refused to open \"" + Shortened(url) +
                     "\": only http and https addresses open");
        return false;
    }
    return Open(std::string(url));
}

bool SystemBrowser::Open(const std::string& url) {
    return launcher_.Spawn({opener_, url}, [url](int code) {
        if (code != 0) Log::Warning("The browser could not open " + url);
    });
}

}  // namespace engine
