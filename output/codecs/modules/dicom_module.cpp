// GDCM's side of the DICOM reader: the first frame's samples and how to read them.

#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <istream>
#include <mutex>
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
    gdcm::ImageReader reader;
    reader.SetStream(in);
    if (!reader.Read()) {
        error = "Not a DICOM image, or a DICOM image this program cannot decode";
        return false;
    }
    const gdcm::Image* image = &reader.GetImage();
    // Before the palette is applied: that decodes the whole picture the header describes.
    error = check(image->GetDimensions()[0], image->GetDimensions()[1]);
    if (!error.empty()) return false;
    gdcm::ImageApplyLookupTable lookup;
    if (image->GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
        lookup.SetInput(*image);
        if (!lookup.Apply()) {
            error = "The DICOM palette cannot be applied";
            return false;
        }
        image = &lookup.GetOutput();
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
    if ((samples != 1 && samples != 3) || (bits != 8 && bits != 16) || (samples == 3 && bits != 8)) {
        error = "Unsupported DICOM pixel layout: " + std::to_string(samples) + " samples of " + std::to_string(bits) +
                " bits";
        return false;
    }
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(frame.width) * frame.height * samples * (bits / 8);
    const std::uint64_t total = image->GetBufferLength();
    // Every frame comes out at once: refuse a buffer far beyond what one picture may take.
    if (total < frameBytes || total > static_cast<std::uint64_t>(bufferLimit)) {
        error = "The DICOM pixel data has an unexpected size";
        return false;
    }
    frame.buffer.resize(total);
    if (!image->GetBuffer(frame.buffer.data())) {
        error = "The DICOM pixel data cannot be decoded";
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
    } catch (const std::exception& failure) {
        error = std::string("The DICOM image cannot be decoded: ") + failure.what();
    } catch (...) {
        error = "The DICOM image cannot be decoded";
    }
    return false;
}
