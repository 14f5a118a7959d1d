// Renders the program's SVG icon into PNG files of the sizes the icon theme wants:
//   render_icon ICON.svg SIZE:OUT.png...
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: render_icon ICON.svg SIZE:OUT.png...\n", stderr);
        // Exit code 2 means bad arguments; 1 means an unreadable SVG or a failed write.
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString target = QString::fromLocal8Bit(argv[i]);
        // Splits at the first colon, so the output path may contain colons itself:
        // "48:C:/icons/a.png" gives size 48 and "C:/icons/a.png".
        const qsizetype colon = target.indexOf(':');
        bool number = false;
        const int size = target.left(colon).toInt(&number);
        if (colon < 0 || !number || size < 1 || size > 1024) {
            std::fprintf(stderr, "render_icon: %s is not SIZE:OUT.png\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // render draws the whole picture into the painter's device, scaled to size by size pixels.
        svg.render(&painter);
        painter.end();
        if (!image.save(target.mid(colon + 1), "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(target.mid(colon + 1)));
            return 1;
        }
    }
    return 0;
}
