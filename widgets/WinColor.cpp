/*
 * Shifts and masks repack three 8-bit channels, statelessly.
 */
#include "widgets/WinColor.h"

namespace WinColor {

QColor toQColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 fromQColor(const QColor &color)
{
    // Converting once here spares each channel getter converting an HSV colour itself.
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

}
