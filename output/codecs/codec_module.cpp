/*
 * Loads optional codec modules and helper programs from a fixed list of folders. These are the
 * executable's own folders, found through /proc/self/exe, and the configured install folder.
 * CodecModuleEntry opens each module once, under a lock, keeps its handle for the life of the
 * program and looks up entry points by name. Missing files, load failures and missing symbols
 * become DecodeError with a reason.
 */
#include "output/codecs/codec_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "output/codecs/codec_types.h"

namespace output::codecs {
namespace {

namespace fs = std::filesystem;

// Only folders fixed by where the program itself lies or was installed: a module is code,
// and a folder anyone may write to must never supply it.
std::vector<fs::path> ModuleFolders() {
    std::vector<fs::path> folders;
    std::error_code error;
    // When the link cannot be read, only the configured install folder is searched.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(self.parent_path());
        folders.push_back(self.parent_path() / "modules");
        folders.push_back(self.parent_path().parent_path() / "modules");
        folders.push_back(self.parent_path().parent_path() / PHOTERRA_MODULE_LIBDIR / "photerra");
    }
    folders.emplace_back(PHOTERRA_INSTALL_MODULE_DIR);
    return folders;
}

fs::path FindInModuleFolders(const std::string& file) {
    // Folders are tried in list order and the first regular file found wins. Errors while testing
    // count as absent.
    for (const fs::path& folder : ModuleFolders()) {
        std::error_code error;
        if (fs::is_regular_file(folder / file, error)) return folder / file;
    }
    return {};
}

std::string NotFoundText(const std::string& file) {
    return file + " was not found beside the program or in " PHOTERRA_INSTALL_MODULE_DIR;
}

void* OpenModule(const std::string& name, std::string& reason) {
    const std::string file = "libphoterra-" + name + ".so";
    const fs::path path = FindInModuleFolders(file);
    if (path.empty()) {
        reason = NotFoundText(file);
        return nullptr;
    }
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = dlerror();
    reason = why ? why : "cannot be loaded";
    return nullptr;
}

}  // namespace

void* CodecModuleEntry(const char* name, const char* entry) {
    static std::mutex mutex;
    static std::map<std::string, void*> handles;  // a failed open is tried again next time
    std::lock_guard lock(mutex);
    // The lookup inserts a null entry on first use. A failed open leaves it null, so the next
    // request tries again.
    void*& handle = handles[name];
    std::string reason;
    if (!handle) handle = OpenModule(name, reason);
    if (!handle) throw DecodeError(std::string("The ") + name + " reader is not installed: " + reason);
    // Handles are never closed, so the returned pointer stays valid for the rest of the program.
    void* function = dlsym(handle, entry);
    if (!function) throw DecodeError(std::string("The ") + name + " reader lacks " + entry);
    return function;
}

fs::path FindCodecHelper(const std::string& name) {
    fs::path path = FindInModuleFolders(name);
    if (path.empty()) throw DecodeError(NotFoundText(name));
    return path;
}

}  // namespace output::codecs
