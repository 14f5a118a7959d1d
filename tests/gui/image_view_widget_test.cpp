/*
 * Tests the preview code: converting the program's image buffers to and from QImage, loading image
 * files into buffers, and how ImageViewWidget fits, zooms and composes layers. Two helpers build
 * 24-bit RGB buffers whose every pixel is known in advance, so each check can compare exact values
 * after a conversion or a paint. The view tests size and show the widget before SetImage, then
 * grab it and read back the painted pixels.
 */
#include "preview/ui/image_view_widget.h"

#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "../output/icc_fixtures.h"
#include "base/ini_file.h"
#include "imageops/image_buffer.h"
#include "output/codecs/png.h"
#include "output/codecs/profile_embed.h"
#include "preview/ui/image_file_loader.h"
#include "preview/ui/qimage_convert.h"

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

// Every pixel names its place: red = x, green = y, blue = x + y.
TImageBuffer Coordinates(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    // TRGB lists blue first, as the FromQImage check shows when qRgba(10, 20, 30) reads back as
    // {30, 20, 10}. So x + y lands in blue. The callers stay at or under 100 × 100, so x + y never
    // passes 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] =
                TRGB{static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
    return image;
}

// Fills every pixel with one colour, for tests where only geometry, fitting or blending matters.
TImageBuffer Solid(int width, int height, TRGB colour) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.RgbLine(y)[x] = colour;
    return image;
}

}  // namespace

