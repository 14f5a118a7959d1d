/*
 * Reads JPEG 2000 files, either the JP2 box format or a bare code stream, through OpenJPEG into a
 * 24-bit RGB picture with an optional alpha plane, and writes a picture back as 8-bit grey or RGB.
 * J2kStream is the state the callbacks share: the read, skip, seek and write functions move its
 * source or sink position, and the error handler keeps OpenJPEG's first message there for Fail and
 * FailRead to throw. Read sets up the stream and codec, reads and checks the header, decodes, then
 * scales every component through a Sampler into the rows, converting sYCC or CMYK on the way.
 * Write fills an opj_image_t, picks lossless or a rate, and encodes into the sink whose bytes it
 * returns.
 */
#include "output/codecs/jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/row_bands.h"
#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// OpenJPEG reports errors by return codes and through message handlers; nothing jumps.
struct J2kStream {
    CByteSource source;
    CByteSink sink;
    // Chooses whether SkipFn and SeekFn move the sink's or the source's position, so it must be
    // set before the codec first calls them.
    bool writing = false;
    bool ranDry = false;  // a read found the end of the file
    // Only the first error is kept; when it stays empty no handler ran, and Fail falls back to its
    // own text.
    char message[256] = {};
};

void ErrorHandler(const char* text, void* user) {
    auto* s = static_cast<J2kStream*>(user);
    // A later error never overwrites the first one, and snprintf cuts a long text to fit the 256
    // bytes.
    if (!s->message[0]) {
        std::snprintf(s->message, sizeof s->message, "%s", text);
        // OpenJPEG ends its messages with a line feed.
        for (char* end = s->message + std::strlen(s->message);
             end > s->message && (end[-1] == '\n' || end[-1] == '\r');)
            *--end = '\0';
    }
}

// Warnings and info messages are dropped; only errors reach the user.
void QuietHandler(const char*, void*) {}

OPJ_SIZE_T ReadFn(void* bytes, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<J2kStream*>(user);
    const std::size_t n = SourceRead(s->source, bytes, count);
    // A short read marks the file as ended early, which FailRead reports as cut short rather than
    // damaged.
    if (n < count) s->ranDry = true;
    // Zero bytes are returned as the all-ones value, OpenJPEG's end-of-stream signal, rather than
    // as 0.
    return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}

OPJ_OFF_T SkipFn(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<J2kStream*>(user);
    std::size_t& position = s->writing ? s->sink.position : s->source.position;
    // Only a backward skip past the start is refused: at position 10, a skip of -12 returns -1.
    if (count < 0 && static_cast<std::size_t>(-count) > position) return -1;
    position += static_cast<std::size_t>(count);
    return count;
}

OPJ_BOOL SeekFn(OPJ_OFF_T offset, void* user) {
    auto* s = static_cast<J2kStream*>(user);
    // Reading refuses an offset past the end of the file; writing accepts any offset and leaves
    // the sink to handle it.
    if (offset < 0) return OPJ_FALSE;
    if (s->writing) {
        s->sink.position = static_cast<std::size_t>(offset);
        return OPJ_TRUE;
    }
    if (static_cast<std::size_t>(offset) > s->source.size) return OPJ_FALSE;
    s->source.position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

OPJ_SIZE_T WriteFn(void* bytes, OPJ_SIZE_T count, void* user) {
    // A failed SinkWrite reports -1, so OpenJPEG stops the encode.
    return SinkWrite(static_cast<J2kStream*>(user)->sink, bytes, count) ? count : static_cast<OPJ_SIZE_T>(-1);
}

// opj_codec_t and opj_stream_t are both void*: one deleter each.
struct CodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct StreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

void InstallHandlers(opj_codec_t* codec, J2kStream& stream) {
    // The stream goes in as user data, so ErrorHandler writes into this call's message buffer.
    opj_set_error_handler(codec, ErrorHandler, &stream);
    opj_set_warning_handler(codec, QuietHandler, &stream);
    opj_set_info_handler(codec, QuietHandler, &stream);
}

[[noreturn]] void Fail(const J2kStream& stream, const char* fallback) {
    throw DecodeError(stream.message[0] ? stream.message : fallback);
}

// Whether the file starts as a JP2 file (its signature box) or a bare code stream (SOC, SIZ).
bool LooksLikeJpeg2000(ByteView file, OPJ_CODEC_FORMAT format) {
    static constexpr std::uint8_t kJp2[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static constexpr std::uint8_t kCodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto startsWith = [&](const auto& signature) {
        return file.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), file.begin());
    };
    return format == OPJ_CODEC_JP2 ? startsWith(kJp2) : startsWith(kCodeStream);
}

