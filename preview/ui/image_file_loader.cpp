/*
 * Reads one file into a temporary view through the batch reader, rethrowing its open errors as
 * base::FileError, and moves the sRGB-converted bitmap out only when the reader did not abort.
 */
#include "preview/ui/image_file_loader.h"

#include "app/photo_options.h"
#include "base/ini_file.h"
#include "output/image_io.h"

namespace preview {

bool LoadImageFile(const std::string& path, imageops::TImageBuffer& image, std::string* reason) {
    image = imageops::TImageBuffer();
    imageops::TImageView view;
    output::TImageIO io(view);
    io.Upright = app::ProgramPhotoOptions().turnUpright;
    try {
        io.LoadFromFile(path);
    } catch (const output::FileIOError& error) {
        throw base::FileError(error.what());
    }
    if (io.Aborting()) {
        if (reason) *reason = io.AbortReason();
        return false;
    }
    io.ConvertToSrgb();
    // The view is local to this call, so its bitmap can be moved out rather than copied.
    image = std::move(view.Bitmap());
    return true;
}

}  // namespace preview
