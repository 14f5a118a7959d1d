#pragma once

#include "output/codecs/codec_registry.h"

// What a file carries besides its picture — a colour profile, EXIF, XMP — for the formats
// whose writers put them in while encoding (the profile of a JPEG XL file is coded with the
// picture, and a HEIF or AVIF file's boxes point at each other by offset), rather than spliced
// into the finished bytes as for JPEG, PNG and TIFF.

namespace output::codecs {

struct Attachments {
    ByteView icc;   // an RGB profile
    ByteView exif;  // an EXIF block as TIFF lays it out, from its byte order mark on
    ByteView xmp;   // an XMP packet
    bool Empty() const { return icc.empty() && exif.empty() && xmp.empty(); }
};

using AttachingWriterFn = Bytes (*)(const imageops::TImageBuffer& image, const TIOParams& params,
                                    const ProgressFn& progress, const Attachments& attachments);

struct AttachingFormat {
    AttachingWriterFn write;
    // Its files say sRGB without a profile (a colour description of their own), so a picture
    // converted to sRGB needs none.
    bool describesSrgb;
};

// The writer of a format that takes attachments while encoding (WebP, AVIF, HEIC, JPEG XL),
// as the registry's writer with nothing attached; nullptr for the other formats.
const AttachingFormat* AttachingFormatOf(WriterFn writer);

}  // namespace output::codecs
