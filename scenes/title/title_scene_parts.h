#pragma once
// The pieces of the title scene's builder and what they hand each other.

#include "engine/core/object.h"

namespace engine {
class GameObject;
class World;
namespace ui {
class Button;
}
}  // namespace engine

namespace game {
class ConnectLobby;
class NameTagManager;
class RoomSelectManager;
class SelectCityManager;
class TitleUIManager;
}  // namespace game

namespace scenes::title_parts {

struct Title {
    engine::World& world;
    engine::GameObject* canvas = nullptr;
    game::TitleUIManager* ui = nullptr;
    game::NameTagManager* tags = nullptr;
    game::ConnectLobby* lobby = nullptr;
    game::RoomSelectManager* rooms = nullptr;
    game::SelectCityManager* cities = nullptr;
    engine::GameObject* listPanel = nullptr;
    engine::GameObject* createPanel = nullptr;
};

// The room list (sub-panel 0) with its default rows, and the create-room panel (sub-panel 1).
void BuildRoomPanels(Title& title);
// The sliding tab panel: how-to pages and the name and tag page, with its backdrop.
void BuildTabPanel(Title& title);
// The link confirmation dialog.
void BuildLinkDialog(Title& title);
// The footer: how-to, links, tweet, sound and language.
void BuildFooter(Title& title);

}  // namespace scenes::title_parts
