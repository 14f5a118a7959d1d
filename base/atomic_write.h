#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// A file written where no one sees it and put in place of the target only by Commit(), so an
// interrupted or failed write never leaves a truncated file and never destroys the file it
// was to replace. Where the file system allows, the bytes go to an unnamed file in the
// target's folder that gets a name only at the moment of the rename; elsewhere to a hidden
// ".<target name>.XXXXXX.part". Either way the file is locked while it is being written, so
// RemoveStaleTemporaries can tell one a killed program left behind. Without Commit() nothing
// is left.
class AtomicFile {
public:
    // Throws std::system_error when the file cannot be created.
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Open for writing in binary mode.
    std::FILE* Stream() const { return m_stream; }
    // Closes and renames; false (nothing left behind) when anything failed.
    bool Commit();

private:
    bool Publish();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;  // empty while the file has no name
    std::FILE* m_stream = nullptr;
};

// Writes the whole text through an AtomicFile; false when it could not.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Whether a file name has the form of AtomicFile's named temporaries.
bool IsTemporaryName(std::string_view fileName);

// Deletes the temporaries of the folder that a killed writer left: named as AtomicFile names
// them, unchanged for at least minimumAge, and locked by no one (a live writer holds its
// lock until the rename). Returns how many it deleted; never throws.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace base
