// The version gate against the backend's version sheet on loopback: the decision table, the
// delayed panel and music, the scene changes, and the sheet's CSV form.

#include <gtest/gtest.h>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "game/services/scene_names.h"
#include "game/services/version/google_spread_sheet_reader.h"
#include "scenes/start/start_scene.h"
#include "tests/game/weather/weather_backend.h"

namespace game {
namespace {

using namespace weather_test;
using Table = GoogleSpreadSheetReader::Table;

// Checks how a version table fetched over HTTP decides which scene the player sees next. The first
// test covers the parser alone; the parameterised one builds a minimal start scene around the
// reader and runs it against a local backend, one table row per decision. The last test repeats
// the two main outcomes with the real start scene and its buttons. In the scene tests the reply
// arrives in real time, so they first run frames until the reader is done and only then measure
// the panel's delay in game time.
TEST(SheetCsvTest, ConvertsTheServiceFormIntoRowsOfCells) {
    // The first line is dropped as the header, and the rest is split at CRLF, CR or LF and then at
    // commas. So "h\r\na,b\r\nc\rd,,e" gives {a, b}, {c} and {d, "", e}: rows may differ in length
    // and empty cells stay. A break at the very end adds no row, but a blank line inside gives a
    // row with one empty cell.
    struct Case {
        const char* name;
        std::string csv;
        Table rows;
    } cases[] = {
        {"quoted", "\"Key\",\"Version\"\n\"AppVersion\",\"1.3\"\n", {{"AppVersion", "1.3"}}},
        {"header only", "\"Key\",\"Version\"\n", {}},
        {"header without break", "\"Key\",\"Version\"", {}},
        {"empty", "", {}},
        {"crlf and cr", "h\r\na,b\r\nc\rd,,e", {{"a", "b"}, {"c"}, {"d", "", "e"}}},
        {"quotes stripped at the ends only", "h\n\"\"x\"y\"\"\",\"\"\n", {{"x\"y", ""}}},
        {"a quoted comma splits", "h\n\"a,b\",c\n", {{"a", "b", "c"}}},
        {"blank line inside", "h\na\n\nb\n", {{"a"}, {""}, {"b"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleSpreadSheetReader::ConvertCSVtoJaggedArray(c.csv), c.rows) << c.name;
}

struct GateCase {
    // Also becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* app;
    Table sheet;  // rows served, header first; empty: the sheet cannot be reached
    // With toLobby the outcomes swap: a current app stays here and an old one goes to
    // 02_UpdateInfo. With debug the gate stays in its scene whatever the versions say.
    bool toLobby, debug;
    const char* scene;  // the scene after the gate
    bool panel;         // the panel and music come after the delay
};

// Test names and failures show the case's name, not its bytes.
void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

class VersionGateTest : public ::testing::TestWithParam<GateCase> {
protected:
    void SetUp() override { engine::Log::SetEcho(false); }
};

TEST_P(VersionGateTest, DecidesAndShowsThePanelLate) {
    const GateCase& c = GetParam();
    TempFolder folder;
    // The unreachable case still gets a working backend with a header-only table; its reader is
    // pointed elsewhere further down.
    Backend backend(folder.Path(), c.sheet.empty() ? Table{{"Key", "Version"}} : c.sheet);
    engine::World world;
    engine::World::Scope scope(world);
    InstallPlatform(world, folder.Path(), backend);
    for (const char* scene : {"10_Title_App", "02_UpdateInfo"})
        world.RegisterScene(
            scene, [scene](engine::World& w) { w.CreateGameObject(std::string("In ") + scene); });
    // The scene builder fills these by reference, so they must outlive the load. As Refs they also
    // show when a scene change has destroyed their objects.
    engine::Ref<GoogleSpreadSheetReader> reader;
    engine::Ref<engine::ui::CanvasGroup> panel;
    engine::Ref<engine::AudioSource> music;
    world.RegisterScene("00_Start", [&](engine::World& w) {
        engine::GameObject* go = w.CreateGameObject("Gate");
        panel = go->AddComponent<engine::ui::CanvasGroup>();
        music = go->AddComponent<engine::AudioSource>();
        music->clip = std::make_shared<engine::AudioClip>();
        // At 44.1 kHz mono this is four seconds of sound, longer than the waits below, so music
        // that has started is still playing when it is checked.
        music->clip->samples.assign(44100 * 4, 0.1f);
        auto* r = go->AddComponent<GoogleSpreadSheetReader>();
        // The fields are set while the scene is being built, so they are in place before the first
        // frame runs.
        r->canvasGroup_ = panel.get();
        r->audioSourceBGM_ = music.get();
        r->ApplicationVersion_ = c.app;
        r->IsToLobby = c.toLobby;
        r->bIsDebug_ = c.debug;
        // Nothing is expected to listen on port 1, so the connection fails without leaving the
        // machine, and the log check below looks for this address.
        if (c.sheet.empty()) r->SheetHost_ = "http://127.0.0.1:1";
        reader = r;
    });
    world.LoadScene("00_Start");
    engine::LogCapture log;
    world.Frame(0.1f);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->IsLoading());
    EXPECT_EQ(panel->alpha, 0);
    // The reader is tested for null first, because a decision that changes the scene destroys it,
    // and that counts as finished too.
    ASSERT_TRUE(RunUntil(
        world, [&] { return !reader || !reader->IsLoading(); }, 0.1f));
    world.Frame(0.1f);  // a scene change lands at the end of a frame
    EXPECT_EQ(world.ActiveSceneName(), c.scene);
    if (!c.sheet.empty()) {
        auto seen = backend.Requests();
        // One decision costs exactly one request, with no retry and no second fetch.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Path,
                  "/spreadsheets/d/1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde/gviz/tq");
        EXPECT_EQ(seen[0].Query, "tqx=out:csv&sheet=Sheet1");
    } else {
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "127.0.0.1"));
    }
    if (std::string(c.scene) != "00_Start") {
        world.RunFor(2, 0.1f);  // the delayed appearance went with the scene
        EXPECT_FALSE(reader);
        return;
    }
    EXPECT_EQ(panel->alpha, 0);
    EXPECT_FALSE(music->isPlaying());
    // Together with the frame run after loading, this makes 0.8 s with the panel still hidden. The
    // next 0.4 s bring it to 1.2 s, when it must show, so the delay has to fall between those two
    // times.
    world.RunFor(0.7f, 0.1f);
    EXPECT_EQ(panel->alpha, 0);
    world.RunFor(0.4f, 0.1f);
    EXPECT_EQ(panel->alpha, c.panel ? 1 : 0);
    EXPECT_EQ(music->isPlaying(), c.panel);
}

// The data row has a third cell, so the gate must cope with columns beyond the key and the
// version.
const Table Sheet(const char* version) {
    return {{"Key", "Version"}, {"AppVersion", version, "note"}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionGateTest,
    ::testing::Values(
        GateCase{"current", "1.4", Sheet("1.3"), false, false, "10_Title_App", false},
        GateCase{"old", "1.2", Sheet("1.3"), false, false, "00_Start", true},
        GateCase{"partwise", "2.0", Sheet("1.5"), false, false, "00_Start", true},
        GateCase{"third_part_ignored", "1.2.7", Sheet("1.2"), false, false, "10_Title_App", false},
        GateCase{"same", "1.3", Sheet("1.3"), false, false, "10_Title_App", false},
        GateCase{"header_only", "1.3", Table{{"Key", "Version"}}, false, false, "00_Start", true},
        GateCase{"no_data", "1.3", Table{}, false, false, "00_Start", true},
        GateCase{"not_a_version", "1.3", Sheet("v1"), false, false, "00_Start", true},
        GateCase{"one_part", "1.3", Sheet("2"), false, false, "00_Start", true},
        GateCase{"to_lobby_old", "1.2", Sheet("1.3"), true, false, "02_UpdateInfo", false},
        GateCase{"to_lobby_current", "1.4", Sheet("1.3"), true, false, "00_Start", true},
        GateCase{"debug_current", "1.4", Sheet("1.3"), false, true, "00_Start", true},
        GateCase{"debug_old", "1.0", Sheet("1.3"), false, true, "00_Start", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartSceneTest, GoesToTheTitleWhenCurrentAndOffersTheUpdateInfoOtherwise) {
    engine::Log::SetEcho(false);
    // Serving the build's own version tests the equal case, which passes, while 99.0 stands for a
    // much newer release. Each round has its own folder, backend and world, so nothing carries
    // over.
    for (const char* served : {YOMIBI_VERSION, "99.0"}) {
        SCOPED_TRACE(served);
        TempFolder folder;
        Backend backend(folder.Path(), Sheet(served));
        engine::World world;
        engine::World::Scope scope(world);
        InstallPlatform(world, folder.Path(), backend);
        scenes::RegisterStartScene(world);
        world.RegisterScene("10_Title_App", [](engine::World& w) { w.CreateGameObject("Title"); });
        world.LoadScene(std::string(game::SceneNames::Start));
        world.Frame(0.1f);
        auto decided = [&] {
            if (world.ActiveSceneName() != game::SceneNames::Start) return true;
            auto* reader = world.FindObjectOfType<GoogleSpreadSheetReader>();
            // A reader that has not begun loading could look finished, so at least one request
            // must have reached the backend before IsLoading is believed.
            return backend.Total() > 0 && reader && !reader->IsLoading();
        };
        ASSERT_TRUE(RunUntil(world, decided, 0.1f));
        // 1.5 s is longer than the panel's delay, so in the outdated round the panel is fully
        // visible when its alpha is read.
        world.RunFor(1.5f, 0.1f);
        if (std::string(served) == YOMIBI_VERSION) {
            EXPECT_EQ(world.ActiveSceneName(), "10_Title_App");
            continue;
        }
        EXPECT_EQ(world.ActiveSceneName(), std::string(game::SceneNames::Start));
        auto* panel = world.Find("UpdatePanel");
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->GetComponent<engine::ui::CanvasGroup>()->alpha, 1);
        // The handler is invoked directly, without pointer or layout. The frame after it is needed
        // because a scene change takes effect only at the end of a frame.
        world.Find("UpdateInfoButton")->GetComponent<engine::ui::Button>()->onClick.Invoke();
        world.Frame(0.1f);
        EXPECT_EQ(world.ActiveSceneName(), std::string(game::SceneNames::UpdateInfo));
        ASSERT_TRUE(world.Find("StoreButton"));
        world.Find("StoreButton")->GetComponent<engine::ui::Button>()->onClick.Invoke();
        world.Frame(0.1f);
    }
}

}  // namespace
}  // namespace game
