#pragma once
// FadeManager: changes scenes behind a full-screen panel. It covers the screen, loads the
// next scene while covered, and uncovers it again; one variant leaves the room service on the
// way. The panel belongs to the manager's own object, which survives scene changes.
//
//   idle -> covering (opacity up, game time) -> pause (0.1 s real time; or disconnect and
//   1 s real time) -> scene loaded, uncovering (opacity down) -> idle

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
class Image;
}  // namespace ui
}  // namespace engine

namespace game {

class FadeManager : public engine::Component {
public:
    static constexpr const char* TAG = "FadeManager";
    static constexpr float SHIFT_PAUSE = 0.1f;       // real seconds between cover and load
    static constexpr float DISCONNECT_PAUSE = 1.0f;  // real seconds for leaving the service

    // The current world's fade manager; null (and "Null FadeManager" logged) when none.
    static FadeManager* Instance();

    // Duration of each half of a fade; every StartFadeIn overwrites it.
    float FadeTime = 1;
    // Full-screen image of the panel; while it catches touches the scene below gets none.
    engine::Ref<engine::ui::Image> FadeImage_;
    // The panel whose opacity is animated: 0 clear, 1 covered.
    engine::Ref<engine::ui::CanvasGroup> BaseCanvasGroup_;
    // Shown while a fade leaves a title scene.
    engine::Ref<engine::GameObject> LoadingText_;
    std::string NextSceneName;
    // A transition is under way; new requests are ignored.
    bool bIsShifting = false;

    void Awake() override;

    // The normal transition: 2 × SceneTime + 0.1 s in all.
    void StartFadeIn(const std::string& SceneName, float SceneTime);
    // The transition that leaves the room service; keeps FadeTime.
    void StartFadeInDisconnect(const std::string& SceneName);
    // The later steps, called by the transitions themselves.
    void StartShiftScene();
    void StartShiftSceneDisconnect();
    void EndShiftScene();
    // Loads the scene at once: no fade, not guarded by bIsShifting.
    void ImmediatelyChangeScene(const std::string& SceneName);

private:
    engine::TweenHandle FadeTo(float alpha);
    void LoadAndUncover();
    void SetCatchesTouches(bool catches);
    void SetLoadingTextShown(bool shown);
};

}  // namespace game
