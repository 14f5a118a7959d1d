#pragma once

// What the program and its codec modules hand each other. GDCM and libavformat, with what
// they pull in, are well over a hundred shared objects and a dictionary built at load time,
// paid at every start of a program that may never meet a DICOM file or a video (figure in
// bench/NOTES.md). So the code that calls them lives in modules opened on first use
// (CodecModuleEntry), and the program keeps the pixel conversion. An entry point never
// throws: a failure comes back as false with the reason in `error`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace output::codecs::modules {

// Empty when a picture of this size may be decoded, else the reason it may not.
using SizeCheck = std::function<std::string(std::int64_t width, std::int64_t height)>;

struct DicomFrame {
    std::int64_t width = 0, height = 0;
    int samples = 0;        // 1 or 3
    int bitsAllocated = 0;  // 8, 16 or 32 (8 for colour)
    int bitsStored = 0;
    bool isSigned = false, planar = false, monochrome1 = false, ybr = false;
    std::vector<char> buffer;  // the first frame and any after it, samples in host byte order
};
// bufferLimit: most bytes the decoded frames may take.
using ReadDicomFrameFn = bool (*)(const std::uint8_t* data, std::size_t size, std::int64_t bufferLimit,
                                  const SizeCheck& check, DicomFrame& frame, std::string& error);
inline constexpr char kDicomModule[] = "dicom";
inline constexpr char kReadDicomFrame[] = "PhoterraReadDicomFrame";

struct VideoFrame {
    int width = 0, height = 0;
    int stride = 0;                 // bytes from one row to the next
    std::vector<std::uint8_t> bgr;  // rows of width × 3 bytes, blue first
};
using ReadVideoFrameFn = bool (*)(const std::uint8_t* data, std::size_t size, const SizeCheck& check,
                                  const std::function<void(int)>& progress, VideoFrame& frame, std::string& error);
inline constexpr char kVideoModule[] = "video";
inline constexpr char kReadVideoFrame[] = "PhoterraReadVideoFrame";

}  // namespace output::codecs::modules
