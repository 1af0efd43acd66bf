#pragma once
// Text shipped with the game (word lists, tables): a name and its contents.

#include <memory>
#include <string>

namespace engine {

struct TextAsset {
    std::string name;
    std::string text;
    // Reads a file; null (and a log line) when it cannot be read.
    static std::shared_ptr<TextAsset> Load(const std::string& path);
    static std::shared_ptr<TextAsset> FromString(std::string name, std::string text) {
        return std::make_shared<TextAsset>(TextAsset{std::move(name), std::move(text)});
    }
};

}  // namespace engine
