/*
 * Lists each known format's extensions with its reader and writer, where a null reader or writer
 * means one direction only. A compile-time check enforces the table's rules. A sorted extension
 * index is built once on first lookup. The table also feeds the per-format summaries, including
 * which kFormatRows entries each format writes, and the file dialog filters built from them.
 */
#include "output/codecs/codec_registry.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "output/codecs/avif.h"
#include "output/codecs/bmp.h"
#include "output/codecs/camera_raw.h"
#include "output/codecs/dcx.h"
#include "output/codecs/dicom.h"
#include "output/codecs/gif.h"
#include "output/codecs/hdphoto.h"
#include "output/codecs/heif.h"
#include "output/codecs/ico.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/jpeg2000.h"
#include "output/codecs/jpeg_xl.h"
#include "output/codecs/metafile.h"
#include "output/codecs/netpbm.h"
#include "output/codecs/pcx.h"
#include "output/codecs/pdf.h"
#include "output/codecs/png.h"
#include "output/codecs/postscript.h"
#include "output/codecs/psd.h"
#include "output/codecs/tga.h"
#include "output/codecs/tiff.h"
#include "output/codecs/video_frame.h"
#include "output/codecs/wbmp.h"
#include "output/codecs/webp.h"
#include "output/format_catalogue.h"

namespace output::codecs {
namespace {

// In the order of the format list the program documents; the formats of today's cameras,
// phones and web pages last.
constexpr FormatEntry kFormats[] = {
    {"TIFF", "tif tiff fax g3n g3f xif", ReadTiff, WriteTiff},
    {"GIF", "gif", ReadGif, WriteGif},
    {"JPEG", "jpg jpeg jpe jif", ReadJpeg, WriteJpeg},
    {"PCX", "pcx", ReadPcx, WritePcx},
    {"Windows bitmap", "bmp dib rle", ReadBmp, WriteBmp},
    {"Windows icon", "ico", ReadIco, WriteIco},
    {"Windows cursor", "cur", ReadCur, nullptr},
    {"PNG", "png", ReadPng, WritePng},
    {"Windows metafiles", "wmf", ReadWmf, nullptr},
    {"Windows metafiles", "emf", ReadEmf, nullptr},
    {"Targa", "tga targa vda icb vst pix", ReadTga, WriteTga},
    {"Targa", "win", nullptr, WriteTga},
    {"Portable pixmap family", "pxm ppm pgm pbm", ReadNetpbm, WriteNetpbm},
    {"Wireless bitmap", "wbmp", ReadWbmp, WriteWbmp},
    {"JPEG 2000", "jp2", ReadJp2, WriteJp2},
    {"JPEG 2000 code stream", "j2k jpc j2c", ReadJ2k, WriteJ2k},
    {"Multipage PCX", "dcx", ReadDcx, WriteDcx},
    {"Camera raw", "crw cr2 nef raw pef raf x3f bay orf srf mrw dcr sr2", ReadCameraRaw, nullptr},
    {"Photoshop", "psd", ReadPsd, WritePsd},
    {"DICOM", "dcm dic dicom", ReadDicom, nullptr},
    {"HD Photo", "wdp hdp", ReadHdPhoto, WriteHdPhoto},
    {"Video", "avi mpeg mpg wmv", ReadVideoFrame, nullptr},
    {"PostScript", "ps", nullptr, WritePostScript},
    {"PostScript", "eps", nullptr, WriteEncapsulatedPostScript},
    {"PDF", "pdf", nullptr, WritePdf},
    {"WebP", "webp", ReadWebp, WriteWebp},
    {"AVIF", "avif", ReadAvif, WriteAvif},
    {"HEIF", "heic", ReadHeif, WriteHeic},
    {"HEIF", "heif hif", ReadHeif, nullptr},
    {"JPEG XL", "jxl", ReadJpegXl, WriteJpegXl},
};

// Calls visit(extension) for each extension of a row.
template <typename Visit>
constexpr void ForEachExtension(std::string_view extensions, Visit visit) {
    // Splits on single spaces. A string with no space gives one extension, and an empty string
    // gives one empty extension, which WellFormed rejects.
    for (;;) {
        const std::size_t blank = extensions.find(' ');
        visit(extensions.substr(0, blank));
        if (blank == std::string_view::npos) return;
        extensions.remove_prefix(blank + 1);
    }
}

// What the lookups and the lists rely on: a row's extensions are lower-case words, no extension
// is in two rows, and the rows of one format are side by side.
constexpr bool WellFormed() {
    // Runs only at compile time through the static_assert below, so its quadratic scans cost
    // nothing at run time.
    constexpr std::size_t kRows = std::size(kFormats);
    for (std::size_t i = 0; i < kRows; ++i) {
        const FormatEntry& row = kFormats[i];
        if (row.name.empty()) return false;
        for (std::size_t j = 0; j + 1 < i; ++j)
            if (kFormats[j].name == row.name && kFormats[i - 1].name != row.name) return false;
        bool words = true;
        ForEachExtension(row.extensions, [&](std::string_view extension) {
            words = words && !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                    });
            // An extension must occur exactly once in its own row and in no earlier row. Because
            // every row looks back, this covers every pair of rows.
            for (std::size_t j = 0; j <= i; ++j) {
                int seen = 0;
                ForEachExtension(kFormats[j].extensions, [&](std::string_view other) { seen += other == extension; });
                if (seen != (j == i ? 1 : 0)) words = false;
            }
        });
        if (!words) return false;
    }
    return true;
}
// A table that breaks these rules stops the build.
static_assert(WellFormed());