// OpenJPEG's reading failures in the user's words, its own text as detail.
[[noreturn]] void FailRead(const J2kStream& stream, ByteView file, OPJ_CODEC_FORMAT format) {
    // Checked in this order: a wrong signature first, then a read past the end, then OpenJPEG's
    // own error text.
    if (!LooksLikeJpeg2000(file, format)) throw DecodeError("Not a JPEG 2000 file");
    if (stream.ranDry) throw DecodeError(CutShortText("JPEG 2000"));
    throw DecodeError(DamagedText("JPEG 2000", stream.message));
}

// One component's sample at full-image (x, y), scaled to 0..255.
class Sampler {
public:
    Sampler(const opj_image_comp_t& c, int width, int height) : m_c(c), m_width(width), m_height(height) {
        // Signed samples are raised by half their range: 8-bit values -128..127 become 0..255.
        m_offset = c.sgnd ? 1 << (c.prec - 1) : 0;
        // 1 << 31 would overflow an int, so 31-bit precision takes the largest int instead; 12
        // bits gives 4095.
        m_max = c.prec >= 31 ? 0x7fffffff : (1 << c.prec) - 1;
    }
    int At(int x, int y) const {
        // A subsampled component is read at the scaled-down position: at width 50 in a 100-pixel
        // picture, x = 99 reads column 49.
        const auto cx = static_cast<OPJ_UINT32>(static_cast<std::int64_t>(x) * m_c.w / m_width);
        const auto cy = static_cast<OPJ_UINT32>(static_cast<std::int64_t>(y) * m_c.h / m_height);
        const std::int64_t v = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(m_c.data[static_cast<std::size_t>(cy) * m_c.w + cx]) + m_offset, 0, m_max);
        // Rounded scaling to 0..255: a 12-bit 2048 gives (522240 + 2047) / 4095 = 128, and 4095
        // gives 255.
        return static_cast<int>((v * 255 + m_max / 2) / m_max);
    }

private:
    const opj_image_comp_t& m_c;
    int m_width, m_height;
    int m_offset;
    std::int64_t m_max;
};

