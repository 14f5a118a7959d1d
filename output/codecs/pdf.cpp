/*
 * Writes a single-page PDF that shows the image as an image XObject. WritePdf first gathers raw
 * samples row by row and picks a filter and colour space. It then computes where the image sits on
 * the page and hands numbered objects to PdfFile. PdfFile appends each object, records its byte
 * offset, and in Finish writes the cross-reference table and trailer from those offsets. The
 * objects are 1 catalog, 2 page tree, 3 page, 4 image, 5 content stream and 6 document
 * information, plus 7, a soft mask, when the image has transparency.
 */
#include "output/codecs/pdf.h"

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/fax_g4.h"
#include "output/codecs/packbits.h"
#include "output/codecs/page_layout.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

// Compresses at zlib level 6 into a buffer of compressBound size, shrinks the buffer to the bytes
// actually produced, and throws on any zlib failure.
Bytes Deflate(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
        throw DecodeError("Cannot compress the PDF image data");
    out.resize(size);
    return out;
}

// Collects numbered objects and writes the cross-reference table at the end.
class PdfFile {
public:
    // The second line is a comment of bytes above 127, which marks the file as binary.
    PdfFile() { PutText(m_bytes, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"); }

    void Object(int number, const std::string& body) {
        Start(number);
        PutText(m_bytes, body + "\nendobj\n");
    }
    // /Length is taken from the data size, so the dictionary text passed in must not hold its own
    // length.
    void Stream(int number, const std::string& dictionary, const Bytes& data) {
        Start(number);
        PutText(m_bytes, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        PutText(m_bytes, "\nendstream\nendobj\n");
    }
    // The xref offset is taken before the table is written, because startxref must point at it.
    // Entry 0 heads the free list. Each entry is exactly 20 bytes (10 digits, space, 5 digits,
    // space, n, space, newline), and entry holds those 20 characters plus the terminator. The
    // bytes are moved out, so the object is spent afterwards.
    Bytes Finish(int root, int info) {
        const std::size_t xref = m_bytes.size();
        PutText(m_bytes, "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
        for (std::size_t offset : m_offsets) {
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            PutText(m_bytes, entry);
        }
        PutText(m_bytes, "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " +
                             std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
                             std::to_string(xref) + "\n%%EOF\n");
        return std::move(m_bytes);
    }

private:
    void Start(int number) {
        // Objects are numbered from 1, and slot number − 1 holds the offset; the vector grows to
        // fit the highest number seen, and any gaps keep offset 0.
        if (static_cast<int>(m_offsets.size()) < number) m_offsets.resize(number);
        m_offsets[number - 1] = m_bytes.size();
        PutText(m_bytes, std::to_string(number) + " 0 obj\n");
    }

    Bytes m_bytes;
    std::vector<std::size_t> m_offsets;
};

}  // namespace

Bytes WritePdf(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    const bool bilevel = image.PixelFormat() == TPixelFormat::pf1g;
    const bool softMask = !bilevel && HasTransparency(image);
    RowProgress report(progress, height);

    // Raw samples, rows top to bottom.
    Bytes samples;
    // A bilevel row packs 8 pixels per byte (width 10 gives 2 bytes); an RGB row takes 3 bytes per
    // pixel.
    const std::size_t rowBytes = bilevel ? (width + 7) / 8 : static_cast<std::size_t>(width) * 3;
    samples.resize(rowBytes * height);
    std::vector<TRGB> rgb(width);
    for (int y = 0; y < height; ++y) {
        PageSampleRow(image, y, rgb.data(), samples.data() + rowBytes * y);  // DeviceGray 1 bit or DeviceRGB
        report(y + 1);
    }

    std::string dictionary =
        "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height);
    Bytes data;
    if (bilevel) {
        dictionary += " /ColorSpace /DeviceGray /BitsPerComponent 1";
        switch (params.PDF_COMPRESSION) {
            case TPdfCompression::Uncompressed:
                data = std::move(samples);
                break;
            case TPdfCompression::RunLength:
                // Each row is packed on its own, then one byte of 128 ends the run-length data.
                for (int y = 0; y < height; ++y) PackBits({samples.data() + rowBytes * y, rowBytes}, data);
                data.push_back(128);  // end of data
                dictionary += " /Filter /RunLengthDecode";
                break;
            case TPdfCompression::Flate:
                data = Deflate(samples);
                dictionary += " /Filter /FlateDecode";
                break;
            case TPdfCompression::G4Fax:
                // Coded from the image itself rather than from samples. /K -1 selects pure
                // two-dimensional (Group 4) coding, and /BlackIs1 false means 0 bits are black.
                data = EncodeFaxG4(image);
                dictionary += " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(width) +
                              " /Rows " + std::to_string(height) + " /BlackIs1 false >>";
                break;
        }
    } else {
        dictionary += " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        data = Deflate(samples);
        // Refers to object 7, which is written below only when softMask is set.
        if (softMask) dictionary += " /SMask 7 0 R";
    }

    const PagePlacement place = FitOnPage(width, height, params.PDF_PAPERWIDTH, params.PDF_PAPERHEIGHT);
    // The content saves the graphics state, maps the unit square onto the placed rectangle with
    // cm, paints /Im0 and restores the state.
    const std::string content = "q " + PageNumber(place.width) + " 0 0 " + PageNumber(place.height) + " " +
                                PageNumber(place.x) + " " + PageNumber(place.y) + " cm /Im0 Do Q\n";

    PdfFile pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + PageNumber(params.PDF_PAPERWIDTH) + " " +
                      PageNumber(params.PDF_PAPERHEIGHT) +
                      "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(4, dictionary, data);
    // An empty dictionary gets only its /Length entry.
    pdf.Stream(5, "", Bytes(content.begin(), content.end()));
    pdf.Object(6, "<< /Title () /Author () /Subject () /Keywords () /Creator () /Producer () >>");
    if (softMask) {
        // One 8-bit grey sample per pixel, copied row by row from the alpha plane and Flate coded.
        Bytes alpha(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(image.AlphaChannel()->ScanLine(y), width, alpha.data() + static_cast<std::size_t>(width) * y);
        pdf.Stream(7,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                       std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                   Deflate(alpha));
    }
    // The trailer names object 1 as the root and object 6 as the information dictionary.
    return pdf.Finish(1, 6);
}

}  // namespace output::codecs
