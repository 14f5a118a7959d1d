/*
 * Pairs each plain registry writer with its attaching writer and whether its files describe sRGB
 * by themselves. AttachingFormatOf finds a row by comparing function pointers and returns a
 * pointer into the static table.
 */
#include "output/codecs/attachments.h"

#include <algorithm>

#include "output/codecs/avif.h"
#include "output/codecs/heif.h"
#include "output/codecs/jpeg_xl.h"
#include "output/codecs/webp.h"

namespace output::codecs {
namespace {

struct Row {
    WriterFn plain;
    AttachingFormat attaching;
};

constexpr Row kRows[] = {
    {WriteWebp, {WriteWebpWith, false}},
    {WriteAvif, {WriteAvifWith, true}},
    {WriteHeic, {WriteHeicWith, true}},
    {WriteJpegXl, {WriteJpegXlWith, true}},
};

}  // namespace

const AttachingFormat* AttachingFormatOf(WriterFn writer) {
    const auto found = std::ranges::find(kRows, writer, &Row::plain);
    return found == std::end(kRows) ? nullptr : &found->attaching;
}

}  // namespace output::codecs
