/*
 * Reads a photograph's EXIF, XMP and IPTC blocks with Exiv2, either from a whole source file or
 * from raw blocks a reader found itself. It holds them on the heap, or holds nothing when all are
 * empty, so Empty is a null test. Each write works on a copy put through Correct, which drops
 * source layout and thumbnail tags, rewrites existing orientation and picture size fields, and
 * removes location data on request. WriteInto merges the corrected blocks into a JPEG, PNG or TIFF
 * file a writer has already made. Encode gives raw EXIF and an XMP packet for writers that embed
 * them while encoding. Each entry calls SetUpExiv2 first, and Exiv2 failures end as an empty
 * result or a message, never an exception.
 */
#include "output/photo_metadata.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

// Exiv2 0.27 names its handles std::auto_ptr, which C++17 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "output/codecs/jpeg.h"
#include "output/codecs/png.h"
#include "output/codecs/tiff.h"

namespace output {

// Defined only here, so the header needs no Exiv2 include; that is why the special members below
// are defaulted in this file.
struct PhotoMetadata::Blocks {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

namespace {

// Exiv2's XMP toolkit must be set up once before threads use it, and its warnings on odd
// files are not for the user's terminal.
void SetUpExiv2() {
    static std::once_flag once;
    // call_once runs the setup exactly once even when threads arrive together.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);  // HEIF, AVIF and JPEG XL containers: off unless asked for
    });
}

// substr clamps to the text's length, so a prefix longer than the text compares unequal instead of
// throwing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Tags that describe the source file's own layout (its strips, tiles, compression, samples,
// colour model, embedded profile, thumbnail and sub-images): the output's writer has its own.
bool LayoutTag(const Exiv2::Exifdatum& datum) {
    // Whole Thumbnail and SubImage groups are dropped. In the Image group only the listed tags are
    // dropped, and every other group is kept here.
    if (datum.groupName() == "Thumbnail" || StartsWith(datum.groupName(), "SubImage")) return true;
    if (datum.groupName() != "Image") return false;
    switch (datum.tag()) {
        case 0x00fe:  // NewSubfileType
        case 0x0100:  // ImageWidth
        case 0x0101:  // ImageLength
        case 0x0102:  // BitsPerSample
        case 0x0103:  // Compression
        case 0x0106:  // PhotometricInterpretation
        case 0x0111:  // StripOffsets
        case 0x0115:  // SamplesPerPixel
        case 0x0116:  // RowsPerStrip
        case 0x0117:  // StripByteCounts
        case 0x011c:  // PlanarConfiguration
        case 0x013d:  // Predictor
        case 0x0140:  // ColorMap
        case 0x0142:  // TileWidth
        case 0x0143:  // TileLength
        case 0x0144:  // TileOffsets
        case 0x0145:  // TileByteCounts
        case 0x014a:  // SubIFDs
        case 0x0152:  // ExtraSamples
        case 0x0153:  // SampleFormat
        case 0x0201:  // JPEGInterchangeFormat
        case 0x0202:  // JPEGInterchangeFormatLength
        case 0x0211:  // YCbCrCoefficients
        case 0x0212:  // YCbCrSubSampling
        case 0x0213:  // YCbCrPositioning
        case 0x8773:  // InterColorProfile
            return true;
        default:
            return false;
    }
}

bool LocationXmp(std::string_view key) {
    // Prefix match: every key beginning with an entry goes, for example Xmp.exif.GPSLatitude under
    // Xmp.exif.GPS.
    for (const std::string_view prefix :
         {"Xmp.exif.GPS", "Xmp.photoshop.City", "Xmp.photoshop.State", "Xmp.photoshop.Country", "Xmp.iptc.Location",
          "Xmp.iptc.CountryCode", "Xmp.iptcExt.LocationCreated", "Xmp.iptcExt.LocationShown"})
        if (StartsWith(key, prefix)) return true;
    return false;
}

bool LocationIptc(std::string_view key) {
    // Exact key match, unlike the XMP prefixes.
    for (const std::string_view name :
         {"Iptc.Application2.City", "Iptc.Application2.SubLocation", "Iptc.Application2.ProvinceState",
          "Iptc.Application2.CountryCode", "Iptc.Application2.CountryName", "Iptc.Application2.LocationCode",
          "Iptc.Application2.LocationName"})
        if (key == name) return true;
    return false;
}

template <typename Data, typename Drop>
void EraseIf(Data& data, Drop drop) {
    // erase returns the element after the removed one, so the iterator moves on by itself after an
    // erase and is never used once invalid.
    for (auto i = data.begin(); i != data.end();) i = drop(*i) ? data.erase(i) : std::next(i);
}

void Correct(PhotoMetadata::Blocks& b, const PhotoMetadata::Corrections& c) {
    EraseIf(b.exif, [&](const Exiv2::Exifdatum& d) {
        return LayoutTag(d) || (c.withoutLocation && d.groupName() == "GPSInfo");
    });
    // Only an orientation field already present is set to 1, since the pixels were already turned;
    // none is added.
    if (c.turned) {
        if (b.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != b.exif.end())
            b.exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
        if (b.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != b.xmp.end()) b.xmp["Xmp.tiff.Orientation"] = "1";
    }
    const auto width = static_cast<std::uint32_t>(c.width), height = static_cast<std::uint32_t>(c.height);
    // Picture size fields are updated but never created, so a source without them gives an output
    // without them.
    if (b.exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != b.exif.end()) {
        b.exif["Exif.Photo.PixelXDimension"] = width;
        b.exif["Exif.Photo.PixelYDimension"] = height;
    }
    // The same rule for XMP, where the size is written as decimal text.
    for (const auto& [key, value] :
         {std::pair{"Xmp.exif.PixelXDimension", width}, std::pair{"Xmp.exif.PixelYDimension", height},
          std::pair{"Xmp.tiff.ImageWidth", width}, std::pair{"Xmp.tiff.ImageLength", height}})
        if (b.xmp.findKey(Exiv2::XmpKey(key)) != b.xmp.end()) b.xmp[key] = std::to_string(value);
    // EXIF GPS tags were already removed by the first EraseIf. This step removes the XMP and IPTC
    // places.
    if (c.withoutLocation) {
        EraseIf(b.xmp, [](const Exiv2::Xmpdatum& d) { return LocationXmp(d.key()); });
        EraseIf(b.iptc, [](const Exiv2::Iptcdatum& d) { return LocationIptc(d.key()); });
    }
}

}  // namespace

