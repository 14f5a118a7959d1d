#include "filters/ui/fft_magnitude_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "imageops/colour_math.h"

namespace filters {
namespace {

using Complex = std::complex<double>;

// In-place radix-2 transform of n = kSpectrumSize values spaced `stride` apart.
void Fft(Complex* data, int n, int stride) {
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i * stride], data[j * stride]);
    }
    for (int length = 2; length <= n; length <<= 1) {
        const double angle = -2 * M_PI / length;
        const Complex step(std::cos(angle), std::sin(angle));
        for (int start = 0; start < n; start += length) {
            Complex w(1);
            for (int k = 0; k < length / 2; ++k) {
                Complex& a = data[(start + k) * stride];
                Complex& b = data[(start + k + length / 2) * stride];
                const Complex t = w * b;
                b = a - t;
                a += t;
                w *= step;
            }
        }
    }
}

// Log magnitudes of one channel's spectrum, centred and scaled to 0..255.
std::vector<std::uint8_t> ChannelSpectrum(std::vector<Complex> grid) {
    constexpr int n = kSpectrumSize;
    for (int y = 0; y < n; ++y) Fft(&grid[static_cast<std::size_t>(y) * n], n, 1);
    for (int x = 0; x < n; ++x) Fft(&grid[static_cast<std::size_t>(x)], n, n);
    std::vector<double> logs(grid.size());
    double largest = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) largest = std::max(largest, logs[i] = std::log1p(std::abs(grid[i])));
    std::vector<std::uint8_t> out(grid.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::size_t from =
                static_cast<std::size_t>((y + n / 2) % n) * n + static_cast<std::size_t>((x + n / 2) % n);
            out[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)] =
                largest > 0 ? static_cast<std::uint8_t>(logs[from] / largest * 255) : 0;
        }
    return out;
}

}  // namespace

QImage Spectrum(const imageops::TImageBuffer& image, bool grayScale) {
    constexpr int n = kSpectrumSize;
    QImage out(n, n, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (image.Empty() || image.PixelFormat() != imageops::TPixelFormat::pf24RGB) return out;
    std::vector<Complex> grids[3];
    for (auto& grid : grids) grid.resize(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        const imageops::TRGB* row = image.RgbLine(static_cast<int>(static_cast<long long>(y) * image.Height() / n));
        for (int x = 0; x < n; ++x) {
            const imageops::TRGB p = row[static_cast<long long>(x) * image.Width() / n];
            const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
            if (grayScale) {
                grids[0][i] = imageops::RGBToGray(p);
            } else {
                grids[0][i] = p.r;
                grids[1][i] = p.g;
                grids[2][i] = p.b;
            }
        }
    }
    const std::vector<std::uint8_t> red = ChannelSpectrum(std::move(grids[0]));
    const std::vector<std::uint8_t> green = grayScale ? red : ChannelSpectrum(std::move(grids[1]));
    const std::vector<std::uint8_t> blue = grayScale ? red : ChannelSpectrum(std::move(grids[2]));
    for (int y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
            line[x] = qRgb(red[i], green[i], blue[i]);
        }
    }
    return out;
}

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kSpectrumSize, kSpectrumSize);
    setCursor(Qt::CrossCursor);
}

void SpectrumView::SetSpectrum(QImage spectrum) {
    m_spectrum = std::move(spectrum);
    update();
}

void SpectrumView::SetSelection(int left, int top, int right, int bottom) {
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        m_selection = QRect();
    else
        m_selection = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
    update();
}

QPoint SpectrumView::ToSpectrum(QPoint p) const {
    const int side = std::max(1, std::min(width(), height()));
    return {std::clamp(p.x() * kSpectrumSize / side, 0, kSpectrumSize - 1),
            std::clamp(p.y() * kSpectrumSize / side, 0, kSpectrumSize - 1)};
}

void SpectrumView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int side = std::min(width(), height());
    painter.drawImage(QRect(0, 0, side, side), m_spectrum);
    if (m_selection.isNull()) return;
    const double k = static_cast<double>(side) / kSpectrumSize;
    painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(m_selection.left() * k, m_selection.top() * k, (m_selection.width()) * k - 1,
                            (m_selection.height()) * k - 1));
}

void SpectrumView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_anchor = ToSpectrum(event->position().toPoint());
    m_selection = QRect(m_anchor, m_anchor);
    update();
    emit SelectionChanged();
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    m_selection = QRect(m_anchor, ToSpectrum(event->position().toPoint())).normalized();
    update();
    emit SelectionChanged();
}

}  // namespace filters
