/*
 * Fills the gaps in the visit with simple generated screens. RegisterPlaceholders walks
 * VisitSceneOrder and registers a builder for each name the world has no scene for; nothing is
 * built at that point. When such a scene is loaded, BuildPlaceholder creates the canvas, the event
 * system, the texts and a button that loads the following scene. Real scenes have to be registered
 * first, because the check is made once, during the call.
 */
#include "apps/yomibi/placeholder_scene.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace yomibi {
namespace {

using namespace engine;
using namespace engine::ui;

GameObject* Element(World& world, const std::string& name, Transform* parent, Vector2 size, Vector2 position) {
    GameObject* go = world.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return go;
}

Text* Label(World& world, const std::string& name, Transform* parent, Vector2 size, Vector2 position,
            const std::string& text, int fontSize) {
    auto* t = Element(world, name, parent, size, position)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = Color(0.95f, 0.93f, 0.88f);
    // A label on top of a button must not be the raycast target, or it would stand between the
    // pointer and the button.
    t->raycastTarget = false;
    return t;
}

void BuildPlaceholder(World& world, const std::string& missing, const std::string& next) {
    GameObject* root = world.CreateGameObject("PlaceholderScene");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    world.CreateGameObject("EventSystem")->AddComponent<EventSystem>();

    auto* bg = Element(world, "Background", root->transform(), {}, {})->AddComponent<Image>();
    bg->GetComponent<RectTransform>()->StretchToParent();
    bg->color = Color(0.05f, 0.06f, 0.12f);
    bg->raycastTarget = false;

    Label(world, "Title", root->transform(), {480, 60}, {0, 140}, "Yomibi", 44);
    Label(world, "Missing", root->transform(), {480, 120}, {0, 40},
          "\"" + missing + "\" is not in this build yet", 24);
    if (next.empty()) return;
    auto* button = Element(world, "PlaceholderContinue", root->transform(), {260, 72}, {0, -120});
    auto* image = button->AddComponent<Image>();
    image->color = Color(0.85f, 0.45f, 0.15f);
    image->cornerRadius = 16;
    Label(world, "Label", button->transform(), {260, 72}, {}, "Continue", 28);
    auto* click = button->AddComponent<Button>();
    // The name is captured by value because the click comes long after BuildPlaceholder has
    // returned.
    click->onClick.Subscribe([&world, next] { world.LoadScene(next); }, click);
}

}  // namespace

const std::vector<std::string>& VisitSceneOrder() {
    static const std::vector<std::string> order = {"00_Start", "10_Title_App", "20_Room", "30_Result"};
    return order;
}

std::vector<std::string> RegisterPlaceholders(World& world) {
    std::vector<std::string> filled;
    const auto& order = VisitSceneOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        if (world.HasScene(order[i])) continue;
        // The last scene wraps round to the first: 30_Result continues to 00_Start, so the visit
        // loops.
        const std::string next = i + 1 < order.size() ? order[i + 1] : order.front();
        const std::string missing = order[i];
        world.RegisterScene(missing, [missing, next](World& w) { BuildPlaceholder(w, missing, next); });
        filled.push_back(missing);
    }
    return filled;
}

}  // namespace yomibi
