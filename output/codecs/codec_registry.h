#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

using ReaderFn = DecodedImage (*)(ByteView file, const ProgressFn& progress);
// Takes its settings from the parameter record; throws DecodeError when the image cannot be
// encoded.
using WriterFn = Bytes (*)(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress);

// One file name extension (lower case, without the dot) with its reader and writer; either
// may be null when the format is only read or only written.
struct CodecEntry {
    std::string_view extension;
    ReaderFn reader;
    WriterFn writer;
};

// Every extension the program knows, in a fixed order.
std::span<const CodecEntry> Codecs();

// The entry for the path's extension compared in lower case, or nullptr when the extension
// is unknown. The file's content is never looked at.
const CodecEntry* FindCodec(const std::filesystem::path& path);

}  // namespace output::codecs
