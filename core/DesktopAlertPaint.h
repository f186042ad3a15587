#pragma once
#include <QColor>
#include <QRect>
#include <vector>

class QPainter;

// The drawing of an alert window's background.
namespace DesktopAlertPaint {

// The colour of each row of a vertical gradient of the requested number of
// bands over height rows: k = max(2, min(bands, height)) bands of height / k
// rows each, band i coloured start + (end - start) * i / (k - 1) per channel
// (rounded to the nearest); the rows left over at the bottom take the end
// colour. Equal colours, or fewer than 2 bands, give the start colour
// throughout.
std::vector<QColor> gradientRows(const QColor &from, const QColor &to, int bands, int height);

// Fills rect with such a gradient.
void fillGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to, int bands);

struct Colors
{
    QColor captionFrom, captionTo, windowFrom, windowTo;
};

// The whole background of a window of the given client rectangle: the
// caption strip (rows 0 to 7, 8 bands), the grip of ten marks when the
// window can be dragged, the body from row 9 and a one-pixel grey frame.
void paintBackground(QPainter &painter, const QRect &client, const Colors &colors, bool grip);

}
