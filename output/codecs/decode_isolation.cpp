/*
 * Chooses where a file is decoded: a reader found in the kIsolatedReaders table goes to
 * DecodeInWorker unless PHOTERRA_DECODE_IN_PROCESS is set, and any other reader runs in the
 * calling thread. Both lookups search this one table in order.
 */
#include "output/codecs/decode_isolation.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "output/codecs/camera_raw.h"
#include "output/codecs/decode_worker_pool.h"
#include "output/codecs/dicom.h"
#include "output/codecs/hdphoto.h"
#include "output/codecs/heif.h"
#include "output/codecs/metafile.h"
#include "output/codecs/video_frame.h"

namespace output::codecs {
namespace {

// Fields in order are name, reader function, needsGraphics and headerHere; only EMF needs
// graphics, and only HEIF reads its header in the program.
constexpr IsolatedReader kIsolatedReaders[] = {
    {"DICOM", ReadDicom, false, false},      {"video", ReadVideoFrame, false, false},
    {"HD Photo", ReadHdPhoto, false, false}, {"WMF", ReadWmf, false, false},
    {"EMF", ReadEmf, true, false},           {"camera raw", ReadCameraRaw, false, false},
    {"HEIF", ReadHeif, false, true},
};

template <class Match>
const IsolatedReader* FindReader(Match match) {
    const auto it = std::find_if(std::begin(kIsolatedReaders), std::end(kIsolatedReaders), match);
    return it == std::end(kIsolatedReaders) ? nullptr : &*it;
}

}  // namespace

const IsolatedReader* FindIsolatedReader(std::string_view name) {
    return FindReader([&](const IsolatedReader& reader) { return reader.name == name; });
}

// Matches by function pointer, so only these exact functions decode in a worker; any other
// function runs in process.
const IsolatedReader* FindIsolatedReader(ReaderFn read) {
    return FindReader([&](const IsolatedReader& reader) { return reader.read == read; });
}

DecodedImage Decode(ReaderFn read, ByteView file, const ProgressFn& progress) {
    // Read once per process, so setting or clearing the variable later has no effect.
    static const bool inProcess = std::getenv("PHOTERRA_DECODE_IN_PROCESS") != nullptr;
    const IsolatedReader* isolated = inProcess ? nullptr : FindIsolatedReader(read);
    return isolated ? DecodeInWorker(*isolated, file, progress) : read(file, progress);
}

}  // namespace output::codecs
