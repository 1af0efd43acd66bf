#pragma once
// The keep-one rule by tag: the first object with the tag survives scene loads, and a copy
// that arrives with a later scene removes itself when it wakes.

#include <string>

namespace engine {
class Component;
}

namespace game {

// Call from Awake. Counts the active objects carrying `tag`, the caller's own included: with
// two or more the caller's whole object is destroyed (false); otherwise it is kept across
// scene loads (true).
bool KeepOneByTag(engine::Component& self, const std::string& tag);

}  // namespace game
