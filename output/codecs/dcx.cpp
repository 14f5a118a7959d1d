/*
 * Reads and writes DCX files, containers of PCX pages: the reader checks the magic number and
 * decodes only the first page with the PCX reader; the writer wraps one PCX page behind a full
 * page table.
 */
#include "output/codecs/dcx.h"

#include "output/codecs/byte_io.h"
#include "output/codecs/pcx.h"

namespace output::codecs {

namespace {
constexpr std::uint32_t kMagic = 987654321;
constexpr std::size_t kTableEntries = 1024;  // up to 1023 page offsets and a terminating 0
}  // namespace

DecodedImage ReadDcx(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    if (r.U32LE() != kMagic) throw DecodeError("Not a DCX file");
    const std::uint32_t first = r.U32LE();
    if (first == 0) throw DecodeError("The DCX file holds no page");
    const std::uint32_t second = r.U32LE();
    // The first offset must lie past the magic number and first entry and inside the file; a valid
    // second offset ends the page, otherwise it runs to the file's end.
    if (first < 8 || first >= bytes.size()) throw DecodeError("Invalid DCX page offset " + std::to_string(first));
    const std::size_t end = second > first && second <= bytes.size() ? second : bytes.size();
    return ReadPcx(bytes.subspan(first, end - first), progress);
}

Bytes WriteDcx(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    const Bytes page = WritePcx(image, params, progress);
    Bytes file;
    file.reserve(4 + 4 * kTableEntries + page.size());
    PutU32LE(file, kMagic);
    // A 4-byte magic and 1024 four-byte entries make 4100 bytes; the page starts there, and the
    // zeros after the first entry end the table.
    PutU32LE(file, 4 + 4 * kTableEntries);
    file.resize(4 + 4 * kTableEntries, 0);
    file.insert(file.end(), page.begin(), page.end());
    return file;
}

}  // namespace output::codecs
