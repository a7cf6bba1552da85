#pragma once
// Text set into the picture: Japanese names shaped by HarfBuzz and rasterised by FreeType in Noto
// Sans CJK, found through fontconfig or at the places Debian's fonts-noto-cjk puts it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestal {

// The coverage of a set text: 0 (none) to 255 (full), rows from the top.
struct TextMask {
    int width = 0, height = 0; // dots
    std::vector<std::uint8_t> coverage;
    std::uint8_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Where the label font lies: the file and the face within it. Empty file when none is found.
struct FontLocation {
    std::string file;
    int faceIndex = 0;
};
// The Japanese face of Noto Sans CJK: fontconfig's choice for it when that is a Noto Sans CJK face,
// else the first of Debian's paths that exists.
FontLocation FindLabelFont();

class LabelFont {
public:
    // Opens the font at the given size (pixels per em); null, with the reason in problem, when it
    // cannot be opened.
    static std::unique_ptr<LabelFont> Open(const FontLocation& location, int pixelSize, std::string& problem);
    ~LabelFont();
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    // The UTF-8 text set on one line; its height is the font's line height.
    TextMask Render(const std::string& text) const;

private:
    struct Handles;
    explicit LabelFont(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

} // namespace kestal
