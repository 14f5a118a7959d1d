#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "filters/watermark_picture.h"
#include "imageops/colour_math.h"
#include "imageops/image_buffer.h"

namespace filters {

// Everything the watermark dialog's controls hold, with the cached watermark picture. The
// dialog edits this object; previews, the filter chain and the command line render from it.
// Numbers that the renderer and Save convert from typed text (the steps, the font size, the
// border size) stay text, so a bad entry fails with "'%s' is not a valid integer value" only
// when it is used. Fresh values are those of a newly created dialog.
class WatermarkSettings {
public:
    // installedFaces: TextRaster::Families(), the list stored indexes count in; reader: how a
    // chosen or stored picture file is read.
    explicit WatermarkSettings(std::vector<std::string> installedFaces = {},
                               PictureReader reader = ReadPictureWithQImage);

    // Position: 0..8 in reading order (0 top-left, 4 centre, 8 bottom-right).
    int position = 0;
    bool single = true;        // false: tiled
    std::string xStep = "15";  // pixels, as typed
    std::string yStep = "15";

    bool textEnabled = false;
    std::string text;            // line breaks as "\n"
    int fontName = -1;           // index into FontNames(); -1 when none is selected
    std::string fontSize = "0";  // points, as typed
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontAlign = 0;  // the alignment button down: 0 none, 1 left, 2 centre, 3 right
    imageops::TColor fontColor = imageops::clBtnFace;
    int textOpacity = 100;  // percent, 0..100
    // Where the text lies beside the picture: 0 left, 1 top, 2 right, 3 bottom; -1 none.
    int imagePosition = 0;

    bool imageEnabled = false;
    std::string imageFileName = BuiltInLogoPath();
    int imageSize = 100;     // percent, 10..300
    int imageOpacity = 100;  // percent, 0..100

    bool frameEnabled = false;
    std::string borderSize = "0";  // pixels, as typed
    imageops::TColor borderColor = imageops::clBtnFace;
    imageops::TColor frameBackground = imageops::clBtnFace;
    int frameOpacity = 50;  // percent, 0..100

    // The typeface list the dialog offers: each family once, without its foundry.
    const std::vector<std::string>& FontNames() const { return m_fontNames; }
    // The selected typeface name; empty when none is selected.
    std::string FontFace() const;
    // bold 1 + italic 2 + underline 4.
    int FontStyle() const { return (bold ? 1 : 0) + (italic ? 2 : 0) + (underline ? 4 : 0); }

    // The watermark picture: pf24RGB with an alpha plane. The renderer uses this copy, never
    // the file named by imageFileName.
    const imageops::TImageBuffer& Picture() const { return m_picture; }
    // Replaces the picture by the file's; false, keeping the picture, when it cannot be read.
    bool LoadPicture(const std::filesystem::path& file);

    // The preset settings file last written or read; empty until then.
    const std::filesystem::path& SettingsPath() const { return m_settingsPath; }

    // Remembers the path and writes the sections Other, Position, Text, Image and Frame key by
    // key. A typed number that does not convert throws base::ConvertError at its key, the
    // keys before it written; base::FileError when the file cannot be written.
    void Save(const std::filesystem::path& file);
    // Remembers the path and reads every key back (missing ones read as "0"), as a control
    // takes it: sliders clamp to their range, an index outside its list selects nothing or
    // leaves the buttons as they are, the border size stays as read. The face is found by its
    // stored name when there is one (a common sans face when that is not installed), else by
    // its stored index; a file naming neither gets a common sans face. The picture is loaded
    // from the stored file name when that file exists and can be read.
    void Load(const std::filesystem::path& file);
    // Goes back to the settings file last written or read.
    void Reset() { Load(m_settingsPath); }

private:
    // The list index of a face; -1 when it is not installed.
    int FaceIndex(const std::string& face) const;
    // The first installed face of a short list of common sans faces; -1 when none is.
    int CommonSansIndex() const;

    // The stored FontName keeps counting in the installed list, so that presets written when
    // the dialog offered that list name the same face, and theirs keeps naming ours.
    int StoredIndex() const;

    std::vector<std::string> m_installedFaces;
    std::vector<std::string> m_fontNames;
    PictureReader m_reader;
    imageops::TImageBuffer m_picture;
    std::filesystem::path m_settingsPath;
};

}  // namespace filters
