#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// How a finished file takes its name.
enum class Placement {
    // Takes the place of whatever file has the name, in one step. A replaced file's permission
    // bits are kept, and its owner and group where the process may set them.
    Replace,
    // Only where no file has the name, checked in the same step as the naming, so a file that
    // appeared meanwhile (another run into the same folder) is never replaced.
    KeepExisting,
};

// A file written where no one sees it and given the target's name only by Commit(), so an
// interrupted or failed write never leaves a truncated file and never destroys the file it
// was to replace. Where the file system allows, the bytes go to an unnamed file in the
// target's folder that gets a name only when it is put in place; elsewhere, and for a moment
// before a replacing rename, it carries a hidden TemporaryNameFor() name. Either way the file
// is locked while it is being written, so RemoveStaleTemporaries can tell one a killed
// program left behind. Without Commit() nothing is left.
class AtomicFile {
public:
    // Throws std::system_error when the file cannot be created.
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Open for writing in binary mode.
    std::FILE* Stream() const { return m_stream; }
    // Closes the file and puts it in place. False with errno set when that failed (EEXIST:
    // KeepExisting found the name taken); nothing is left behind then.
    bool Commit(Placement placement = Placement::Replace);

private:
    bool GiveTemporaryName();
    bool PlaceKeepingExisting();
    bool PlaceReplacing();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;  // empty while the file has no name
    std::FILE* m_stream = nullptr;
};

// Writes the whole text through an AtomicFile, replacing; false when it could not.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Whether an existing file counts as write-protected: the process may not write it, or its
// permissions give no one write access (a 0444 file), which protects it from being replaced
// even for root, as a user who made it read-only expects. A missing file is not protected.
bool IsWriteProtected(const std::filesystem::path& path);

// The hidden name AtomicFile gives the file with this inode number: the program's prefix, a
// random part and a check value bound to the inode. It has the same short length whatever the
// target is called, and a file that merely has such a name (made by hand, or copied, which
// gives it another inode) is not taken for one of ours.
std::string TemporaryNameFor(std::uint64_t inode);
// Whether a name has the shape of TemporaryNameFor's names (not whether it belongs to its file).
bool IsTemporaryName(std::string_view fileName);

// Deletes the temporaries of the folder that a killed writer of this program left: named by
// TemporaryNameFor for the very file that has the name, unchanged for at least minimumAge, and
// locked by no one (a live writer holds its lock until the rename). Everything else is left
// alone, including temporaries of other programs and of earlier versions of this one.
// Returns how many it deleted; never throws.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));

}  // namespace base
