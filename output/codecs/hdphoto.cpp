/*
 * Reads and writes HD Photo files through jxrlib, with the file's bytes held in memory instead of
 * on disk. Both directions build a StreamState on the stack and wrap it in a calloc'd WMPStream
 * whose callbacks branch on the writing flag, then hand that stream to a jxrlib decoder or encoder
 * held by a unique_ptr with Release. Reading converts the decoded image into a padded BGR or BGRA
 * buffer, then splits it into a 24-bit picture and an alpha plane. Writing packs the rows to
 * BGR(A) and encodes them losslessly into a growable sink. jxrlib failures become DecodeError
 * exceptions.
 */
#include "output/codecs/hdphoto.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"

// Last: it defines min and max as macros.
#include <JXRGlue.h>
#undef min
#undef max

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// jxrlib reports errors by return codes; nothing jumps. It reads and writes through a
// WMPStream: ours keeps the file's bytes in a CByteSource or CByteSink.
struct StreamState {
    // The file being decoded; the callbacks use it only while writing is false.
    CByteSource source;
    // Receives the encoded file; while writing is true, every callback works on it.
    CByteSink sink;
    bool writing = false;
};

// MakeStream points pvObj back at the caller's StreamState, so that state must outlive the stream.
StreamState& State(WMPStream* stream) { return *static_cast<StreamState*>(stream->state.pvObj); }

// Frees only the WMPStream struct, never the StreamState on the caller's stack. It nulls the
// pointer, so a second close passes nullptr to free and releases nothing.
ERR StreamClose(WMPStream** stream) {
    std::free(*stream);
    *stream = nullptr;
    return WMP_errSuccess;
}

// A sink never reports end of stream; a source ends once its position reaches its size.
Bool StreamEnd(WMPStream* stream) {
    const StreamState& s = State(stream);
    return s.writing ? FALSE : s.source.position >= s.source.size;
}

// While writing, reads are served from bytes already in the sink and fail when they would pass its
// size: position 10, count 8, size 16 fails. A short read from the source also fails.
ERR StreamRead(WMPStream* stream, void* bytes, size_t count) {
    StreamState& s = State(stream);
    if (s.writing) {
        if (s.sink.position + count > s.sink.size) return WMP_errFileIO;
        std::memcpy(bytes, s.sink.data + s.sink.position, count);
        s.sink.position += count;
        return WMP_errSuccess;
    }
    return SourceRead(s.source, bytes, count) == count ? WMP_errSuccess : WMP_errFileIO;
}

// Writes are refused outright while decoding, and a failing SinkWrite turns into a file error.
ERR StreamWrite(WMPStream* stream, const void* bytes, size_t count) {
    StreamState& s = State(stream);
    return s.writing && SinkWrite(s.sink, bytes, count) ? WMP_errSuccess : WMP_errFileIO;
}

// A sink position is taken as given. A source position may equal the size, meaning at the end, but
// not exceed it.
ERR StreamSetPosition(WMPStream* stream, size_t position) {
    StreamState& s = State(stream);
    if (s.writing) {
        s.sink.position = position;
        return WMP_errSuccess;
    }
    if (position > s.source.size) return WMP_errFileIO;
    s.source.position = position;
    return WMP_errSuccess;
}

ERR StreamGetPosition(WMPStream* stream, size_t* position) {
    const StreamState& s = State(stream);
    *position = s.writing ? s.sink.position : s.source.position;
    return WMP_errSuccess;
}

// calloc zeroes every callback and field that is not set below. A failed allocation throws the
// same memory message on both the reading and the writing path.
WMPStream* MakeStream(StreamState& state) {
    auto* stream = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
    if (!stream) throw DecodeError("Not enough memory for the HD Photo file");
    stream->state.pvObj = &state;
    stream->fMem = FALSE;
    stream->Close = StreamClose;
    stream->EOS = StreamEnd;
    stream->Read = StreamRead;
    stream->Write = StreamWrite;
    stream->SetPos = StreamSetPosition;
    stream->GetPos = StreamGetPosition;
    return stream;
}

// The message ends with jxrlib's numeric ERR, for failures that are not the file's fault.
void Check(ERR status, const char* what) {
    if (Failed(status)) throw DecodeError(std::string(what) + " (jxrlib error " + std::to_string(status) + ")");
}

// A reading step of jxrlib; `what` went wrong with the file when it fails.
void CheckRead(ERR status, const char* what) {
    // Used for steps where a failure means the file itself is damaged.
    if (Failed(status)) throw DecodeError(DamagedText("HD Photo", what));
}

