// The window's letterbox arithmetic, its copy of the frame into window pixels and its sound
// queue, without a display or a sound card; and a frame shown through SDL's dummy display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/window/audio_feed.h"
#include "engine/window/frame_copy.h"
#include "engine/window/letterbox.h"
#include "engine/window/sdl_window.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::window {
namespace {

TEST(Letterbox, FitsThePortraitPictureInAnyWindowShape) {
    struct Case {
        int ow, oh;
        PixelRect expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exact fit: no bars
        {1080, 1920, {0, 0, 1080, 1920}},  // high-density output of the same window
        {1000, 960, {230, 0, 540, 960}},   // wider: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // taller: bars above and below
        {270, 960, {0, 240, 270, 480}},    // narrow: half size
        {0, 960, {}},                      // minimised
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitLetterbox(c.ow, c.oh, 540, 960), c.expected) << c.ow << "x" << c.oh;
    }
    EXPECT_TRUE(IsWholeScale({0, 0, 1080, 1920}, 540, 960));
    EXPECT_FALSE(IsWholeScale({0, 0, 600, 1066}, 540, 960));
}

TEST(Letterbox, AWindowTooBigForTheDisplayShrinksKeepingItsShape) {
    EXPECT_EQ(FitWindowToDisplay(540, 960, 1920, 1040), (PixelRect{0, 0, 540, 960}));
    EXPECT_EQ(FitWindowToDisplay(540, 960, 1280, 680),
              (PixelRect{0, 0, 382, 680}));  // 720-px screen
    EXPECT_EQ(FitWindowToDisplay(540, 960, 300, 2000), (PixelRect{0, 0, 300, 533}));
    EXPECT_EQ(FitWindowToDisplay(540, 960, 0, 0), (PixelRect{0, 0, 540, 960}));
}

TEST(Letterbox, WindowPointsMapToFramebufferPixelsWithYUp) {
    // A 1000x960 window at twice the density: the picture is 1080x1920 output pixels at x 460.
    const PixelRect shown = FitLetterbox(2000, 1920, 540, 960);
    ASSERT_EQ(shown, (PixelRect{460, 0, 1080, 1920}));
    struct Case {
        Vector2 window, expected;
    } cases[] = {
        {{230, 0}, {0, 960}},      // top-left corner of the picture
        {{770, 960}, {540, 0}},    // bottom-right corner
        {{500, 480}, {270, 480}},  // centre
        {{10, 100}, {0, 860}},     // on the left bar: clamped to the edge
        {{990, 100}, {540, 860}},  // on the right bar
    };
    for (const Case& c : cases) {
        const Vector2 p = WindowToFramebuffer(c.window, 2.0f, shown, 540, 960);
        EXPECT_NEAR(p.x, c.expected.x, 0.01f) << c.window.x << "," << c.window.y;
        EXPECT_NEAR(p.y, c.expected.y, 0.01f) << c.window.x << "," << c.window.y;
    }
}

// 32-bit pixels in a buffer of `w` x `h` with a guard row of known bytes above and below.
struct Target {
    int w, h, pitch;
    std::vector<std::uint8_t> bytes;
    Target(int w_, int h_)
        : w(w_), h(h_), pitch(w_ * 4 + 8), bytes(static_cast<size_t>(pitch) * (h_ + 2), 0x5A) {}
    std::uint8_t* Pixels() { return bytes.data() + pitch; }
    const std::uint8_t* At(int x, int y) const {
        return bytes.data() + pitch + static_cast<size_t>(y) * pitch + x * 4;
    }
    bool GuardsIntact() const {
        for (int x = 0; x < pitch; ++x)
            if (bytes[x] != 0x5A || bytes[static_cast<size_t>(pitch) * (h + 1) + x] != 0x5A)
                return false;
        for (int y = 0; y < h; ++y)  // the padding at the end of each row
            for (int x = w * 4; x < pitch; ++x)
                if (*(At(0, y) + x) != 0x5A) return false;
        return true;
    }
};

std::vector<std::uint8_t> Gradient(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(10 * x), p[1] = static_cast<std::uint8_t>(20 * y);
            p[2] = static_cast<std::uint8_t>(200 - x), p[3] = 128;
        }
    return px;
}

TEST(FrameCopy, OneToOneIntoBgraWindowPixelsSwapsRedAndBlueAndPaintsTheBars) {
    const int sw = 4, sh = 3;
    const auto src = Gradient(sw, sh);
    Target t(8, 5);
    const PixelRect inside{2, 1, sw, sh};
    FrameCopy copy;
    ClearOutside(t.Pixels(), t.pitch, t.w, t.h, inside);
    copy.Copy(src.data(), sw, sh, t.Pixels(), t.pitch, t.w, t.h, inside, PixelOrder::Bgra);
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            const std::uint8_t* p = t.At(x, y);
            const bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
            if (!in) {
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255) << x << "," << y;
                continue;
            }
            const std::uint8_t* s = &src[((y - 1) * sw + (x - 2)) * 4];
            EXPECT_EQ(p[0], s[2]);
            EXPECT_EQ(p[1], s[1]);
            EXPECT_EQ(p[2], s[0]);
            EXPECT_EQ(p[3], 255);
        }
    EXPECT_TRUE(t.GuardsIntact());
}

