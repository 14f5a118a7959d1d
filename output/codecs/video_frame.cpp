/*
 * Reads the first video frame through a codec module's reader, looked up by entry name, and copies
 * its rows into a pf24RGB picture.
 */
#include "output/codecs/video_frame.h"

#include <cstring>

#include "output/codecs/codec_image.h"
#include "output/codecs/codec_module.h"
#include "output/codecs/modules/module_frames.h"

namespace output::codecs {

DecodedImage ReadVideoFrame(ByteView file, const ProgressFn& progress) {
    // The entry is cast to the module's reader type; it fills frame and error and returns false on
    // failure, which becomes a DecodeError.
    const auto read =
        reinterpret_cast<modules::ReadVideoFrameFn>(CodecModuleEntry(modules::kVideoModule, modules::kReadVideoFrame));
    modules::VideoFrame frame;
    std::string error;
    if (!read(file.data(), file.size(), DecodeSizeRefusal, progress, frame, error)) throw DecodeError(error);

    DecodedImage result;
    result.info.bitsPerSample = 8;
    result.info.samplesPerPixel = 3;
    result.image.Allocate(frame.width, frame.height, imageops::TPixelFormat::pf24RGB);
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 3;
    // Source rows lie stride bytes apart, so each row is copied on its own, width*3 bytes of it;
    // width 5 with stride 16 copies 15 bytes per row.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(result.image.ScanLine(y),
                    frame.bgr.data() + static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(y), rowBytes);
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
