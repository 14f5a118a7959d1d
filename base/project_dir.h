#pragma once

#include <string>

namespace base {

// The configuration folder and the output folder, each held with a trailing separator.
class TProjectDir {
public:
    // Stores the folder, creating it with every missing parent when it does not exist.
    void SetConfigFolder(const std::string& folder);
    void SetOutputFolder(const std::string& folder);
    const std::string& ConfigFolder() const { return m_configFolder; }
    const std::string& OutputFolder() const { return m_outputFolder; }

private:
    std::string m_configFolder;
    std::string m_outputFolder;
};

// The program-wide instance, created on first use and destroyed with the main window.
TProjectDir& ProjectDir();
bool ProjectDirExists();
void DestroyProjectDir();

// Appends the native separator unless the text already ends in one.
std::string WithTrailingSeparator(std::string folder);

}  // namespace base
