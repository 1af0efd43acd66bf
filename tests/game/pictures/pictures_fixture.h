#pragma once
// A world with the platform's test services under a temporary folder (recording share sheet
// and browser, gallery in <root>/pictures), the renderer, the interface and a game instance;
// plus pictures made to order and an independent PNG reader (Python's zlib and struct, run
// without a shell).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "game/services/game_instance.h"
#include "game/services/screen_shot_info.h"
#include "tests/support/frame_driver.h"
#include "tests/support/png_reader.h"

extern char** environ;

namespace pictures_test {

namespace fs = std::filesystem;

class TempRoot {
public:
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "yomibi-pictures-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempRoot() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The decoded PNG: size, and pixels as rrggbbaa, top row first.
struct DecodedPng {
    std::string error;
    int width = 0, height = 0;
    std::vector<std::string> pixels;
    // Pixel (x, y) with y counted from the bottom, as textures count it.
    engine::Color32 At(int x, int yFromBottom) const {
        const std::string& hex =
            pixels.at(static_cast<size_t>(height - 1 - yFromBottom) * width + x);
        auto byte = [&](int i) {
            return static_cast<uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
        };
        return {byte(0), byte(1), byte(2), byte(3)};
    }
};

// Reads the chunks itself (signature, CRCs, IHDR, IDAT through zlib, the five row filters).
inline const std::string PNG_READER = test_support::PngReaderScript();

// Runs python3 directly (no shell) and returns what it printed.
inline std::string RunPython(const fs::path& folder, const std::string& script,
                             const std::string& argument) {
    fs::path file = folder / "reader.py", output = folder / "reader.out";
    std::ofstream(file) << script;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string python = "python3", fileArg = file.string(), arg = argument;
    char* argv[] = {python.data(), fileArg.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "ERR spawn";
    int status = 0;
    waitpid(pid, &status, 0);
    return ReadText(output);
}

inline DecodedPng DecodePng(const fs::path& png, const fs::path& scratch) {
    DecodedPng out;
    std::istringstream in(RunPython(scratch, PNG_READER, png.string()));
    std::string first;
    in >> first;
    if (first == "ERR" || first.empty()) {
        out.error = first + in.str();
        return out;
    }
    out.width = std::stoi(first);
    in >> out.height;
    const size_t count = static_cast<size_t>(out.width) * out.height;
    out.pixels.reserve(count);
    for (std::string pixel; out.pixels.size() < count && in >> pixel;) out.pixels.push_back(pixel);
    if (out.pixels.size() != count) out.error = "pixel data of the wrong length";
    return out;
}

// A picture record as the capture makes one: an upright texture of one colour, its rectangle
// and its file name.
inline std::shared_ptr<game::ScreenShotInfo> MakePicture(int width, int height,
                                                         engine::Color32 color,
                                                         const std::string& fileName,
                                                         bool isAuto = false) {
    auto info = std::make_shared<game::ScreenShotInfo>();
    info->texture = std::make_shared<engine::Texture2D>(width, height);
    info->texture->MutablePixels().Fill(color);
    info->texture->MarkChanged();
    info->ScreenRect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    info->fileName = fileName;
    info->bIsAuto = isAuto;
    return info;
}

class PicturesFixture : public ::testing::Test {
protected:
    static constexpr float DT = 0.05f;

    PicturesFixture() : scope(world) {
        platform = &engine::PlatformServices::Install(
            world, engine::PlatformServices::ForTests(root.Path()));
        engine::RenderSystem::Install(world);
        engine::ui::UiSystem::Install(world);
        engine::GameObject* go = world.CreateGameObject("GameInstance");
        go->tag = game::GameInstance::TAG;
        instance = go->AddComponent<game::GameInstance>();
    }

    void Frames(int n) { tests::RunFrames(world, n, DT); }
    void RunFor(float seconds) { Frames(static_cast<int>(seconds / DT + 0.5f)); }

    std::vector<std::shared_ptr<game::ScreenShotInfo>>& Pictures() {
        return instance->ScreenShotInfoList;
    }
    engine::RecordingShareSheet& ShareSheet() {
        return static_cast<engine::RecordingShareSheet&>(*platform->shareSheet);
    }
    engine::RecordingBrowser& Browser() {
        return static_cast<engine::RecordingBrowser&>(*platform->browser);
    }

    TempRoot root;
    engine::World world;
    engine::World::Scope scope;
    engine::PlatformServices* platform = nullptr;
    game::GameInstance* instance = nullptr;
};

}  // namespace pictures_test
