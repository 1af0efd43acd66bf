// The download cache against a real backend on loopback: videos fetched once and kept, error
// answers written nowhere, and asset bundles downloaded, kept on disk and in memory.

#include <gtest/gtest.h>
#include <zip.h>

#include "engine/core/game_object.h"
#include "game/media/asset_bundle_manager.h"
#include "tests/game/weather/weather_backend.h"

namespace game {
namespace {

using namespace weather_test;

// Each test runs an AssetBundleManager in a world of its own, then compares three things: the
// files in the data folder, the log lines and the requests the backend counted. Serve puts a file
// where the backend finds it, Finish steps the world until a task is done, and NewWorld replaces
// the world while the folder and the backend stay. Because the request counts carry over such a
// restart, an unchanged total proves that a later load was answered from disk.
const std::string RAINY = "movie_ingame_rainy/V_AppIngame_Rainy_1.mp4";

// The clip files are numbered from 0: Clip(2) reads assets/video/weather2.mp4, the one the backend
// serves for the rainy name.
std::string Clip(int n) {
    return ReadAll(std::string(YOMIBI_SOURCE_DIR) + "/assets/video/weather" + std::to_string(n) +
                   ".mp4");
}

// Sorted, because directory iteration has no fixed order and the tests compare whole vectors. With
// the error_code a folder that cannot be opened gives an empty list instead of an exception.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A ZIP archive holding these entries.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries,
                const std::filesystem::path& at) {
    int error = 0;
    // ZIP_TRUNCATE drops whatever an archive at the same path held, so the result has just the
    // entries given here.
    zip_t* archive = zip_open(at.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the bytes with the caller. libzip reads them when the archive is
        // closed, so they must live until then; binding by reference makes the pointers refer to
        // the caller's strings and not to copies local to the loop.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // The archive is written out here, so the file can be read back only after this call.
    zip_close(archive);
    return ReadAll(at);
}

class DownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        NewWorld();
    }
    // A fresh run of the game on the same data folder.
    void NewWorld() {
        // The scope was opened on the old world, so it has to go first; replacing the world before
        // it would destroy a world whose scope is still open.
        scope.reset();
        world = std::make_unique<engine::World>();
        scope = std::make_unique<engine::World::Scope>(*world);
        platform = &InstallPlatform(*world, folder.Path(), backend);
        // Points into the new world: a manager pointer saved before a restart is dead afterwards.
        manager = world->CreateGameObject("AssetBundleManager")->AddComponent<AssetBundleManager>();
    }
    // The path is the request's without its leading slash: a file served as Resources/a.mp4
    // answers /Resources/a.mp4.
    void Serve(const std::string& path, const std::string& bytes) {
        WriteAll(folder.Path() / "files" / path, bytes);
    }
    // A failed assertion leaves this helper and not the test that called it; ASSERT_TRUE also
    // needs the helper to return void.
    template <class T>
    void Finish(const engine::Task<T>& task) {
        ASSERT_TRUE(RunUntil(*world, [&] { return task.IsDone(); }));
    }
    std::filesystem::path Data() const { return platform->paths.DataFolder(); }

    TempFolder folder;
    // Built from the folder's path, so the folder must be declared before it.
    Backend backend{folder.Path()};
    std::unique_ptr<engine::World> world;
    // Declared after the world so that it is destroyed before it when the test ends.
    std::unique_ptr<engine::World::Scope> scope;
    engine::PlatformServices* platform = nullptr;
    AssetBundleManager* manager = nullptr;
};

TEST_F(DownloadCacheTest, AVideoIsDownloadedOnceAndKeptUnderItsFileName) {
    Serve("Resources/" + RAINY, Clip(2));
    engine::LogCapture log;
    auto task = manager->DownloadVideoFromWeb(RAINY);
    Finish(task);
    EXPECT_EQ(backend.Count("/Resources/" + RAINY), 1);
    // The total catches a request to some other path, which the count for this one would miss.
    EXPECT_EQ(backend.Total(), 1);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info, "Start DL: " + backend.Url() + "/Resources/" + RAINY));
    // The part after the slash names the kept file; the movie_ingame_rainy folder is not recreated
    // in the data folder.
    EXPECT_EQ(Names(Data()),
              std::vector<std::string>{"V_AppIngame_Rainy_1.mp4"});  // no temporary left
    EXPECT_EQ(ReadAll(Data() / "V_AppIngame_Rainy_1.mp4"), Clip(2));

    // Every later run uses the file without touching the network.
    NewWorld();
    // The capture outlives the change of world, so it is emptied to let the last check see the
    // second run alone.
    log.Clear();
    auto again = manager->DownloadVideoFromWeb(RAINY);
    // A kept file completes the task within the call, before a single frame has run.
    EXPECT_TRUE(again.IsDone());
    EXPECT_EQ(backend.Total(), 1);
    EXPECT_FALSE(log.Contains("Start DL: "));
}

