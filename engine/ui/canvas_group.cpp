/*
 * Answers opacity and input queries by walking from an object up through its transform parents on
 * each call, so a changed group counts from the next query on. The queries share one walk and
 * differ in what their callback gathers and when it ends the walk.
 */
#include "engine/ui/canvas_group.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine::ui {

void CanvasGroup::SetAlpha(float a) {
    alpha = Mathf::Clamp01(a);
}

namespace {
// Calls fn(group) for each enabled group from `object` upwards until one ignores its parents.
template <class F>
void WalkGroups(const GameObject* object, F&& fn) {
    // A null object skips the loop, so the queries return their starting values, 1 or true.
    for (auto* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!fn(*g)) return;
            // Noted rather than acted on at once, so the other groups on the same object still
            // count.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* object) {
    float a = 1;
    WalkGroups(object, [&](const CanvasGroup& g) {
        // Clamped again because alpha is a public field that can be set without SetAlpha.
        a *= Mathf::Clamp01(g.alpha);
        return true;
    });
    return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* object) {
    bool blocks = true;
    WalkGroups(object, [&](const CanvasGroup& g) {
        // A false ends the walk, so no group further up can turn it back to true.
        blocks = g.blocksRaycasts;
        return blocks;
    });
    return blocks;
}

bool CanvasGroup::AllowsInteraction(const GameObject* object) {
    bool allows = true;
    WalkGroups(object, [&](const CanvasGroup& g) {
        allows = g.interactable;
        return allows;
    });
    return allows;
}

TweenHandle CanvasGroup::Fade(Ref<CanvasGroup> group, float alpha, float duration,
                              GameObject* owner, Ease ease) {
    return owner->world()
        .Tweens()
        .To([group] { return group ? group->alpha : 0.0f; },
            [group](float a) {
                if (group) group->SetAlpha(a);
            },
            alpha, duration)
        .SetEase(ease)
        .SetLink(owner);
}

}  // namespace engine::ui
