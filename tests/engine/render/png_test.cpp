// PNG bytes against an independent reader, the bottom-row-first convention, and bad input.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/log.h"
#include "engine/render/png_codec.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

using test::Hex;
using test::TempDir;

// 3 wide, 2 tall; every pixel different, alpha included.
Texture2D MakeSample() {
    // Row 0 is the bottom row. Red steps 10, 50, 90 and alpha 255, 195, 135 along x, and green is
    // 5 or 105 by row, so a swapped row, column or channel shows.
    Texture2D t(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            t.SetPixel32(
                x, y,
                Color32(static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(100 * y + 5),
                        static_cast<uint8_t>(7 * (x + y)), static_cast<uint8_t>(255 - 60 * x)));
    return t;
}

TEST(Png, EncodedBytesReadByAnIndependentDecoderShowTheTopRowFirst) {
    TempDir dir;
    Texture2D t = MakeSample();
    std::vector<uint8_t> png = t.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    test::WriteFile(dir.path() / "a.png", png);
    std::istringstream out(test::RunPython(dir, test::PNG_READER, (dir.path() / "a.png").string()));
    int w = 0, h = 0;
    // RunPython mixes error output into its result. If Python fails, the first extraction leaves w
    // at 0 and the assertion below prints the whole text.
    out >> w >> h;
    ASSERT_EQ(w, 3) << out.str();
    ASSERT_EQ(h, 2);
    // The file's first row is the texture's top row, y = 1 (rows are kept bottom first).
    for (int y : {1, 0})
        for (int x = 0; x < 3; ++x) {
            std::string pixel;
            out >> pixel;
            // The first pixel printed should be (0, 1): red 10, green 105, blue 7, alpha 255, or
            // 0a6907ff.
            EXPECT_EQ(pixel, Hex(t.GetPixel32(x, y))) << "x " << x << " y " << y;
        }
}

TEST(Png, RoundTripKeepsEveryPixelAndTakesThePictureSize) {
    Texture2D t = MakeSample();
    // Starting at 1 by 1 means LoadImage has to resize the texture to the picture.
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(t.EncodeToPNG()));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.GetPixels32(), t.GetPixels32());
}

TEST(Png, DecodesAFileWrittenByAnotherEncoderUpright) {
    TempDir dir;
    // 2x2: top row red, green; bottom row blue, half-transparent white. Written by zlib alone.
    const char* writer = R"PY(
import struct, sys, zlib
rows = [bytes([0, 255,0,0,255, 0,255,0,255]), bytes([0, 0,0,255,255, 255,255,255,128])]
def chunk(k, b): return struct.pack('>I', len(b)) + k + b + struct.pack('>I', zlib.crc32(k + b) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
print('ok')
)PY";
    // Comparing the whole output also catches a missing interpreter or a traceback. Each row in
    // the script begins with filter byte 0, so its pixels are stored as they are.
    ASSERT_EQ(test::RunPython(dir, writer, (dir.path() / "b.png").string()), "ok\n");
    Texture2D t;
    ASSERT_TRUE(t.LoadImage(test::ReadFile(dir.path() / "b.png")));
    EXPECT_EQ(t.GetPixel32(0, 1), Color32(255, 0, 0, 255));  // top-left
    EXPECT_EQ(t.GetPixel32(1, 1), Color32(0, 255, 0, 255));
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(0, 0, 255, 255));  // bottom-left
    EXPECT_EQ(t.GetPixel32(1, 0), Color32(255, 255, 255, 128));
}

TEST(Png, BadBytesFailWithAWarningAndLeaveTheTextureAlone) {
    Log::SetEcho(false);
    std::vector<uint8_t> good = MakeSample().EncodeToPNG();
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0x5A;  // inside the image data: its checksum no longer fits
    // A valid signature and header asking for 100000 x 100000 pixels.
    std::vector<uint8_t> huge(good.begin(), good.begin() + 33);
    // The width is in bytes 16 to 19 and the height in 20 to 23, high byte first: 0x000186A0 is
    // 100000. At four bytes a pixel that is 40 GB, which a decoder would ask for if it reserved
    // memory from these fields alone.
    huge[16] = 0, huge[17] = 1, huge[18] = 0x86, huge[19] = 0xA0;
    huge[20] = 0, huge[21] = 1, huge[22] = 0x86, huge[23] = 0xA0;
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}},
                 {"text", text},
                 {"truncated", truncated},
                 {"corrupt", corrupt},
                 {"huge", huge}};
    for (const Case& c : cases) {
        // A capture per case keeps an earlier warning from satisfying this one. The marker pixel
        // and the 2 by 2 size must survive the failed load.
        LogCapture cap;
        Texture2D t(2, 2);
        t.SetPixel32(1, 1, Color32(9, 8, 7, 6));
        EXPECT_FALSE(t.LoadImage(c.bytes)) << c.name;
        EXPECT_EQ(t.width(), 2) << c.name;
        EXPECT_EQ(t.GetPixel32(1, 1), Color32(9, 8, 7, 6)) << c.name;
        EXPECT_TRUE(cap.Contains(LogLevel::Warning, "PNG decode")) << c.name;
    }
}

TEST(Png, ReadSizeTakesTheHeaderFields) {
    int w = 0, h = 0;
    ASSERT_TRUE(Png::ReadSize(MakeSample().EncodeToPNG(), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // Thirty zero bytes include the size fields; read without checking the signature, they would
    // give a size of 0 by 0.
    std::vector<uint8_t> junk(30, 0);
    EXPECT_FALSE(Png::ReadSize(junk, w, h));
}

}  // namespace
}  // namespace engine
