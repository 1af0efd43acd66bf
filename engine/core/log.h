#pragma once
// The diagnostic log: information, warning and error lines. Tests capture it with LogCapture.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };
// How echoed lines look: "[info] text", or one JSON object a line (see log_json.h).
enum class LogFormat { Text, Json };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines go to stderr unless this is off (tests and the headless bench turn it off).
    static void SetEcho(bool echo);
    // The echo's format; `node` names this process in JSON lines.
    static void SetFormat(LogFormat format, std::string node = {});
    // Secrets registered here are masked in every line before it is written anywhere.
    static void AddSecret(std::string secret);
    static void ClearSecrets();

    using Sink = std::function<void(const LogLine&)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Collects every line written while it lives (from any thread).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // True when some line of the level contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    int sinkId_;
};

const char* ToString(LogLevel level);

}  // namespace engine
