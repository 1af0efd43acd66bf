#pragma once
// Everything platform-side one world uses, in one place: folders, settings, the install
// config, the web client, the gallery, the share sheet, the browser and the clipboard.
//
//   auto& platform = PlatformServices::Install(world, PlatformServices::ForDesktop(flagConfig));
//   platform.web.Get(url) ...
//
// Install registers the services with the world (world.GetService<PlatformServices>()) and
// polls the web client, the share sheet and the browser at the start of every frame.

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/platform/browser.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/gallery.h"
#include "engine/platform/install_config.h"
#include "engine/platform/paths.h"
#include "engine/platform/settings.h"
#include "engine/platform/share_sheet.h"
#include "engine/platform/web_request.h"

namespace engine {

class World;

class PlatformServices {
public:
    // The real desktop: XDG folders, the install config (flag, YOMIBI_CONFIG or the config
    // folder), xdg-open for the browser and the share sheet, an in-memory clipboard until the
    // window supplies the desktop's.
    static std::shared_ptr<PlatformServices> ForDesktop(
        const std::optional<std::filesystem::path>& configFile = std::nullopt);
    // Everything below root, recording share sheet and browser, the built-in config.
    static std::shared_ptr<PlatformServices> ForTests(const std::filesystem::path& root);
    static PlatformServices& Install(World& world, std::shared_ptr<PlatformServices> services);

    PlatformServices(Paths paths, InstallConfig config, std::unique_ptr<IClipboard> clipboard,
                     std::unique_ptr<IBrowser> browser,
                     std::unique_ptr<IShareSheet> shareSheet = nullptr);

    // Moves web transfers along and delivers share and browser results.
    void Poll();
    // Replaces the clipboard (the window supplies the desktop's); the desktop share sheet
    // follows it.
    void UseClipboard(std::shared_ptr<IClipboard> replacement);

    Paths paths;
    InstallConfig config;
    Settings settings;
    WebClient web;
    Gallery gallery;
    // Shared with the desktop share sheet; replace it through UseClipboard.
    std::shared_ptr<IClipboard> clipboard;
    std::unique_ptr<IBrowser> browser;
    // Defaults to the desktop share sheet on `clipboard`.
    std::unique_ptr<IShareSheet> shareSheet;
};

}  // namespace engine
