// Formats the program reads but never writes: DICOM, video frames, camera raw.
#include <gdcmImageWriter.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "io_test_helpers.h"
#include "output/codecs/camera_raw.h"
#include "output/codecs/codec_module.h"
#include "output/codecs/dicom.h"
#include "output/codecs/video_frame.h"
#include "output/image_io.h"

namespace {

namespace fs = std::filesystem;
using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TRGB;
using testing_support::SameImage;

// A DICOM file written by GDCM itself (the test's independent writer).
void WriteDicom(const fs::path& path, int width, int height, const gdcm::PixelFormat& format,
                gdcm::PhotometricInterpretation::PIType photometric, const std::vector<char>& pixels) {
    // Builds a two-dimensional GDCM image of the given size, pixel format and photometric
    // interpretation, with the raw bytes as its pixel data. An ASSERT here returns only from this
    // helper, and the calling test goes on.
    gdcm::ImageWriter writer;
    gdcm::Image& image = writer.GetImage();
    image.SetNumberOfDimensions(2);
    image.SetDimension(0, static_cast<unsigned>(width));
    image.SetDimension(1, static_cast<unsigned>(height));
    image.SetPixelFormat(format);
    image.SetPhotometricInterpretation(photometric);
    // Tag (7fe0,0010) is the DICOM Pixel Data element.
    gdcm::DataElement data(gdcm::Tag(0x7fe0, 0x0010));
    data.SetByteValue(pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    image.SetDataElement(data);
    writer.SetFileName(path.c_str());
    ASSERT_TRUE(writer.Write());
}

TEST(DicomReader, GreyIsStretchedAndColourIsKept) {
    testing_support::TempDir dir;
    const int w = 16, h = 4;
    // Two bytes per sample, copied in the host's byte order.
    std::vector<char> grey(static_cast<std::size_t>(w) * h * 2);
    for (int i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint16_t>(1000 + (i % w) * 100);  // 1000..2500 in every row
        std::memcpy(grey.data() + i * 2, &v, 2);
    }
    for (auto photometric :
         {gdcm::PhotometricInterpretation::MONOCHROME2, gdcm::PhotometricInterpretation::MONOCHROME1}) {
        WriteDicom(dir / "grey.dcm", w, h, gdcm::PixelFormat::UINT16, photometric, grey);
        const DecodedImage back = ReadDicom(io_test::Load(dir / "grey.dcm"));
        ASSERT_EQ(back.image.Width(), w);
        for (int x = 0; x < w; ++x) {
            // The reader stretches 1000..2500 onto 0..255 with rounding, which here gives 17·x: x
            // = 1 gives (25500 + 750) / 1500 = 17 and x = 15 gives 255. MONOCHROME1 inverts this
            // to 255 − 17·x.
            int want = (x * 100 * 255 + 750) / 1500;
            if (photometric == gdcm::PhotometricInterpretation::MONOCHROME1) want = 255 - want;
            // Row 3 is the last row; every row holds the same ramp.
            EXPECT_EQ(back.image.RgbLine(3)[x], (TRGB{static_cast<std::uint8_t>(want), static_cast<std::uint8_t>(want),
                                                      static_cast<std::uint8_t>(want)}))
                << x;
        }
    }
    const TImageBuffer colour = testing_support::Noise(w, h, 4);
    std::vector<char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRGB c = colour.RgbLine(y)[x];
            rgb.insert(rgb.end(), {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)});
        }
    // Interleaved 8-bit RGB with three samples per pixel, which must read back exactly.
    gdcm::PixelFormat format(gdcm::PixelFormat::UINT8);
    format.SetSamplesPerPixel(3);
    WriteDicom(dir / "colour.dcm", w, h, format, gdcm::PhotometricInterpretation::RGB, rgb);
    EXPECT_TRUE(SameImage(ReadDicom(io_test::Load(dir / "colour.dcm")).image, colour));

    // Half of a valid file and a three-byte file must each give a DecodeError, not a partial
    // image.
    const Bytes file = io_test::Load(dir / "colour.dcm");
    EXPECT_THROW(ReadDicom(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2))),
                 DecodeError);
    EXPECT_THROW(ReadDicom(Bytes{'n', 'o', 't'}), DecodeError);
}

