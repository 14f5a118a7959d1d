#pragma once

#include <memory>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/image_buffer.h"
#include "imageops/image_proc.h"

namespace imageops {

// One entry of a view's layer list.
struct TLayer {
    TImageBuffer bitmap;
    int x = 0;  // top-left corner in layer-0 pixels; may be negative
    int y = 0;
    int width = 0;  // display size; 0 = the bitmap's own
    int height = 0;
    int opacity = 255;  // whole-layer opacity, 0..255
    bool visible = true;
    TBlendOperation operation = TBlendOperation::boNormal;

    int GetWidth() const { return width != 0 ? width : bitmap.Width(); }
    int GetHeight() const { return height != 0 ? height : bitmap.Height(); }
    void Assign(const TLayer& other) { *this = other; }
};

// An image as a list of layers (layer 0 is the image) with the processor that works on the
// current layer. Used on screen through a widget and hidden by the batch and the watermark.
class TImageView {
public:
    TImageView();
    TImageView(const TImageView&) = delete;
    TImageView& operator=(const TImageView&) = delete;

    TImageProc& Proc() { return m_proc; }

    // The current layer's bitmap: what the processor works on.
    TImageBuffer& Bitmap() { return m_layers[static_cast<std::size_t>(m_current)]->bitmap; }
    const TImageBuffer& Bitmap() const { return m_layers[static_cast<std::size_t>(m_current)]->bitmap; }

    int LayersCount() const { return static_cast<int>(m_layers.size()); }
    // Throws "List index out of bounds (%d)" for an index outside the list.
    TLayer& GetLayer(int index);
    TLayer& GetCurrentLayer() { return *m_layers[static_cast<std::size_t>(m_current)]; }
    int LayersCurrent() const { return m_current; }
    void SetLayersCurrent(int index);

    int LayersAdd();
    void LayersRemove(int index);
    void LayersMove(int index, int newIndex);
    void LayersMerge(int first, int second, bool removeUpper = true);
    void LayersMergeAll();
    void Blank();

    TColor Background = clBtnFace;
    bool EnableAlphaChannel = true;
    TResampleFilter ZoomFilter = TResampleFilter::rfNone;
    void SetEnableAlphaChannel(bool enable) { EnableAlphaChannel = enable; }

private:
    // The layer's bitmap as 24-bit colour at its display size: the bitmap itself when it
    // already is, else a converted copy made in scratch.
    const TImageBuffer& DisplayBitmap(const TLayer& layer, TImageBuffer& scratch) const;

    std::vector<std::unique_ptr<TLayer>> m_layers;
    int m_current = 0;
    TImageProc m_proc;
};

}  // namespace imageops
