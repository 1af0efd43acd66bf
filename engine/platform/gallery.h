#pragma once
// The device gallery on a desktop: pictures go to the pictures folder, one folder per album
// ("Yomibi"). A save never replaces an existing picture: a taken name gets " (2)", " (3)"...
// before its extension. Only the last part of the album and file names is used, so a caller's
// full path (the game hands over the picture's path) lands in the album all the same.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace engine {

class Gallery {
public:
    explicit Gallery(std::filesystem::path picturesFolder) : folder_(std::move(picturesFolder)) {}

    // The path the picture was saved at, or nothing (logged) when it could not be saved.
    std::optional<std::filesystem::path> SaveImage(std::span<const uint8_t> bytes,
                                                   std::string_view album,
                                                   std::string_view fileName);
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace engine
