/*
 * Shows a world's framebuffer in an SDL2 window and turns SDL events into that world's input. Open
 * must succeed first: it creates the window, picks either a renderer with a streaming texture or
 * the window's own surface, and starts sound. Each frame then runs PumpEvents, which fills the
 * input, and Present, which mixes sound, shows the picture and paces the loop. UpdateLayout ties
 * the two sides together: the rectangle and scale it stores decide both where the picture is drawn
 * and how pointer positions map back into it. Sound leaves by another route, through a callback
 * that drains the feed Present fills.
 */
#include "engine/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine::window {
namespace {

// Height the window manager's title bar and frame may take above a window.
constexpr int TITLE_BAR_ALLOWANCE = 40;

// The class keeps its SDL handles as void*, so its header needs no SDL include; these three casts
// restore the types at each SDL call.
SDL_Window* W(void* p) {
    return static_cast<SDL_Window*>(p);
}
SDL_Renderer* R(void* p) {
    return static_cast<SDL_Renderer*>(p);
}
SDL_Texture* T(void* p) {
    return static_cast<SDL_Texture*>(p);
}

// SDL's key names in the engine's spelling: lower case ("left ctrl", "backspace", "v").
std::string KeyName(SDL_Keycode key) {
    // SDL calls this key "Keypad Enter", which would come out as "keypad enter". The main key is
    // still reported as "return", so the two stay distinct.
    if (key == SDLK_KP_ENTER) return "enter";
    std::string name = SDL_GetKeyName(key);
    // The cast to unsigned char matters because key names are UTF-8, and tolower is undefined for
    // the negative values a plain char can hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

class SdlClipboard : public IClipboard {
public:
    std::string GetText() const override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL hands over a buffer the caller must release with SDL_free, hence the copy into a
        // string first. SDL_free accepts null.
        SDL_free(text);
        return out;
    }
    void SetText(std::string_view text) override {
        // A string_view need not end in a zero byte, so it is copied into a string before SDL
        // reads it as C text. Text with an embedded zero is cut there.
        if (SDL_SetClipboardText(std::string(text).c_str()) != 0)
            Log::Warning(std::string("window: clipboard not set: ") + SDL_GetError());
    }
};

}  // namespace

SdlWindow::SdlWindow(WindowOptions options) : options_(std::move(options)) {}

// The order matters. Closing the audio device first ends the callbacks that read audioFeed_, which
// is destroyed only after this body; the renderer goes before the window it draws into.
SdlWindow::~SdlWindow() {
    if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);
    CloseRenderer();
    if (window_) SDL_DestroyWindow(W(window_));
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Video stays initialised until the process ends: quitting it would unload the GL driver
    // the presenter's probe loaded, orphaning what Mesa keeps for the whole process.
}

// Keeps a pointer to `world`, which must outlive the use of this window. When no presenter opens,
// the window is destroyed and nulled again, so IsOpen reports false.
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
    // A window taller than the screen (960 on a 720-pixel display) opens scaled to fit, same shape,
    // leaving room for the title bar.
    PixelRect size{0, 0, options_.width, options_.height};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        (options_.width > usable.w || options_.height > usable.h)) {
        // 540x960 on a usable area of 1280x720 is fitted into 1280x680, which gives a width of
        // 382. If the usable bounds cannot be read, the requested size stands.
        size = FitWindowToDisplay(options_.width, options_.height, usable.w,
                                  usable.h - TITLE_BAR_ALLOWANCE);
        if (size.w != options_.width || size.h != options_.height)
            Log::Info("window: " + std::to_string(options_.width) + "x" +
                      std::to_string(options_.height) + " does not fit the display's " +
                      std::to_string(usable.w) + "x" + std::to_string(usable.h) + "; opened at " +
                      std::to_string(size.w) + "x" + std::to_string(size.h));
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (!window_) {
        Log::Error(std::string("window: cannot create the window: ") + SDL_GetError());
        return false;
    }
    if (!OpenPresenter()) {
        SDL_DestroyWindow(W(window_));
        window_ = nullptr;
        return false;
    }
    // A refresh rate of 0 means SDL does not know it; the default of 60 then stays and Pace works
    // from that.
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(W(window_)), &mode) == 0 &&
        mode.refresh_rate > 0)
        refreshRate_ = mode.refresh_rate;
    SDL_StartTextInput();
    // Needs the presenter chosen above, because the output size is read from the surface or the
    // renderer accordingly. It runs before any event is handled, so the first pointer position
    // already has a valid mapping.
    UpdateLayout();
    if (options_.audio) OpenAudio();
    Log::Info(std::string("window: ") + std::to_string(options_.width) + "x" +
              std::to_string(options_.height) + " on " + SDL_GetCurrentVideoDriver() + " through " +
              presenterName_ + " at " + std::to_string(refreshRate_) + " Hz");
    return true;
}

