// GDCM's side of the DICOM reader: the first frame's samples and how to read them.

#include <gdcmImageApplyLookupTable.h>
#include <gdcmPixmapReader.h>
#include <gdcmTrace.h>

#include <cstring>
#include <istream>
#include <mutex>
#include <new>
#include <streambuf>

#include "output/codecs/modules/module_frames.h"

namespace {

using output::codecs::modules::DicomFrame;
using output::codecs::modules::SizeCheck;

// An input stream over the file's bytes, without a copy.
class ByteStreamBuffer : public std::streambuf {
public:
    ByteStreamBuffer(const std::uint8_t* data, std::size_t size) {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? gptr() - eback()
                                                                : egptr() - eback();
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        if (position < 0 || position > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + static_cast<off_type>(position), egptr());
        return position;
    }
};

// GDCM reads the attributes behind the pixels through typed accessors that assert, ending the
// whole program, when an element has another value representation or lacks what it needs. So
// these elements are checked before GDCM reads them, and the reader is the one for the pixels
// alone: gdcm::ImageReader goes on to the geometry (spacing, origin, rescaling), which we do not
// use and whose readers assert on files as ordinary as a one-frame RT dose (a grid frame
// offset vector of one value, read as two).
struct PixelAttribute {
    std::uint16_t element;  // of group 0028
    gdcm::VR::VRType vr;
    std::uint32_t bytes;  // for binary values: how many one value takes; 0 for text
    const char* name;
};

constexpr PixelAttribute kPixelAttributes[] = {
    {0x0002, gdcm::VR::US, 2, "Samples per Pixel"},
    {0x0004, gdcm::VR::CS, 0, "Photometric Interpretation"},
    {0x0005, gdcm::VR::US, 2, "Image Dimensions"},
    {0x0006, gdcm::VR::US, 2, "Planar Configuration"},
    {0x0008, gdcm::VR::IS, 0, "Number of Frames"},
    {0x0010, gdcm::VR::US, 2, "Rows"},
    {0x0011, gdcm::VR::US, 2, "Columns"},
    {0x0012, gdcm::VR::US, 2, "Planes"},
    {0x0100, gdcm::VR::US, 2, "Bits Allocated"},
    {0x0101, gdcm::VR::US, 2, "Bits Stored"},
    {0x0102, gdcm::VR::US, 2, "High Bit"},
    {0x0103, gdcm::VR::US, 2, "Pixel Representation"},
    {0x0120, gdcm::VR::US_SS, 2, "Pixel Padding Value"},
    {0x1101, gdcm::VR::US_SS, 2, "Red Palette Descriptor"},
    {0x1102, gdcm::VR::US_SS, 2, "Green Palette Descriptor"},
    {0x1103, gdcm::VR::US_SS, 2, "Blue Palette Descriptor"},
    {0x2110, gdcm::VR::CS, 0, "Lossy Image Compression"},
};

std::string Damaged(const std::string& what) { return "The DICOM file is damaged (" + what + ")"; }

// Empty when GDCM may read the pixel attributes of `set`, else what is wrong.
std::string PixelAttributeRefusal(const gdcm::DataSet& set) {
    for (const PixelAttribute& a : kPixelAttributes) {
        const gdcm::Tag tag(0x0028, a.element);
        if (!set.FindDataElement(tag)) continue;
        const gdcm::DataElement& element = set.GetDataElement(tag);
        if (element.IsEmpty()) continue;
        const gdcm::VR vr = element.GetVR();
        // Implicit VR files say nothing (INVALID), and UN is taken as what the dictionary says.
        if (vr != gdcm::VR::INVALID && vr != gdcm::VR::UN && !(vr & a.vr))
            return Damaged(std::string(a.name) + " is stored as " + gdcm::VR::GetVRString(vr));
        const gdcm::ByteValue* value = element.GetByteValue();
        if (!value || (a.bytes && value->GetLength() % a.bytes != 0))
            return Damaged(std::string(a.name) + " has a value of the wrong length");
    }
    const gdcm::Tag photometric(0x0028, 0x0004);
    if (!set.FindDataElement(photometric) || !set.GetDataElement(photometric).GetByteValue()) return {};
    const gdcm::ByteValue* name = set.GetDataElement(photometric).GetByteValue();
    if (std::string(name->GetPointer(), name->GetLength()).rfind("PALETTE COLOR", 0) != 0) return {};
    // A palette needs all three tables, each as long as its descriptor says.
    for (std::uint16_t i = 0; i < 3; ++i) {
        const gdcm::Tag descriptorTag(0x0028, static_cast<std::uint16_t>(0x1101 + i));
        const gdcm::Tag tableTag(0x0028, static_cast<std::uint16_t>(0x1201 + i));
        const gdcm::Tag segmentedTag(0x0028, static_cast<std::uint16_t>(0x1221 + i));
        const gdcm::ByteValue* descriptor =
            set.FindDataElement(descriptorTag) ? set.GetDataElement(descriptorTag).GetByteValue() : nullptr;
        if (!descriptor || descriptor->GetLength() != 6) return Damaged("a palette descriptor is missing");
        if (set.FindDataElement(segmentedTag) && set.GetDataElement(segmentedTag).GetByteValue()) continue;
        const gdcm::ByteValue* table =
            set.FindDataElement(tableTag) ? set.GetDataElement(tableTag).GetByteValue() : nullptr;
        std::uint16_t entries = 0, bits = 0;  // in host order, as GDCM takes them
        std::memcpy(&entries, descriptor->GetPointer(), 2);
        std::memcpy(&bits, descriptor->GetPointer() + 4, 2);
        if (!table || table->GetLength() != (entries ? entries : 65536u) * bits / 8u)
            return Damaged("a palette table is missing or of the wrong length");
    }
    return {};
}

// gdcm::PixmapReader with the pixel attributes checked between parsing and interpreting.
class CheckedPixmapReader final : public gdcm::PixmapReader {
public:
    const std::string& Refusal() const { return m_refusal; }

protected:
    bool ReadImage(const gdcm::MediaStorage& storage) override {
        return Checked() && gdcm::PixmapReader::ReadImage(storage);
    }
    bool ReadACRNEMAImage() override { return Checked() && gdcm::PixmapReader::ReadACRNEMAImage(); }

private:
    bool Checked() {
        m_refusal = PixelAttributeRefusal(GetFile().GetDataSet());
        return m_refusal.empty();
    }

