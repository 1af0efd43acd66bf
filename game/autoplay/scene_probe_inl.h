/*
 * Turns the wanted control type into a dynamic_cast test, passed to FindControlOf as a plain
 * function pointer.
 */
#pragma once
// Template part of scene_probe.h.

namespace game::autoplay {

template <class T>
std::optional<Control> FindControl(engine::World& world, const std::vector<std::string>& words) {
    return FindControlOf(world, words,
                         [](engine::ui::Selectable* s) { return dynamic_cast<T*>(s) != nullptr; });
}

}  // namespace game::autoplay
