/*
 * Finds things in a scene by name or label and works out the screen points at which to click them.
 * Both the search for one control and the written list start from ClickableControls, which takes a
 * control's centre from ScreenPointOfElement and keeps it only if a raycast there ends on it.
 * Nothing is cached: each search walks the world again, and the pointers it returns are of use
 * only while those objects live.
 */
#include "game/autoplay/scene_probe.h"

#include <algorithm>
#include <cctype>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"

namespace game::autoplay {

using engine::GameObject;
using engine::Vector2;

std::string Lower(std::string text) {
    // tolower accepts no negative values other than EOF, and the bytes of Japanese text can be
    // negative as plain char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string LabelOf(GameObject* object) {
    std::string out;
    if (!object) return out;
    if (auto* t = object->GetComponent<engine::ui::Text>(); t && !t->text.empty()) out = t->text;
    // Goes depth first and joins only non-empty parts: a Text "Room" over a child "3/20" gives
    // "Room 3/20". Inactive children count too.
    for (auto* child : object->transform()->children()) {
        std::string sub = LabelOf(child->gameObject());
        if (!sub.empty()) out += (out.empty() ? "" : " ") + sub;
    }
    return out;
}

std::optional<Vector2> ScreenPointOfElement(GameObject* object) {
    auto* rt = object ? object->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    auto* graphic = object->GetComponent<engine::ui::Graphic>();
    engine::ui::Canvas* canvas = graphic ? graphic->canvas() : nullptr;
    if (!canvas) {
        // Without a graphic to name its canvas, the nearest one on the object or above it is used.
        for (auto* t = object->transform(); t && !canvas; t = t->parent())
            canvas = t->gameObject()->GetComponent<engine::ui::Canvas>();
    }
    if (!canvas) return std::nullopt;
    const engine::Rect r = rt->WorldRect();
    const Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    return canvas->rootCanvas()->WorldToPixels().Apply(centre);
}

std::optional<Vector2> ScreenPointOfObject(GameObject* object) {
    engine::Camera* camera = engine::Camera::main();
    if (!object || !camera) return std::nullopt;
    const engine::Vector3 p = camera->WorldToScreenPoint(object->transform()->position());
    return Vector2{p.x, p.y};
}

namespace {

// True when a click at the control's centre would reach it (or something inside it).
bool ReachableAt(engine::World& world, GameObject* object, Vector2 point) {
    auto* events = world.FindObjectOfType<engine::ui::EventSystem>();
    if (!events) return false;
    // The topmost hit may be a child, such as the text on a button, so the climb through its
    // parents looks for the control itself.
    engine::ui::Graphic* hit = events->RaycastTopmost(point);
    for (auto* t = hit ? hit->gameObject()->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == object) return true;
    return false;
}

}  // namespace

std::vector<Control> ClickableControls(engine::World& world) {
    std::vector<Control> out;
    world.ForEachObject([&](GameObject* go) {
        if (!go->activeInHierarchy()) return;
        for (auto* s : go->GetComponents<engine::ui::Selectable>()) {
            if (!s->isActiveAndEnabled() || !s->AcceptsInput()) continue;
            auto point = ScreenPointOfElement(go);
            if (!point || !ReachableAt(world, go, *point)) continue;
            out.push_back({s, *point, go->name});
        }
    });
    return out;
}

std::optional<Control> FindControlOf(engine::World& world, const std::vector<std::string>& words,
                                     bool (*isType)(engine::ui::Selectable*)) {
    std::optional<Control> partial;
    for (const Control& c : ClickableControls(world)) {
        if (!isType(c.selectable)) continue;
        if (words.empty()) return c;
        const std::string name = Lower(c.name);
        const std::string label = Lower(LabelOf(c.selectable->gameObject()));
        for (const auto& w : words) {
            const std::string word = Lower(w);
            // An exact object name ends the search at once, even after a partial match. For
            // "StartButton" and "start", a control named StartPanelButton is held as partial, and
            // a later StartButton is still the one returned.
            if (name == word) return c;
            if (!partial &&
                (name.find(word) != std::string::npos || label.find(word) != std::string::npos))
                partial = c;
        }
    }
    return partial;
}

std::vector<GameObject*> FindObjectsNamed(engine::World& world, const std::string& word) {
    // Kept apart so that exact names lead while each group stays in the order the world visits it.
    // An empty word matches every active object.
    std::vector<GameObject*> exact, partial;
    const std::string w = Lower(word);
    world.ForEachObject([&](GameObject* go) {
        if (!go->activeInHierarchy()) return;
        const std::string name = Lower(go->name);
        if (name == w)
            exact.push_back(go);
        else if (name.find(w) != std::string::npos)
            partial.push_back(go);
    });
    exact.insert(exact.end(), partial.begin(), partial.end());
    return exact;
}

std::string DescribeControls(engine::World& world) {
    std::string out;
    for (const Control& c : ClickableControls(world)) {
        if (!out.empty()) out += ", ";
        out += c.name;
        const std::string label = LabelOf(c.selectable->gameObject());
        if (!label.empty()) out += " \"" + label + "\"";
    }
    return out.empty() ? "none" : out;
}

}  // namespace game::autoplay
