/*
 * Translates between built-in layer names and layer numbers, and folds names into a bit mask. One
 * fixed table serves both directions, with the index in it being the layer number. GetMask goes
 * through NameToLayer for each name, so both follow the same matching rules.
 */
#include "engine/physics/layer_mask.h"

#include <array>

namespace engine {

namespace {
// The engine's built-in layers; the rest have no name here.
constexpr std::array<std::string_view, 32> kLayers = {"Default",
                                                      "TransparentFX",
                                                      "Ignore Raycast",
                                                      "",
                                                      "Water",
                                                      "UI",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      ""};
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // An empty name is never looked up; it gives -1, just as an unknown name does.
    if (name.empty()) return -1;
    // The match is exact, including case and spaces: "water" is not "Water" and gives -1.
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i] == name) return static_cast<int>(i);
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    // Keeps the index inside the table. A number out of range gives an empty string rather than an
    // error.
    if (layer < 0 || layer >= 32) return {};
    return std::string(kLayers[layer]);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    // The test l >= 0 keeps the -1 of an unknown name out of the shift. "Default" and "Water" give
    // 1 << 0 | 1 << 4 = 17, a repeated name changes nothing, and an empty list gives 0, a mask
    // that matches no layer.
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
    return mask;
}

}  // namespace engine