// jxrlib decodes what it finds and passes over data that is missing (it reads past the end of
// whole files too), so the image data's extent in the file's directory is compared with the
// file. Of the alpha plane only the start can be: jxrlib's own encoder stores the file's size
// as its byte count.
bool DataCutShort(const WmpDEMisc& directory, std::size_t fileSize) {
    // Widened to 64 bits so that offset plus count cannot wrap. Example: offset 100 with count 500
    // against a file of 550 bytes gives 600 > 550, so the file is cut short. An alpha offset of 0
    // counts as no alpha plane.
    return std::uint64_t{directory.uImageOffset} + directory.uImageByteCount > fileSize ||
           (directory.uAlphaOffset > 0 && directory.uAlphaOffset >= fileSize);
}

// Each jxrlib object is freed by its own Release, which takes a pointer to the pointer.
struct Release {
    void operator()(PKImageDecode* d) const { d->Release(&d); }
    void operator()(PKImageEncode* e) const { e->Release(&e); }
    void operator()(PKCodecFactory* f) const { f->Release(&f); }
    void operator()(PKFormatConverter* c) const { c->Release(&c); }
};

bool HasAlpha(const PKPixelFormatGUID& format) {
    PKPixelInfo info{};
    info.pGUIDPixFmt = &format;
    // If the GUID is not found in jxrlib's table, the format counts as having no alpha.
    return !Failed(PixelFormatLookup(&info, LOOKUP_FORWARD)) && (info.grBit & PK_pixfmtHasAlpha);
}

}  // namespace

DecodedImage ReadHdPhoto(ByteView file, const ProgressFn& progress) {
    StreamState state;
    state.source = CByteSource{file.data(), file.size(), 0};
    WMPStream* stream = MakeStream(state);
    PKImageDecode* rawDecoder = nullptr;
    // No decoder exists yet to own the stream, so it is closed here before throwing.
    if (Failed(PKImageDecode_Create_WMP(&rawDecoder))) {
        StreamClose(&stream);
        throw DecodeError("Not enough memory for the HD Photo file");
    }
    std::unique_ptr<PKImageDecode, Release> decoder(rawDecoder);
    // Until Initialize succeeds, the decoder must not close the stream; the failure branch below
    // closes it itself.
    decoder->fStreamOwner = FALSE;
    if (Failed(decoder->Initialize(decoder.get(), stream))) {
        StreamClose(&stream);
        // The first three bytes "II" and 0xBC separate a damaged HD Photo file from some other
        // kind of file.
        const bool magic = file.size() >= 3 && file[0] == 'I' && file[1] == 'I' && file[2] == 0xBC;
        throw DecodeError(magic ? DamagedText("HD Photo", "its directory cannot be read") : "Not an HD Photo file");
    }
    // The decoder owns the stream from here and closes it on release.
    decoder->fStreamOwner = TRUE;
    // Checked only after Initialize, because the directory's offsets and byte counts are read
    // there.
    if (DataCutShort(decoder->WMP.wmiDEMisc, file.size())) throw DecodeError(CutShortText("HD Photo"));
    I32 width = 0, height = 0;
    CheckRead(decoder->GetSize(decoder.get(), &width, &height), "its size cannot be read");
    CheckDecodeSize(width, height);
    PKPixelFormatGUID format{};
    CheckRead(decoder->GetPixelFormat(decoder.get(), &format), "its pixel format cannot be read");
    // Alpha is found either in the pixel format itself or as a separate plane reported by the
    // decoder.
    const bool alpha = HasAlpha(format) || decoder->WMP.bHasAlpha;
    // Decode the image and its alpha plane, not the image alone.
    if (alpha) decoder->WMP.wmiSCP.uAlphaMode = 2;

    PKCodecFactory* rawFactory = nullptr;
    // The converter turns whatever pixel format the file has into the BGR or BGRA target chosen
    // below.
    Check(PKCreateCodecFactory(&rawFactory, WMP_SDK_VERSION), "The HD Photo decoder cannot be set up");
    std::unique_ptr<PKCodecFactory, Release> factory(rawFactory);
    PKFormatConverter* rawConverter = nullptr;
    Check(factory->CreateFormatConverter(&rawConverter), "The HD Photo decoder cannot be set up");
    std::unique_ptr<PKFormatConverter, Release> converter(rawConverter);
    const PKPixelFormatGUID target = alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR;
    if (Failed(converter->Initialize(converter.get(), decoder.get(), nullptr, target)))
        throw DecodeError(UnsupportedText("HD Photo", "its pixel format"));

    // jxrlib decodes whole macroblock rows of 16 lines: give it room for them.
    const int bytesPerPixel = alpha ? 4 : 3;
    // Rows are padded to a multiple of 16 bytes, and the buffer to a multiple of 16 rows. For
    // example, width 10 at 3 bytes per pixel is 30 bytes, giving a stride of 32; height 17 gives
    // 32 rows.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 15) & ~std::size_t{15};
    std::vector<std::uint8_t> pixels(stride * ((static_cast<std::size_t>(height) + 15) & ~std::size_t{15}));
    PKRect rect{0, 0, width, height};
    if (progress) progress(10);
    // Decodes the whole picture, rect full size, into the padded buffer.
    CheckRead(converter->Copy(converter.get(), &rect, pixels.data(), static_cast<U32>(stride)),
              "its image data cannot be decoded");

    DecodedImage result;
    result.info.bitsPerSample = 8;
    result.info.samplesPerPixel = alpha ? 4 : 3;
    Float dpiX = 0, dpiY = 0;
    // Resolution is optional: on failure the info keeps its defaults.
    if (!Failed(decoder->GetResolution(decoder.get(), &dpiX, &dpiY))) {
        result.info.dpiX = dpiX;
        result.info.dpiY = dpiY;
    }
    TImageBuffer& image = result.image;
    image.Allocate(width, height, TPixelFormat::pf24RGB);
    if (alpha) image.GetAlphaChannel();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels.data() + stride * static_cast<std::size_t>(y);
        if (!alpha) {
            // The 24-bit rows take the BGR bytes unchanged, in the same byte order the alpha path
            // copies field by field into TRGB.
            std::memcpy(image.ScanLine(y), in, static_cast<std::size_t>(width) * 3);
            continue;
        }
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = image.GetAlphaChannel().ScanLine(y);
        // Each BGRA pixel is split: B, G and R go to the picture, and A goes to its alpha plane.
        for (int x = 0; x < width; ++x, in += 4) {
            out[x] = TRGB{in[0], in[1], in[2]};
            a[x] = in[3];
        }
    }
    if (progress) progress(100);
    return result;
}

