#pragma once

// A configuration folder with every settings file in place, and ways to damage one of them,
// shared by the tests of the command-line and the window program's start-up.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "filters/preset_files.h"
#include "filters/watermark_settings.h"
#include "imageops/effect_params.h"
#include "output/io_params.h"

namespace testing_support {

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Pipe: a FIFO no one writes to, which a reader that opens and waits would hang on. Device: a
// link to /dev/zero, which a reader that reads to the end would never finish.
enum class Damage { Truncated, Garbage, Folder, Unreadable, Pipe, Device };

inline constexpr Damage kEveryDamage[] = {Damage::Truncated,  Damage::Garbage, Damage::Folder,
                                          Damage::Unreadable, Damage::Pipe,    Damage::Device};

inline const char* DamageName(Damage damage) {
    switch (damage) {
        case Damage::Truncated:
            return "truncated";
        case Damage::Garbage:
            return "garbage";
        case Damage::Folder:
            return "folder";
        case Damage::Unreadable:
            return "unreadable";
        case Damage::Pipe:
            return "pipe";
        case Damage::Device:
            return "device";
    }
    return "";
}

// The settings files, relative to the configuration folder.
inline const std::vector<std::string>& SettingsFiles() {
    static const std::vector<std::string> files{"Config.ini", "Format.dat", "Filters/Default.filter",
                                                "Filters/Default.Config"};
    return files;
}

// Config.ini with the run options and the output keys, Format.dat with a changed JPEG quality,
// and a Default preset of two filters, one ticked.
// The output folder is held with its trailing separator, as start-up writes it back.
inline void WriteSettings(const std::filesystem::path& config, const std::filesystem::path& outputFolder) {
    const std::string held = (outputFolder / "").string();
    std::filesystem::create_directories(config / "Filters");
    PutFileBytes(config / "Config.ini", "[Other]\nImageDir=" + held +
                                            "\n[Config]\nIncludeSub=0\nSaveIndex=1\nRenameIndex=0\nRenameStr=0\n"
                                            "RenameNumCount=0\nRenameNumStart=0\nFormat=3\nImageDir=" +
                                            held + "\n");
    output::TIOParams format;
    format.JPEG_QUALITY = 55;
    output::SaveFormatFile(config / "Format.dat", format);
    const std::filesystem::path filter = config / "Filters" / "Default.filter";
    imageops::TEffectParams().SaveToFile(filter);
    filters::WatermarkSettings().Save(filters::PresetFiles::For(filter).config);
    filters::ChainSettings chain;
    chain.list.Append("Negative", true);
    chain.list.Append("Grey", false);
    filters::WriteChainSection(filters::PresetFiles::For(filter).config, chain);
}

// Replaces the file by a damaged one. Unreadable works only for a user without root's rights.
inline void DamageFile(const std::filesystem::path& file, Damage damage) {
    const std::string bytes = FileBytes(file);
    switch (damage) {
        case Damage::Truncated:
            PutFileBytes(file, bytes.substr(0, bytes.size() / 2));
            break;
        case Damage::Garbage: {
            std::string garbage;
            for (int i = 0; i < 600; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
            PutFileBytes(file, garbage);
            break;
        }
        case Damage::Folder:
            std::filesystem::remove(file);
            std::filesystem::create_directory(file);
            PutFileBytes(file / "inside", "x");
            break;
        case Damage::Unreadable:
            std::filesystem::permissions(file, std::filesystem::perms::none);
            break;
        case Damage::Pipe:
            std::filesystem::remove(file);
            ::mkfifo(file.c_str(), 0644);
            break;
        case Damage::Device:
            std::filesystem::remove(file);
            std::filesystem::create_symlink("/dev/zero", file);
            break;
    }
}

// Every file and folder below the folder, with its bytes ("<folder>" for folders).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        std::error_code error;
        if (entry.is_symlink(error))
            entries[name] = "<link to " + std::filesystem::read_symlink(entry.path(), error).string() + ">";
        else if (entry.is_fifo(error))
            entries[name] = "<pipe>";
        else if (entry.is_directory(error))
            entries[name] = "<folder>";
        else if ((entry.status(error).permissions() & std::filesystem::perms::owner_read) ==
                 std::filesystem::perms::none)
            entries[name] = "<unreadable>";
        else
            entries[name] = FileBytes(entry.path());
    }
    return entries;
}

}  // namespace testing_support
