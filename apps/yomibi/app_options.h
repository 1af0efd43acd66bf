#pragma once
// The yomibi command line.

#include <string>

namespace yomibi {

struct AppOptions {
    bool Headless = false;
    bool Autoplay = false;
    int Bots = 0;
    double BotsLeave =
        0;  // each extra player leaves after at most this many seconds in the room, then comes back
    double Soak =
        0;  // headless: watch the room this many seconds of game time, print the figures, exit
    std::string Server;      // ws://HOST:PORT; empty: the embedded backend on loopback
    std::string DataDir;     // everything the game writes goes below it (tests, demos)
    std::string ConfigFile;  // the install config (yomibi.toml)
    int Width = 540, Height = 960;
    std::string ScreenshotsDir;  // a PNG of every scene the visit reaches
    std::string SummaryFile;     // the scripted visit's summary, one line per scene
    std::string Name = "Yomi";   // the scripted player's name
    std::string Room;  // the scripted player picks this lobby row (else the first, or creates)
    bool LightFromOther = false;  // the scripted player lights from another player's sparkler
    bool Fast = false;            // headless: longer frames and a shorter burn (tests, make run)
    std::string Language;   // "en" or "ja": the language the game starts in (default Japanese)
    bool Share = false;     // the scripted player also presses Share after saving
    double Timeout = 600;   // seconds of game real time the scripted visit may take
    long Frames = -1;       // headless without autoplay: stop after this many frames
    std::string Scene;      // start in this scene instead of the start scene (e.g. "Demo_Room")
    std::string Presenter;  // the window's way of showing frames ("" or "auto": its own choice)
    bool Help = false;
};

// Parses argv; false with `error` set on a bad or missing value.
bool ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);
const char* AppUsage();

// "ws://HOST:PORT" (or "HOST:PORT") into its parts; false when it is not one.
bool ParseServerUrl(const std::string& url, std::string& host, int& port);

}  // namespace yomibi
