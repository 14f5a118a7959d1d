#include "output/codecs/camera_raw.h"

#include <libraw/libraw.h>

#include <memory>

#include "output/codecs/codec_util.h"

namespace output::codecs {
namespace {

struct RawFree {
    void operator()(libraw_data_t* raw) const { libraw_close(raw); }
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

void Check(int status) {
    if (status != LIBRAW_SUCCESS) throw DecodeError(libraw_strerror(status));
}

}  // namespace

DecodedImage ReadCameraRaw(ByteView file, const ProgressFn& progress) {
    std::unique_ptr<libraw_data_t, RawFree> raw(libraw_init(0));
    if (!raw) throw DecodeError("Not enough memory to read the camera raw file");
    // LibRaw only reads from the buffer.
    Check(libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(file.data()), file.size()));
    CheckDecodeSize(raw->sizes.width, raw->sizes.height);
    raw->params.output_bps = 8;
    if (progress) progress(10);
    Check(libraw_unpack(raw.get()));
    if (progress) progress(40);
    Check(libraw_dcraw_process(raw.get()));
    int status = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, RawFree> developed(libraw_dcraw_make_mem_image(raw.get(), &status));
    Check(status);
    if (!developed || developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 ||
        (developed->colors != 1 && developed->colors != 3))
        throw DecodeError("The camera raw file did not develop into a picture");
    const int width = developed->width, height = developed->height;
    CheckDecodeSize(width, height);
    if (developed->data_size < static_cast<unsigned>(width) * height * developed->colors)
        throw DecodeError("The camera raw file did not develop into a picture");

    DecodedImage result;
    result.info.bitsPerSample = 8;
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
