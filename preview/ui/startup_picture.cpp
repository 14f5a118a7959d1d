/*
 * Paints the start picture into a Format_RGB32 QImage with antialiasing: a dark vertical gradient,
 * two overlapping tilted photograph frames, a title and a wrapped hint. It then converts the
 * picture through FromQImage; RGB32 has no alpha channel, so the buffer gets no alpha plane.
 * DrawPhoto saves and restores the painter, so each frame's translation, rotation, clip and brush
 * leave later drawing untouched.
 */
#include "preview/ui/startup_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "preview/ui/qimage_convert.h"

namespace preview {
namespace {

// A framed photograph of hills under a sun, tilted by angle degrees around its centre.
void DrawPhoto(QPainter& painter, QPointF centre, double angle, bool withScene) {
    // restore, on both return paths, undoes the translation, rotation, clip, pen and brush set
    // below.
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    // The frame is centred on the origin, so the rotation turns it around centre.
    const QRectF frame(-52, -40, 104, 80);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(QColor(250, 250, 247));
    painter.drawRoundedRect(frame, 3, 3);
    // A 6 px border inside the frame: the scene spans 92 × 68 from (-46, -34).
    const QRectF scene = frame.adjusted(6, 6, -6, -6);
    // The back photograph is a flat grey card, and it restores the painter before the early
    // return.
    if (!withScene) {
        painter.fillRect(scene, QColor(196, 206, 214));
        painter.restore();
        return;
    }
    QLinearGradient sky(scene.topLeft(), scene.bottomLeft());
    sky.setColorAt(0, QColor(86, 154, 214));
    sky.setColorAt(1, QColor(190, 222, 240));
    painter.fillRect(scene, sky);
    // The clip keeps the sun and hills inside the border.
    painter.setClipRect(scene);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 206, 84));
    // scene.right() is 46, so the sun sits at (24, -17) with radius 9.
    painter.drawEllipse(QPointF(scene.right() - 22, scene.top() + 17), 9, 9);
    // The far hills are closed along the bottom edge, with a curved ridge rising toward the left.
    QPainterPath far;
    far.moveTo(scene.left(), scene.bottom());
    far.lineTo(scene.left(), scene.top() + 42);
    far.quadTo(scene.left() + 30, scene.top() + 18, scene.left() + 62, scene.top() + 44);
    far.lineTo(scene.right(), scene.top() + 36);
    far.lineTo(scene.right(), scene.bottom());
    painter.setBrush(QColor(72, 128, 96));
    painter.drawPath(far);
    // The near hill is a single curve from bottom left to just above bottom right, painted over
    // the far hills.
    QPainterPath near;
    near.moveTo(scene.left(), scene.bottom());
    near.quadTo(scene.left() + 50, scene.top() + 40, scene.right(), scene.bottom() - 6);
    near.lineTo(scene.right(), scene.bottom());
    painter.setBrush(QColor(104, 166, 92));
    painter.drawPath(near);
    painter.restore();
}

}  // namespace

imageops::TImageBuffer StartupPicture() {
    // QImage leaves new pixels undefined; the gradient fill below covers every one of them.
    QImage picture(kStartupPictureWidth, kStartupPictureHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient background(0, 0, 0, kStartupPictureHeight);
    background.setColorAt(0, QColor(38, 52, 70));
    background.setColorAt(1, QColor(18, 24, 34));
    painter.fillRect(picture.rect(), background);

    // The grey card goes first. The scene photograph, 10 px right and 4 px lower and tilted the
    // other way, is drawn over it.
    DrawPhoto(painter, QPointF(78, 70), -9, false);
    DrawPhoto(painter, QPointF(88, 74), 5, true);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(19);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(236, 240, 245));
    // The title band starts at y 124, below both frames. The lower reach of the front frame is
    // about 74 + 40 cos 5° + 52 sin 5° ≈ 118; the back frame reaches about 117.6.
    painter.drawText(QRect(0, 124, kStartupPictureWidth, 26), Qt::AlignCenter, QStringLiteral("Photerra"));
    QFont hint(QStringLiteral("DejaVu Sans"));
    hint.setPixelSize(10);
    painter.setFont(hint);
    painter.setPen(QColor(150, 170, 190));
    // Wraps inside a 4 px margin on each side, in a 28 px high box that gives room for two lines
    // of 10 px text.
    painter.drawText(QRect(4, 150, kStartupPictureWidth - 8, 28), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Click an image in the list to preview it"));
    // The painter has to finish before the image is read.
    painter.end();
    return FromQImage(picture);
}

}  // namespace preview
