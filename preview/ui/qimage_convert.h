#pragma once

#include <QImage>

#include "imageops/image_buffer.h"

namespace preview {

// The buffer as Qt paints it fastest: Format_RGB32, or Format_ARGB32_Premultiplied when
// withAlpha is set and the buffer has an alpha plane. Other pixel formats go through a pf24RGB
// copy. A null image for an empty buffer.
QImage ToQImage(const imageops::TImageBuffer& image, bool withAlpha = true);

// A pf24RGB buffer, with an alpha plane when the image has an alpha channel.
imageops::TImageBuffer FromQImage(const QImage& image);

}  // namespace preview
