// Runs the fuzz targets built into this program over files, once each, as the test suite does
// with the committed seed corpora: every input that once found a fault keeps being checked by
// an ordinary build, without libFuzzer. Usage: fuzz_replay TARGET FILE_OR_FOLDER...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_targets.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    const auto target = argc > 1 ? std::find_if(std::begin(kFuzzTargets), std::end(kFuzzTargets),
                                                [&](const FuzzTarget& t) { return t.name == argv[1]; })
                                 : std::end(kFuzzTargets);
    if (target == std::end(kFuzzTargets)) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FILE_OR_FOLDER...; targets:");
        for (const FuzzTarget& t : kFuzzTargets)
            std::fprintf(stderr, " %.*s", static_cast<int>(t.name.size()), t.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs\n");
        return 2;
    }
    for (const std::filesystem::path& file : files) {
        // Named first, so that a crash or a failed check shows which input caused it.
        std::fprintf(stderr, "%s\n", file.c_str());
        const std::vector<std::uint8_t> bytes = Bytes(file);
        target->run(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs of %s ran\n", files.size(), argv[1]);
    return 0;
}