TEST(FrameCopy, WholeScalesRepeatPixelsAndOtherScalesBlendNeighbours) {
    const int sw = 4, sh = 3;
    const auto src = Gradient(sw, sh);
    FrameCopy copy;
    {  // twice the size (a high-density window): 2x2 blocks of the very bytes, order kept
        Target t(8, 6);
        copy.Copy(src.data(), sw, sh, t.Pixels(), t.pitch, t.w, t.h, {0, 0, 8, 6},
                  PixelOrder::Rgba);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(t.At(x, y)[c], src[((y / 2) * sw + x / 2) * 4 + c]) << x << "," << y;
        EXPECT_TRUE(t.GuardsIntact());
    }
    {  // 1.75 times: smooth, monotonic along the gradient, exact in flat colour, and clipped
        // where the picture runs past the window's edge
        const int tw = 7, th = 5;
        Target t(tw - 2, th);
        copy.Copy(src.data(), sw, sh, t.Pixels(), t.pitch, t.w, t.h, {-2, 0, tw, th},
                  PixelOrder::Rgba);
        EXPECT_TRUE(t.GuardsIntact());
        for (int y = 0; y < th; ++y) {
            for (int x = 1; x < t.w; ++x) EXPECT_GE(t.At(x, y)[0], t.At(x - 1, y)[0]);
            for (int x = 0; x < t.w; ++x) EXPECT_EQ(t.At(x, y)[3], 128);
        }
        for (int y = 1; y < th; ++y) EXPECT_GE(t.At(0, y)[1], t.At(0, y - 1)[1]);
        EXPECT_EQ(t.At(t.w - 1, th - 1)[0],
                  src[((sh - 1) * sw + sw - 1) * 4]);  // the far corner itself
        const std::uint8_t mid = t.At(1, 0)[0];        // between source columns 1 and 2 (10 and 20)
        EXPECT_GT(mid, 10);
        EXPECT_LT(mid, 20);
    }
}

// A frame through SDL's dummy display: without a GPU the window shows its own pixels, and a
// resized window shows the picture letterboxed and scaled.
TEST(SdlWindow, ShowsTheFrameInTheWindowsOwnPixelsLetterboxedAfterAResize) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    World world;
    World::Scope scope(world);
    RenderSystem& rs = RenderSystem::Install(world);
    WindowOptions options;
    options.width = 540, options.height = 960, options.vsync = false, options.audio = false;
    SdlWindow window(options);
    ASSERT_TRUE(window.Open(world));
    ASSERT_TRUE(window.UsesWindowSurface()) << window.PresenterName();
    auto* sdl = static_cast<SDL_Window*>(window.SdlHandle());
    // Each frame: the top half red, the bottom half blue.
    auto frame = [&] {
        ASSERT_TRUE(window.PumpEvents());
        world.Frame(0.02f);
        Color32* px = rs.Screen().MutablePixels().MutableData();
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x)
                px[y * 540 + x] = y < 480 ? Color32(255, 0, 0) : Color32(0, 0, 255);
        window.Present(0.02f);
    };
    auto pixel = [&](int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(sdl);
        Uint32 v;
        std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return std::array<int, 3>{r, g, b};
    };
    frame();
    // SDL's dummy display is 1024x768: the 540x960 window opens scaled to fit under a title bar.
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 409);
    EXPECT_EQ(h, 728);
    EXPECT_EQ(window.Shown(), (PixelRect{0, 0, 409, 727}));
    EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(400, 720), (std::array<int, 3>{0, 0, 255}));
    EXPECT_GT(window.LastTimes().upload, 0.0);

    SDL_SetWindowSize(sdl, 800, 600);  // landscape: bars left and right, picture 337x600
    frame();
    frame();
    const PixelRect shown = window.Shown();
    EXPECT_EQ(shown, (PixelRect{231, 0, 337, 600}));
    EXPECT_EQ(pixel(100, 300), (std::array<int, 3>{0, 0, 0}));  // bar
    EXPECT_EQ(pixel(700, 300), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(400, 100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(400, 500), (std::array<int, 3>{0, 0, 255}));
    // A click on the picture's middle lands in the framebuffer's middle.
    const Vector2 mid = WindowToFramebuffer({400, 300}, window.OutputScale(), shown, 540, 960);
    EXPECT_NEAR(mid.x, 270, 2);
    EXPECT_NEAR(mid.y, 480, 2);
}