PhotoMetadata::PhotoMetadata() = default;
PhotoMetadata::PhotoMetadata(PhotoMetadata&&) noexcept = default;
PhotoMetadata& PhotoMetadata::operator=(PhotoMetadata&&) noexcept = default;
PhotoMetadata::~PhotoMetadata() = default;

PhotoMetadata PhotoMetadata::Read(codecs::ByteView file) {
    PhotoMetadata metadata;
    SetUpExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        // A null handle means Exiv2 does not know the format, so the result is empty metadata.
        if (image.get() == nullptr) return metadata;
        image->readMetadata();
        auto blocks = std::make_unique<Blocks>(Blocks{image->exifData(), image->xmpData(), image->iptcData()});
        // The blocks are kept only when at least one is non-empty, so Empty also covers a file
        // with nothing in it.
        if (!blocks->exif.empty() || !blocks->xmp.empty() || !blocks->iptc.empty())
            metadata.m_blocks = std::move(blocks);
    } catch (const std::exception&) {  // Exiv2::AnyError, and what it lets through on damaged files
    }
    return metadata;
}

PhotoMetadata PhotoMetadata::FromBlocks(codecs::ByteView exif, codecs::ByteView xmp) {
    PhotoMetadata metadata;
    SetUpExiv2();
    try {
        auto blocks = std::make_unique<Blocks>();
        // Exiv2 takes a 32-bit length, so a larger EXIF block is skipped and only the XMP can
        // remain.
        if (!exif.empty() && exif.size() <= std::numeric_limits<std::uint32_t>::max())
            Exiv2::ExifParser::decode(blocks->exif, exif.data(), static_cast<std::uint32_t>(exif.size()));
        if (!xmp.empty()) Exiv2::XmpParser::decode(blocks->xmp, std::string(xmp.begin(), xmp.end()));
        if (!blocks->exif.empty() || !blocks->xmp.empty()) metadata.m_blocks = std::move(blocks);
    } catch (const std::exception&) {  // as Read: the picture is read all the same
    }
    return metadata;
}