bool SdlWindow::OpenPresenter() {
    // The window's pixels go to the display directly (X11: shared memory), not through a
    // texture of a hidden renderer, unless the player's environment says otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Falls back step by step. "surface" tries the surface, then any renderer; a driver name that
    // fails falls through to the automatic choice, as do "" and "auto". That choice takes an
    // accelerated renderer if it passes RendererIsRealGpu, then the surface, then whatever
    // renderer SDL can make.
    const std::string& want = options_.presenter;
    if (want == "surface") {
        if (OpenSurface()) return true;
        return OpenRenderer("");
    }
    if (!want.empty() && want != "auto") {
        if (OpenRenderer(want)) return true;
        Log::Warning("window: no \"" + want + "\" renderer here; choosing one");
    }
    // Mesa keeps a little for the whole process once its GL driver was loaded: one more load of
    // the library (SDL counts them) keeps it loaded, and that reachable, after the probe.
    SDL_GL_LoadLibrary(nullptr);
    if (OpenRenderer("") && RendererIsRealGpu()) return true;
    // The probed renderer has to go before OpenSurface, since SDL does not allow a window surface
    // and a renderer on the same window.
    CloseRenderer();
    if (OpenSurface()) return true;
    if (OpenRenderer("")) return true;
    Log::Error(std::string("window: cannot show anything: ") + SDL_GetError());
    return false;
}

bool SdlWindow::OpenRenderer(const std::string& driver) {
    // Index -1 lets SDL take the first driver that supports the requested flags; a named driver is
    // looked up by its exact name instead.
    int index = -1;
    if (!driver.empty()) {
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && driver == info.name) index = i;
        }
        if (index < 0) return false;
    }
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const Uint32 kind = driver == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    renderer_ = SDL_CreateRenderer(W(window_), index, kind | vsync);
    // Only an unnamed request falls back to software. A named one fails here, so that
    // OpenPresenter can warn and choose again.
    if (!renderer_ && driver.empty())
        renderer_ = SDL_CreateRenderer(W(window_), -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!renderer_) {
        Log::Warning(std::string("window: no renderer") +
                     (driver.empty() ? "" : " \"" + driver + "\"") + " (" + SDL_GetError() + ")");
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(R(renderer_), &info);
    presenterName_ = info.name;
    // Read back from the renderer rather than copied from the options, because a driver may not
    // grant vsync. Pace does its own waiting whenever this is false.
    displayPaces_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    surfacePath_ = false;
    // The prefix test also matches "opengles2". glGetString needs a current context, so without
    // one the plain driver name is kept. The text added here is what RendererIsRealGpu searches.
    if (presenterName_.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext()) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const unsigned char* gl = get(GL_RENDERER_NAME))
                presenterName_ += std::string(" (") + reinterpret_cast<const char*>(gl) + ")";
    }
    return true;
}

// Depends on the presenterName_ that OpenRenderer just built. An accelerated "opengl" renderer
// whose name reads "opengl (llvmpipe ...)" is rejected, while a driver that reports no GL text is
// judged by its flags and its own name.
bool SdlWindow::RendererIsRealGpu() {
    if (!renderer_) return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(R(renderer_), &info);
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 || std::string(info.name) == "software")
        return false;
    // GL drivers that rasterise on the CPU: uploading and drawing a texture there only adds copies.
    std::string name = presenterName_;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu :
         {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic"})
        if (name.find(cpu) != std::string::npos) return false;
    return true;
}

void SdlWindow::CloseRenderer() {
    // The texture goes first because destroying a renderer also frees its textures, which would
    // leave this handle dangling.
    if (texture_) SDL_DestroyTexture(T(texture_));
    texture_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    if (renderer_) SDL_DestroyRenderer(R(renderer_));
    renderer_ = nullptr;
}

bool SdlWindow::OpenSurface() {
    // SDL owns this surface and replaces it after a resize, so the pointer is not stored; later
    // code asks for it again at each use.
    SDL_Surface* surface = SDL_GetWindowSurface(W(window_));
    if (!surface) {
        Log::Info(std::string("window: the window's own pixels are not available (") +
                  SDL_GetError() + ")");
        return false;
    }
    surfacePath_ = true;
    surfaceStale_ = true;
    // Showing a surface is not counted as waiting for the display, so Pace holds the frame rate
    // when vsync is wanted.
    displayPaces_ = false;
    presenterName_ =
        std::string("surface (") + SDL_GetPixelFormatName(surface->format->format) + ")";
    return true;
}

