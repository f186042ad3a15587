/*
 * Paints an alert's background as banded vertical gradients. gradientRows works out one colour for
 * each row, and fillGradient turns those rows into filled rectangles. paintBackground uses them
 * for the caption strip and the body, and draws the frame last so that it lies over both.
 */
#include "core/DesktopAlertPaint.h"

#include "widgets/WinColor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace DesktopAlertPaint {

namespace {

// The caller passes a last of at least 1, so the division is defined. From 0 to 255 with last = 7,
// band 3 gives 765 / 7 = 109.29, rounded to 109.
int channelAt(int start, int end, int band, int last)
{
    // Multiplied first, then divided, rounded to the nearest (halves away
    // from zero).
    return start + int(std::lround(double((end - start) * band) / double(last)));
}

}

std::vector<QColor> gradientRows(const QColor &from, const QColor &to, int bands, int height)
{
    if (height <= 0)
        return {};
    const QColor start = from.toRgb();
    const QColor end = to.toRgb();
    if (start == end || bands < 2)
        return std::vector<QColor>(std::size_t(height), start);
    // At least two bands keep k - 1 above zero. A height of 1 then gives no rows per band, and the
    // resize below supplies the single row in the end colour.
    const int k = std::max(2, std::min(bands, height));
    const int rowsPerBand = height / k;
    std::vector<QColor> rows;
    rows.reserve(std::size_t(height));
    for (int band = 0; band < k; ++band) {
        const QColor c(channelAt(start.red(), end.red(), band, k - 1),
                       channelAt(start.green(), end.green(), band, k - 1),
                       channelAt(start.blue(), end.blue(), band, k - 1));
        rows.insert(rows.end(), std::size_t(rowsPerBand), c);
    }
    // With 20 rows and 8 bands, each band takes 2 rows and the 4 left over are added here.
    rows.resize(std::size_t(height), end);
    return rows;
}

void fillGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to, int bands)
{
    const std::vector<QColor> rows = gradientRows(from, to, bands, rect.height());
    // Runs of one colour are filled as one rectangle.
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[i])
            ++j;
        painter.fillRect(QRect(rect.left(), rect.top() + int(i), rect.width(), int(j - i)), rows[i]);
        i = j;
    }
}

void paintBackground(QPainter &painter, const QRect &r, const Colors &colors, bool grip)
{
    fillGradient(painter, QRect(r.left(), r.top(), r.width(), 8), colors.captionFrom, colors.captionTo, 8);

    if (grip) {
        const QColor dark = WinColor::toQColor(0x808080);
        const QColor light = WinColor::toQColor(0xF8FCF8);
        const QColor middle = WinColor::toQColor(0xB8BCB8);
        // Ten marks 4 pixels apart span 40, so they start 20 left of the middle: from x = 80 in a
        // window 200 wide at left 0.
        int x = r.left() + r.width() / 2 - 20;
        const int y = r.top() + 3;
        for (int mark = 0; mark < 10; ++mark, x += 4) {
            painter.fillRect(QRect(x, y, 2, 2), dark);
            // The light square overlaps the dark one in a single pixel, which the next fill tones
            // down; the order of the three fills matters.
            painter.fillRect(QRect(x + 1, y + 1, 2, 2), light);
            painter.fillRect(QRect(x + 1, y + 1, 1, 1), middle);
        }
    }

    // The row below the caption strip stays as the window's background.
    const int bodyHeight = std::max(0, r.height() - 1 - 9);
    // A window 100 high has 90 body rows and one band for each. At 300 high, 290 rows make 32
    // bands of 9, and the last 2 take the end colour.
    fillGradient(painter, QRect(r.left(), r.top() + 9, r.width(), bodyHeight), colors.windowFrom, colors.windowTo,
                 bodyHeight < 255 ? bodyHeight : 32);

    painter.save();
    painter.setPen(WinColor::toQColor(0x808080));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

}