    std::string m_refusal;
};

bool Read(const std::uint8_t* data, std::size_t size, std::int64_t bufferLimit, const SizeCheck& check,
          DicomFrame& frame, std::string& error) {
    // GDCM's own warnings and errors would go to standard error; the reason reaches the user.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        gdcm::Trace::WarningOff();
        gdcm::Trace::ErrorOff();
        gdcm::Trace::DebugOff();
    });
    ByteStreamBuffer bytes(data, size);
    std::istream in(&bytes);
    CheckedPixmapReader reader;
    reader.SetStream(in);
    if (!reader.Read()) {
        error = reader.Refusal().empty() ? "Not a DICOM image, or a DICOM image this program cannot decode"
                                         : reader.Refusal();
        return false;
    }
    const gdcm::Bitmap* image = &reader.GetPixmap();
    // Before the palette is applied: that decodes the whole picture the header describes.
    error = check(image->GetDimensions()[0], image->GetDimensions()[1]);
    if (!error.empty()) return false;
    gdcm::ImageApplyLookupTable lookup;
    if (image->GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
        lookup.SetInput(*image);
        if (!lookup.Apply()) {
            error = Damaged("its palette cannot be applied");
            return false;
        }
        image = &lookup.GetOutputAsBitmap();
    }

    const unsigned* dims = image->GetDimensions();
    frame.width = dims[0];
    frame.height = dims[1];
    error = check(frame.width, frame.height);
    if (!error.empty()) return false;
    const gdcm::PixelFormat format = image->GetPixelFormat();
    frame.samples = format.GetSamplesPerPixel();
    frame.bitsAllocated = format.GetBitsAllocated();
    frame.bitsStored = format.GetBitsStored();
    const int samples = frame.samples, bits = frame.bitsAllocated;
    if ((samples != 1 && samples != 3) || (bits != 8 && bits != 16 && bits != 32) || (samples == 3 && bits != 8)) {
        error = "The DICOM file uses a pixel layout this program cannot read (" + std::to_string(samples) +
                " samples of " + std::to_string(bits) + " bits)";
        return false;
    }
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(frame.width) * frame.height * samples * (bits / 8);
    const std::uint64_t total = image->GetBufferLength();
    // Every frame comes out at once: refuse a buffer far beyond what one picture may take.
    if (total < frameBytes || total > static_cast<std::uint64_t>(bufferLimit)) {
        error = Damaged("its pixel data has an unexpected size");
        return false;
    }
    frame.buffer.resize(total);
    if (!image->GetBuffer(frame.buffer.data())) {
        error = Damaged("its pixel data cannot be decoded");
        return false;
    }
    const auto type = image->GetPhotometricInterpretation().GetType();
    frame.isSigned = format.GetPixelRepresentation() == 1;
    frame.planar = image->GetPlanarConfiguration() == 1;
    frame.monochrome1 = type == gdcm::PhotometricInterpretation::MONOCHROME1;
    frame.ybr =
        type == gdcm::PhotometricInterpretation::YBR_FULL || type == gdcm::PhotometricInterpretation::YBR_FULL_422;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool PhoterraReadDicomFrame(const std::uint8_t* data,
                                                                              std::size_t size,
                                                                              std::int64_t bufferLimit,
                                                                              const SizeCheck& check, DicomFrame& frame,
                                                                              std::string& error) {
    try {
        return Read(data, size, bufferLimit, check, frame, error);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to read the DICOM file";
    } catch (...) {  // GDCM's exceptions tell where in its sources they were thrown
        error = "The DICOM file is damaged";
    }
    return false;
}