TEST_F(DownloadCacheTest, AnErrorAnswerWritesNothingAndTheNextCallTriesAgain) {
    const std::string missing = "movie_ingame_cloudy/V_Missing_1.mp4";
    // Two rounds show that a failure is not remembered: the count reads 1 and then 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // A capture for each round, so that the 404 of the first cannot satisfy the check of the
        // second.
        engine::LogCapture log;
        auto task = manager->DownloadVideoFromWeb(missing);
        Finish(task);
        EXPECT_EQ(backend.Count("/Resources/" + missing), attempt);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "404"));
        EXPECT_TRUE(Names(Data()).empty());
    }
}

TEST_F(DownloadCacheTest, ANameWithoutASlashIsLoggedAndFetchesNothing) {
    engine::LogCapture log;
    auto task = manager->DownloadVideoFromWeb("xxxx.mp4");
    // The task still comes to an end, so code waiting on a malformed name is not left hanging.
    Finish(task);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "xxxx.mp4"));
    EXPECT_EQ(backend.Total(), 0);
}

TEST_F(DownloadCacheTest, TheBackendServesTheShippedClipsByDefault) {
    // Serve is not called here. The sunny, cloudy and rainy names are answered with clips 0, 1 and
    // 2.
    for (int i = 0; i < 3; ++i) {
        const std::string name = i == 0   ? "movie_ingame_sunny/V_AppIngame_Sunny_1.mp4"
                                 : i == 1 ? "movie_ingame_cloudy/V_AppIngame_Cloudy_1.mp4"
                                          : RAINY;
        auto task = manager->DownloadVideoFromWeb(name);
        Finish(task);
        EXPECT_EQ(ReadAll(Data() / AssetBundleManager::SplitName(name)[1]), Clip(i)) << name;
    }
}

TEST_F(DownloadCacheTest, BundlesAreDownloadedOnceAndKeptOnDiskAndInMemory) {
    const std::string base = AssetBundleManager::DEFAULT_BUNDLE_PATH;
    // Entries carry the default bundle path in front of the asset name, while the archive is
    // served under the bundle's bare name. A request for ui_pack/hello.txt thus needs bundle
    // ui_pack and its entry base + "ui_pack/hello.txt".
    Serve("AssetBundleResources/ui_pack",
          Zip({{base + "ui_pack/hello.txt", "こんにちは"}, {base + "ui_pack/other.txt", "other"}},
              folder.Path() / "ui_pack.zip"));
    engine::LogCapture log;
    auto first = manager->LoadResourceFromAll<std::string>("ui_pack/hello.txt");
    Finish(first);
    EXPECT_EQ(first.Result().value_or("none"), "こんにちは");
    EXPECT_EQ(backend.Count("/AssetBundleResources/ui_pack"), 1);
    EXPECT_TRUE(log.Contains("Start DL: " + backend.Url() + "/AssetBundleResources/ui_pack"));
    EXPECT_TRUE(std::filesystem::exists(Data() / "ui_pack"));
    EXPECT_EQ(manager->assetBundleNameCache.at("ui_pack/hello.txt"), "ui_pack");

    // The same asset again comes from the bundle in memory.
    log.Clear();
    auto cached = manager->LoadResourceFromAll<std::string>("ui_pack/hello.txt");
    Finish(cached);
    EXPECT_EQ(cached.Result().value_or("none"), "こんにちは");
    EXPECT_TRUE(log.Contains("Loaded: " + base + "ui_pack/hello.txt"));
    // Another asset of the same bundle, and a wrong type.
    auto other = manager->LoadResourceFromAll<std::string>("ui_pack/other.txt");
    Finish(other);
    EXPECT_EQ(other.Result().value_or("none"), "other");
    auto wrong = manager->LoadResourceFromAll<engine::Texture2DPtr>("ui_pack/hello.txt");
    Finish(wrong);
    // A text entry asked for as a texture gives an empty result and a logged error, but the task
    // ends normally.
    EXPECT_FALSE(wrong.Result());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not the type asked for"));
    // Four loads so far, one of them with the wrong type, and a single request among them.
    EXPECT_EQ(backend.Total(), 1);

    // A later run finds the bundle on disk.
    NewWorld();
    auto fromDisk = manager->LoadResourceFromAll<std::string>("ui_pack/other.txt");
    Finish(fromDisk);
    EXPECT_EQ(fromDisk.Result().value_or("none"), "other");
    // The new manager starts with nothing in memory, so an unchanged total means the bundle was
    // read from its file.
    EXPECT_EQ(backend.Total(), 1);

    // A missing bundle gives nothing and leaves no file.
    auto missing = manager->LoadResourceFromAll<std::string>("no_pack/x.txt");
    Finish(missing);
    EXPECT_FALSE(missing.Result());
    EXPECT_FALSE(std::filesystem::exists(Data() / "no_pack"));
}

}  // namespace
}  // namespace game
