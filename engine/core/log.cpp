/*
 * Masks each log line, echoes it to stderr and passes it to the registered sinks, all under one
 * mutex that also guards the settings. LogCapture is such a sink: it stores copies of the lines
 * under its own mutex, so a test can query them while other threads log.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>

#include "engine/core/log_json.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    bool echo = true;
    LogFormat format = LogFormat::Text;
    std::string node;
    std::vector<std::string> secrets;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
};

LogState& State() {
    // Built on first use, so code that logs during static initialization finds it ready.
    static LogState state;
    return state;
}

std::string Mask(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out(text);
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t pos = out.find(secret); pos != std::string::npos; pos = out.find(secret, pos)) {
            out.replace(pos, secret.size(), "***");
            // Steps past the mask just written; without this, a secret of asterisks would match
            // its own mask forever.
            pos += 3;
        }
    }
    return out;
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    LogLine line{level, Mask(text, state.secrets)};
    if (state.echo && state.format == LogFormat::Json)
        std::fprintf(stderr, "%s\n",
                     FormatJsonLogLine(line, state.node, std::chrono::system_clock::now()).c_str());
    else if (state.echo)
        std::fprintf(stderr, "[%s] %s\n", ToString(level), line.text.c_str());
    // Sinks run in id order with the log mutex held, so a sink must not call Log itself: the mutex
    // is not recursive.
    for (auto& [id, sink] : state.sinks) sink(line);
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

void Log::SetFormat(LogFormat format, std::string node) {
    std::lock_guard lock(State().mutex);
    State().format = format;
    State().node = std::move(node);
}

void Log::AddSecret(std::string secret) {
    std::lock_guard lock(State().mutex);
    if (!secret.empty()) State().secrets.push_back(std::move(secret));
}

void Log::ClearSecrets() {
    std::lock_guard lock(State().mutex);
    State().secrets.clear();
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    // Ids only count up, so removing an old id twice can't drop a newer sink.
    int id = State().nextId++;
    State().sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why a LogCapture can't be copied. Locks are
    // taken in the order log mutex, then mutex_; keep to it.
    sinkId_ = Log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    // Waits for a Write in progress to finish, so no line arrives once the members start to go.
    Log::RemoveSink(sinkId_);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Contains(std::string_view text) const {
    // Takes no lock here because Count takes it, and locking mutex_ twice on one thread is not
    // allowed.
    return Count(text) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    return false;
}

// Counts matching lines, not matches: a line that holds the text twice adds one.
int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& line : lines_)
        if (line.text.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
