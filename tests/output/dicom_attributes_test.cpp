// DICOM files whose attributes GDCM would read with assertions that end the program: RT dose
// files (their dose grid attributes) and pixel attributes stored with another value
// representation. Each must come back as a picture or a reason, never take the process down.

#include <gdcmAttribute.h>
#include <gdcmImageWriter.h>
#include <gdcmReader.h>
#include <gdcmWriter.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "io_test_helpers.h"
#include "output/codecs/dicom.h"

namespace {

namespace fs = std::filesystem;
using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TRGB;
using testing_support::SameImage;

constexpr int kWidth = 256, kHeight = 3;
constexpr char kRtDoseStorage[] = "1.2.840.10008.5.1.4.1.1.481.2";

// Grey samples x × step in every row of every frame, so that stretching gives x back.
std::vector<char> Ramp(int bytes, int frames) {
    std::vector<char> pixels;
    const std::uint32_t step = bytes == 4 ? 65793u : 257u;  // 255 × step is the largest value
    for (int i = 0; i < kWidth * kHeight * frames; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(i % kWidth) * step;
        for (int b = 0; b < bytes; ++b) pixels.push_back(static_cast<char>(v >> (8 * b)));
    }
    return pixels;
}

// A grey image written by GDCM; `edit` may change its data set before writing (GDCM fills in
// what the image implies, an RT dose file's grid frame offsets included).
Bytes WriteWithGdcm(const testing_support::TempDir& dir, const gdcm::PixelFormat& format, int frames,
                    const std::function<void(gdcm::DataSet&)>& edit) {
    gdcm::ImageWriter writer;
    gdcm::Image& image = writer.GetImage();
    image.SetNumberOfDimensions(frames > 1 ? 3 : 2);
    image.SetDimension(0, kWidth);
    image.SetDimension(1, kHeight);
    if (frames > 1) image.SetDimension(2, static_cast<unsigned>(frames));
    image.SetPixelFormat(format);
    image.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
    image.SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);
    const std::vector<char> pixels = Ramp(format.GetBitsAllocated() / 8, frames);
    gdcm::DataElement data(gdcm::Tag(0x7fe0, 0x0010));
    data.SetByteValue(pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    image.SetDataElement(data);
    edit(writer.GetFile().GetDataSet());
    const fs::path path = dir / "x.dcm";
    writer.SetFileName(path.c_str());
    EXPECT_TRUE(writer.Write());
    return io_test::Load(path);
}

void MakeRtDose(gdcm::DataSet& set) {
    gdcm::Attribute<0x0008, 0x0016> sopClass;
    sopClass.SetValue(kRtDoseStorage);
    set.Replace(sopClass.GetAsDataElement());
    gdcm::Attribute<0x0008, 0x0060> modality;
    modality.SetValue("RTDOSE");
    set.Replace(modality.GetAsDataElement());
    gdcm::Attribute<0x3004, 0x000e> scaling;  // Dose Grid Scaling
    scaling.SetValue(0.0001);
    set.Replace(scaling.GetAsDataElement());
}

// Rewrites one element of a written file with raw bytes and a value representation of its own.
Bytes WithElement(const testing_support::TempDir& dir, const Bytes& file, gdcm::Tag tag, gdcm::VR vr,
                  const std::string& value) {
    io_test::Save(dir / "in.dcm", file);
    gdcm::Reader reader;
    reader.SetFileName((dir / "in.dcm").c_str());
    EXPECT_TRUE(reader.Read());
    gdcm::DataElement element(tag);
    element.SetVR(vr);
    element.SetByteValue(value.data(), static_cast<std::uint32_t>(value.size()));
    reader.GetFile().GetDataSet().Replace(element);
    gdcm::Writer writer;
    writer.SetFile(reader.GetFile());
    writer.SetFileName((dir / "out.dcm").c_str());
    EXPECT_TRUE(writer.Write());
    return io_test::Load(dir / "out.dcm");
}

TImageBuffer GreyRamp() {
    TImageBuffer want(kWidth, kHeight, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto v = static_cast<std::uint8_t>(x);
            want.RgbLine(y)[x] = TRGB{v, v, v};
        }
    return want;
}

// RT dose files, of one frame (whose single grid frame offset GDCM's spacing code reads as
// two) and of several, with the 32-bit samples dose files usually have.
TEST(DicomAttributes, RtDoseFilesAreRead) {
    testing_support::TempDir dir;
    for (const int frames : {1, 4})
        for (const auto format : {gdcm::PixelFormat::UINT32, gdcm::PixelFormat::UINT16}) {
            const Bytes file = WriteWithGdcm(dir, format, frames, MakeRtDose);
            const DecodedImage back = ReadDicom(file);
            EXPECT_TRUE(SameImage(back.image, GreyRamp())) << frames << ' ' << format;
            EXPECT_EQ(back.info.samplesPerPixel, 1);
        }
}

TEST(DicomAttributes, PixelAttributesOfAnotherRepresentationAreRefused) {
    testing_support::TempDir dir;
    const Bytes plain = WriteWithGdcm(dir, gdcm::PixelFormat::UINT16, 1, [](gdcm::DataSet&) {});
    ASSERT_TRUE(SameImage(ReadDicom(plain).image, GreyRamp()));
    struct Case {
        const char* what;
        gdcm::Tag tag;
        gdcm::VR vr;
        std::string value;
    };
    const Case cases[] = {
        {"Rows as SS", gdcm::Tag(0x0028, 0x0010), gdcm::VR::SS, std::string("\x03\x00", 2)},
        {"Number of Frames as US", gdcm::Tag(0x0028, 0x0008), gdcm::VR::US, std::string("\x01\x00", 2)},
        {"palette without its tables", gdcm::Tag(0x0028, 0x0004), gdcm::VR::CS, "PALETTE COLOR "},
    };
    for (const Case& c : cases) {
        try {
            ReadDicom(WithElement(dir, plain, c.tag, c.vr, c.value));
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("The DICOM file is damaged", 0), 0u)
                << c.what << ": " << error.what();
        }
    }
}

}  // namespace
