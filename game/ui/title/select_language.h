#pragma once
// SelectLanguage switches the interface language from a drop-down listing the available
// languages in the localization's order. Its own object stays on screen only until the
// localization has started. SetDropDownByCSV fills a drop-down with the cells of a CSV text
// and starts it on a random entry.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/text_asset.h"

namespace engine::ui {
class Dropdown;
}

namespace game {

class SelectLanguage : public engine::Component {
public:
    engine::Ref<engine::ui::Dropdown> dropdown;

    void Start() override;
    void LocaleSelected(int index);

private:
    engine::Routine HideWhenReady();
};

class SetDropDownByCSV : public engine::Component {
public:
    std::shared_ptr<engine::TextAsset> csvFile;
    engine::Ref<engine::ui::Dropdown> dropdown;

    void Start() override;
};

}  // namespace game
