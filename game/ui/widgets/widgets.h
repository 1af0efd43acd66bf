#pragma once
// The interface widgets in one include.

#include "game/ui/widgets/button_blink.h"
#include "game/ui/widgets/button_selected_city.h"
#include "game/ui/widgets/button_sound.h"
#include "game/ui/widgets/button_start.h"
#include "game/ui/widgets/ignore_ui_raycast_when_inactive.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/on_mouse_over_only_view.h"
#include "game/ui/widgets/play_sound_button.h"
#include "game/ui/widgets/scene_button.h"
#include "game/ui/widgets/slider_sound.h"
#include "game/ui/widgets/switch_image.h"
