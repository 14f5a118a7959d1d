// libavformat's side of the video reader: the first picture of the first video stream, as
// rows of blue, green and red.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "output/codecs/modules/module_frames.h"

namespace {

using output::codecs::modules::SizeCheck;
using output::codecs::modules::VideoFrame;

// libav* report errors by return codes; nothing jumps. Inside this file a failure is thrown
// and the entry point turns it into the reason.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's bytes and the read position that ReadPacket and Seek share through the pointer avio
// hands back to them; Seek keeps position within 0..size.
struct ByteSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// Copies at most `size` bytes from the position and moves it on; at the end it returns AVERROR_EOF
// rather than 0. Example: a 100-byte file read at 96 with a 65536-byte request gives 4 bytes, and
// the next call gives EOF.
int ReadPacket(void* user, std::uint8_t* buffer, int size) {
    auto* source = static_cast<ByteSource*>(user);
    const std::size_t n = std::min(static_cast<std::size_t>(size), source->size - source->position);
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

// AVSEEK_SIZE only asks for the length and leaves the position alone.
std::int64_t Seek(void* user, std::int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(user);
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(source->size);
    // Masking with 3 drops flag bits such as AVSEEK_FORCE, so only the origin picks the base.
    // Example: size 1000, SEEK_END with offset -10 moves to 990.
    const std::int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<std::int64_t>(source->position)
                              : (whence & 3) == SEEK_END ? static_cast<std::int64_t>(source->size)
                                                         : 0;
    const std::int64_t position = base + offset;
    // A target before the start or past the end is refused with -1, and the position stays where
    // it was.
    if (position < 0 || position > static_cast<std::int64_t>(source->size)) return -1;
    source->position = static_cast<std::size_t>(position);
    return position;
}

// libav*'s text for an error code, to go in brackets after a plain sentence.
std::string Detail(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    // A message that starts with a capital followed by a small letter is lowered so it reads on
    // from the sentence; one that starts with two capitals keeps its case. Example: "Invalid data
    // found…" becomes " (invalid data found…)".
    if (text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return std::string(" (") + text + ")";
}

std::string ErrorText(int code) { return "The video file is damaged" + Detail(code); }

void Check(const SizeCheck& check, std::int64_t width, std::int64_t height) {
    if (std::string refusal = check(width, height); !refusal.empty()) throw Failure(refusal);
}

// One deleter for each libav object, picked by overload.
struct AvFree {
    void operator()(AVIOContext* io) const {
        // The buffer is freed through io->buffer, not the pointer first allocated, because avio
        // may have swapped it for another while reading.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

constexpr int kIoBufferSize = 1 << 16;

void Read(const std::uint8_t* data, std::size_t size, const SizeCheck& check, const std::function<void(int)>& progress,
          VideoFrame& result) {
    // The libraries' own chatter would go to standard error.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    ByteSource source{data, size, 0};
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!ioBuffer) throw Failure("Not enough memory to read the video");
    std::unique_ptr<AVIOContext, AvFree> io(
        avio_alloc_context(ioBuffer, kIoBufferSize, 0, &source, ReadPacket, nullptr, Seek));
    // Until avio_alloc_context succeeds nothing owns the buffer, so it is freed here by hand.
    if (!io) {
        av_free(ioBuffer);
        throw Failure("Not enough memory to read the video");
    }
    // Not yet in a unique_ptr: avformat_open_input frees the context itself when it fails.
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat) throw Failure("Not enough memory to read the video");
    rawFormat->pb = io.get();
    // With custom I/O, avformat_close_input leaves the AVIOContext to `io`. Since `format` is
    // declared after `io`, it is destroyed first, while its I/O context still exists.
    rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (const int status = avformat_open_input(&rawFormat, nullptr, nullptr, nullptr); status < 0)
        throw Failure("Not a video file this program can read" + Detail(status));  // frees the context
    std::unique_ptr<AVFormatContext, AvFree> format(rawFormat);
    if (const int status = avformat_find_stream_info(format.get(), nullptr); status < 0)
        throw Failure(ErrorText(status));
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) throw Failure("The file holds no video stream this program can decode");
    std::unique_ptr<AVCodecContext, AvFree> codec(avcodec_alloc_context3(decoder));
    if (!codec) throw Failure("Not enough memory to read the video");
    if (const int status = avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar); status < 0)
        throw Failure(ErrorText(status));
    // The size the stream claims is checked before the decoder is opened. The decoded picture is
    // checked again further down, since its size can differ from the claim.
    Check(check, codec->width, codec->height);
    if (const int status = avcodec_open2(codec.get(), decoder, nullptr); status < 0) throw Failure(ErrorText(status));
    // The only progress this reader reports.
    if (progress) progress(20);

    std::unique_ptr<AVPacket, AvFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, AvFree> frame(av_frame_alloc());
    if (!packet || !frame) throw Failure("Not enough memory to read the video");
    bool decoded = false, draining = false;
    // Packets of other streams are dropped without being sent. When reading ends, a null packet
    // starts draining.
    while (!decoded) {
        if (!draining) {
            const int status = av_read_frame(format.get(), packet.get());
            if (status < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == stream;
                const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) throw Failure(ErrorText(sent));
            }
        }
        const int received = avcodec_receive_frame(codec.get(), frame.get());
        // 0 gives a picture. EOF, or EAGAIN once draining, means the decoder has nothing left.
        // EAGAIN before that means more packets are needed.
        if (received == 0)
            decoded = true;
        else if (received == AVERROR_EOF || (draining && received == AVERROR(EAGAIN)))
            throw Failure("The video holds no picture that decodes");
        else if (received != AVERROR(EAGAIN))
            throw Failure(ErrorText(received));
    }
    Check(check, frame->width, frame->height);

    result.width = frame->width;
    result.height = frame->height;
    // Rows padded to four bytes, as in the program's pictures: swscale picks its fast paths
    // by the alignment of the rows.
    const int stride = (frame->width * 3 + 3) / 4 * 4;
    result.stride = stride;
    result.bgr.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame->height));
    std::unique_ptr<SwsContext, AvFree> scale(sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
        AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scale) throw Failure("The video's pixel format cannot be converted");
    // BGR24 is packed, so a single plane and a single stride are enough.
    std::uint8_t* planes[4] = {result.bgr.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    // sws_scale returns the height it wrote; anything short of the whole picture is refused.
    if (sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
        throw Failure("The video's picture cannot be converted");
}

}  // namespace

// Every Failure thrown in Read becomes `error` with false. Width, height and stride may already be
// set when a failure comes, so only true makes the frame usable.
extern "C" __attribute__((visibility("default"))) bool PhoterraReadVideoFrame(const std::uint8_t* data,
                                                                              std::size_t size, const SizeCheck& check,
                                                                              const std::function<void(int)>& progress,
                                                                              VideoFrame& frame, std::string& error) {
    try {
        Read(data, size, check, progress, frame);
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "The video cannot be read";
    }
    return false;
}
