/*
 * Checks the PDF and PostScript page writers by the text they emit. Where the tools are installed,
 * it also checks them with qpdf, with fax2tiff plus ImageMagick, and with Ghostscript. WritePdf
 * fits one image to a 595 x 842 point page and centres it, writes bilevel images as CCITT G4 by
 * default, and adds a soft mask for transparency. The PostScript writers emit hex sample rows
 * after an image or colorimage operator. Text turns the written bytes into a string so they can be
 * searched.
 */
#include "codec_test_util.h"
#include "output/codecs/pdf.h"
#include "output/codecs/postscript.h"

using namespace codec_test;
using output::codecs::WriteEncapsulatedPostScript;
using output::codecs::WritePdf;
using output::codecs::WritePostScript;

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Sets only the PDF compression; used to write a bilevel image once for each kind in
// kCompressions.
output::TIOParams Pdf(output::TPdfCompression compression) {
    output::TIOParams params;
    params.PDF_COMPRESSION = compression;
    return params;
}

const output::TPdfCompression kCompressions[] = {output::TPdfCompression::Uncompressed,
                                                 output::TPdfCompression::RunLength, output::TPdfCompression::G4Fax,
                                                 output::TPdfCompression::Flate};

}  // namespace

TEST(PdfWriter, OnePageImageFittedAndCentred) {
    // 200 x 100 on 595 x 842: scale 2.975, drawn 595 x 297.5, centred vertically at 272.25.
    const std::string pdf = Text(WritePdf(Gradient(200, 100), {}));
    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    EXPECT_NE(pdf.find("/MediaBox [0 0 595 842]"), std::string::npos);
    EXPECT_NE(pdf.find("q 595 0 0 297.5 0 272.25 cm /Im0 Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    EXPECT_NE(pdf.find("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"), std::string::npos);
    EXPECT_NE(pdf.find("/Title () /Author () /Subject () /Keywords () /Creator () /Producer ()"), std::string::npos);
    EXPECT_EQ(pdf.find("/SMask"), std::string::npos);
    // A tall image: 10 x 100 fits the height, 84.2 wide, centred horizontally.
    EXPECT_NE(Text(WritePdf(Gradient(10, 100), {})).find("q 84.2 0 0 842 255.4 0 cm"), std::string::npos);

    // With no parameters, a bilevel image is written as G4 fax, shown by /K -1 in its decode
    // parameters, with BlackIs1 false.
    const std::string g4 = Text(WritePdf(Bilevel(37, 23), {}));
    EXPECT_NE(g4.find("/DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 37 "
                      "/Rows 23 /BlackIs1 false >>"),
              std::string::npos);
}

TEST(PdfWriter, QpdfAcceptsEveryKind) {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    testing_support::TempDir dir;
    TImageBuffer transparent = Gradient(30, 20);
    // Clearing one alpha value gives the image transparency, which the writer expresses as the
    // /SMask reference checked below.
    transparent.GetAlphaChannel().ScanLine(3)[4] = 0;
    std::vector<Bytes> files = {WritePdf(Gradient(37, 23), {}), WritePdf(transparent, {}),
                                WritePdf(Solid(1, 1, {}), {})};
    // One bilevel file per compression in kCompressions, so qpdf checks each stream filter the
    // writer can emit.
    for (output::TPdfCompression c : kCompressions) files.push_back(WritePdf(Bilevel(37, 23), Pdf(c)));
    EXPECT_NE(Text(files[1]).find("/SMask 7 0 R"), std::string::npos);
    for (std::size_t i = 0; i < files.size(); ++i) {
        WriteBytes(dir / "x.pdf", files[i]);
        int status = 0;
        const std::string out = RunCommand("qpdf --check " + (dir / "x.pdf").string(), &status);
        EXPECT_EQ(status, 0) << i << '\n' << out;
        EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << i << '\n' << out;
    }
}

TEST(PdfWriter, FaxG4DataDecodesToTheImage) {
    // The G4 stream, wrapped into a TIFF by libtiff's fax2tiff and read back by ImageMagick.
    if (!HaveTool("fax2tiff") || !HaveTool("convert")) GTEST_SKIP() << "fax2tiff or ImageMagick is not installed";
    const TImageBuffer source = Bilevel(77, 31);
    const std::string pdf = Text(WritePdf(source, {}));
    const std::size_t image = pdf.find("/CCITTFaxDecode");
    // The search starts after the image's filter so that the image stream's own length is read; +8
    // skips "/Length " to its number, and +7 below skips "stream\n" to the first data byte.
    const std::size_t length = pdf.find("/Length ", image) + 8;
    const std::size_t size = std::stoul(pdf.substr(length));
    const std::size_t start = pdf.find("stream\n", length) + 7;
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "x.g4", pdf.substr(start, size));
    int status = 0;
    // -X 77 supplies the row width, which the raw G4 data does not carry.
    RunCommand("fax2tiff -4 -M -X 77 -o " + (dir / "x.tif").string() + " " + (dir / "x.g4").string(), &status);
    ASSERT_EQ(status, 0);
    // fax2tiff adds a blank row for the end-of-block code: compare the rows of the image.
    const TImageBuffer decoded = ReadWithImageMagick(dir / "x.tif");
    ASSERT_EQ(decoded.Width(), 77);
    ASSERT_GE(decoded.Height(), 31);
    TImageBuffer rows(77, 31, TPixelFormat::pf24RGB);
    // Only the first 31 rows are copied, which leaves out the extra row.
    for (int y = 0; y < 31; ++y) std::copy_n(decoded.RgbLine(y), 77, rows.RgbLine(y));
    EXPECT_TRUE(SameImage(rows, Rgb(source)));
}

TEST(PostScriptWriter, HeaderBoundingBoxAndSamples) {
    const std::string eps = Text(WriteEncapsulatedPostScript(Gradient(37, 23), {}));
    EXPECT_EQ(eps.substr(0, 24), "%!PS-Adobe-3.0 EPSF-3.0\n");
    // The EPS bounding box is the image size in points, 37 x 23.
    EXPECT_NE(eps.find("\n%%BoundingBox: 0 0 37 23\n"), std::string::npos);
    // The matrix [37 0 0 -23 0 23] maps the first sample row to the top of the unit square, so
    // rows are written top first.
    EXPECT_NE(eps.find("37 23 8 [37 0 0 -23 0 23] {currentfile line readhexstring pop} false 3 colorimage\n"),
              std::string::npos);
    EXPECT_EQ(eps.substr(eps.size() - 6), "%%EOF\n");
    // The first sample row starts with the top-left pixel as red, green, blue.
    const std::size_t data = eps.find("colorimage\n") + 11;
    EXPECT_EQ(eps.substr(data, 6), "000000");
    std::size_t hexDigits = 0;
    // Counts hex digits up to "grestore": two per sample, three samples per pixel, and 37 x 23
    // pixels give 5106.
    for (std::size_t i = data; i < eps.find("grestore"); ++i)
        hexDigits += std::isxdigit(static_cast<unsigned char>(eps[i])) != 0;
    EXPECT_EQ(hexDigits, 37u * 23 * 3 * 2);

    const std::string ps = Text(WritePostScript(Bilevel(200, 100), {}));
    EXPECT_EQ(ps.substr(0, 15), "%!PS-Adobe-3.0\n");
    // A 200 x 100 image is scaled to the page width, giving 595 x 297.5 points from 272.25 to
    // 569.75; the integer box rounds outward to 272 and 570.
    EXPECT_NE(ps.find("%%BoundingBox: 0 272 595 570\n"), std::string::npos);
    EXPECT_NE(ps.find("%%HiResBoundingBox: 0 272.25 595 569.75\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 1 1\n"), std::string::npos);
    EXPECT_NE(ps.find("200 100 1 [200 0 0 -100 0 100] {currentfile line readhexstring pop} image\n"),
              std::string::npos);
}

// Ghostscript itself renders the file at one pixel per point: the picture comes back whole.
// (ImageMagick would hand it to Ghostscript too, but Debian's policy for it refuses PostScript.)
TEST(PostScriptWriter, GhostscriptRendersIt) {
    if (!HaveTool("gs")) GTEST_SKIP() << "Ghostscript is not installed";
    testing_support::TempDir dir;
    const TImageBuffer source = FewColours(37, 23);
    WriteBytes(dir / "x.eps", WriteEncapsulatedPostScript(source, {}));
    int status = -1;
    // -r72 renders one pixel per point and -dEPSCrop crops to the bounding box, so a 37 x 23 EPS
    // comes back as 37 x 23 pixels. The ppmraw output goes to standard output and is read back
    // with ReadNetpbm.
    const std::string ppm = RunCommand(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=- " + (dir / "x.eps").string(),
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(SameImage(output::codecs::ReadNetpbm(View(ppm)).image, source));
}
