#pragma once

#include <memory>
#include <string>

#include "output/codecs/codec_registry.h"

namespace output {

// The EXIF, XMP and IPTC blocks of a photograph's file, read and written with Exiv2, so that a
// run asked to keep them can copy them into its outputs.
class PhotoMetadata {
public:
    PhotoMetadata();
    PhotoMetadata(PhotoMetadata&&) noexcept;
    PhotoMetadata& operator=(PhotoMetadata&&) noexcept;
    ~PhotoMetadata();

    // The blocks of a file in memory. A file Exiv2 does not know, or cannot make sense of,
    // gives none: its picture is read all the same.
    static PhotoMetadata Read(codecs::ByteView file);
    // The blocks a reader found itself (ImageInfo's exif and xmp), for files whose metadata
    // Exiv2 does not find; damaged blocks give none.
    static PhotoMetadata FromBlocks(codecs::ByteView exif, codecs::ByteView xmp);
    bool Empty() const;

    // The blocks themselves (Exiv2's), only where photo_metadata.cpp sees them.
    struct Blocks;

    // Whether files of this writer take the blocks (JPEG, PNG, TIFF).
    static bool Writable(codecs::WriterFn writer);

    // What the copy must say differently from the source.
    struct Corrections {
        int width = 0;  // of the picture written
        int height = 0;
        bool turned = false;           // turned upright on loading: Orientation becomes 1
        bool withoutLocation = false;  // every GPS tag, and the XMP and IPTC places, left out
    };
    // Writes the blocks into a file our writer made, keeping what the writer put there (the
    // colour profile, TIFF's own tags); the source's embedded thumbnail is left out, its
    // picture size and orientation fields corrected. When Exiv2 cannot write them (a block too
    // large for the format, say) the file stays as it was and the answer says why; otherwise
    // the answer is empty.
    std::string WriteInto(codecs::Bytes& file, const Corrections& corrections) const;

    // The corrected blocks as a writer puts them in while encoding (WebP, AVIF, HEIC, JPEG XL):
    // EXIF as TIFF lays it out, and an XMP packet that also holds the IPTC fields, as these
    // formats have no place for IPTC of its own. Empty where there is nothing to write, and
    // when Exiv2 cannot encode them: `failure` then says why.
    struct Encoded {
        codecs::Bytes exif;
        codecs::Bytes xmp;
        std::string failure = {};
    };
    Encoded Encode(const Corrections& corrections) const;

private:
    std::unique_ptr<Blocks> m_blocks;
};

}  // namespace output
