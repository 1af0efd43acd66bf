// The name plate that floats above a sparkler: a world-space canvas with the owner's name tag
// and name, faded in and out by the controller.

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/sparkler/sparkler_controller.h"
#include "scenes/sparkler/sparkler_parts.h"

namespace scenes::detail {

namespace {

// The main camera as the plate's canvas sees it: target pixels with y up.
class MainCameraView : public engine::Component, public engine::ui::ICanvasCamera {
public:
    engine::RenderTexture* targetTexture() const override {
        // The main camera is looked up again on each call, so the plate follows a change of main
        // camera without rewiring. With no main camera there is no target to report, and the
        // matrix below falls back to identity.
        engine::Camera* camera = engine::Camera::main();
        return camera ? camera->targetTexture : nullptr;
    }
    engine::Matrix2D WorldToPixels() const override {
        engine::Camera* camera = engine::Camera::main();
        if (!camera) return engine::Matrix2D::Identity();
        const float height = static_cast<float>(camera->TargetSize().y);
        // The camera's own pixels run y down, so the left-hand matrix, applied after the camera's,
        // turns them over: y becomes height - y. In a target 960 pixels high, a point 100 pixels
        // from the top comes out at 860.
        return engine::Matrix2D{1, 0, 0, -1, 0, height} * camera->WorldToPixels();
    }
};

engine::ui::Text* Label(engine::World& world, engine::Transform* parent, const char* name, int size,
                        float y, const char* text) {
    engine::GameObject* go = world.CreateGameObject(name, parent);
    auto* rect = go->AddComponent<engine::ui::RectTransform>();
    // The box is 8 units higher than the font size, so size 24 gets a box of 32. Its width is
    // fixed at 240, and a longer name runs past it because horizontal overflow is allowed below.
    rect->sizeDelta = {240, static_cast<float>(size) + 8};
    rect->SetAnchoredPosition({0, y});
    auto* label = go->AddComponent<engine::ui::Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = engine::ui::TextAnchor::MiddleCenter;
    label->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    label->color = engine::Color(1, 0.96f, 0.9f, 0.95f);
    label->shadowColor = engine::Color(0, 0, 0, 0.6f);
    label->raycastTarget = false;
    return label;
}

}  // namespace

NamePlate BuildNamePlate(engine::World& world, engine::Transform* parent, const std::string& tag,
                         float drop) {
    NamePlate parts;
    parts.plate = world.CreateGameObject("NamePlate", parent);
    parts.plate->tag = tag;
    // 100 canvas units to a world unit.
    parts.plate->transform()->localPosition = {0, -drop, 0};
    parts.plate->transform()->localScale = {0.01f, 0.01f, 1};
    auto* rect = parts.plate->AddComponent<engine::ui::RectTransform>();
    // At the scale of 0.01 this makes the plate 2.4 by 0.64 world units.
    rect->sizeDelta = {240, 64};
    auto* view = parts.plate->AddComponent<MainCameraView>();
    auto* canvas = parts.plate->AddComponent<engine::ui::Canvas>();
    canvas->renderMode = engine::ui::RenderMode::WorldSpace;
    // The view sits on the same object as the canvas that points to it, so the plate carries its
    // own camera adapter and callers need not supply one.
    canvas->worldCamera = view;
    parts.group = parts.plate->AddComponent<engine::ui::CanvasGroup>();
    parts.group->alpha = 0;
    // The plate hangs close to things the player presses, so it must not catch presses, not even
    // while it is invisible.
    parts.group->blocksRaycasts = false;
    // Both labels start empty; whoever holds the returned pointers fills them in. The tag stands
    // 24 units above the name (14 against -10).
    parts.nameTag = Label(world, parts.plate->transform(), "NameTag", 16, 14, "");
    parts.name = Label(world, parts.plate->transform(), "Name", 24, -10, "");
    return parts;
}

engine::GameObject* BuildNamePlate(engine::World& world, engine::Transform* parent,
                                   game::SparklerController& controller) {
    // Below the ball.
    NamePlate parts =
        BuildNamePlate(world, parent, game::SparklerController::NAME_PLATE_TAG, 0.55f);
    // The controller gets plain pointers into the plate's objects: the group for fading, the two
    // labels for their texts.
    controller.CanvasGroup_ = parts.group;
    controller.PlayerNameTagText_ = parts.nameTag;
    controller.PlayerNameText_ = parts.name;
    return parts.plate;
}

}  // namespace scenes::detail
