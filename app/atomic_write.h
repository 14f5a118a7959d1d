#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

// A file written under a hidden temporary name in the target's folder and renamed over the
// target only by Commit(), so an interrupted or failed write never leaves a truncated file
// and never destroys the file it was to replace. Without Commit() the temporary is removed.
class AtomicFile {
public:
    // Throws std::system_error when the temporary cannot be created.
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Open for writing in binary mode.
    std::FILE* Stream() const { return m_stream; }
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }
    // Closes and renames; false (temporary removed) when anything failed.
    bool Commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::FILE* m_stream = nullptr;
};

// Writes the whole text through an AtomicFile; false when it could not.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace app
