#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

using ReaderFn = DecodedImage (*)(ByteView file, const ProgressFn& progress);
// Takes its settings from the parameter record; throws DecodeError when the image cannot be
// encoded.
using WriterFn = Bytes (*)(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress);

// A file format, or the part of one whose extensions share a reader and a writer: its name,
// its extensions (lower case, without the dot, separated by single blanks), its reader and
// writer (either may be null). A format whose extensions differ in either is several rows of
// one name, side by side.
struct FormatEntry {
    std::string_view name;
    std::string_view extensions;
    ReaderFn reader;
    WriterFn writer;
};

// Every row, in the order of the format list the program documents.
std::span<const FormatEntry> FormatEntries();

// The row holding the path's extension compared in lower case, or nullptr when the extension
// is unknown. The file's content is never looked at.
const FormatEntry* FindFormat(const std::filesystem::path& path);
// The same for an extension already in lower case, without the dot.
const FormatEntry* FindFormatByExtension(std::string_view lowerExtension);

// Whether a reader takes a file whose name ends in this extension (lower case, with its dot:
// ".jpg"): what a folder scan, in the window and on the command line, and a drop on the image
// list take.
bool ReaderTakes(std::string_view lowerExtension);

// One format as the program lists it: the rows of one name taken together.
struct FormatSummary {
    std::string_view name;
    std::vector<std::string_view> read;     // the extensions read, in table order
    std::vector<std::string_view> written;  // the extensions written
    std::vector<int> catalogueRows;         // the output catalogue rows that write the format
};

// Every format, in table order.
std::vector<FormatSummary> FormatSummaries();

// The open dialog's filters: one with every extension read, one for all files, then one per
// format that is read, as "Name (*.ext *.ext)".
std::vector<std::string> OpenDialogFilters();

}  // namespace output::codecs