DecodedImage Read(ByteView file, OPJ_CODEC_FORMAT format, const ProgressFn& progress) {
    J2kStream stream;
    stream.source = CByteSource{file.data(), file.size(), 0};
    // OPJ_TRUE makes this an input stream.
    std::unique_ptr<opj_stream_t, StreamFree> input(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(format));
    if (!input || !codec) throw DecodeError("Not enough memory to read the JPEG 2000 file");
    opj_stream_set_user_data(input.get(), &stream, nullptr);
    // The length tells OpenJPEG where the file ends, which it needs for seeking.
    opj_stream_set_user_data_length(input.get(), file.size());
    opj_stream_set_read_function(input.get(), ReadFn);
    opj_stream_set_skip_function(input.get(), SkipFn);
    opj_stream_set_seek_function(input.get(), SeekFn);
    InstallHandlers(codec.get(), stream);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) Fail(stream, "The JPEG 2000 decoder cannot be set up");
    opj_codec_set_threads(codec.get(), imageops::WorkerThreads());

    opj_image_t* raw = nullptr;
    if (!opj_read_header(input.get(), codec.get(), &raw)) {
        // The header is not yet owned by a unique_ptr, so it is destroyed here before the throw.
        opj_image_destroy(raw);
        FailRead(stream, file, format);
    }
    std::unique_ptr<opj_image_t, ImageFree> header(raw);
    if (raw->numcomps == 0) throw DecodeError(DamagedText("JPEG 2000", "no components"));
    // The canvas corners are unsigned, so the difference is taken in 64 bits before
    // CheckDecodeSize judges it.
    const std::int64_t width = static_cast<std::int64_t>(raw->x1) - raw->x0;
    const std::int64_t height = static_cast<std::int64_t>(raw->y1) - raw->y0;
    CheckDecodeSize(width, height);
    // Only 1 to 31 bits are accepted, the range Sampler's offset and maximum can hold.
    for (OPJ_UINT32 i = 0; i < raw->numcomps; ++i)
        if (raw->comps[i].prec < 1 || raw->comps[i].prec > 31)
            throw DecodeError(UnsupportedText("JPEG 2000", std::to_string(raw->comps[i].prec) + "-bit samples"));
    if (progress) progress(10);
    if (!opj_decode(codec.get(), input.get(), raw) || !opj_end_decompress(codec.get(), input.get()))
        FailRead(stream, file, format);
    // Sampler indexes data by w and h, so a component without data or with no size is refused
    // before the loop.
    for (OPJ_UINT32 i = 0; i < raw->numcomps; ++i)
        if (!raw->comps[i].data || raw->comps[i].w == 0 || raw->comps[i].h == 0)
            throw DecodeError(DamagedText("JPEG 2000", "a component without samples"));

    DecodedImage result;
    // The first component's precision stands for the whole picture.
    result.info.bitsPerSample = static_cast<int>(raw->comps[0].prec);
    result.info.samplesPerPixel = static_cast<int>(raw->numcomps);
    // OpenJPEG hands over the colour box's ICC profile (method 2) without applying it; its
    // Lab parameters come with a length of 0.
    if (raw->icc_profile_buf && raw->icc_profile_len > 0)
        result.info.iccProfile.assign(raw->icc_profile_buf, raw->icc_profile_buf + raw->icc_profile_len);
    TImageBuffer& image = result.image;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    image.Allocate(w, h, TPixelFormat::pf24RGB);
    const int n = static_cast<int>(raw->numcomps);
    // Two components are grey plus alpha, three are colour, four are CMYK when tagged so and RGBA
    // otherwise; components past the fourth are ignored.
    const bool colour = n >= 3;
    const bool cmyk = raw->color_space == OPJ_CLRSPC_CMYK && n >= 4;
    const bool sycc = raw->color_space == OPJ_CLRSPC_SYCC && colour;
    const bool alpha = !cmyk && (n == 2 || n >= 4);
    std::vector<Sampler> samplers;
    for (int i = 0; i < n; ++i) samplers.emplace_back(raw->comps[i], w, h);
    // The alpha plane is made once here so each row can fetch its scan line.
    if (alpha) image.GetAlphaChannel();
    for (int y = 0; y < h; ++y) {
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = alpha ? image.GetAlphaChannel().ScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            int r = samplers[0].At(x, y), g = r, b = r;
            if (colour) {
                g = samplers[1].At(x, y);
                b = samplers[2].At(x, y);
            }
            if (sycc) {
                // Full-range YCbCr to RGB: Y 128 with Cr 255 gives 128 + 1.402 × 127 = 306,
                // clamped to 255.
                const double yy = r, cb = g - 128.0, cr = b - 128.0;
                r = imageops::ClampByte(imageops::Round(yy + 1.402 * cr));
                g = imageops::ClampByte(imageops::Round(yy - 0.344136 * cb - 0.714136 * cr));
                b = imageops::ClampByte(imageops::Round(yy + 1.772 * cb));
            } else if (cmyk) {
                // k is the inverse of the black sample, so K = 255 gives black whatever the other
                // inks are.
                const int k = 255 - samplers[3].At(x, y);
                r = (255 - r) * k / 255, g = (255 - g) * k / 255, b = (255 - b) * k / 255;
            }
            // TRGB holds blue first.
            out[x] = TRGB{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
            // Alpha is the second component of a grey pair, otherwise the fourth.
            if (a) a[x] = static_cast<std::uint8_t>(samplers[n == 2 ? 1 : 3].At(x, y));
        }
    }
    if (progress) progress(100);
    return result;
}

