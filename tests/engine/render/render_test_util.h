#pragma once
// Shared by the renderer's tests: a temporary folder, an independent PNG reader (Python's
// zlib and struct, not libpng) and small pixel helpers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/render/color.h"
#include "tests/support/png_reader.h"

namespace engine::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("yomibi-render-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs python3 on a script with arguments and returns what it printed.
inline std::string RunPython(const TempDir& dir, const std::string& script,
                             const std::string& args) {
    std::filesystem::path file = dir.path() / "check.py";
    std::ofstream(file) << script;
    std::string command = "python3 '" + file.string() + "' " + args + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

// Reads an RGBA8 PNG by its chunks: prints "W H" then every pixel as rrggbbaa, top row first,
// or "ERR reason".
inline const std::string PNG_READER = test_support::PngReaderScript();

inline std::string Hex(Color32 c) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return buf;
}

// Channel-wise closeness for blending results that round.
inline ::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 2) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure()
               << ToString(actual) << " is not near " << ToString(expected);
    return ::testing::AssertionSuccess();
}

}  // namespace engine::test
