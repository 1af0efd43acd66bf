/*
 * Opens a scalable font face with FreeType and turns characters into coverage bitmaps and line
 * metrics at a requested pixel size. LoadDefault finds a path and face index and passes them to
 * Load, which builds the Font once the face has proved usable. GetGlyph and GetMetrics look in
 * their caches first and otherwise set the face's size and ask FreeType. The face holds one
 * current size and one glyph slot, so results are copied out before the next request overwrites
 * them.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#ifdef YOMIBI_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "engine/core/log.h"

namespace engine {

// Owns both FreeType handles, so an early return from Load releases whatever was opened. The face
// must go first, because closing the library also destroys the faces that belong to it.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr int MIN_SIZE = 1, MAX_SIZE = 512;

// FreeType's 26.6 values count 64ths of a pixel: 832 becomes 13.0.
float From26_6(FT_Pos v) {
    return static_cast<float>(v) / 64.0f;
}

const char* REGULAR_PATHS[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
};
const char* BOLD_PATHS[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Bold.ttc",
};

#ifdef YOMIBI_HAVE_FONTCONFIG
// Returns an empty string and leaves faceIndex alone unless the match is accepted.
std::string FindWithFontconfig(bool bold, int& faceIndex) {
    std::string result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(
        bold ? "Noto Sans CJK JP:style=Bold" : "Noto Sans CJK JP:style=Regular"));
    if (!pattern) return result;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &status)) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0;
        // fontconfig always answers something; take it only if it is the family asked for.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            std::strstr(reinterpret_cast<const char*>(family), "Noto Sans CJK")) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            // The file name belongs to the match, so it is copied into the string before the
            // pattern is destroyed.
            result = reinterpret_cast<const char*>(file);
            faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}
#endif

}  // namespace

Font::Font(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {
    if (impl_->face->family_name) family_ = impl_->face->family_name;
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        Log::Error("Font: FreeType could not start; no text can be drawn with '" + path + "'");
        return nullptr;
    }
    FT_Error err = FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face);
    if (err != 0) {
        // Keeps the Impl destructor from closing a face that was never opened.
        impl->face = nullptr;
        Log::Warning("Font: cannot load face " + std::to_string(faceIndex) + " of '" + path +
                     "' (FreeType error " + std::to_string(err) + "); no font");
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl->face)) {
        Log::Warning("Font: '" + path + "' is not a scalable font; no font");
        return nullptr;
    }
    // FT_Get_Char_Index reads the selected character map, and HasGlyph and GetGlyph pass it
    // Unicode code points.
    FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
    return std::shared_ptr<Font>(new Font(std::move(impl), path));
}

std::string Font::FindDefaultPath(bool bold, int& faceIndex) {
    faceIndex = 0;
    // The packaged paths first: fontconfig costs a font scan and keeps memory it never frees.
    for (const char* p : bold ? BOLD_PATHS : REGULAR_PATHS)
        if (std::filesystem::exists(p)) return p;  // face 0 of the collection is Japanese
#ifdef YOMIBI_HAVE_FONTCONFIG
    std::string found = FindWithFontconfig(bold, faceIndex);
    if (!found.empty() && std::filesystem::exists(found)) return found;
    // A fontconfig match whose file does not exist may have set the index already, so an empty
    // path goes back with index 0.
    faceIndex = 0;
#endif
    return {};
}

std::shared_ptr<Font> Font::LoadDefault(bool bold) {
    int face = 0;
    std::string path = FindDefaultPath(bold, face);
    if (path.empty()) {
        Log::Warning(std::string("Font: Noto Sans CJK ") + (bold ? "Bold" : "Regular") +
                     " is not installed (package fonts-noto-cjk); text is not drawn");
        return nullptr;
    }
    return Load(path, face);
}

// The remembered size spares FreeType a repeated size change. It starts at 0 while callers clamp
// to at least 1, so the first request always reaches FreeType; a failed change leaves it as it
// was.
bool Font::SelectSize(int pixelSize) {
    if (pixelSize == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

Font::Metrics Font::GetMetrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_SIZE, MAX_SIZE);
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    Metrics m;
    if (SelectSize(pixelSize)) {
        const FT_Size_Metrics& sm = impl_->face->size->metrics;
        m.ascent = From26_6(sm.ascender);
        // FreeType gives the descender as negative below the baseline, while Metrics wants it
        // positive.
        m.descent = -From26_6(sm.descender);
        m.lineHeight = From26_6(sm.height);
    }
    // Stored even when the size could not be set, so later calls return the same zero metrics
    // without trying again.
    metrics_[pixelSize] = m;
    return m;
}

// Empties the cache as a whole, which ends the life of the references GetGlyph has handed out.
void Font::TrimCache() {
    if (cacheBytes_ <= MAX_CACHE_BYTES) return;
    cache_.clear();
    cacheBytes_ = 0;
}

bool Font::HasGlyph(char32_t codepoint) const {
    return FT_Get_Char_Index(impl_->face, codepoint) != 0;
}

const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_SIZE, MAX_SIZE);
    // Size in the upper half, character in the lower: 'A' (0x41) at 16 pixels gives 0x1000000041.
    uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    Glyph g;
    // Index 0 is the face's own missing-glyph shape. It is still rendered and has an advance, so
    // an unknown character can show as a placeholder.
    FT_UInt index = FT_Get_Char_Index(impl_->face, codepoint);
    g.missing = index == 0;
    if (SelectSize(pixelSize) &&
        FT_Load_Glyph(impl_->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(impl_->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        FT_GlyphSlot slot = impl_->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = From26_6(slot->advance.x);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // A space has no bitmap but keeps its advance, leaving an empty coverage array.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y)
                std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.width,
                            bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.width);
        }
    }
    // A glyph that failed to render is cached as well, blank and without advance; counting
    // sizeof(Glyph) lets such empty entries add to the total too.
    cacheBytes_ += g.coverage.size() + sizeof(Glyph);
    // References to unordered_map elements survive rehashing, so adding more glyphs does not
    // invalidate the one returned here.
    return cache_.emplace(key, std::move(g)).first->second;
}

}  // namespace engine
