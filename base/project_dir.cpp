#include "base/project_dir.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace base {
namespace {

std::unique_ptr<TProjectDir> g_projectDir;

std::string NormalisedFolder(const std::string& folder) {
    std::error_code error;
    // A folder that cannot be created stays a plain path: the batch checks the output folder
    // before it writes and says so then.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        std::filesystem::create_directories(folder, error);
    return WithTrailingSeparator(folder);
}

}  // namespace

std::string WithTrailingSeparator(std::string folder) {
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
    return folder;
}

void TProjectDir::SetConfigFolder(const std::string& folder) { m_configFolder = NormalisedFolder(folder); }
void TProjectDir::SetOutputFolder(const std::string& folder) { m_outputFolder = NormalisedFolder(folder); }

TProjectDir& ProjectDir() {
    if (!g_projectDir) g_projectDir = std::make_unique<TProjectDir>();
    return *g_projectDir;
}

bool ProjectDirExists() { return g_projectDir != nullptr; }

void DestroyProjectDir() { g_projectDir.reset(); }

}  // namespace base
