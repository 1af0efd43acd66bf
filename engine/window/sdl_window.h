#pragma once
// The desktop window on SDL2. It only shows the world's framebuffer and feeds the world's input
// and sound: pointer and touches (mapped through the letterbox into framebuffer pixels, y up),
// keys, typed text and input-method composition, the desktop clipboard, and audio output.
//
//   SdlWindow window({.title = "Yomibi"});
//   if (!window.Open(world)) ...           // logged; the caller may carry on headless
//   while (window.PumpEvents()) { world.Frame(dt); window.Present(dt); }
//
// Without a real GPU (a virtual display, a remote one, Mesa's llvmpipe) a GL renderer costs
// milliseconds a frame for nothing, so the frame then goes straight into the window's own pixels
// (X11 shows them through shared memory), converted and scaled in the same pass.
//
// A headless run never constructs one, so it touches no SDL at all.

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/clipboard.h"
#include "engine/window/audio_feed.h"
#include "engine/window/frame_copy.h"
#include "engine/window/letterbox.h"

namespace engine {
class World;
class RenderTexture;
}  // namespace engine

namespace engine::window {

struct WindowOptions {
    std::string title = "Yomibi";
    int width = 540, height = 960;  // initial window size in window units
    bool vsync = true;  // one frame per display refresh (waited for here when the display cannot)
    bool audio = true;
    // How the frame reaches the screen: "" picks (a GPU renderer when there is a real GPU,
    // else the window's own pixels), "surface" the window's pixels, or an SDL render driver
    // name ("opengl", "software", ...).
    std::string presenter;
};

// What the last Present cost, in milliseconds of wall time.
struct PresentTimes {
    double upload = 0;   // the framebuffer into the texture or the window's pixels
    double present = 0;  // drawing the texture and showing it, or showing the window's pixels
    double wait = 0;     // waiting for the next refresh when the display does not pace us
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
    // "surface", or the renderer's name and, for OpenGL, its GL_RENDERER ("opengl (Mesa ...)").
    const std::string& PresenterName() const { return presenterName_; }
    bool UsesWindowSurface() const { return surfacePath_; }
    const PresentTimes& LastTimes() const { return times_; }
    // The SDL_Window*, for tools and tests that drive the window from outside.
    void* SdlHandle() const { return window_; }

private:
    void UpdateLayout();
    void HandleEvent(const void* sdlEvent);
    Vector2 ToFramebuffer(float windowX, float windowY) const;
    void EnsureTexture(int width, int height);
    bool OpenPresenter();
    bool OpenRenderer(const std::string& driver);
    bool RendererIsRealGpu();
    void CloseRenderer();
    bool OpenSurface();
    void PresentToSurface(const RenderTexture* screen);
    void PresentWithRenderer(RenderTexture* screen);
    void Pace();
    void OpenAudio();
    static void AudioCallback(void* self, unsigned char* stream, int length);

    WindowOptions options_;
    World* world_ = nullptr;
    void* window_ = nullptr;    // SDL_Window*
    void* renderer_ = nullptr;  // SDL_Renderer*
    void* texture_ = nullptr;   // SDL_Texture*
    int textureWidth_ = 0, textureHeight_ = 0;
    bool textureNearest_ = false;
    bool surfacePath_ = false;   // drawing into the window's own pixels, no renderer
    bool surfaceStale_ = true;   // the window's pixels were remade: bars need painting
    bool displayPaces_ = false;  // the renderer waits for vsync itself
    FrameCopy copy_;
    std::vector<unsigned char> converted_;  // for window pixels of an unusual format
    std::string presenterName_;
    PresentTimes times_;
    unsigned long long nextFrame_ = 0;  // performance-counter time of the next refresh
    PixelRect shown_;
    int outputWidth_ = 0, outputHeight_ = 0;  // output pixels the layout was made for
    int frameWidth_ = 0, frameHeight_ = 0;    // and the framebuffer's size then
    float outputScale_ = 1;
    int refreshRate_ = 60;
    bool quit_ = false;
    unsigned audioDevice_ = 0;
    std::unique_ptr<AudioFeed> audioFeed_;
    bool initedVideo_ = false, initedAudio_ = false;
};

}  // namespace engine::window
