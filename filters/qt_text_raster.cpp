/*
 * Renders watermark text with Qt into two RGB buffers: the text in the ink colour on white, and
 * white text on black. ResolveText first turns line breaks into line separators and ampersand
 * mnemonics into underline ranges. A QTextLayout then wraps the text at the requested width and
 * keeps only whole lines that fit the height. Both buffers are painted from the same laid-out
 * lines, so their pixels line up.
 */
#include "filters/qt_text_raster.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace filters {
namespace {

using imageops::TImageBuffer;
using imageops::TRGB;

void RequireGuiApplication() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Drawing text needs the Qt GUI platform (no QGuiApplication)");
}

// The text as laid out: line breaks as Unicode line separators, mnemonic ampersands
// resolved the way Qt::TextShowMnemonic does, each marked character underlined.
struct ShownText {
    QString text;
    QList<QTextLayout::FormatRange> underlines;
};

ShownText ResolveText(const QString& raw) {
    ShownText shown;
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c == u'\r' || c == u'\n') {
            // A CR LF pair counts as one break, and a lone CR or LF gives one each.
            if (c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
            shown.text += QChar::LineSeparator;
            continue;
        }
        if (c == u'&') {
            // A lone "&" at the end is dropped.
            if (++i == raw.size()) break;
            c = raw[i];
            // For "&&", c is left as "&", which the append below adds as one literal ampersand.
            if (c != u'&' && c != u'\r' && c != u'\n') {
                // The underline starts where c is about to be appended. A high surrogate gets
                // length 2, so the whole character is marked.
                const int length = c.isHighSurrogate() && i + 1 < raw.size() ? 2 : 1;
                shown.underlines.append({static_cast<int>(shown.text.size()), length, underline});
            } else if (c != u'&') {
                --i;  // "&" before a line break marks nothing; the break still counts
                continue;
            }
        }
        shown.text += c;
    }
    return shown;
}

Qt::Alignment AlignmentOf(TextAlign align) {
    switch (align) {
        case TextAlign::Centre:
            return Qt::AlignHCenter;
        case TextAlign::Right:
            return Qt::AlignRight;
        case TextAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Reads the RGB32 scan lines as QRgb words and drops their alpha, writing one buffer row per image
// row.
TImageBuffer ToBuffer(const QImage& image) {
    TImageBuffer buffer(image.width(), image.height(), imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        TRGB* out = buffer.RgbLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = TRGB{static_cast<std::uint8_t>(qBlue(in[x])), static_cast<std::uint8_t>(qGreen(in[x])),
                          static_cast<std::uint8_t>(qRed(in[x]))};
    }
    return buffer;
}

}  // namespace

std::vector<std::string> QtTextRaster::Families() const {
    RequireGuiApplication();
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

TextPlanes QtTextRaster::Draw(const TextRequest& request, TRGB ink) const {
    RequireGuiApplication();
    // Sizes are raised to at least 1, so an empty or negative request still gives a usable font
    // and image.
    const int width = std::max(1, request.width);
    const int height = std::max(1, request.height);

    QFont font(QString::fromStdString(request.family));
    font.setPixelSize(std::max(1, request.pixelSize));
    font.setBold(request.bold);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);

    const ShownText shown = ResolveText(QString::fromStdString(request.text));
    QTextLayout layout(shown.text, font);
    QTextOption option(AlignmentOf(request.align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(shown.underlines);

    // Only whole lines are drawn: laying out stops at the first that would be cut.
    int lines = 0;
    qreal bottom = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (bottom + line.height() > height) break;
        line.setPosition(QPointF(0, bottom));
        bottom += line.height();
        ++lines;
    }
    layout.endLayout();

    // The image is only as tall as the lines kept, rounded up, and at least one row when no line
    // fits.
    const int rows = std::clamp(static_cast<int>(std::ceil(bottom)), 1, height);
    imageops::CheckImageSize(width, rows);
    // Runs twice on the same layout. A null QImage here means the allocation failed.
    const auto paint = [&](QColor paper, QColor pen) {
        QImage image(width, rows, QImage::Format_RGB32);
        if (image.isNull()) throw imageops::ImageError("Out of memory for the text of the watermark");
        image.fill(paper);
        QPainter painter(&image);
        painter.setPen(pen);
        for (int i = 0; i < lines; ++i) layout.lineAt(i).draw(&painter, QPointF(0, 0));
        painter.end();
        return ToBuffer(image);
    };
    // The second plane is white where text is drawn and black elsewhere.
    return TextPlanes{paint(Qt::white, QColor(ink.r, ink.g, ink.b)), paint(Qt::black, Qt::white)};
}

}  // namespace filters
