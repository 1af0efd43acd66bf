#include "engine/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine::window {
namespace {

SDL_Window* W(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* R(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* T(void* p) { return static_cast<SDL_Texture*>(p); }

// SDL's key names in the engine's spelling: lower case ("left ctrl", "backspace", "v").
std::string KeyName(SDL_Keycode key) {
    if (key == SDLK_KP_ENTER) return "enter";
    std::string name = SDL_GetKeyName(key);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

class SdlClipboard : public IClipboard {
public:
    std::string GetText() const override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    void SetText(std::string_view text) override {
        if (SDL_SetClipboardText(std::string(text).c_str()) != 0)
            Log::Warning(std::string("window: clipboard not set: ") + SDL_GetError());
    }
};

}  // namespace

SdlWindow::SdlWindow(WindowOptions options) : options_(std::move(options)) {}

SdlWindow::~SdlWindow() {
    if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);
    if (texture_) SDL_DestroyTexture(T(texture_));
    if (renderer_) SDL_DestroyRenderer(R(renderer_));
    if (window_) SDL_DestroyWindow(W(window_));
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (initedVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(World& world) {
    world_ = &world;
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // touches arrive once, as touches
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("window: no display (") + SDL_GetError() +
                   "); run with --headless, or under xvfb-run");
        return false;
    }
    initedVideo_ = true;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_) {
        Log::Error(std::string("window: cannot create the window: ") + SDL_GetError());
        return false;
    }
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(W(window_), -1, rendererFlags);
    if (!renderer_) {
        Log::Warning(std::string("window: no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        renderer_ = SDL_CreateRenderer(W(window_), -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        Log::Error(std::string("window: cannot create a renderer: ") + SDL_GetError());
        SDL_DestroyWindow(W(window_));
        window_ = nullptr;
        return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(W(window_)), &mode) == 0 && mode.refresh_rate > 0)
        refreshRate_ = mode.refresh_rate;
    SDL_StartTextInput();
    UpdateLayout();
    if (options_.audio) OpenAudio();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(R(renderer_), &info);
    Log::Info(std::string("window: ") + std::to_string(options_.width) + "x" + std::to_string(options_.height) +
              " on " + SDL_GetCurrentVideoDriver() + " with the " + info.name + " renderer at " +
              std::to_string(refreshRate_) + " Hz");
    return true;
}

void SdlWindow::OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("window: no sound (") + SDL_GetError() + "); SDL_AUDIODRIVER=dummy silences this");
        return;
    }
    initedAudio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlWindow::AudioCallback;
    want.userdata = this;
    audioFeed_ = std::make_unique<AudioFeed>(want.freq);
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audioDevice_) {
        Log::Warning(std::string("window: no sound device (") + SDL_GetError() + ")");
        audioFeed_.reset();
        return;
    }
    SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlWindow::AudioCallback(void* self, unsigned char* stream, int length) {
    auto* window = static_cast<SdlWindow*>(self);
    const int frames = length / static_cast<int>(sizeof(float) * 2);
    window->audioFeed_->Drain(reinterpret_cast<float*>(stream), frames);
}

void SdlWindow::UpdateLayout() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(R(renderer_), &ow, &oh);
    SDL_GetWindowSize(W(window_), &ww, &wh);
    outputScale_ = ww > 0 ? static_cast<float>(ow) / ww : 1.0f;
    int fw = RenderSystem::DEFAULT_WIDTH, fh = RenderSystem::DEFAULT_HEIGHT;
    if (auto* rs = RenderSystem::Of(*world_)) fw = rs->ScreenWidth(), fh = rs->ScreenHeight();
    shown_ = FitLetterbox(ow, oh, fw, fh);
}

Vector2 SdlWindow::ToFramebuffer(float windowX, float windowY) const {
    int fw = RenderSystem::DEFAULT_WIDTH, fh = RenderSystem::DEFAULT_HEIGHT;
    if (auto* rs = RenderSystem::Of(*world_)) fw = rs->ScreenWidth(), fh = rs->ScreenHeight();
    return WindowToFramebuffer({windowX, windowY}, outputScale_, shown_, fw, fh);
}

bool SdlWindow::PumpEvents() {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(&e);
    return !quit_;
}

void SdlWindow::HandleEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    Input& in = world_->input();
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            UpdateLayout();
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            in.SetPointerPosition(ToFramebuffer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        in.SetPointerPosition(ToFramebuffer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                           : e.button.button == SDL_BUTTON_RIGHT ? 1
                           : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : -1;
        if (button >= 0) in.SetMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touch positions are fractions of the window.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(W(window_), &ww, &wh);
        const Vector2 p = ToFramebuffer(e.tfinger.x * ww, e.tfinger.y * wh);
        const int finger = static_cast<int>(e.tfinger.fingerId);
        const bool down = e.type != SDL_FINGERUP;
        in.SetTouch(finger, p, down);
        // The first finger also moves the pointer, so code written for a mouse follows it.
        if (SDL_GetNumTouchFingers(e.tfinger.touchId) <= (down ? 1 : 0)) {
            in.SetPointerPosition(p);
            in.SetMouseButton(0, down);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: in.SetKey(KeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN); break;
    case SDL_TEXTINPUT:
        in.SetComposition("");
        in.AddTextInput(e.text.text);
        break;
    case SDL_TEXTEDITING: in.SetComposition(e.edit.text); break;
    default: break;
    }
}

void SdlWindow::EnsureTexture(int width, int height) {
    const bool nearest = IsWholeScale(shown_, width, height);
    if (texture_ && textureWidth_ == width && textureHeight_ == height && textureNearest_ == nearest) return;
    if (texture_) SDL_DestroyTexture(T(texture_));
    texture_ = SDL_CreateTexture(R(renderer_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth_ = width, textureHeight_ = height, textureNearest_ = nearest;
    if (!texture_) {
        Log::Error(std::string("window: cannot create the screen texture: ") + SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(T(texture_), SDL_BLENDMODE_NONE);  // the picture is opaque
    // Whole-number scales stay crisp; others are smoothed so text does not shimmer.
    SDL_SetTextureScaleMode(T(texture_), nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

void SdlWindow::Present(float dt) {
    if (!window_) return;
    if (audioFeed_) audioFeed_->MixFrame(world_->audio(), dt);
    auto* rs = RenderSystem::Of(*world_);
    SDL_SetRenderDrawColor(R(renderer_), 0, 0, 0, 255);
    SDL_RenderClear(R(renderer_));
    if (rs) {
        RenderTexture& screen = rs->Screen();
        if (screen.width() != textureWidth_ || screen.height() != textureHeight_) UpdateLayout();
        EnsureTexture(screen.width(), screen.height());
        if (texture_) {
            // The screen keeps its rows top first, as the texture wants them.
            const PixelBuffer& px = screen.Pixels();
            SDL_UpdateTexture(T(texture_), nullptr, px.Data(), screen.width() * 4);
            SDL_Rect dst{shown_.x, shown_.y, shown_.w, shown_.h};
            SDL_RenderCopy(R(renderer_), T(texture_), nullptr, &dst);
        }
    }
    SDL_RenderPresent(R(renderer_));
}

std::unique_ptr<IClipboard> SdlWindow::MakeClipboard() const { return std::make_unique<SdlClipboard>(); }

}  // namespace engine::window
