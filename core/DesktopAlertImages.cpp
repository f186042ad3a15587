/*
 * Stores pictures by index and emits changed after each alteration, so that connected buttons
 * repaint.
 */
#include "core/DesktopAlertImages.h"

DesktopAlertImages::DesktopAlertImages(QObject *parent) : QObject(parent) {}

QPixmap DesktopAlertImages::Image(int index) const
{
    return index >= 0 && index < Count() ? m_images.at(index) : QPixmap();
}

int DesktopAlertImages::Add(const QPixmap &image)
{
    m_images.append(image);
    Q_EMIT changed();
    return Count() - 1;
}

void DesktopAlertImages::Replace(int index, const QPixmap &image)
{
    if (index < 0 || index >= Count())
        return;
    m_images[index] = image;
    Q_EMIT changed();
}

void DesktopAlertImages::Clear()
{
    // An empty list stays as it is, so no signal is sent and no button repaints needlessly.
    if (m_images.isEmpty())
        return;
    m_images.clear();
    Q_EMIT changed();
}
