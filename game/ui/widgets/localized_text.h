#pragma once
// LocalizedText: a label whose text follows the selected language. It holds one text per
// language code and shows the one of the selected language (the first one when it has none).

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace game {

class LocalizedText : public engine::Component {
public:
    std::vector<std::pair<std::string, std::string>> Texts;  // language code, text

    void Start() override;
    void Apply();
};

}  // namespace game
