// Asset bundles in real ZIP archives written with libzip into a temporary folder.

#include "engine/media/asset_bundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works in a fresh temporary folder, which holds both the archive and the unpacking
// cache and is deleted with them afterwards.
class AssetBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "yomibi-bundle-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(root); }
    // Writes the entries in the given order, always to the same path, so a second call within one
    // test replaces the first archive.
    fs::path Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
        fs::path at = root / "pack";
        int error = 0;
        zip_t* archive = zip_open(at.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // The last argument 0 of zip_source_buffer leaves ownership of the bytes here. libzip
        // keeps only the pointer, so the entries must stay alive until zip_close has written them
        // out.
        for (const auto& [name, bytes] : entries)
            zip_file_add(archive, name.c_str(),
                         zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                         ZIP_FL_OVERWRITE);
        zip_close(archive);
        return at;
    }
    fs::path root;
};

TEST_F(AssetBundleTest, LoadsEachKindByItsPath) {
    Texture2D red(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) red.SetPixel32(x, y, Color32(255, 0, 0, 255));
    auto png = red.EncodeToPNG();
    const std::string clip = ReadAll(std::string(YOMIBI_SOURCE_DIR) + "/assets/video/weather1.mp4");
    const std::string base = "Assets/AssetBundlesources/p/";
    // The explicit length 3 for data.bin matters: its first byte is zero, and a string built from
    // the bare literal would end there and be empty.
    auto bundle =
        AssetBundle::LoadFromFile(Zip({{base + "note.txt", "\xEF\xBB\xBFこんにちは"},
                                       {base + "Red.png", std::string(png.begin(), png.end())},
                                       {base + "clip.mp4", clip},
                                       {base + "../../escape.mp4", clip},
                                       {base + "data.bin", std::string("\x00\x01\x02", 3)}}),
                                  root / "cache");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllAssetNames().size(), 5u);

    auto note = bundle->LoadAsset(base + "note.txt");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Kind, AssetKind::Text);
    EXPECT_EQ(note->Text, "こんにちは");  // the byte-order mark is dropped

    auto image = bundle->LoadAsset(base + "red.PNG");  // letter case ignored when not exact
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Kind, AssetKind::Image);
    ASSERT_TRUE(image->Texture);
    EXPECT_EQ(image->Texture->GetPixel32(1, 1), Color32(255, 0, 0, 255));

    auto video = bundle->LoadAsset(base + "clip.mp4");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Kind, AssetKind::Video);
    EXPECT_EQ(ReadAll(video->File), clip);
    // An entry name that climbs out is unpacked inside the cache all the same.
    auto escape = bundle->LoadAsset(base + "../../escape.mp4");
    ASSERT_TRUE(escape);
    // Both paths are resolved first, so links and ".." steps cannot distort the comparison. A file
    // directly in the cache gives just its name, while one beside the cache would give "../name"
    // and fail the check below.
    auto rel =
        fs::relative(fs::weakly_canonical(escape->File), fs::weakly_canonical(root / "cache"));
    EXPECT_FALSE(rel.empty());
    EXPECT_NE(rel.string().substr(0, 2), "..");

    auto bytes = bundle->LoadAsset(base + "data.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->Bytes, (std::vector<uint8_t>{0, 1, 2}));
}

TEST_F(AssetBundleTest, BadFilesAndMissingAssetsGiveNothing) {
    LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromFile(root / "none", root / "cache"));
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load.
    std::ofstream(root / "junk", std::ios::binary) << "not a zip archive at all";
    EXPECT_FALSE(AssetBundle::LoadFromFile(root / "junk", root / "cache"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a readable archive"));

    // A broken entry does not spoil the bundle: the archive opens, and b.png is refused only when
    // it is asked for.
    auto bundle =
        AssetBundle::LoadFromFile(Zip({{"a.txt", "a"}, {"b.png", "no png"}}), root / "cache");
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->LoadAsset("missing.txt"));
    EXPECT_FALSE(bundle->LoadAsset("b.png"));
    EXPECT_TRUE(log.Contains("holds no asset missing.txt"));
    EXPECT_TRUE(log.Contains("is no PNG image"));
}

}  // namespace
}  // namespace engine
