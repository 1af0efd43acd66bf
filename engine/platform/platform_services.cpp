/*
 * Assembles one world's platform objects, filling in defaults for those not given, and drives them
 * from a frame hook. The desktop share sheet holds the same clipboard as this object, so a swap
 * has to reach both.
 */
#include "engine/platform/platform_services.h"

#include "engine/core/world.h"

namespace engine {

// Members initialise in declaration order, and this list relies on it: paths comes before settings
// and gallery, clipboard before shareSheet. The folders are read from the member because the
// parameter has already been moved from.
PlatformServices::PlatformServices(Paths paths_, InstallConfig config_,
                                   std::unique_ptr<IClipboard> clipboard_,
                                   std::unique_ptr<IBrowser> browser_,
                                   std::unique_ptr<IShareSheet> shareSheet_)
    : paths(std::move(paths_)),
      config(std::move(config_)),
      settings(paths.ConfigFolder()),
      gallery(paths.PicturesFolder()),
      clipboard(clipboard_ ? std::move(clipboard_) : std::make_unique<MemoryClipboard>()),
      browser(browser_ ? std::move(browser_) : std::make_unique<SystemBrowser>()),
      shareSheet(shareSheet_ ? std::move(shareSheet_)
                             : std::make_unique<DesktopShareSheet>(clipboard)) {}

std::shared_ptr<PlatformServices> PlatformServices::ForTests(const std::filesystem::path& root) {
    return std::make_shared<PlatformServices>(
        Paths::UnderRoot(root), InstallConfig(), std::make_unique<MemoryClipboard>(),
        std::make_unique<RecordingBrowser>(), std::make_unique<RecordingShareSheet>());
}

PlatformServices& PlatformServices::Install(World& world,
                                            std::shared_ptr<PlatformServices> services) {
    auto& installed = world.SetService(std::move(services));
    // The hook holds a plain reference, so the services must live as long as the hook can run.
    world.AddHook(Phase::FrameStart, [&installed](float) { installed.Poll(); });
    return installed;
}

void PlatformServices::UseClipboard(std::shared_ptr<IClipboard> replacement) {
    clipboard = replacement ? std::move(replacement) : std::make_shared<MemoryClipboard>();
    // Without this the desktop sheet would go on writing to the old clipboard.
    if (auto* desktop = dynamic_cast<DesktopShareSheet*>(shareSheet.get()))
        desktop->SetClipboard(clipboard);
}

void PlatformServices::Poll() {
    web.Poll();
    shareSheet->Poll();
    browser->Poll();
}

}  // namespace engine
