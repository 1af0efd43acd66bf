#pragma once
// Small generated clips of the room scene.

#include <memory>

namespace engine {
struct AudioClip;
}

namespace scenes {

std::shared_ptr<engine::AudioClip> RainClip();
std::shared_ptr<engine::AudioClip> TakeClip();

}  // namespace scenes
