/*
 * Codes an image as a raw CCITT Group 4 strip. libtiff first writes a one-strip TIFF into memory,
 * and the raw bytes of that strip are then read back. MemoryFile is the handle shared by the read,
 * write, seek and size callbacks, and it also keeps the first libtiff error message for Fail to
 * report. The write pass emits inverted bilevel rows and closes the file; the same memory is then
 * reopened for reading, and Open resets the position so each pass starts at byte 0.
 */
#include "output/codecs/fax_g4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output/codecs/codec_image.h"

namespace output::codecs {

namespace {

// libtiff works on a growable memory file; it never sees a C++ exception, its errors are
// collected as text and turned into a DecodeError afterwards.
struct MemoryFile {
    Bytes data;
    std::size_t position = 0;
    std::string error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // The count is clamped to what remains after the position, so a read at or past the end
    // returns 0 bytes.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size),
                                                    file->data.size() - std::min(file->position, file->data.size()));
    std::memcpy(buffer, file->data.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::size_t end = file->position + static_cast<std::size_t>(size);
    // A write past the current end first grows the buffer to cover it.
    if (file->data.size() < end) file->data.resize(end);
    std::memcpy(file->data.data() + file->position, buffer, static_cast<std::size_t>(size));
    file->position = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Any whence other than SEEK_CUR or SEEK_END is taken as SEEK_SET.
    const std::size_t base = whence == SEEK_CUR ? file->position : (whence == SEEK_END ? file->data.size() : 0);
    file->position = base + static_cast<std::size_t>(offset);
    return file->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Returning 0 reports that no mapping exists, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    // vsnprintf truncates any message longer than the 512-byte buffer.
    std::vsnprintf(text, sizeof text, format, args);
    auto* file = static_cast<MemoryFile*>(user);
    // Only the first error is kept; later ones are dropped.
    if (file->error.empty()) file->error = std::string(module ? module : "libtiff") + ": " + text;
    return 1;
}

// Warnings are swallowed, so they neither print nor count as failures.
int SilentWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers receive this MemoryFile as their user pointer, so messages land in the file
    // being opened.
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentWarning, &file);
    file.position = 0;
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                   UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

[[noreturn]] void Fail(const MemoryFile& file) {
    throw DecodeError("Cannot code the image as G4 fax" + (file.error.empty() ? std::string() : ": " + file.error));
}

}  // namespace

Bytes EncodeFaxG4(const imageops::TImageBuffer& source) {
    const WritableImage writable(source);
    const imageops::TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    MemoryFile file;
    TIFF* tiff = Open(file, "w");
    if (!tiff) Fail(file);
    // The && chain stops at the first field libtiff refuses. Rows per strip equals the height, so
    // the single strip 0 holds the whole coded image.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    // Fax coders count 0 bits as white; the buffer's white is 1.
    std::vector<std::uint8_t> row((width + 7) / 8);
    // Each row takes (width + 7) / 8 bytes, so 10 pixels take 2 bytes. The loop stops at the first
    // failed scanline write.
    for (int y = 0; ok && y < height; ++y) {
        BilevelRow(image, y, row.data());
        for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(~b);
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // The directory is written before closing so that the strip's offset and byte count are
    // recorded for the read pass.
    ok = ok && TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    if (!ok) Fail(file);

    // Reopening the same memory for reading lets libtiff locate the compressed strip.
    tiff = Open(file, "r");
    if (!tiff) Fail(file);
    // A negative size from libtiff becomes an empty buffer.
    Bytes strip(static_cast<std::size_t>(std::max<tmsize_t>(TIFFRawStripSize(tiff, 0), 0)));
    const tmsize_t read = TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
    if (read < 0) Fail(file);
    // The buffer is trimmed to the bytes actually read.
    strip.resize(static_cast<std::size_t>(read));
    return strip;
}

}  // namespace output::codecs
