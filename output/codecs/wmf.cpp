#include "output/codecs/metafile.h"

// libwmf's headers define macros (U8, U16) that clash with Qt's: WMF and EMF live apart.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <memory>

#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/png.h"

namespace output::codecs {
namespace {

constexpr double kDotsPerInch = 96;

// libwmf hands its drawing out as PNG through this sink; its own true-colour image could
// not be freed through the library's interface.
int PngSink(void* context, char* bytes, int length) {
    return SinkWrite(*static_cast<CByteSink*>(context), bytes, static_cast<std::size_t>(length)) ? length : 0;
}

struct WmfFree {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

}  // namespace

DecodedImage ReadWmf(ByteView file, const ProgressFn& progress) {
    // libwmf reports errors by return codes; nothing jumps.
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    wmfAPI* raw = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
        if (raw) wmf_api_destroy(raw);
        throw DecodeError("The WMF reader cannot be set up");
    }
    std::unique_ptr<wmfAPI, WmfFree> api(raw);
    // libwmf only reads from the buffer.
    if (wmf_mem_open(api.get(), const_cast<std::uint8_t*>(file.data()), static_cast<long>(file.size())) != wmf_E_None)
        throw DecodeError("The WMF file cannot be read");
    struct MemoryClose {
        wmfAPI* api;
        ~MemoryClose() { wmf_mem_close(api); }
    } memoryClose{api.get()};
    wmfD_Rect box{};
    if (wmf_scan(api.get(), 0, &box) != wmf_E_None) throw DecodeError("Not a Windows metafile, or a damaged one");
    unsigned width = 0, height = 0;
    wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch);
    CheckDecodeSize(width, height);
    // A placeable file states its picture's rectangle; the scanned box is only what is drawn.
    if (file.size() >= 22 && file[0] == 0xD7 && file[1] == 0xCD && file[2] == 0xC6 && file[3] == 0x9A) {
        const auto word = [&](std::size_t at) { return static_cast<std::int16_t>(file[at] | (file[at + 1] << 8)); };
        box.TL.x = word(6), box.TL.y = word(8), box.BR.x = word(10), box.BR.y = word(12);
    }
    wmf_gd_t* device = WMF_GD_GetData(api.get());
    CByteSink png;
    struct SinkGuard {
        CByteSink& sink;
        ~SinkGuard() { SinkFree(sink); }
    } sinkGuard{png};
    device->type = wmf_gd_png;
    device->sink.context = &png;
    device->sink.function = PngSink;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;  // with a sink: the bytes go to it
    device->bbox = box;
    device->width = width;
    device->height = height;
    if (progress) progress(10);
    const wmf_error_t played = wmf_play(api.get(), 0, &box);
    if (played != wmf_E_None || png.failed || png.size == 0) throw DecodeError("The WMF picture cannot be drawn");

    DecodedImage result = ReadPng(ByteView(png.data, png.size));
    result.info = ImageInfo{};
    if (!HasTransparency(result.image)) result.image.RemoveAlphaChannel();
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
