/*
 * Loads a whole file into memory as a TextAsset named after the file.
 */
#include "engine/core/text_asset.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace engine {

std::shared_ptr<TextAsset> TextAsset::Load(const std::string& path) {
    // Binary mode keeps line endings exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Cannot read text asset: " + path);
        return nullptr;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Only the last extension is dropped: "words/list.en.txt" is named "list.en".
    return FromString(std::filesystem::path(path).stem().string(), s.str());
}

}  // namespace engine
