/*
 * Demangles a type's runtime name and strips its qualifiers for SceneSingleton's error line.
 */
#include "game/services/scene_singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace game {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so std::free has to release it.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // If demangling fails, the raw type.name() stands in.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace game
