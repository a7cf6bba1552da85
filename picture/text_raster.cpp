/*
 * Finds a Noto Sans CJK font file and turns UTF-8 text into a mask of coverage bytes.
 * FindLabelFont yields a location, LabelFont::Open loads it with FreeType and wraps the same face
 * for HarfBuzz, and Render has HarfBuzz choose and place the glyphs before FreeType draws them one
 * by one. Both libraries work on the one face, whose size is set once in Open. Render is const but
 * overwrites the face's glyph slot, so one LabelFont must not render on two threads at once.
 */
#include "picture/text_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace kestal {
namespace {

// Where Debian's fonts-noto-cjk has put the regular weight (the collection's first face is the
// Japanese one).
constexpr const char* kDebianFontFiles[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJKjp-Regular.otf",
    "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
};

// A configuration of its own, destroyed after the question, so that no font list stays behind
// in the process (fontconfig's shared configuration lives until the program ends).
FontLocation AskFontconfig() {
    FontLocation location;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return location;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK JP:style=Regular:lang=ja"));
    if (pattern == nullptr) {
        FcConfigDestroy(config);
        return location;
    }
    // FcFontMatch expects both substitutions done first: the configuration's rules, then the
    // defaults for whatever the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        // fontconfig always offers some font; only a Noto Sans CJK one has the Japanese glyphs wanted.
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            std::strstr(reinterpret_cast<const char*>(family), "Noto Sans CJK") != nullptr) {
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            // The string belongs to match, so it is copied into location before the pattern is
            // destroyed below.
            location.file = reinterpret_cast<const char*>(file);
            location.faceIndex = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return location;
}

} // namespace

FontLocation FindLabelFont() {
    FontLocation location = AskFontconfig();
    std::error_code error;
    // The path is checked because fontconfig may name a file that is gone; the error_code overload
    // returns false instead of throwing, and the search goes on with the fixed paths.
    if (!location.file.empty() && std::filesystem::is_regular_file(location.file, error)) return location;
    for (const char* file : kDebianFontFiles) {
        if (std::filesystem::is_regular_file(file, error)) return {file, 0};
    }
    return {};
}

// Owns the three library objects and releases them in reverse order of creation: the HarfBuzz font
// holds a reference to the face, and the face lives inside the library. The null checks let Open
// return early with only some of them made.
struct LabelFont::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    ~Handles() {
        if (font != nullptr) hb_font_destroy(font);
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

LabelFont::LabelFont(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// Defaulted here and not in the header, because unique_ptr can delete Handles only where the type
// is complete.
LabelFont::~LabelFont() = default;

std::unique_ptr<LabelFont> LabelFont::Open(const FontLocation& location, int pixelSize, std::string& problem) {
    if (location.file.empty()) {
        problem = "no Noto Sans CJK font was found (Debian package fonts-noto-cjk)";
        return nullptr;
    }
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        problem = "FreeType could not be started";
        return nullptr;
    }
    if (FT_New_Face(handles->library, location.file.c_str(), location.faceIndex, &handles->face) != 0) {
        problem = "the font file \"" + location.file + "\" could not be opened";
        return nullptr;
    }
    // The size must be set before the HarfBuzz font is made, which takes its scale from the face
    // at that moment. A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(handles->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        problem = "the font \"" + location.file + "\" has no size of " + std::to_string(pixelSize) + " dots";
        return nullptr;
    }
    handles->font = hb_ft_font_create_referenced(handles->face);
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<LabelFont>(new LabelFont(std::move(handles)));
}

TextMask LabelFont::Render(const std::string& text) const {
    FT_Face face = handles_->face;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.c_str(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Fills in script and direction from the text; hb_shape needs a direction.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(handles_->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

    // Metrics are 26.6 fixed point.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    // FreeType gives the descender as negative below the baseline, so it is negated before
    // rounding up: -300 becomes (300 + 63) >> 6 = 5 dots.
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    long advance = 0;
    for (unsigned i = 0; i < count; ++i) advance += positions[i].x_advance;

    TextMask mask;
    // Rounds up to whole dots, so an advance of 130 gives 3. An empty text still gets one blank
    // column, so the mask never has zero width.
    mask.width = std::max(1, static_cast<int>((advance + 63) >> 6));
    mask.height = ascender + descender;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), 0);

    long penX = 0, penY = 0; // 26.6, from the left end of the baseline
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index and no longer a character. A glyph that
        // fails to load or render leaves a gap, since the pen still advances below.
        if (FT_Load_Glyph(face, glyphs[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = static_cast<int>((penX + positions[i].x_offset) >> 6) + face->glyph->bitmap_left;
            // Font coordinates grow upwards and mask rows downwards, hence the subtractions: with
            // an ascender of 20 and bitmap_top 15 on the baseline, the glyph starts at row 5.
            const int top = ascender - static_cast<int>((penY + positions[i].y_offset) >> 6) - face->glyph->bitmap_top;
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const int mx = left + static_cast<int>(x), my = top + static_cast<int>(y);
                    // Ink reaching outside the advance width or line height is clipped.
                    if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height) continue;
                    std::uint8_t& dot =
                        mask.coverage[static_cast<std::size_t>(my) * static_cast<std::size_t>(mask.width) +
                                      static_cast<std::size_t>(mx)];
                    // The larger value wins, so that the blank edge of one glyph's bitmap cannot
                    // erase a neighbour it overlaps. Rows are pitch bytes apart, which may be more
                    // than the width.
                    dot = std::max(dot, bitmap.buffer[static_cast<std::ptrdiff_t>(y) * bitmap.pitch + x]);
                }
            }
        }
        penX += positions[i].x_advance;
        penY += positions[i].y_advance;
    }
    // The glyph and position arrays belong to the buffer, so it may go only after the loop.
    hb_buffer_destroy(buffer);
    return mask;
}

} // namespace kestal
