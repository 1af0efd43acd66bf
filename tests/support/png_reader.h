#pragma once
// The independent PNG reader (tests/support/png_reader.py) as tests load it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The reader's source, for the tests' Python runners.
inline std::string PngReaderScript() {
    std::ifstream in(std::filesystem::path(YOMIBI_SOURCE_DIR) / "tests" / "support" /
                     "png_reader.py");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace test_support
