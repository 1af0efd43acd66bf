/*
 * The constructor wires up the scene, tests add elements under the canvas, and the pointer helpers
 * change the input state and then advance the world, so a caller can assert right after they
 * return. Input state persists between frames: the pointer stays where it was put and the button
 * stays down until Release().
 */
#pragma once
// A world with a 540×960 screen, one overlay canvas scaled for that size and an event system,
// plus helpers to place elements and script the pointer frame by frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/render_texture.h"
#include "engine/ui/ui.h"

namespace engine::ui::test {

class UiFixture : public ::testing::Test {
protected:
    // A fixed step makes timing exact to count: a 0.1 s fade needs at least six frames.
    static constexpr float DT = 1.0f / 60.0f;

    UiFixture() : screen(RenderTexture::CreateScreen(540, 960)), scope(world) {
        ui = &UiSystem::Install(world);
        ui->SetScreen(screen.get());
        GameObject* canvasGo = world.CreateGameObject("Canvas");
        canvas = canvasGo->AddComponent<Canvas>();
        canvasGo->AddComponent<CanvasScaler>();
        GameObject* esGo = world.CreateGameObject("EventSystem");
        events = esGo->AddComponent<EventSystem>();
    }

    // An element with a rectangle under `parent` (the canvas when null).
    GameObject* Element(const std::string& name, Vector2 size, Vector2 position = {},
                        GameObject* parent = nullptr, Vector2 anchorMin = {0.5f, 0.5f},
                        Vector2 anchorMax = {0.5f, 0.5f}) {
        // Size is added to the span between the anchors. With equal anchors it is the plain size;
        // with anchors (0, 0) and (1, 1), a zero size fills the parent.
        GameObject* go =
            world.CreateGameObject(name, (parent ? parent : canvas->gameObject())->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(position);
        return go;
    }
    Image* Panel(const std::string& name, Vector2 size, Vector2 position = {},
                 GameObject* parent = nullptr, Color color = Color::White()) {
        auto* img = Element(name, size, position, parent)->AddComponent<Image>();
        img->color = color;
        return img;
    }
    Button* MakeButton(const std::string& name, Vector2 size, Vector2 position = {},
                       GameObject* parent = nullptr) {
        auto* img = Panel(name, size, position, parent);
        // The button shares its object with the image, which takes the hits and shows the tint, so
        // tests can fetch either from the other.
        return img->gameObject()->AddComponent<Button>();
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(DT);
    }
    // Screen point of the canvas centre plus an offset (canvas units are pixels here).
    static Vector2 At(Vector2 offsetFromCentre) { return Vector2{270, 480} + offsetFromCentre; }
    void MoveTo(Vector2 p) {
        world.input().SetPointerPosition(p);
        Frame();
    }
    void Press(Vector2 p) {
        world.input().SetPointerPosition(p);
        world.input().SetMouseButton(0, true);
        Frame();
    }
    void Release(Vector2 p) {
        world.input().SetPointerPosition(p);
        world.input().SetMouseButton(0, false);
        Frame();
    }
    void Click(Vector2 p) {
        // Press and release each take a frame, so a click advances time by two frames.
        Press(p);
        Release(p);
    }
    Color32 Pixel(int x, int yFromBottom) const { return screen->GetPixel32(x, yFromBottom); }

    std::unique_ptr<RenderTexture> screen;
    // Members are destroyed in reverse order: the scope ends before its world, and the world goes
    // before the screen its UI system points to. The raw pointers below refer to objects living in
    // the world and must not be deleted.
    World world;
    World::Scope scope;
    UiSystem* ui = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
};

}  // namespace engine::ui::test