// Returns nothing because Open carries on without sound: on failure audioDevice_ stays 0 and
// audioFeed_ stays null, and Present then skips mixing.
void SdlWindow::OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("window: no sound (") + SDL_GetError() +
                     "); SDL_AUDIODRIVER=dummy silences this");
        return;
    }
    initedAudio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // 1024 frames at 48000 Hz make each callback cover about 21 ms of sound.
    want.samples = 1024;
    want.callback = &SdlWindow::AudioCallback;
    want.userdata = this;
    // The feed must exist before the device runs, because the callback uses it without a null
    // check.
    audioFeed_ = std::make_unique<AudioFeed>(want.freq);
    // The final 0 allows no changes to the format, so SDL converts for the hardware and the
    // callback gets 48 kHz stereo floats whatever the device uses. That is why `have` is not
    // consulted.
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audioDevice_) {
        Log::Warning(std::string("window: no sound device (") + SDL_GetError() + ")");
        audioFeed_.reset();
        return;
    }
    // SDL opens devices paused; callbacks start only after this.
    SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlWindow::AudioCallback(void* self, unsigned char* stream, int length) {
    auto* window = static_cast<SdlWindow*>(self);
    // `length` is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames. SDL
    // calls this from its own audio thread, not from the thread that runs Present.
    const int frames = length / static_cast<int>(sizeof(float) * 2);
    window->audioFeed_->Drain(reinterpret_cast<float*>(stream), frames);
}

// Recomputes the output size, scale and letterbox together, so that drawing and pointer mapping
// agree. It must run after any change of window or framebuffer size.
void SdlWindow::UpdateLayout() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    if (surfacePath_) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(W(window_)))
            ow = surface->w, oh = surface->h;
        // The rectangle may move, so old picture pixels could be left in the bars; this makes the
        // next frame repaint them.
        surfaceStale_ = true;
    } else {
        SDL_GetRendererOutputSize(R(renderer_), &ow, &oh);
    }
    SDL_GetWindowSize(W(window_), &ww, &wh);
    // A window 540 units wide with 1080 output pixels gives 2. A zero width falls back to 1
    // instead of dividing by zero.
    outputScale_ = ww > 0 ? static_cast<float>(ow) / ww : 1.0f;
    int fw = RenderSystem::DEFAULT_WIDTH, fh = RenderSystem::DEFAULT_HEIGHT;
    if (auto* rs = RenderSystem::Of(*world_)) fw = rs->ScreenWidth(), fh = rs->ScreenHeight();
    shown_ = FitLetterbox(ow, oh, fw, fh);
    // Remembered so that PresentToSurface can notice when the surface or framebuffer no longer
    // matches this layout.
    outputWidth_ = ow, outputHeight_ = oh, frameWidth_ = fw, frameHeight_ = fh;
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
    // A quit event does not stop the loop above, so events queued behind it are still handled.
    // quit_ is not reset, so later calls return false too.
    return !quit_;
}

