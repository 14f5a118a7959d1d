/*
 * Develops a camera raw file held in memory into a pf24RGB picture through LibRaw. The steps are
 * open, size check, unpack, process, then copy out the developed bitmap. Each LibRaw status goes
 * through Check, which turns failures into DecodeError with text for the user. LibRaw's handle and
 * its developed image are owned by unique_ptrs, so every throw releases them.
 */
#include "output/codecs/camera_raw.h"

#include <libraw/libraw.h>

#include <memory>

#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

// One deleter for both LibRaw objects; overload resolution picks the matching release call for
// each unique_ptr.
struct RawFree {
    void operator()(libraw_data_t* raw) const { libraw_close(raw); }
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// LibRaw's failures in the user's words. It reads from memory, so an input error is the end of
// the file.
void Check(int status) {
    switch (status) {
        case LIBRAW_SUCCESS:
            return;
        case LIBRAW_FILE_UNSUPPORTED:
            throw DecodeError("Not a camera raw file, or one of a camera this program does not know");
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_MEMPOOL_OVERFLOW:
            throw DecodeError("Not enough memory to read the camera raw file");
        case LIBRAW_IO_ERROR:
            throw DecodeError(CutShortText("camera raw"));
        case LIBRAW_TOO_BIG:
            throw DecodeError(UnsupportedText("camera raw", "a picture too big for the raw decoder"));
        default:
            throw DecodeError(DamagedText("camera raw", libraw_strerror(status)));
    }
}

}  // namespace

DecodedImage ReadCameraRaw(ByteView file, const ProgressFn& progress) {
    // The handle is released through libraw_close on every exit, including the throws from Check.
    std::unique_ptr<libraw_data_t, RawFree> raw(libraw_init(0));
    if (!raw) throw DecodeError("Not enough memory to read the camera raw file");
    // LibRaw only reads from the buffer.
    Check(libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(file.data()), file.size()));
    // The sensor size is refused here, before unpack allocates memory for it.
    CheckDecodeSize(raw->sizes.width, raw->sizes.height);
    // Asks for 8 bits per sample, which the bitmap test below then requires.
    raw->params.output_bps = 8;
    if (progress) progress(10);
    Check(libraw_unpack(raw.get()));
    if (progress) progress(40);
    Check(libraw_dcraw_process(raw.get()));
    int status = LIBRAW_SUCCESS;
    // The developed image is held by its own unique_ptr so it is freed by libraw_dcraw_clear_mem
    // even when a later check throws.
    std::unique_ptr<libraw_processed_image_t, RawFree> developed(libraw_dcraw_make_mem_image(raw.get(), &status));
    Check(status);
    // Only 8-bit bitmaps of one (grey) or three colours are copied out; anything else is refused
    // as damaged.
    if (!developed || developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 ||
        (developed->colors != 1 && developed->colors != 3))
        throw DecodeError(DamagedText("camera raw", "it does not develop into a picture"));
    const int width = developed->width, height = developed->height;
    // The developed size gets its own check, separate from the sensor size checked before unpack.
    CheckDecodeSize(width, height);
    // The buffer must hold tightly packed rows. For example, 4000 × 3000 × 3 needs 36,000,000
    // bytes.
    if (developed->data_size < static_cast<unsigned>(width) * height * developed->colors)
        throw DecodeError(DamagedText("camera raw", "it does not develop into a picture"));

    DecodedImage result;
    result.info.bitsPerSample = 8;
    // Records the developed channel count (1 or 3), although the buffer itself is always pf24RGB.
    result.info.samplesPerPixel = developed->colors;
    result.image.Allocate(width, height, imageops::TPixelFormat::pf24RGB);
    const int colours = developed->colors;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = developed->data + static_cast<std::size_t>(y) * width * colours;
        imageops::TRGB* out = result.image.RgbLine(y);
        for (int x = 0; x < width; ++x, in += colours)
            out[x] = colours == 3 ? imageops::TRGB{in[2], in[1], in[0]} : imageops::TRGB{in[0], in[0], in[0]};
    }
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
