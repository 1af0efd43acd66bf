#pragma once
// CanvasGroup: opacity and input switches for a whole subtree of interface elements.
// Alphas multiply down the tree; a group that ignores its parents starts a new product.

#include "engine/core/component.h"
#include "engine/core/tween.h"

namespace engine::ui {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float GetAlpha() const { return alpha; }
    void SetAlpha(float a);

    // The product of every group's alpha from `object` up to the nearest group that ignores
    // its parents (or the root); 1 without groups.
    static float EffectiveAlpha(const GameObject* object);
    // False when any group on the way up has blocksRaycasts off.
    static bool BlocksRaycasts(const GameObject* object);
    // False when any group on the way up has interactable off.
    static bool AllowsInteraction(const GameObject* object);

    // A fade of `group`'s alpha from where it is when the fade starts to `alpha`, tied to
    // `owner`'s lifetime. It runs even when the group is gone, so whatever waits for the fade
    // still goes on.
    static TweenHandle Fade(Ref<CanvasGroup> group, float alpha, float duration, GameObject* owner,
                            Ease ease = Ease::OutQuad);
};

}  // namespace engine::ui
