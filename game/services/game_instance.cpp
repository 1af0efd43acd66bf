#include "game/services/game_instance.h"

#include <string_view>

#include "engine/core/world.h"
#include "game/services/instance_slot.h"
#include "game/services/keep_one.h"

namespace game {
namespace {

// The piece before the first `sep`, or the whole text without one.
std::string_view Before(std::string_view text, char sep) {
    return text.substr(0, text.find(sep));
}

// The piece after the first `sep` up to the next one; empty without a `sep`.
std::string_view SecondPiece(std::string_view text, char sep) {
    auto first = text.find(sep);
    if (first == std::string_view::npos) return {};
    std::string_view rest = text.substr(first + 1);
    return rest.substr(0, rest.find(sep));
}

}  // namespace

GameInstance::GameInstance() : DictHalfFullKana(BuildHalfFullKanaTable()) {}

GameInstance* GameInstance::Instance() {
    return FindInstance<GameInstance>("Null GameInstance");
}

GameInstance* GameInstance::Instance(engine::World& world) {
    return FindInstanceIn<GameInstance>(world, "Null GameInstance");
}

void GameInstance::Awake() {
    KeepOneByTag(*this, TAG);
    // The sparkler is held with one finger; a second touch must not steal it.
    world().input().multiTouchEnabled = false;
}

void GameInstance::SetPlayerNameTag(const std::string& NameTag) {
    if (auto* instance = Instance()) instance->PlayerNameTag = NameTag;
}

std::string GameInstance::GetPlayerName() const {
    return std::string(SecondPiece(PlayerNameTag, '/'));
}

std::string GameInstance::GetPlayerNameTag() const {
    const std::string_view tag = Before(PlayerNameTag, '/');
    const auto hash = tag.find('#');
    if (hash == std::string_view::npos) return std::string(tag);
    std::string second(tag.substr(hash + 1));
    std::erase(second, '#');
    return JoinTagWords(std::string(tag.substr(0, hash)), second);
}

std::string GameInstance::JoinTagWords(const std::string& first, const std::string& second) {
    const auto latin = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!first.empty() && !second.empty() && latin(first.back()) && latin(second.front()))
        return first + " " + second;
    return first + second;
}

std::string GameInstance::GetPlayerNameTagFirst() const {
    return std::string(Before(Before(PlayerNameTag, '/'), '#'));
}

std::string GameInstance::GetPlayerNameTagSecond() const {
    return std::string(SecondPiece(Before(PlayerNameTag, '/'), '#'));
}

}  // namespace game
