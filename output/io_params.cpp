/*
 * Stores and restores a TIOParams record as a line-oriented text file. Fields() builds one table
 * that pairs each key with a getter, which renders the field as text, and a setter, which checks
 * the text and parses it back; IntField, BoolField, DoubleField, TextField and EnumField generate
 * these pairs from member pointers. SaveFormatFile writes the magic line with the layout version,
 * every field in table order, and END. LoadFormatFile reads the file and Parse checks it against
 * the same table, so a field is saved and loaded just by having an entry there. Entries wrapped in
 * Since need not appear in files of earlier layouts.
 */
#include "output/io_params.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>

#include "base/atomic_write.h"
#include "base/input_file.h"

namespace output {
namespace {

constexpr std::string_view kMagic = "Photerra format settings";
// Parse refuses files whose version is above this one as newer, and expects only the entries whose
// since is at most the file's version.
constexpr int kLayoutVersion = 2;
constexpr std::string_view kEnd = "END";

// One stored field: its key, how to write it and how to take it back (false: bad value), and
// the layout that added it (files of earlier layouts lack it).
struct Field {
    std::string_view key;
    std::string (*get)(const TIOParams&);
    bool (*set)(TIOParams&, std::string_view);
    // A plain entry is expected in files of every layout.
    int since = 1;
};

Field Since(int layout, Field field) {
    field.since = layout;
    return field;
}

// The whole text must be one decimal integer: from_chars takes a leading minus but no plus or
// blanks, so "12a" fails the end check and " 12" fails to parse. A value beyond long long gives an
// error instead of wrapping.
std::optional<long long> ParseInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Low and High are inclusive and are checked on the long long before the cast, so the narrowing
// cast only ever sees values in range. For example, JPEG_QUALITY accepts "100" and refuses "101"
// and "-1".
template <auto Member, long long Low, long long High>
Field IntField(std::string_view key) {
    return {key, [](const TIOParams& p) { return std::to_string(p.*Member); },
            [](TIOParams& p, std::string_view text) {
                const auto value = ParseInteger(text);
                if (!value || *value < Low || *value > High) return false;
                p.*Member = static_cast<std::remove_reference_t<decltype(p.*Member)>>(*value);
                return true;
            }};
}

template <auto Member>
Field BoolField(std::string_view key) {
    return {key, [](const TIOParams& p) { return std::string(p.*Member ? "1" : "0"); },
            [](TIOParams& p, std::string_view text) {
                // Only the exact texts "0" and "1" are accepted, and the getter writes only these,
                // so "true" or " 1" marks the file damaged.
                if (text != "0" && text != "1") return false;
                p.*Member = text == "1";
                return true;
            }};
}

// Shortest text that reads back to the same double.
template <auto Member>
Field DoubleField(std::string_view key) {
    return {key,
            [](const TIOParams& p) {
                // std::to_chars without a precision gives the shortest text that reads back to the
                // same double, which fits well inside 64 characters.
                char text[64];
                const auto result = std::to_chars(text, text + sizeof text, p.*Member);
                return std::string(text, result.ptr);
            },
            [](TIOParams& p, std::string_view text) {
                double value = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
                // The writers pass these on as 32-bit floats (TIFF positions, OpenJPEG rates):
                // not-a-number, infinities and larger magnitudes can only be damage.
                if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
                p.*Member = value;
                return true;
            }};
}

// Backslashes are doubled so that every backslash in the output begins an escape. Line feed and
// carriage return become escapes so that each value stays on its own line, which Parse reads with
// getline. For example, a\b followed by a line feed is saved as a\\b\n. An '=' passes through
// unchanged, since Parse splits only at the first one.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses Escape. A backslash at the very end, or one followed by anything but a backslash, n or
// r (such as \t), yields nullopt, and the field counts as a bad value.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

template <auto Member>
Field TextField(std::string_view key) {
    return {key, [](const TIOParams& p) { return Escape(p.*Member); },
            [](TIOParams& p, std::string_view text) {
                auto value = Unescape(text);
                if (!value) return false;
                p.*Member = std::move(*value);
                return true;
            }};
}

// Enumerations are stored by value name, so a renumbering can never shift a stored choice.
template <typename Enum>
struct EnumNames;
// Each array lists the names in the enum's declaration order: EnumField maps array index i to the
// value static_cast<Enum>(i). The names must stay in step with the enumerators.
template <>
struct EnumNames<TJpegColorSpace> {
    static constexpr std::array<std::string_view, 5> kNames{"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"};
};
template <>
struct EnumNames<TJpegDctMethod> {
    static constexpr std::array<std::string_view, 3> kNames{"ISLOW", "IFAST", "FLOAT"};
};
template <>
struct EnumNames<TTiffCompression> {
    static constexpr std::array<std::string_view, 9> kNames{"Uncompressed", "Ccitt1D", "G3Fax1D",  "G3Fax2D", "G4Fax",
                                                            "Lzw",          "Jpeg",    "PackBits", "Zip"};
};
template <>
struct EnumNames<TTiffPhotometric> {
    static constexpr std::array<std::string_view, 8> kNames{"WHITEISZERO", "BLACKISZERO", "RGB",   "RGBPALETTE",
                                                            "TRANSPMASK",  "CMYK",        "YCBCR", "CIELAB"};
};
template <>
struct EnumNames<TPngFilter> {
    static constexpr std::array<std::string_view, 4> kNames{"None", "Sub", "Paeth", "Adaptive"};
};
template <>
struct EnumNames<TRunLength> {
    static constexpr std::array<std::string_view, 2> kNames{"Uncompressed", "RLE"};
};
template <>
struct EnumNames<TJ2000ColorSpace> {
    static constexpr std::array<std::string_view, 3> kNames{"GrayScale", "RGB", "YCbCr"};
};
template <>
struct EnumNames<TPdfCompression> {
    static constexpr std::array<std::string_view, 4> kNames{"Uncompressed", "RunLength", "G4Fax", "Flate"};
};
template <>
struct EnumNames<TAvifChroma> {
    static constexpr std::array<std::string_view, 2> kNames{"Yuv420", "Yuv444"};
};

template <auto Member>
Field EnumField(std::string_view key) {
    using Enum = std::remove_cvref_t<decltype(std::declval<TIOParams>().*Member)>;
    return {key,
            [](const TIOParams& p) {
                // A value outside the list is saved as the first name, so the file always holds a
                // name that reads back.
                const auto index = static_cast<std::size_t>(p.*Member);
                const auto& names = EnumNames<Enum>::kNames;
                return std::string(index < names.size() ? names[index] : names[0]);
            },
            [](TIOParams& p, std::string_view text) {
                const auto& names = EnumNames<Enum>::kNames;
                // Matching is exact and case-sensitive: "rgb" is not "RGB".
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (names[i] == text) {
                        p.*Member = static_cast<Enum>(i);
                        return true;
                    }
                return false;
            }};
}

// Bounds for IntField. The colour fields accept int's minimum up to kColourMax.
constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kColourMax = 0xFFFFFF;

const std::span<const Field> Fields() {
    using P = TIOParams;
    // Built once, on the first call, and kept for the rest of the program, so the Field pointers
    // that Parse keeps in its map stay valid. Keys must be distinct for Parse to expect each one
    // exactly once.
    static const Field kFields[] = {
        IntField<&P::BITSPERSAMPLE, 1, 16>("BITSPERSAMPLE"),
        IntField<&P::SAMPLESPERPIXEL, 1, 4>("SAMPLESPERPIXEL"),
        IntField<&P::DPIX, 0, kIntMax>("DPIX"),
        IntField<&P::DPIY, 0, kIntMax>("DPIY"),
        IntField<&P::JPEG_QUALITY, 0, 100>("JPEG_QUALITY"),
        EnumField<&P::JPEG_COLORSPACE>("JPEG_COLORSPACE"),
        EnumField<&P::JPEG_DCTMETHOD>("JPEG_DCTMETHOD"),
        BoolField<&P::JPEG_OPTIMALHUFFMAN>("JPEG_OPTIMALHUFFMAN"),
        IntField<&P::JPEG_SMOOTH, 0, 100>("JPEG_SMOOTH"),
        BoolField<&P::JPEG_PROGRESSIVE>("JPEG_PROGRESSIVE"),
        EnumField<&P::TIFF_COMPRESSION>("TIFF_COMPRESSION"),
        EnumField<&P::TIFF_PHOTOMETINTEPRET>("TIFF_PHOTOMETINTEPRET"),
        DoubleField<&P::TIFF_XPOS>("TIFF_XPOS"),
        DoubleField<&P::TIFF_YPOS>("TIFF_YPOS"),
        TextField<&P::TIFF_DOCUMENTNAME>("TIFF_DOCUMENTNAME"),
        TextField<&P::TIFF_IMAGEDESCRIPTION>("TIFF_IMAGEDESCRIPTION"),
        TextField<&P::TIFF_PAGENAME>("TIFF_PAGENAME"),
        IntField<&P::TIFF_PAGENUMBER, -1, 65535>("TIFF_PAGENUMBER"),
        IntField<&P::TIFF_PAGECOUNT, -1, 65535>("TIFF_PAGECOUNT"),
        BoolField<&P::GIF_TRANSPARENT>("GIF_TRANSPARENT"),
        IntField<&P::GIF_TRANSPCOLOR, kIntMin, kColourMax>("GIF_TRANSPCOLOR"),
        BoolField<&P::GIF_INTERLACED>("GIF_INTERLACED"),
        IntField<&P::GIF_BACKGROUND, kIntMin, kColourMax>("GIF_BACKGROUND"),
        IntField<&P::GIF_DELAYTIME, 0, 65535>("GIF_DELAYTIME"),
        IntField<&P::GIF_XPOS, 0, 65535>("GIF_XPOS"),
        IntField<&P::GIF_YPOS, 0, 65535>("GIF_YPOS"),
        EnumField<&P::BMP_COMPRESSION>("BMP_COMPRESSION"),
        EnumField<&P::PCX_COMPRESSION>("PCX_COMPRESSION"),
        BoolField<&P::PNG_INTERLACED>("PNG_INTERLACED"),
        IntField<&P::PNG_BACKGROUND, kIntMin, kColourMax>("PNG_BACKGROUND"),
        EnumField<&P::PNG_FILTER>("PNG_FILTER"),
        IntField<&P::PNG_COMPRESSION, 0, 9>("PNG_COMPRESSION"),
        BoolField<&P::TGA_COMPRESSED>("TGA_COMPRESSED"),
        TextField<&P::TGA_IMAGENAME>("TGA_IMAGENAME"),
        TextField<&P::TGA_DESCRIPTOR>("TGA_DESCRIPTOR"),
        IntField<&P::TGA_BACKGROUND, kIntMin, kColourMax>("TGA_BACKGROUND"),
        DoubleField<&P::J2000_RATE>("J2000_RATE"),
        EnumField<&P::J2000_COLORSPACE>("J2000_COLORSPACE"),
        IntField<&P::PDF_PAPERWIDTH, 1, kIntMax>("PDF_PAPERWIDTH"),
        IntField<&P::PDF_PAPERHEIGHT, 1, kIntMax>("PDF_PAPERHEIGHT"),
        EnumField<&P::PDF_COMPRESSION>("PDF_COMPRESSION"),
        Since(2, IntField<&P::WEBP_QUALITY, 0, 100>("WEBP_QUALITY")),
        Since(2, BoolField<&P::WEBP_LOSSLESS>("WEBP_LOSSLESS")),
        Since(2, IntField<&P::WEBP_METHOD, 0, 6>("WEBP_METHOD")),
        Since(2, IntField<&P::AVIF_QUALITY, 0, 100>("AVIF_QUALITY")),
        Since(2, IntField<&P::AVIF_SPEED, 0, 10>("AVIF_SPEED")),
        Since(2, EnumField<&P::AVIF_CHROMA>("AVIF_CHROMA")),
        Since(2, BoolField<&P::AVIF_LOSSLESS>("AVIF_LOSSLESS")),
        Since(2, IntField<&P::HEIC_QUALITY, 0, 100>("HEIC_QUALITY")),
        Since(2, BoolField<&P::HEIC_LOSSLESS>("HEIC_LOSSLESS")),
        Since(2, IntField<&P::JXL_QUALITY, 0, 100>("JXL_QUALITY")),
        Since(2, IntField<&P::JXL_EFFORT, 1, 9>("JXL_EFFORT")),
        Since(2, BoolField<&P::JXL_LOSSLESS>("JXL_LOSSLESS")),
    };
    return kFields;
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Parses the whole text into a fresh record; throws FormatFileError naming the first fault.
TIOParams Parse(const std::filesystem::path& path, const std::string& text) {
    // Any failure throws at once through fail, so a half-filled record is never returned.
    std::istringstream lines(text);
    std::string line;
    const auto fail = [&](const std::string& why) { throw FormatFileError(Quoted(path) + " " + why); };

    // rfind with position 0 only tests whether the line starts with the magic followed by a blank.
    if (!std::getline(lines, line) || line.rfind(std::string(kMagic) + " ", 0) != 0)
        fail("is not a format settings file");
    // Everything after the blank must be the version: "Photerra format settings 2" gives 2, while
    // a trailing blank or "2x" fails ParseInteger. Versions 0 and below are refused next.
    const auto version = ParseInteger(std::string_view(line).substr(kMagic.size() + 1));
    if (!version || *version < 1) fail("is not a format settings file");
    if (*version > kLayoutVersion) fail("was written by a newer version of the program");

    TIOParams params;
    // Holds the keys still expected for this version. Each key that is read is erased, so one
    // check refuses an unknown key, a repeated key and a key from a later layout; WEBP_QUALITY in
    // a layout 1 file is an example.
    std::map<std::string_view, const Field*> pending;
    for (const Field& field : Fields())
        if (field.since <= *version) pending.emplace(field.key, &field);
    bool ended = false;
    while (std::getline(lines, line)) {
        if (line == kEnd) {
            ended = true;
            break;
        }
        // The split is at the first '=', so a key never holds one but a value may.
        const auto equals = line.find('=');
        if (equals == std::string::npos) fail("is damaged: line \"" + line + "\" is not KEY=value");
        const std::string key = line.substr(0, equals);
        const auto it = pending.find(key);
        if (it == pending.end()) fail("is damaged: unknown or repeated key " + key);
        if (!it->second->set(params, std::string_view(line).substr(equals + 1)))
            fail("is damaged: bad value for " + key);
        pending.erase(it);
    }
    // Reaching the end of the text without an END line means the file was cut short.
    if (!ended) fail("is truncated");
    // The map is sorted, so the error names the alphabetically first key that is still missing.
    if (!pending.empty()) fail("is damaged: missing " + std::string(pending.begin()->first));
    // A final line feed after END is accepted, because getline then finds nothing. A blank line or
    // any other text after it is refused.
    if (std::getline(lines, line)) fail("is damaged: text after the end");
    return params;
}

}  // namespace

// Appends the system's text for errno value error.
std::string CannotOpenText(const std::filesystem::path& path, int error) {
    return "Cannot open file " + Quoted(path) + ". " + std::strerror(error);
}

std::string CannotOpenText(const std::filesystem::path& path, const base::InputFailure& failure) {
    return "Cannot open file " + Quoted(path) + ". " + base::CapitalisedReason(failure);
}

std::string CannotCreateText(const std::filesystem::path& path, int error) {
    return "Cannot create file " + Quoted(path) + ". " + std::strerror(error);
}

void LoadFormatFile(const std::filesystem::path& path, TIOParams& params) {
    // Reset first, so a throw leaves the defaults in params. Parse fills a fresh record, and
    // params is replaced only when the whole file checks out.
    params = TIOParams{};
    std::string text;
    // Reading is capped at base::kSettingsFileLimit, and any input failure is reported as an open
    // failure.
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, text, base::kSettingsFileLimit))
        throw FileIOError(CannotOpenText(path, *failure));
    params = Parse(path, text);
}

void SaveFormatFile(const std::filesystem::path& path, const TIOParams& params) {
    std::string text = std::string(kMagic) + " " + std::to_string(kLayoutVersion) + "\n";
    // Every field is written, including the since-2 ones, under the current layout number.
    for (const Field& field : Fields()) text += std::string(field.key) + "=" + field.get(params) + "\n";
    text += std::string(kEnd) + "\n";
    // Cleared so that a failure which sets no errno is reported as EIO rather than as some earlier
    // error.
    errno = 0;
    if (!base::WriteFileAtomically(path, text)) throw FileIOError(CannotCreateText(path, errno ? errno : EIO));
}

}  // namespace output
