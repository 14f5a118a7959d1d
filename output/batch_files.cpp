#include "output/batch_files.h"

#include <sys/stat.h>

#include <system_error>

#include "base/atomic_write.h"
#include "output/image_io.h"

namespace output {

std::optional<FileKey> KeyOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileKey{info.st_dev, info.st_ino};
}

bool SameFile(const std::optional<FileKey>& a, const std::optional<FileKey>& b) { return a && b && *a == *b; }

std::filesystem::path Identity(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? std::filesystem::absolute(path).lexically_normal() : resolved;
}

std::map<FileKey, int> LastReaders(const std::vector<std::string>& sources) {
    std::map<FileKey, int> last;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (const std::optional<FileKey> key = KeyOf(sources[i])) last[*key] = static_cast<int>(i);
    return last;
}

std::string ReplaceRefusal(const std::filesystem::path& target, const std::map<FileKey, int>& lastReaders, int index) {
    const std::optional<FileKey> key = KeyOf(target);
    const auto reader = key ? lastReaders.find(*key) : lastReaders.end();
    if (reader != lastReaders.end() && reader->second > index)
        return "The output would replace \"" + target.string() +
               "\", a source this run has not read yet; that file is kept";
    if (base::IsWriteProtected(target)) return std::string(kWriteProtectedText);
    return {};
}

}  // namespace output
