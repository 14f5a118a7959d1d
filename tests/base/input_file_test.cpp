/*
 * Tests base::ReadInputFile on every kind of path an input may name. On success it fills the given
 * string or byte vector and returns no failure. Otherwise it returns an InputFailure holding an
 * errno value, or 0 where only the kind of file is at fault, with a reason meant for the user, and
 * leaves the output empty.
 */
#include "base/input_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

// Every kind of path an input may name: only a regular file within the limit is read. The pipe
// has no writer and the device never ends, so a reader that waited or read on would hang here.
TEST(InputFile, ReadsRegularFilesAndRefusesEverythingElseAtOnce) {
    TempDir dir;
    WriteFile(dir / "text", "[A]\nk=1\n");
    WriteFile(dir / "empty", "");
    WriteFile(dir / "large", std::string(5000, 'x'));
    fs::create_symlink(dir / "text", dir / "link");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    // A bound Unix socket puts a socket file in the folder; nothing listens, since the reader must
    // turn it away by its kind alone.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    // sun_path is a fixed array, so a long temporary path could not be bound at all.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        fs::path path;
        std::uint64_t limit;
        int error;           // -1: read
        const char* reason;  // or contents when read
    };
    // The limit is inclusive: 5000 bytes read under a limit of 5000 and fail with EFBIG under
    // 4999.
    const Case cases[] = {{dir / "text", 100, -1, "[A]\nk=1\n"},
                          {dir / "link", 100, -1, "[A]\nk=1\n"},
                          {dir / "empty", 0, -1, ""},
                          {dir / "large", 5000, -1, nullptr},
                          {dir / "large", 4999, EFBIG, "it is larger than 4999 bytes, far more than such a file holds"},
                          {dir / "missing", 100, ENOENT, "No such file or directory"},
                          {dir / "folder", 100, EISDIR, "it is a folder"},
                          {dir / "pipe", 100, 0, "it is a pipe, not a file"},
                          {dir / "zero", base::kNoSizeLimit, 0, "it is a device, not a file"},
                          {dir / "socket", base::kNoSizeLimit, 0, "it is a socket, not a file"},
                          {"/dev/null", base::kNoSizeLimit, 0, "it is a device, not a file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Preset so the checks prove that a read replaces the text and that a failure empties it.
        std::string text = "stale";
        const std::optional<base::InputFailure> failure = base::ReadInputFile(c.path, text, c.limit);
        if (c.error < 0) {
            // The message is built only when the assertion fails, that is, when failure holds a
            // value.
            ASSERT_FALSE(failure) << failure->reason;
            if (c.reason) {
                EXPECT_EQ(text, c.reason);
            }
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, c.error);
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_EQ(text, "");
    }
    // The byte overload reads the same file with no limit.
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(base::ReadInputFile(dir / "large", bytes, base::kNoSizeLimit));
    EXPECT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(base::CapitalisedReason({0, "it is a pipe, not a file"}), "It is a pipe, not a file");
    ::close(listener);
}

}  // namespace
