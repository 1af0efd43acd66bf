#pragma once
// The engine's built-in layer names (a GameObject's `layer` is a number 0..31) and masks of
// them. Layers 8 and up are the game's; it numbers them itself.

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    // The built-in layers: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
    // 5 "UI". −1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // Empty for a layer without a name.
    static std::string LayerToName(int layer);
    // Bits of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static int GetMask(std::string_view first, Names... rest) {
        return GetMask({first, std::string_view(rest)...});
    }
};

}  // namespace engine