// One frame encoded by libavcodec into a container by libavformat.
void WriteVideo(const fs::path& path, const char* container, AVCodecID codecId, AVPixelFormat pixels,
                const TImageBuffer& picture) {
    // Opens a muxer for the container, sets up the encoder at the picture's size at 25 frames per
    // second, converts the picture into one frame, encodes it, writes the packets and trailer,
    // then releases everything.
    AVFormatContext* out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, container, path.c_str()), 0);
    const AVCodec* encoder = avcodec_find_encoder(codecId);
    ASSERT_TRUE(encoder);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = picture.Width();
    codec->height = picture.Height();
    codec->pix_fmt = pixels;
    codec->time_base = AVRational{1, 25};
    codec->framerate = AVRational{25, 1};
    codec->bit_rate = 4'000'000;
    ASSERT_GE(avcodec_open2(codec, encoder, nullptr), 0);
    avcodec_parameters_from_context(stream->codecpar, codec);
    stream->time_base = codec->time_base;
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = pixels;
    frame->width = picture.Width();
    frame->height = picture.Height();
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    // The source rows are described to swscale as packed BGR24 with the buffer's row length as
    // stride, and converted to the target pixel format at the same size.
    SwsContext* scale =
        sws_getContext(picture.Width(), picture.Height(), AV_PIX_FMT_BGR24, picture.Width(), picture.Height(), pixels,
                       SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const std::uint8_t* source[4] = {picture.ScanLine(0)};
    const int strides[4] = {picture.RowLength()};
    sws_scale(scale, source, strides, 0, picture.Height(), frame->data, frame->linesize);
    sws_freeContext(scale);
    AVPacket* packet = av_packet_alloc();
    // Sending nullptr after the frame puts the encoder into draining mode, so packets it held back
    // are received and written before the trailer.
    for (AVFrame* send : {frame, static_cast<AVFrame*>(nullptr)}) {
        if (send) send->pts = 0;
        avcodec_send_frame(codec, send);
        while (avcodec_receive_packet(codec, packet) == 0) {
            // The muxer may change the stream's time base while writing the header, so packet
            // times are converted from the codec's 1/25.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    }
    av_write_trailer(out);
    avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(out);
}

TEST(VideoFrameReader, FirstPictureOfAviAndMpeg) {
    testing_support::TempDir dir;
    const TImageBuffer picture = io_test::Gradient(64, 48);
    // Raw BGR24 in AVI carries the pixels unchanged, so the frame must match exactly.
    WriteVideo(dir / "clip.avi", "avi", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, picture);
    EXPECT_TRUE(SameImage(ReadVideoFrame(io_test::Load(dir / "clip.avi")).image, picture));

    WriteVideo(dir / "clip.mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_PIX_FMT_YUV420P, picture);
    // Lossy coding and 4:2:0 chroma: within 12 levels on a smooth picture.
    EXPECT_TRUE(SameImage(ReadVideoFrame(io_test::Load(dir / "clip.mpg")).image, picture, 12));

    // Through the generic loader, a video loads without aborting, while saving under a video
    // extension must abort, since these formats are only read.
    imageops::TImageView view;
    output::TImageIO io(view);
    io.LoadFromFile(dir / "clip.avi");
    EXPECT_FALSE(io.Aborting()) << io.AbortReason();
    io.SaveToFile(dir / "frame.avi");
    EXPECT_TRUE(io.Aborting()) << "video is read only";

    const Bytes file = io_test::Load(dir / "clip.avi");
    // A file cut to 200 bytes and 300 bytes of 'A' must both be refused.
    EXPECT_THROW(ReadVideoFrame(Bytes(file.begin(), file.begin() + 200)), DecodeError);
    EXPECT_THROW(ReadVideoFrame(Bytes(300, 0x41)), DecodeError);
}

TEST(CameraRawReader, RefusesWhatIsNotARawFileWithAReason) {
    // The test's own source file serves as input that is not camera raw; the reader must throw
    // with a non-empty message.
    const Bytes png = io_test::Load(fs::path(__FILE__));  // any non-raw bytes
    try {
        ReadCameraRaw(png);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_STRNE(error.what(), "");
    }
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "x.nef", "not a raw file");
    imageops::TImageView view;
    output::TImageIO io(view);
    // Through the generic loader, the same failure becomes an abort with a reason rather than an
    // exception.
    io.LoadFromFile(dir / "x.nef");
    EXPECT_TRUE(io.Aborting());
    EXPECT_FALSE(io.AbortReason().empty());
}

TEST(CodecModule, AMissingModuleIsAReasonNotACrash) {
    try {
        // An unknown module name must give a DecodeError naming the library file that was not
        // found; a known module asked for a missing entry must throw as well.
        CodecModuleEntry("absent", "Entry");
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find("libphoterra-absent.so was not found"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(CodecModuleEntry("dicom", "NoSuchEntry"), DecodeError);
}

}  // namespace