class ImageViewWidgetTest : public QObject {
    Q_OBJECT
private slots:
    // Only width × 3 bytes of each row are compared, so any padding at the end of a row is
    // ignored.
    void conversionKeepsChannelOrderAndPlace() {
        for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(3, 11)}) {
            const TImageBuffer image = Coordinates(size.width(), size.height());
            const QImage shown = preview::ToQImage(image);
            QCOMPARE(shown.format(), QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) QCOMPARE(shown.pixel(x, y), qRgb(x, y, x + y));
            const TImageBuffer back = preview::FromQImage(shown);
            QCOMPARE(back.PixelFormat(), TPixelFormat::pf24RGB);
            QVERIFY(!back.HasAlphaChannel());
            for (int y = 0; y < size.height(); ++y)
                QCOMPARE(std::memcmp(back.ScanLine(y), image.ScanLine(y), static_cast<std::size_t>(size.width()) * 3),
                         0);
        }
    }

    void conversionCarriesAlpha() {
        TImageBuffer image = Solid(2, 1, TRGB{40, 80, 200});
        TImageBuffer& alpha = image.GetAlphaChannel();
        alpha.ScanLine(0)[0] = 128;
        alpha.ScanLine(0)[1] = 0;
        // Pixel 0 is half covered and pixel 1 is clear, so the alpha plane is marked as not full.
        alpha.SetFull(false);
        const QImage shown = preview::ToQImage(image);
        QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.pixel(0, 0), qRgba(100, 40, 20, 128));  // 200 × 128 / 255 rounded, and so on
        QCOMPARE(qAlpha(shown.pixel(1, 0)), 0);
        // Even with a partial alpha plane, passing false gives an opaque RGB32 image.
        QCOMPARE(preview::ToQImage(image, false).format(), QImage::Format_RGB32);

        // Straight ARGB32 comes back as colour plus a separate alpha plane that is not marked
        // full. Blue 30, green 20 and red 10 appear in TRGB's blue-first order.
        QImage straight(1, 1, QImage::Format_ARGB32);
        straight.setPixel(0, 0, qRgba(10, 20, 30, 77));
        const TImageBuffer read = preview::FromQImage(straight);
        QVERIFY(read.HasAlphaChannel());
        QCOMPARE(read.AlphaChannel()->ScanLine(0)[0], std::uint8_t(77));
        QCOMPARE(read.RgbLine(0)[0], (TRGB{30, 20, 10}));
        QVERIFY(!read.AlphaChannel()->Full());
    }

    // A one-channel pf8g level of 99 becomes equal red, green and blue. A default, empty buffer
    // gives a null QImage.
    void otherPixelFormatsShowAsColour() {
        TImageBuffer grey(2, 2, TPixelFormat::pf8g);
        grey.ScanLine(1)[1] = 99;
        QCOMPARE(preview::ToQImage(grey).pixel(1, 1), qRgb(99, 99, 99));
        QVERIFY(preview::ToQImage(TImageBuffer()).isNull());
    }

    // A PNG with alpha 64 loads as 24-bit RGB plus its own alpha plane, checked at pixel (2, 1).
    void loaderReadsTheFileOrSaysWhy() {
        QTemporaryDir dir;
        const std::string png = dir.filePath("a.png").toStdString();
        QImage source(3, 2, QImage::Format_ARGB32);
        source.fill(qRgba(255, 0, 0, 64));
        QVERIFY(source.save(QString::fromStdString(png)));
        TImageBuffer image;
        QVERIFY(preview::LoadImageFile(png, image));
        QCOMPARE(image.Width(), 3);
        QCOMPARE(image.PixelFormat(), TPixelFormat::pf24RGB);
        QVERIFY(image.HasAlphaChannel());
        QCOMPARE(image.AlphaChannel()->ScanLine(1)[2], std::uint8_t(64));

        // In sRGB, as the thumbnails are: a linear grey's middle level is sRGB's 188.
        const std::string grey = dir.filePath("grey.png").toStdString();
        // One sample per pixel makes the PNG grey. The embedded linear profile must be converted
        // on load, and each channel may be off by one from 188.
        output::TIOParams greyFile;
        greyFile.SAMPLESPERPIXEL = 1;
        output::codecs::Bytes file = output::codecs::WritePng(Solid(4, 4, TRGB{128, 128, 128}), greyFile);
        QVERIFY(output::codecs::EmbedProfile(output::codecs::WritePng, file,
                                             icc_fixtures::GreyProfile(1.0, "Linear grey")));
        std::ofstream(grey, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        QVERIFY(preview::LoadImageFile(grey, image));
        const TRGB shown = image.RgbLine(2)[2];
        for (const int channel : {shown.r, shown.g, shown.b}) QVERIFY(std::abs(channel - 188) <= 1);

        // Content that does not decode makes the loader return false and leave the buffer empty. A
        // missing file instead throws base::FileError naming the path and the system's reason.
        const std::string garbage = dir.filePath("b.png").toStdString();
        std::ofstream(garbage) << "no image here";
        QVERIFY(!preview::LoadImageFile(garbage, image));
        QVERIFY(image.Empty());

        const std::string missing = dir.filePath("c.png").toStdString();
        try {
            preview::LoadImageFile(missing, image);
            QFAIL("a missing file must throw");
        } catch (const base::FileError& error) {
            QCOMPARE(QString(error.what()),
                     QString::fromStdString("Cannot open file \"" + missing + "\". No such file or directory"));
        }
    }

    void fitShowsTheWholeImageCentredOnBlack() {
        preview::ImageViewWidget view;
        // With both scroll bars off, the whole 186 × 134 is the viewport. The 400 × 100 picture
        // fits to 186 × 46.5, centred on row 67, leaving black bands above and below.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(186, 134);
        view.show();
        view.SetImage(Solid(400, 100, TRGB{0, 255, 0}));
        QCOMPARE(view.Zoom(), 46.5);  // 186 / 400
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixelColor(93, 67), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(93, 5), QColor(Qt::black));  // letterbox above
        QCOMPARE(shot.pixelColor(93, 128), QColor(Qt::black));

        // Fit takes the smaller ratio, 134 / 1, so the zoom is 13400 percent. TRGB's blue-first
        // order makes {0, 0, 255} pure red.
        view.SetImage(Solid(1, 1, TRGB{0, 0, 255}));  // a single pixel is enlarged to fit
        QCOMPARE(view.Zoom(), 13400.0);
        QCOMPARE(view.grab().toImage().pixelColor(93, 67), QColor(Qt::red));
    }

    // A fitted picture needs no scroll bar, even where the fitted scale times the side lands
    // a hair above the widget's size.
    void fitLeavesNoScrollRange() {
        // Each pair is the widget's size, then the picture's size. The scroll bar policy is left
        // as it is, so any leftover range would show as a maximum above zero.
        const std::pair<QSize, QSize> cases[] = {
            {{102, 200}, {1200, 800}}, {{109, 200}, {800, 600}}, {{300, 105}, {6000, 6000}}};
        for (const auto& [widget, picture] : cases) {
            preview::ImageViewWidget view;
            view.resize(widget);
            view.show();
            view.SetImage(Solid(picture.width(), picture.height(), TRGB{0, 255, 0}));
            QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
            QCOMPARE(view.verticalScrollBar()->maximum(), 0);
        }
    }

    void zoomAndWheelKeepThePointUnderThePointer() {
        preview::ImageViewWidget view;
        view.resize(200, 200);
        view.show();
        view.SetImage(Coordinates(100, 100));
        // The zoom stays fitted, so the wheel check below compares against the fitted scale.
        view.SetZoom(0);
        QVERIFY(view.AutoFit());  // a zoom of 0 or less is ignored

        // Without mouse interaction the wheel does not zoom.
        QWheelEvent notch(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double fitted = view.Zoom();
        QApplication::sendEvent(view.viewport(), &notch);
        QCOMPARE(view.Zoom(), fitted);

        // Once mouse interaction is on, one 120-unit notch multiplies the zoom by 1.2, taking 400
        // to 480.
        view.SetMouseInteraction(true);
        view.SetZoom(400);
        QVERIFY(!view.AutoFit());
        const QPoint pointer(120, 80);
        // Red is the source x and green the source y, so the colour under the pointer names the
        // source pixel there.
        const QColor before = view.grab().toImage().pixelColor(pointer);
        QWheelEvent zoomIn(QPointF(pointer), view.mapToGlobal(QPointF(pointer)), {}, QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &zoomIn);
        QVERIFY(std::abs(view.Zoom() - 480.0) < 1e-9);
        const QColor after = view.grab().toImage().pixelColor(pointer);
        // The same source pixel (red = x, green = y) stays under the pointer, give or take one.
        QVERIFY2(std::abs(before.red() - after.red()) <= 1 && std::abs(before.green() - after.green()) <= 1,
                 qPrintable(QString("%1,%2 became %3,%4")
                                .arg(before.red())
                                .arg(before.green())
                                .arg(after.red())
                                .arg(after.green())));
    }

    void layersAreComposedForDisplay() {
        preview::ImageViewWidget view;
        view.resize(40, 20);
        view.show();
        // At 40 × 20 the picture fits its widget exactly, giving a zoom of 100.
        view.SetImage(Solid(40, 20, TRGB{0, 0, 200}));
        view.View().LayersAdd();
        imageops::TLayer& top = view.View().GetLayer(1);
        // TRGB's blue-first order makes the base {0, 0, 200} read as red 200 and this layer as
        // blue 200. At opacity 128 over the base, the overlap mixes to about 100 of each.
        top.bitmap = Solid(10, 10, TRGB{200, 0, 0});
        top.x = 30;
        top.y = 10;
        top.opacity = 128;
        // The layer was edited in place through a reference, so the view is told with ImageChanged
        // before the grab.
        view.ImageChanged();
        QCOMPARE(view.Zoom(), 100.0);
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixelColor(5, 5), QColor(200, 0, 0));
        const QColor mixed = shot.pixelColor(35, 15);
        QVERIFY2(std::abs(mixed.red() - 100) <= 2 && std::abs(mixed.blue() - 100) <= 2,
                 qPrintable(QString("%1 %2").arg(mixed.red()).arg(mixed.blue())));
    }
};

QTEST_MAIN(ImageViewWidgetTest)
#include "image_view_widget_test.moc"