void SdlWindow::HandleEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    Input& in = world_->input();
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // SDL may send both events for one resize; the second UpdateLayout merely repeats the
            // same result.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateLayout();
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.SetPointerPosition(
                    ToFramebuffer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches and marks them with this id. They are
            // dropped because the finger cases below move the pointer themselves, and handling
            // both would apply each touch twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The position is set before the button, so a press takes effect where it happened
            // even if no motion event came first.
            in.SetPointerPosition(
                ToFramebuffer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            // Input numbers the buttons 0 left, 1 right and 2 middle. Other buttons give -1: they
            // move the pointer but press nothing.
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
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
            // A touch at x = 0.5 in a window 540 units wide becomes 270 window units, the same
            // units as mouse events, so one mapping serves both.
            const Vector2 p = ToFramebuffer(e.tfinger.x * ww, e.tfinger.y * wh);
            const int finger = static_cast<int>(e.tfinger.fingerId);
            const bool down = e.type != SDL_FINGERUP;
            in.SetTouch(finger, p, down);
            // The first finger also moves the pointer, so code written for a mouse follows it.
            if (SDL_GetNumTouchFingers(e.tfinger.touchId) <= (down ? 1 : 0)) {
                // While a finger is down, a count of 1 means it is alone; on lifting, 0 means none
                // remain. A second finger therefore leaves the pointer where it is, and button 0
                // is released when the last finger lifts, not the first.
                in.SetPointerPosition(p);
                in.SetMouseButton(0, down);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Held keys repeat as further key-down events, and those are passed on as well.
            in.SetKey(KeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            // Committed text replaces the composition it came from. Without clearing that first,
            // the unfinished text would remain beside the final one.
            in.SetComposition("");
            in.AddTextInput(e.text.text);
            break;
        case SDL_TEXTEDITING:
            in.SetComposition(e.edit.text);
            break;
        default:
            break;
    }
}

void SdlWindow::EnsureTexture(int width, int height) {
    // The sampling mode is part of the match, since a resize can change it while the framebuffer
    // keeps its size: going from 2x to 1.5x needs a smoothed texture. It reads shown_, so the
    // layout must be current by now.
    const bool nearest = IsWholeScale(shown_, width, height);
    if (texture_ && textureWidth_ == width && textureHeight_ == height &&
        textureNearest_ == nearest)
        return;
    if (texture_) SDL_DestroyTexture(T(texture_));
    // RGBA32 means the bytes R, G, B, A in memory on either endianness, which is how the
    // framebuffer stores them.
    texture_ = SDL_CreateTexture(R(renderer_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    textureWidth_ = width, textureHeight_ = height, textureNearest_ = nearest;
    // The sizes are already recorded, but a null texture_ fails the check at the top, so creation
    // is tried again on the next frame.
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
    // Runs even if nothing can be drawn afterwards, so a world without a render system still has
    // its sound mixed.
    if (audioFeed_) audioFeed_->MixFrame(world_->audio(), dt);
    auto* rs = RenderSystem::Of(*world_);
    RenderTexture* screen = rs ? &rs->Screen() : nullptr;
    if (surfacePath_)
        PresentToSurface(screen);
    else
        PresentWithRenderer(screen);
    Pace();
}

namespace {
double MsSince(Uint64 start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// The byte order of 32-bit window pixels the copy writes itself; others are converted by SDL.
bool DirectOrder(const SDL_PixelFormat& f, PixelOrder& order) {
    if (f.BytesPerPixel != 4) return false;
    auto byteOf = [](Uint32 mask) {
        // Sets one byte of a word at a time and compares it with the mask, which gives the
        // channel's place in memory without assuming an endianness. A mask that is not exactly one
        // whole byte, as with 10-bit colour, gives -1 and the format is left to SDL.
        for (int b = 0; b < 4; ++b) {
            Uint32 at;
            unsigned char bytes[4] = {0, 0, 0, 0};
            bytes[b] = 0xFF;
            std::memcpy(&at, bytes, 4);
            if (mask == at) return b;
        }
        return -1;
    };
    // On a little-endian machine a red mask of 0x00FF0000 is byte 2, green is 1 and blue 0, which
    // makes Bgra. The fourth byte is not checked, so formats with and without alpha both match.
    const int r = byteOf(f.Rmask), g = byteOf(f.Gmask), b = byteOf(f.Bmask);
    if (r == 0 && g == 1 && b == 2)
        order = PixelOrder::Rgba;
    else if (r == 2 && g == 1 && b == 0)
        order = PixelOrder::Bgra;
    else
        return false;
    return true;
}
}  // namespace

void SdlWindow::PresentToSurface(const RenderTexture* screen) {
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_Surface* surface = SDL_GetWindowSurface(W(window_));  // remade after a resize
    if (!surface) return;
    // Covers size changes for which no event was handled yet. It comes before locking and drawing
    // because UpdateLayout moves shown_ and marks the bars for repainting.
    if (surface->w != outputWidth_ || surface->h != outputHeight_ ||
        (screen && (screen->width() != frameWidth_ || screen->height() != frameHeight_)))
        UpdateLayout();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    PixelOrder order;
    if (DirectOrder(*surface->format, order)) {
        // Copy writes only inside shown_, so bars painted once stay black in the surface and need
        // no work on most frames.
        if (surfaceStale_) ClearOutside(pixels, surface->pitch, surface->w, surface->h, shown_);
        if (screen)
            copy_.Copy(reinterpret_cast<const std::uint8_t*>(screen->Pixels().Data()),
                       screen->width(), screen->height(), pixels, surface->pitch, surface->w,
                       surface->h, shown_, order);
    } else {
        // An unusual window format (16-bit colour, say): scale in RGBA, then let SDL convert.
        const int pitch = surface->w * 4;
        // The cast comes before the multiplication, so the byte count is computed in size_t and
        // not in int. The buffer is kept between frames and reallocates only when it has to grow.
        converted_.resize(static_cast<size_t>(pitch) * surface->h);
        ClearOutside(converted_.data(), pitch, surface->w, surface->h, shown_);
        if (screen)
            copy_.Copy(reinterpret_cast<const std::uint8_t*>(screen->Pixels().Data()),
                       screen->width(), screen->height(), converted_.data(), pitch, surface->w,
                       surface->h, shown_, PixelOrder::Rgba);
        // Converts the whole buffer, bars included, which is why the bars are cleared here without
        // looking at surfaceStale_.
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGBA32, converted_.data(), pitch,
                          surface->format->format, pixels, surface->pitch);
    }
    // Cleared before the window is updated, because a failure there sets it again and that must
    // last until the next frame.
    surfaceStale_ = false;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    times_.upload = MsSince(start);
    const Uint64 shown = SDL_GetPerformanceCounter();
    if (SDL_UpdateWindowSurface(W(window_)) != 0) {
        // The window's pixels went away under us (a resize): remade on the next frame.
        surfaceStale_ = true;
    }
    times_.present = MsSince(shown);
}

void SdlWindow::PresentWithRenderer(RenderTexture* screen) {
    const Uint64 start = SDL_GetPerformanceCounter();
    times_.upload = 0;
    if (screen) {
        // Before the first texture the stored size is 0x0, so the first frame also refreshes the
        // layout. That has to precede EnsureTexture, which picks its sampling from shown_.
        if (screen->width() != textureWidth_ || screen->height() != textureHeight_) UpdateLayout();
        EnsureTexture(screen->width(), screen->height());
        if (texture_) {
            // The screen keeps its rows top first, as the texture wants them.
            const PixelBuffer& px = screen->Pixels();
            SDL_UpdateTexture(T(texture_), nullptr, px.Data(), screen->width() * 4);
        }
        times_.upload = MsSince(start);
    }
    const Uint64 drawn = SDL_GetPerformanceCounter();
    // Clearing to black paints the bars. It is done every frame because a renderer's back buffer
    // is undefined after a present.
    SDL_SetRenderDrawColor(R(renderer_), 0, 0, 0, 255);
    SDL_RenderClear(R(renderer_));
    // Without a screen, a texture from an earlier frame is drawn again; if there is none, the
    // window is plain black.
    if (texture_) {
        SDL_Rect dst{shown_.x, shown_.y, shown_.w, shown_.h};
        SDL_RenderCopy(R(renderer_), T(texture_), nullptr, &dst);
    }
    SDL_RenderPresent(R(renderer_));
    // When the renderer waits for vsync, that wait happens inside SDL_RenderPresent and so counts
    // here rather than in times_.wait.
    times_.present = MsSince(drawn);
}

// One frame per refresh when nothing else waits for the display, so the game neither spins a
// core nor runs ahead of what can be seen.
void SdlWindow::Pace() {
    times_.wait = 0;
    if (!options_.vsync || displayPaces_) return;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    // The period is in counter ticks: at 60 Hz with a counter of 1000000000 per second it is
    // 16666666. The lower bound of 1 prevents a division by zero.
    const Uint64 period = freq / static_cast<Uint64>(std::max(1, refreshRate_));
    Uint64 now = SDL_GetPerformanceCounter();
    // More than one period late restarts the schedule from now, so a long stall is not followed by
    // a burst of frames without waits. A smaller delay keeps the old schedule: 10 ms late at 60 Hz
    // skips the sleep, and the next wait is shorter.
    if (nextFrame_ == 0 || now > nextFrame_ + period)
        nextFrame_ = now;  // first frame, or fell behind
    if (now < nextFrame_) {
        const Uint64 start = now;
        // The remaining time is about one period at most, so the product fits 64 bits: even 1 Hz
        // on a 1 GHz counter gives about 10^18.
        std::this_thread::sleep_for(
            std::chrono::nanoseconds((nextFrame_ - now) * 1000000000ull / freq));
        now = SDL_GetPerformanceCounter();
        // Measured after waking, so it includes any time the system slept beyond the request.
        times_.wait = static_cast<double>(now - start) * 1000.0 / static_cast<double>(freq);
    }
    // Steps from the planned time, not from the moment of waking, so small oversleeps do not add
    // up into a lower frame rate.
    nextFrame_ += period;
}

// The caller owns the result, which holds no link to this window; it talks to SDL's clipboard
// directly and so needs SDL's video subsystem, which Open starts.
std::unique_ptr<IClipboard> SdlWindow::MakeClipboard() const {
    return std::make_unique<SdlClipboard>();
}

}  // namespace engine::window
