/*
 * Turns the given paths into image-list entries in their order. Each path is made absolute and
 * normalised, then, by its kind, it is scanned as a folder, read as a list file, taken as a single
 * file, or refused with a reason. Roots are padded with empty strings so that only folder entries
 * carry one.
 */
#include "imagelist/path_entries.h"

#include <system_error>

#include "base/ini_file.h"
#include "imagelist/folder_scan.h"
#include "imagelist/list_file.h"

namespace imagelist {

PathEntries EntriesFromPaths(const std::vector<std::string>& paths, bool includeSubfolders,
                             const ExtensionFilter& scanned,
                             const std::function<bool(const std::filesystem::path&)>& readable,
                             const std::filesystem::path& skipped) {
    PathEntries result;
    for (const std::string& given : paths) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(given, error).lexically_normal();
        // Errors are ignored here: a path whose status cannot be read counts as not existing and
        // is refused below.
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // Pads the roots of entries added by earlier paths (list files and single files) with
        // empty strings before a folder adds its own.
        result.roots.resize(result.entries.size());
        if (std::filesystem::is_directory(status)) {
            ScanFolder(path, includeSubfolders, scanned, result.entries, skipped);
            // Held without a trailing separator, as Add Folder's chosen folder is.
            const std::filesystem::path root = path.has_filename() ? path : path.parent_path();
            result.roots.resize(result.entries.size(), root.string());
        } else if (!std::filesystem::exists(status)) {
            result.refused.push_back(given + ": no such file or folder");
        } else if (LowerExtension(path) == ".mvsl") {
            try {
                for (std::string& line : LoadListFile(path))
                    if (!line.empty()) result.entries.push_back(std::move(line));
            } catch (const base::FileError& failure) {
                result.refused.push_back(failure.what());
            }
        } else if (readable(path)) {
            result.entries.push_back(path.string());
        } else {
            result.refused.push_back(given + ": the format is not supported");
        }
    }
    // Covers entries added after the last folder.
    result.roots.resize(result.entries.size());
    return result;
}

}  // namespace imagelist
