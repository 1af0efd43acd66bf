/*
 * Keeps one process-wide list of secrets behind a mutex and blanks them out of text. Add and Clear
 * pass their change on to the log as well.
 */
#include "engine/platform/secrets.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/log.h"

namespace engine::Secrets {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::string> secrets;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void Add(std::string secret) {
    // An empty secret would match at every position and keep Mask looping forever.
    if (secret.empty()) return;
    auto& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        if (std::find(registry.secrets.begin(), registry.secrets.end(), secret) !=
            registry.secrets.end())
            return;
        registry.secrets.push_back(secret);
    }
    Log::AddSecret(std::move(secret));
}

std::string Mask(std::string_view text) {
    std::string out(text);
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& secret : registry.secrets) {
        for (size_t pos = out.find(secret); pos != std::string::npos; pos = out.find(secret, pos)) {
            out.replace(pos, secret.size(), "***");
            // Stepping past the mask keeps a secret made of asterisks from matching it again. In
            // "key=abc;abc" with secret "abc", the hit at 4 resumes the search at 7 and finds the
            // one at 8.
            pos += 3;
        }
    }
    return out;
}

void Clear() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.secrets.clear();
    Log::ClearSecrets();
}

}  // namespace engine::Secrets
