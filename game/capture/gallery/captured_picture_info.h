#pragma once
// CapturedPictureInfo: one slot of the in-game gallery. The slot's own rectangle is the space
// its picture is fitted to.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"

namespace game {

class CapturedPictureInfo : public engine::Component {
public:
    engine::Ref<engine::ui::Image> Image_Screenshot;
};

}  // namespace game
