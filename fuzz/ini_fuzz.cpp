// The INI reader on any file: no read may crash, every read agrees with the section listing,
// a written value reads back as written, and writing, deleting or erasing in one section
// leaves another section as it was.
#include <algorithm>
#include <cctype>
#include <set>

#include "base/ini_file.h"
#include "fuzz_file.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    base::IniFile ini(WriteFuzzFile("settings.ini", data, size));
    for (const char* section : {"Config", "position", ""}) {
        ini.ReadInteger(section, "FilterCount", 7);
        ini.ReadBool(section, "Enabled", true);
        const auto values = ini.ReadSectionValues(section);
        FUZZ_CHECK(ini.ReadSection(section).size() == values.size());
        FUZZ_CHECK(values.empty() || ini.SectionExists(section));
        // Of duplicate keys the first is the one a read sees.
        std::set<std::string> seen;
        for (const auto& [key, value] : values) {
            if (!seen.insert(Lower(key)).second) continue;
            FUZZ_CHECK(ini.ValueExists(section, key));
            FUZZ_CHECK(ini.ReadString(section, key, "\x01missing") == value);
        }
    }

    const auto kept = ini.ReadSectionValues("Position");
    ini.WriteString("Config", "Filter0", "Blur");
    FUZZ_CHECK(ini.ReadString("config", "FILTER0", "") == "Blur");
    // Any one-line value, taken from the input, reads back as written.
    std::string value(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
    std::erase(value, '\n');
    ini.WriteStrings("Text", {{"Text", "a b"}, {"Opacity", "50"}, {"text", value}});
    FUZZ_CHECK(ini.ReadString("Text", "Text", "") == value);
    FUZZ_CHECK(ini.ReadInteger("Text", "Opacity", 0) == 50);
    FUZZ_CHECK(ini.ReadSectionValues("Position") == kept);
    ini.DeleteKey("Config", "Filter0");
    ini.EraseSection("Text");
    FUZZ_CHECK(ini.ReadSectionValues("Position") == kept);
    return 0;
}
