/*
 * Turns the command line into an AppOptions and holds the help text that describes it.
 * ParseAppOptions walks the arguments once, left to right, and sends numeric values through
 * ToLong, which enforces a range given for each option. ParseServerUrl splits a room server
 * address into host and port; it checks the form of --server here and is called again by the app
 * when it picks its backend. Failures come back as false, and ParseAppOptions adds a message for
 * the user.
 */
#include "apps/yomibi/app_options.h"

#include <cstdlib>

namespace yomibi {
namespace {

// Accepts a whole decimal number from min to max, both included, and writes out only on success.
bool ToLong(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // On overflow strtol returns the largest or smallest long, which the range check refuses when
    // the limits lie inside those values.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// The ranges and defaults are plain text here, so a changed limit in ParseAppOptions needs the
// same change in this string.
const char* AppUsage() {
    return "usage: yomibi [options]\n"
           "  --headless          no window: fixed frames, as fast as the machine goes\n"
           "  --autoplay          play a scripted visit; exits 0 and prints the saved picture's "
           "path\n"
           "  --bots N            N scripted extra players join the same room (0-50)\n"
           "  --bots-leave S      each extra player leaves after up to S seconds in the room and "
           "comes back\n"
           "  --soak S            headless: watch every screen of the room for S seconds, print "
           "the figures\n"
           "  --server ws://H:P   a yomibi-server to play on (default: one embedded on loopback)\n"
           "  --data DIR          keep settings, downloads and saved pictures below DIR\n"
           "  --config FILE       the install config (yomibi.toml)\n"
           "  --width W --height H  framebuffer size (default 540x960)\n"
           "  --screenshots DIR   write DIR/<scene>.png of every scene reached\n"
           "  --summary FILE      write what the scripted visit did, one line per scene, to FILE\n"
           "  --name NAME         the scripted player's name (default Yomi)\n"
           "  --room NAME         the scripted player picks this room\n"
           "  --light-from-other  the scripted player lights from another player's sparkler\n"
           "  --fast              a shorter visit (tests, make run): headless frames of 1/20 s "
           "instead\n"
           "                      of 1/60 s, and the scripted player leaves the burn after 12 s\n"
           "  --language en|ja    the language the game starts in (default ja)\n"
           "  --share             the scripted player presses Share after saving (headless: a\n"
           "                      share sheet that only logs what it was handed)\n"
           "  --timeout SECONDS   time limit of the scripted visit (default 600)\n"
           "  --frames N          headless without autoplay: stop after N frames\n"
           "  --scene NAME        start in this scene (e.g. Demo_Room, the stream-synced "
           "sparkler)\n"
           "  --presenter NAME    how the window shows frames: auto (default), surface (the "
           "window's\n"
           "                      own pixels), or an SDL renderer (opengl, opengles2, software)\n"
           "exit status: 0 done; 1 the scripted visit failed; 2 could not start\n";
}

// Stops at the first bad argument with error set; out then keeps what was parsed before it. A
// repeated option overwrites the earlier value. --help only sets a flag, so a bad option after it
// still fails the parse.
bool ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves the loop index past it, which works because i is
        // captured by reference. The argument is taken whatever it looks like: "--name --fast"
        // names the player "--fast".
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Reads a value and checks its range, leaving v alone on failure. "--bots 51" gives
        // "--bots: '51' is not a whole number from 0 to 50".
        auto number = [&](long min, long max, long& v) {
            std::string text;
            if (!value(text)) return false;
            if (!ToLong(text, min, max, v)) {
                error = arg + ": '" + text + "' is not a whole number from " + std::to_string(min) +
                        " to " + std::to_string(max);
                return false;
            }
            return true;
        };
        long n = 0;
        if (arg == "--help" || arg == "-h")
            out.Help = true;
        else if (arg == "--headless")
            out.Headless = true;
        else if (arg == "--autoplay")
            out.Autoplay = true;
        else if (arg == "--light-from-other")
            out.LightFromOther = true;
        else if (arg == "--fast")
            out.Fast = true;
        else if (arg == "--share")
            out.Share = true;
        else if (arg == "--language") {
            if (!value(out.Language)) return false;
            // The text is already stored in out.Language when it is checked, so a refused value
            // remains there.
            if (out.Language != "en" && out.Language != "ja") {
                error = "--language: '" + out.Language + "' is not en or ja";
                return false;
            }
        } else if (arg == "--bots") {
            if (!number(0, 50, n)) return false;
            out.Bots = static_cast<int>(n);
        } else if (arg == "--bots-leave") {
            // The app draws each stay between half this value and the whole of it, so the minimum
            // of 5 means 2.5 to 5 seconds. It takes a value above zero as the switch for leaving.
            if (!number(5, 86400, n)) return false;
            out.BotsLeave = static_cast<double>(n);
        } else if (arg == "--soak") {
            if (!number(1, 86400, n)) return false;
            out.Soak = static_cast<double>(n);
        } else if (arg == "--width") {
            if (!number(64, 8192, n)) return false;
            out.Width = static_cast<int>(n);
        } else if (arg == "--height") {
            if (!number(64, 8192, n)) return false;
            out.Height = static_cast<int>(n);
        } else if (arg == "--timeout") {
            if (!number(1, 86400, n)) return false;
            out.Timeout = static_cast<double>(n);
        } else if (arg == "--frames") {
            // The app counts a frame before it compares, so 0 and 1 both stop after the first
            // frame.
            if (!number(0, 1L << 40, n)) return false;
            out.Frames = n;
        } else if (arg == "--server") {
            if (!value(out.Server)) return false;
            std::string host;
            int port = 0;
            // Only the form is checked; host and port are dropped and out.Server keeps the full
            // text, which the app parses again when it starts.
            if (!ParseServerUrl(out.Server, host, port)) {
                error = "--server: '" + out.Server + "' is not ws://HOST:PORT";
                return false;
            }
        } else if (arg == "--data") {
            if (!value(out.DataDir)) return false;
        } else if (arg == "--scene") {
            if (!value(out.Scene)) return false;
        } else if (arg == "--presenter") {
            if (!value(out.Presenter)) return false;
        } else if (arg == "--config") {
            if (!value(out.ConfigFile)) return false;
        } else if (arg == "--screenshots") {
            if (!value(out.ScreenshotsDir)) return false;
        } else if (arg == "--summary") {
            if (!value(out.SummaryFile)) return false;
        } else if (arg == "--name") {
            if (!value(out.Name)) return false;
        } else if (arg == "--room") {
            if (!value(out.Room)) return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

bool ParseServerUrl(const std::string& url, std::string& host, int& port) {
    std::string rest = url;
    // The scheme is optional, so "localhost:7350" passes too.
    if (rest.rfind("ws://", 0) == 0) rest = rest.substr(5);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // Searching from the end keeps the colons of an IPv6 address in the host part. A colon at
    // position 0 means there is no host.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    long p = 0;
    // Port 0 is refused because a client needs a real port to connect to. A path after the port,
    // as in "7350/x", fails here as well.
    if (!ToLong(rest.substr(colon + 1), 1, 65535, p)) return false;
    host = rest.substr(0, colon);
    // The brackets are only URL notation; the app puts them back around a host with a colon when
    // it builds the HTTP address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.find_first_of("/ ") != std::string::npos) return false;
    port = static_cast<int>(p);
    return true;
}

}  // namespace yomibi