bool PhotoMetadata::Empty() const { return !m_blocks; }

// Compares function pointers: only these three writers go through WriteInto, and the others use
// Encode.
bool PhotoMetadata::Writable(codecs::WriterFn writer) {
    return writer == codecs::WriteJpeg || writer == codecs::WritePng || writer == codecs::WriteTiff;
}

std::string PhotoMetadata::WriteInto(codecs::Bytes& file, const Corrections& corrections) const {
    if (!m_blocks) return {};
    SetUpExiv2();
    // Corrections are applied to a copy, so this const object stays as read and can be written
    // again with other corrections.
    Blocks copy = *m_blocks;
    Correct(copy, corrections);
    try {
        auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        // Source EXIF only fills keys the writer's file lacks. The XMP and IPTC below replace the
        // file's own entirely.
        image->readMetadata();  // what our writer put in stays
        Exiv2::ExifData& exif = image->exifData();
        for (const Exiv2::Exifdatum& datum : copy.exif)
            if (exif.findKey(Exiv2::ExifKey(datum.key())) == exif.end()) exif.add(datum);
        image->setXmpData(copy.xmp);
        image->setIptcData(copy.iptc);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // The rewritten file is read back whole from Exiv2's in-memory I/O. `file` is replaced
        // only after that read succeeds, so any throw leaves it as it was.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        if (written.size_ <= 0) throw std::runtime_error("nothing written");
        file.assign(written.pData_, written.pData_ + written.size_);
    } catch (const std::exception& error) {
        return std::string("Exiv2 cannot write it (") + error.what() + ")";
    }
    return {};
}

PhotoMetadata::Encoded PhotoMetadata::Encode(const Corrections& corrections) const {
    Encoded encoded;
    if (!m_blocks) return encoded;
    SetUpExiv2();
    Blocks copy = *m_blocks;
    Correct(copy, corrections);
    try {
        if (!copy.exif.empty()) {
            Exiv2::Blob blob;
            // Encoded with little-endian byte order.
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, copy.exif);
            encoded.exif.assign(blob.begin(), blob.end());
        }
        // IPTC's fields as XMP names them, where the XMP does not already say.
        Exiv2::XmpData fromIptc;
        // IPTC is merged into the XMP, and XMP keys already present win over the IPTC values.
        Exiv2::copyIptcToXmp(copy.iptc, fromIptc);
        for (const Exiv2::Xmpdatum& datum : fromIptc)
            if (copy.xmp.findKey(Exiv2::XmpKey(datum.key())) == copy.xmp.end()) copy.xmp.add(datum);
        std::string packet;
        // A nonzero return from encode is a failure. An empty XMP is not encoded and leaves the
        // packet empty.
        if (!copy.xmp.empty() && Exiv2::XmpParser::encode(packet, copy.xmp, Exiv2::XmpParser::useCompactFormat) != 0)
            throw std::runtime_error("its XMP");
        encoded.xmp.assign(packet.begin(), packet.end());
    } catch (const std::exception& error) {
        // On failure both byte blocks are empty, so the writer embeds nothing at all.
        return {{}, {}, std::string("Exiv2 cannot write it (") + error.what() + ")"};
    }
    return encoded;
}

}  // namespace output

#pragma GCC diagnostic pop
