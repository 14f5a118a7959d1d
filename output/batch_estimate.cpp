#include "output/batch_estimate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "imageops/geometry.h"
#include "output/codecs/codec_registry.h"
#include "output/image_io.h"

namespace output {
namespace {

std::string ExtensionOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::int64_t PixelsOf(const imageops::PictureSize& size) { return size.width * size.height; }

// What one extension's files take: a fixed part (headers, tables, a palette: the bytes of a
// one-pixel picture), and the bytes beyond it with the pixels they held, summed over the
// samples.
struct Rate {
    double fixed = 0;
    double bytes = 0, pixels = 0;
};

// The picture a run would write for the source, reduced to about kEstimateSamplePixels;
// false when the source fails to load or the chain to run.
bool SamplePicture(const BatchJob& job, const std::string& source, imageops::TImageView& view, TImageIO& io) {
    view.Proc().EffectParams = job.chain.effects;
    io.Upright = job.photo.turnUpright;
    try {
        io.LoadFromFile(source);
        if (io.Aborting()) return false;
        io.Params.Assign(job.format);
        ApplyBatchChain(job, view);
        imageops::TImageBuffer& image = view.Bitmap();
        const double pixels = static_cast<double>(image.Width()) * image.Height();
        if (pixels > static_cast<double>(kEstimateSamplePixels)) {
            const double scale = std::sqrt(static_cast<double>(kEstimateSamplePixels) / pixels);
            imageops::Resample(image, std::max(1, static_cast<int>(std::lround(image.Width() * scale))),
                               std::max(1, static_cast<int>(std::lround(image.Height() * scale))),
                               imageops::TResampleFilter::rfTriangle);
        }
        return !image.Empty();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

PlanEstimate EstimatePlan(const BatchJob& job, const std::vector<PlannedFile>& plan) {
    const auto counts = [](const PlannedFile& file) { return file.row.WroteFile() && file.size; };
    std::vector<int> sources;  // entries with a file to write, in list order, once each
    for (const PlannedFile& file : plan)
        if (counts(file) && (sources.empty() || sources.back() != file.index)) sources.push_back(file.index);
    const std::size_t samples = std::min<std::size_t>(kEstimateSamples, sources.size());

    PlanEstimate estimate;
    std::map<std::string, Rate> rates;
    for (std::size_t k = 0; k < samples; ++k) {
        const int index = sources[k * sources.size() / samples];
        imageops::TImageView view;
        TImageIO io(view);
        if (!SamplePicture(job, job.sources[static_cast<std::size_t>(index)], view, io)) continue;
        ++estimate.sampled;
        const imageops::TImageBuffer& image = view.Bitmap();
        imageops::TImageBuffer dot = image;
        imageops::Crop(dot, 0, 0, 0, 0);
        for (const PlannedFile& file : plan) {
            if (file.index != index || !counts(file)) continue;
            const codecs::FormatEntry* format = codecs::FindFormat(file.row.path);
            if (!format || !format->writer) continue;
            try {
                const auto bytes = static_cast<double>(format->writer(image, io.Params, {}).size());
                const auto [rate, first] = rates.try_emplace(ExtensionOf(file.row.path));
                if (first) rate->second.fixed = static_cast<double>(format->writer(dot, io.Params, {}).size());
                rate->second.bytes += std::max(0.0, bytes - rate->second.fixed);
                rate->second.pixels += static_cast<double>(image.Width()) * image.Height();
            } catch (const std::exception&) {
                // The file would fail to encode; it gives no rate.
            }
        }
    }
    for (const PlannedFile& file : plan) {
        std::optional<std::uint64_t> bytes;
        const auto rate = rates.find(ExtensionOf(file.row.path));
        if (counts(file) && rate != rates.end() && rate->second.pixels > 0) {
            const Rate& known = rate->second;
            bytes = static_cast<std::uint64_t>(
                std::llround(known.fixed + known.bytes / known.pixels * static_cast<double>(PixelsOf(*file.size))));
            estimate.total += *bytes;
        }
        estimate.bytes.push_back(bytes);
    }
    return estimate;
}

}  // namespace output