// What a tool or a touchpad sends: press and release (and a key's down and up) between two
// frames. Through the window's real event queue each one still reaches the controls: the button
// clicks, Return ends the name field's edit, and Return presses the button the player clicked.
class WindowInputTest : public ui::test::UiFixture {
protected:
    WindowInputTest() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowOptions options;
        options.vsync = false, options.audio = false;
        window = std::make_unique<SdlWindow>(options);
    }
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // A click at a framebuffer point (y up), press and release in the same batch of events.
    void QuickClick(Vector2 p) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            // The window may open scaled to fit the display: aim at where the picture shows.
            const PixelRect shown = window->Shown();
            e.button.x = static_cast<Sint32>(shown.x + p.x * shown.w / 540);
            e.button.y = static_cast<Sint32>(shown.y + (960 - p.y) * shown.h / 960);
            Push(e);
        }
    }
    void QuickKey(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            Push(e);
        }
    }
    void Typed(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        Push(e);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->PumpEvents());
            Frame();
        }
    }
    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowInputTest, QuickClicksAndKeysAreNeverLost) {
    ASSERT_TRUE(window->Open(world));
    SDL_StopTextInput();  // the test pushes the typed text itself
    int clicks = 0;
    auto* button = MakeButton("Start", {200, 80}, {0, 200});
    button->onClick.Subscribe([&] { ++clicks; }, button);
    ui::Image* back = Panel("Name", {300, 60}, {0, -200});
    auto* field = back->gameObject()->AddComponent<ui::InputField>();
    auto* label = Element("Text", {300, 60}, {}, back->gameObject())->AddComponent<ui::Text>();
    label->raycastTarget = false;
    field->textComponent = label;
    std::vector<std::string> ends;
    field->onEndEdit.Subscribe([&](const std::string& s) { ends.push_back(s); }, field);
    Frames(1);

    QuickClick(At({0, 200}));
    Frames(3);
    EXPECT_EQ(clicks, 1);

    QuickClick(At({0, -200}));
    Frames(2);
    ASSERT_TRUE(field->isFocused());
    Typed("ゆき");
    QuickKey(SDLK_RETURN);
    Frames(3);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"ゆき"}));

    // The button the player clicked last takes Return and the keypad's Enter.
    QuickClick(At({0, 200}));
    Frames(3);
    EXPECT_EQ(clicks, 2);
    QuickKey(SDLK_RETURN);
    QuickKey(SDLK_KP_ENTER);
    Frames(4);
    EXPECT_EQ(clicks, 4);

    // A field focused from code (a panel the button opened) keeps its Return to itself.
    field->ActivateInputField();
    Frames(1);
    QuickKey(SDLK_RETURN);
    Frames(3);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(clicks, 4);
}

// A world playing one looping source of constant level through the master mixer.
struct Tone {
    World world;
    AudioSource* source = nullptr;
    explicit Tone(float level, int rate = 48000) {
        World::Scope scope(world);
        auto clip = std::make_shared<AudioClip>();
        clip->frequency = rate;
        clip->samples.assign(rate, level);
        source = world.CreateGameObject("Tone")->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = true;
        source->Play();
    }
};

TEST(AudioFeed, DeliversTheMixThroughTheMasterVolumeAfterACushionOfSilence) {
    Tone tone(0.5f);
    tone.world.audio().Master().SetFloat("Volume", -6.0206f);  // half the amplitude
    AudioFeed feed(48000, 0.1f);
    feed.MixFrame(tone.world.audio(), 0.01f);  // 480 frames after the empty queue's cushion
    const size_t cushion = 4800 / 4;
    ASSERT_EQ(feed.QueuedFrames(), cushion + 480);
    std::vector<float> out((cushion + 480 + 100) * 2, 9.0f);
    feed.Drain(out.data(), static_cast<int>(cushion + 480 + 100));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[(cushion - 1) * 2 + 1], 0.0f);
    EXPECT_NEAR(out[cushion * 2], 0.25f, 1e-3);
    EXPECT_NEAR(out[(cushion + 479) * 2 + 1], 0.25f, 1e-3);
    EXPECT_EQ(out[(cushion + 480) * 2], 0.0f);  // ran dry: silence, not old samples
    EXPECT_EQ(feed.QueuedFrames(), 0u);
}

TEST(AudioFeed, KeepsFractionalFramesAndNeverQueuesMoreThanItsLatency) {
    Tone tone(1.0f, 44100);
    AudioFeed feed(44100, 0.1f);
    std::vector<float> sink(44100 * 2);
    // 64 frames of 1/64 s (689.0625 sample frames each) while the device takes 689 a frame: the
    // fractions add up to exactly one second of sound, and only the first frame starts from empty.
    size_t mixed = 0;
    for (int i = 0; i < 64; ++i) {
        const size_t before = feed.QueuedFrames();
        feed.MixFrame(tone.world.audio(), 1.0f / 64.0f);
        mixed += feed.QueuedFrames() - before;
        feed.Drain(sink.data(), 689);
    }
    EXPECT_EQ(mixed, 44100u + 4410u / 4);
    // The game running far ahead of the device: the queue stays at its bound, and sound
    // louder than full scale is clipped.
    tone.source->volume = 3;
    for (int i = 0; i < 100; ++i) feed.MixFrame(tone.world.audio(), 1.0f / 60.0f);
    EXPECT_EQ(feed.QueuedFrames(), 4410u);
    feed.Drain(sink.data(), 4410);
    EXPECT_EQ(sink[4409 * 2], 1.0f);
}

}  // namespace
}  // namespace engine::window
