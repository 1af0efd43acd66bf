/*
 * Runs a scene change as a chain of callbacks: a tween to full opacity, a pause, the load, then a
 * tween back to clear whose completion ends the transition. NextSceneName and FadeTime carry the
 * request across these steps, and bIsShifting stays set throughout, so a second fade request
 * cannot overwrite them midway.
 */
#include "game/services/fade_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "game/services/game_instance.h"
#include "game/services/instance_slot.h"
#include "game/services/keep_one.h"
#include "game/services/scene_names.h"
#include "net/client/room_client.h"

namespace game {

FadeManager* FadeManager::Instance() {
    return FindInstance<FadeManager>("Null FadeManager");
}

void FadeManager::Awake() {
    KeepOneByTag(*this, TAG);
}

void FadeManager::StartFadeIn(const std::string& SceneName, float SceneTime) {
    if (bIsShifting) return;
    NextSceneName = SceneName;
    FadeTime = SceneTime;
    bIsShifting = true;
    if (SceneName == SceneNames::Title) {
        if (auto* gi = GameInstance::Instance(world()); gi && gi->SE_ToTitle)
            gi->SE_ToTitle->Play();
    }
    // A substring match, made while the scene being left is still the active one.
    if (world().ActiveSceneName().find(SceneNames::TitleMarker) != std::string::npos)
        SetLoadingTextShown(true);
    SetCatchesTouches(true);
    FadeTo(1).OnComplete([this] { StartShiftScene(); });
}

void FadeManager::StartFadeInDisconnect(const std::string& SceneName) {
    if (bIsShifting) return;
    bIsShifting = true;
    NextSceneName = SceneName;
    FadeTo(1).OnComplete([this] { StartShiftSceneDisconnect(); });
}

void FadeManager::StartShiftScene() {
    world().Tweens().DelayedCall(SHIFT_PAUSE, [this] { LoadAndUncover(); }).SetLink(gameObject());
}

void FadeManager::StartShiftSceneDisconnect() {
    // With no client or no connection the disconnect is skipped, but the pause and the load still
    // follow.
    if (auto* client = world().GetService<net::IRoomClient>(); client && client->IsConnected())
        client->Disconnect();
    world()
        .Tweens()
        .DelayedCall(DISCONNECT_PAUSE, [this] { LoadAndUncover(); })
        .SetLink(gameObject());
}

void FadeManager::EndShiftScene() {
    // Cleared only once the panel is clear again, so requests made during the uncovering are
    // ignored too.
    bIsShifting = false;
    SetCatchesTouches(false);
    SetLoadingTextShown(false);
}

void FadeManager::ImmediatelyChangeScene(const std::string& SceneName) {
    // Leaves bIsShifting and NextSceneName alone, so a fade already running still goes on to load
    // its own scene.
    world().LoadScene(SceneName);
}

void FadeManager::LoadAndUncover() {
    world().LoadScene(NextSceneName);
    FadeTo(0).OnComplete([this] { EndShiftScene(); });
}

engine::TweenHandle FadeManager::FadeTo(float alpha) {
    if (!BaseCanvasGroup_)
        engine::Log::Warning("FadeManager has no panel; the scene changes unseen");
    // Game time and the default curve; linked so a destroyed manager gets no callback.
    auto group = BaseCanvasGroup_;
    // Both lambdas check the panel on each use, so without one the tween still runs for FadeTime
    // and its completion callback carries the scene change on.
    return world()
        .Tweens()
        .To([group] { return group ? group->alpha : 0.0f; },
            [group](float a) {
                if (group) group->alpha = a;
            },
            alpha, FadeTime)
        .SetLink(gameObject());
}

void FadeManager::SetCatchesTouches(bool catches) {
    if (FadeImage_) FadeImage_->raycastTarget = catches;
}

void FadeManager::SetLoadingTextShown(bool shown) {
    if (LoadingText_) LoadingText_->SetActive(shown);
}

}  // namespace game