// Every extension with its row, sorted for lookup.
std::vector<std::pair<std::string_view, const FormatEntry*>> ExtensionIndex() {
    // The string_views point into the table's literals, so they stay valid for the program's life.
    std::vector<std::pair<std::string_view, const FormatEntry*>> index;
    for (const FormatEntry& row : kFormats)
        ForEachExtension(row.extensions, [&](std::string_view extension) { index.emplace_back(extension, &row); });
    // Extensions are unique, so sorting orders by extension alone.
    std::sort(index.begin(), index.end());
    return index;
}

}  // namespace

std::span<const FormatEntry> FormatEntries() { return kFormats; }

const FormatEntry* FindFormatByExtension(std::string_view lowerExtension) {
    // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
    static const auto index = ExtensionIndex();
    const auto it = std::lower_bound(index.begin(), index.end(), lowerExtension,
                                     [](const auto& entry, std::string_view key) { return entry.first < key; });
    // lower_bound gives the first entry not below the key, so an exact match must still be
    // checked.
    return it != index.end() && it->first == lowerExtension ? it->second : nullptr;
}

const FormatEntry* FindFormat(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // path::extension keeps the dot, so fewer than two characters means no extension or a bare
    // dot.
    if (extension.size() < 2) return nullptr;
    extension.erase(0, 1);
    // The cast to unsigned char keeps bytes above 127 valid for tolower. For example, "Photo.JPG"
    // gives "jpg" and the JPEG row.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return FindFormatByExtension(extension);
}

bool ReaderTakes(std::string_view lowerExtension) {
    // Unlike FindFormatByExtension, this takes the extension with its leading dot.
    if (lowerExtension.size() < 2 || lowerExtension.front() != '.') return false;
    const FormatEntry* format = FindFormatByExtension(lowerExtension.substr(1));
    return format && format->reader;
}

std::vector<FormatSummary> FormatSummaries() {
    std::vector<FormatSummary> formats;
    for (const FormatEntry& row : kFormats) {
        // Adjacent rows of one name merge into one summary, relying on WellFormed. For example,
        // Targa's write list gains "win" from its second row, but its read list does not.
        if (formats.empty() || formats.back().name != row.name) formats.push_back({row.name, {}, {}, {}});
        FormatSummary& format = formats.back();
        ForEachExtension(row.extensions, [&](std::string_view extension) {
            if (row.reader) format.read.push_back(extension);
            if (row.writer) format.written.push_back(extension);
        });
    }
    for (int row = 0; row < static_cast<int>(kFormatRows.size()); ++row) {
        const std::string extension = WrittenExtension(row);
        // A catalogue row is attached to every format whose written extensions include its
        // extension, and to none when no format writes it.
        for (FormatSummary& format : formats)
            if (std::find(format.written.begin(), format.written.end(), extension) != format.written.end())
                format.catalogueRows.push_back(row);
    }
    return formats;
}

std::vector<std::string> OpenDialogFilters() {
    std::string all;
    std::vector<std::string> perFormat;
    for (const FormatSummary& format : FormatSummaries()) {
        // Formats that are only written, such as PostScript and PDF, get no filter.
        if (format.read.empty()) continue;
        std::string patterns;
        for (std::string_view extension : format.read)
            patterns += (patterns.empty() ? "*." : " *.") + std::string(extension);
        all += (all.empty() ? "" : " ") + patterns;
        perFormat.push_back(std::string(format.name) + " (" + patterns + ")");
    }
    // The combined filter comes first, then "All files", then one filter per format in table
    // order, for example "Windows metafiles (*.wmf *.emf)".
    std::vector<std::string> filters{"All images (" + all + ")", "All files (*)"};
    filters.insert(filters.end(), perFormat.begin(), perFormat.end());
    return filters;
}

}  // namespace output::codecs
