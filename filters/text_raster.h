#pragma once

#include <string>
#include <vector>

#include "imageops/image_buffer.h"

namespace filters {

enum class TextAlign { Left, Centre, Right };

// A text and the box it is laid out in.
struct TextRequest {
    // UTF-8. CR, LF and CR LF break lines. '&' marks a mnemonic: "&&" draws one '&', an '&'
    // before another character is not drawn and underlines that character, a final '&' draws
    // nothing.
    std::string text;
    std::string family;  // typeface name; the platform substitutes a near face when missing
    int pixelSize = 16;  // em height in pixels, at least 1
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TextAlign align = TextAlign::Left;
    // Lines start at the top; long lines wrap at word boundaries (inside a word longer than
    // the box) at `width`, each line is aligned within `width`, and a line that would reach
    // below `height` is not drawn, nor any after it.
    int width = 1;
    int height = 1;
};

// The text drawn twice: in the ink colour over white, and in white over black (its coverage).
// Both pf24RGB, `width` wide and only as high as the drawn lines need (at least one row, at
// most `height`): the rows below could hold no text.
struct TextPlanes {
    imageops::TImageBuffer colour;
    imageops::TImageBuffer mask;
};

// Turns text into pixels; the one place where the core needs the windowing platform.
class TextRaster {
public:
    virtual ~TextRaster() = default;
    // The installed typeface names as the platform lists them, sorted without regard to letter
    // case: a family installed by several foundries comes once per foundry, as "Name [foundry]".
    // Presets store an index into this list.
    virtual std::vector<std::string> Families() const = 0;
    virtual TextPlanes Draw(const TextRequest& request, imageops::TRGB ink) const = 0;
};

}  // namespace filters
