#pragma once

// The readers whose libraries are less hardened than libjpeg or libpng (GDCM, libavcodec,
// jxrlib, libwmf, libemf2svg, LibRaw, libheif with libde265) decode in a worker process,
// photerra-decode, so that a
// crash, an abort or a hang inside them costs that one file, which gets a reason ("The DICOM
// reader failed (signal 6)"), and the run goes on. Every other reader decodes in the calling
// thread, as fast as ever.

#include <string_view>

#include "output/codecs/codec_registry.h"

namespace output::codecs {

struct IsolatedReader {
    std::string_view name;  // as the user reads it: "The camera raw reader failed"
    ReaderFn read;
    bool needsGraphics;  // draws through QtGui, so its process needs a QGuiApplication
    // Its header read, which stops at the size check, never reaches the decoder the worker is
    // for (HEIF: libheif's box parser only, before libde265), so it may run in the program.
    bool headerHere;
};

// The isolated reader with this name or function, or nullptr.
const IsolatedReader* FindIsolatedReader(std::string_view name);
const IsolatedReader* FindIsolatedReader(ReaderFn read);

// Decodes the file with the reader, in a worker when the reader is an isolated one (and the
// environment does not set PHOTERRA_DECODE_IN_PROCESS), else here. Throws what the reader
// throws, and DecodeError when the worker fails, runs out of time or cannot be started.
DecodedImage Decode(ReaderFn read, ByteView file, const ProgressFn& progress);

}  // namespace output::codecs
