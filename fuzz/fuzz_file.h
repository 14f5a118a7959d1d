#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

// The readers of settings and list files take a path, not bytes: each fuzz input goes into a
// file of a folder private to this process, created once and reused for every input.
inline const std::filesystem::path& FuzzFolder() {
    static const std::filesystem::path folder = [] {
        // Several file writes per input: a memory-backed folder keeps the disk out of the loop.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // libFuzzer ends without running exit handlers, so each process clears the folders of
        // earlier ones that have ended instead.
        const std::string prefix = "photerra-fuzz-";
        if (std::filesystem::exists("/proc/self", error))
            for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(prefix, 0) == 0 &&
                    !std::filesystem::exists("/proc/" + name.substr(prefix.size()), error))
                    std::filesystem::remove_all(entry.path(), error);
            }
        auto path = base / (prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline std::filesystem::path WriteFuzzFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
    std::filesystem::path path = FuzzFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string ReadFuzzFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A broken promise of the code under test: abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
