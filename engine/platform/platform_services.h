#pragma once
// Everything platform-side one world uses, in one place: folders, settings, the install
// config, the web client, the gallery, the share sheet, the browser and the clipboard.
//
//   auto services = std::make_shared<PlatformServices>(paths, std::move(installConfig),
//                                                      nullptr, nullptr);
//   auto& platform = PlatformServices::Install(world, std::move(services));
//   platform.web.Get(url) ...
//
// Install registers the services with the world (world.GetService<PlatformServices>()) and
// polls the web client, the share sheet and the browser at the start of every frame.

#include <filesystem>
#include <memory>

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
    // Everything below root, recording share sheet and browser, an empty install config.
    static std::shared_ptr<PlatformServices> ForTests(const std::filesystem::path& root);
    static PlatformServices& Install(World& world, std::shared_ptr<PlatformServices> services);

    // A null clipboard is an in-memory one until the window supplies the desktop's; a null
    // browser and share sheet are the desktop's own (xdg-open).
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
