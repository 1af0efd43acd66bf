#pragma once
// The desktop window on SDL2. It only shows the world's framebuffer and feeds the world's input
// and sound: pointer and touches (mapped through the letterbox into framebuffer pixels, y up),
// keys, typed text and input-method composition, the desktop clipboard, and audio output.
//
//   SdlWindow window({.title = "Yomibi"});
//   if (!window.Open(world)) ...           // logged; the caller may carry on headless
//   while (window.PumpEvents()) { world.Frame(dt); window.Present(dt); }
//
// A headless run never constructs one, so it touches no SDL at all.

#include <memory>
#include <string>

#include "engine/platform/clipboard.h"
#include "engine/window/audio_feed.h"
#include "engine/window/letterbox.h"

namespace engine {
class World;
class RenderTexture;
}  // namespace engine

namespace engine::window {

struct WindowOptions {
    std::string title = "Yomibi";
    int width = 540, height = 960;  // initial window size in window units
    bool vsync = true;
    bool audio = true;
};

class SdlWindow {
public:
    explicit SdlWindow(WindowOptions options = {});
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window, renderer and (when asked) the sound device for `world`. False, with
    // a log line, when there is no display; a missing sound device only costs the sound.
    bool Open(World& world);
    bool IsOpen() const { return window_ != nullptr; }
    // Reads every pending event into the world's input. False once the player closed the window.
    bool PumpEvents();
    // Mixes the frame's sound, uploads the framebuffer once and presents (waits for vsync).
    void Present(float dt);

    // The desktop clipboard (valid while the window is open).
    std::unique_ptr<IClipboard> MakeClipboard() const;

    // Where the framebuffer is drawn, in output pixels, and output pixels per window unit.
    const PixelRect& Shown() const { return shown_; }
    float OutputScale() const { return outputScale_; }
    int RefreshRate() const { return refreshRate_; }
    bool HasAudio() const { return audioDevice_ != 0; }

private:
    void UpdateLayout();
    void HandleEvent(const void* sdlEvent);
    Vector2 ToFramebuffer(float windowX, float windowY) const;
    void EnsureTexture(int width, int height);
    void OpenAudio();
    static void AudioCallback(void* self, unsigned char* stream, int length);

    WindowOptions options_;
    World* world_ = nullptr;
    void* window_ = nullptr;    // SDL_Window*
    void* renderer_ = nullptr;  // SDL_Renderer*
    void* texture_ = nullptr;   // SDL_Texture*
    int textureWidth_ = 0, textureHeight_ = 0;
    bool textureNearest_ = false;
    PixelRect shown_;
    float outputScale_ = 1;
    int refreshRate_ = 60;
    bool quit_ = false;
    unsigned audioDevice_ = 0;
    std::unique_ptr<AudioFeed> audioFeed_;
    bool initedVideo_ = false, initedAudio_ = false;
};

}  // namespace engine::window