Bytes Write(const TImageBuffer& source, const TIOParams& params, OPJ_CODEC_FORMAT format, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int w = image.Width(), h = image.Height();
    // Every colour space but GrayScale writes three components.
    const bool grey = params.J2000_COLORSPACE == TJ2000ColorSpace::GrayScale;
    const int n = grey ? 1 : 3;
    // Sized for three; only the first n entries are filled and passed on.
    opj_image_cmptparm_t parameters[3] = {};
    for (int i = 0; i < n; ++i) {
        parameters[i].dx = parameters[i].dy = 1;
        parameters[i].w = static_cast<OPJ_UINT32>(w);
        parameters[i].h = static_cast<OPJ_UINT32>(h);
        parameters[i].prec = 8;
        parameters[i].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, ImageFree> picture(
        opj_image_create(static_cast<OPJ_UINT32>(n), parameters, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!picture) throw DecodeError("Not enough memory to write the JPEG 2000 file");
    picture->x0 = picture->y0 = 0;
    picture->x1 = static_cast<OPJ_UINT32>(w);
    picture->y1 = static_cast<OPJ_UINT32>(h);
    // One row buffer serves every line of the picture.
    std::vector<TRGB> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * w;
        RgbRow(image, y, row.data());
        for (int x = 0; x < w; ++x) {
            const TRGB c = row[static_cast<std::size_t>(x)];
            if (grey) {
                picture->comps[0].data[base + x] = imageops::RGBToGray(c);
            } else {
                picture->comps[0].data[base + x] = c.r;
                picture->comps[1].data[base + x] = c.g;
                picture->comps[2].data[base + x] = c.b;
            }
        }
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // A single quality layer, with the rate allocated by distortion.
    settings.tcp_numlayers = 1;
    settings.cp_disto_alloc = 1;
    if (params.J2000_RATE >= 1.0) {
        settings.irreversible = 0;
        settings.tcp_rates[0] = 0;  // lossless
    } else {
        settings.irreversible = 1;
        // The fraction becomes a compression ratio: 0.1 asks for 10:1, and 0 is held at 0.001,
        // giving 1000:1.
        settings.tcp_rates[0] = static_cast<float>(1.0 / std::max(params.J2000_RATE, 0.001));  // as a compression ratio
    }
    // Three components always go through the multiple-component transform, which decoders
    // undo: the file stays RGB, and a photograph comes out about a sixth smaller lossless, or
    // 2-4 dB better at the same size lossy, than with the channels coded apart.
    settings.tcp_mct = grey ? 0 : 1;
    // Every resolution level halves the picture; a small picture has fewer levels.
    while (settings.numresolution > 1 && (1 << (settings.numresolution - 1)) > std::min(w, h)) --settings.numresolution;

    J2kStream stream;
    const SinkFreer freeSink{stream.sink};
    // Set before the stream exists, so skips and seeks move the sink from the first call.
    stream.writing = true;
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_compress(format));
    // OPJ_FALSE makes this an output stream.
    std::unique_ptr<opj_stream_t, StreamFree> output(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!codec || !output) throw DecodeError("Not enough memory to write the JPEG 2000 file");
    InstallHandlers(codec.get(), stream);
    opj_stream_set_user_data(output.get(), &stream, nullptr);
    opj_stream_set_write_function(output.get(), WriteFn);
    opj_stream_set_skip_function(output.get(), SkipFn);
    opj_stream_set_seek_function(output.get(), SeekFn);
    if (!opj_setup_encoder(codec.get(), &settings, picture.get()))
        Fail(stream, "The JPEG 2000 encoder cannot be set up");
    opj_codec_set_threads(codec.get(), imageops::WorkerThreads());
    if (progress) progress(10);
    if (!opj_start_compress(codec.get(), picture.get(), output.get()) || !opj_encode(codec.get(), output.get()) ||
        !opj_end_compress(codec.get(), output.get()))
        Fail(stream, "The JPEG 2000 file cannot be written");
    output.reset();
    // A failed SinkWrite is recorded in the sink; the codec may still have reported success.
    if (stream.sink.failed) throw DecodeError("Not enough memory to write the JPEG 2000 file");
    if (progress) progress(100);
    // The sink's bytes are handed over as the finished file.
    return SinkTake(stream.sink);
}

}  // namespace

// The two readers and the two writers differ only in the codec format they pass on.
DecodedImage ReadJp2(ByteView file, const ProgressFn& progress) { return Read(file, OPJ_CODEC_JP2, progress); }
DecodedImage ReadJ2k(ByteView file, const ProgressFn& progress) { return Read(file, OPJ_CODEC_J2K, progress); }

Bytes WriteJp2(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return Write(image, params, OPJ_CODEC_JP2, progress);
}

Bytes WriteJ2k(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return Write(image, params, OPJ_CODEC_J2K, progress);
}

}  // namespace output::codecs