Bytes WriteHdPhoto(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    // The file gets an alpha plane only when HasTransparency finds one.
    const bool alpha = HasTransparency(image);
    const int bytesPerPixel = alpha ? 4 : 3;
    // Unpadded rows: the encoder receives the stride with the pixels.
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    std::vector<TRGB> row(static_cast<std::size_t>(width));
    // row is scratch space reused for every line by BgrRow.
    for (int y = 0; y < height; ++y)
        BgrRow(image, y, bytesPerPixel, row.data(), pixels.data() + stride * static_cast<std::size_t>(y));

    StreamState state;
    state.writing = true;
    // Set up before the encoder exists, so the sink is handled on every exit, throws included.
    const SinkFreer freeSink{state.sink};
    PKImageEncode* rawEncoder = nullptr;
    Check(PKImageEncode_Create_WMP(&rawEncoder), "The HD Photo encoder cannot be set up");
    std::unique_ptr<PKImageEncode, Release> encoder(rawEncoder);
    CWMIStrCodecParam parameters{};
    parameters.bVerbose = FALSE;
    parameters.cfColorFormat = YUV_444;
    parameters.bdBitDepth = BD_LONG;
    parameters.bfBitstreamFormat = FREQUENCY;
    parameters.bProgressiveMode = TRUE;
    parameters.olOverlap = OL_ONE;
    parameters.sbSubband = SB_ALL;
    // Mode 2 stores an alpha plane beside the image, matching what ReadHdPhoto asks for when
    // decoding.
    parameters.uAlphaMode = alpha ? 2 : 0;
    parameters.uiDefaultQPIndex = 1;  // lossless
    parameters.uiDefaultQPIndexAlpha = 1;
    WMPStream* stream = MakeStream(state);
    // On failure no encoder owns the stream, so it is closed here.
    if (Failed(encoder->Initialize(encoder.get(), stream, &parameters, sizeof parameters))) {
        StreamClose(&stream);
        throw DecodeError("The HD Photo encoder cannot be set up");
    }
    Check(encoder->SetPixelFormat(encoder.get(), alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR),
          "The HD Photo encoder cannot take this picture");
    Check(encoder->SetSize(encoder.get(), width, height), "The HD Photo encoder cannot take this size");
    // The resolution is written only when both values are positive, and its result is not checked.
    if (params.DPIX > 0 && params.DPIY > 0)
        encoder->SetResolution(encoder.get(), static_cast<Float>(params.DPIX), static_cast<Float>(params.DPIY));
    if (progress) progress(10);
    Check(encoder->WritePixels(encoder.get(), static_cast<U32>(height), pixels.data(), static_cast<U32>(stride)),
          "The HD Photo file cannot be written");
    encoder.reset();  // finishes the file and closes the stream
    // Checked after the encoder is released, since the final writes happen during that release and
    // their failure shows only in the sink.
    if (state.sink.failed) throw DecodeError("Not enough memory to write the HD Photo file");
    if (progress) progress(100);
    return SinkTake(state.sink);
}

}  // namespace output::codecs
