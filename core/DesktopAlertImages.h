#pragma once
#include <QList>
#include <QObject>
#include <QPixmap>

// The pictures of an alert's image buttons, by index. Buttons that show one
// of them repaint when the list changes and let go of a list that is
// destroyed.
class DesktopAlertImages : public QObject
{
    Q_OBJECT

public:
    explicit DesktopAlertImages(QObject *parent = nullptr);

    int Count() const { return int(m_images.size()); }
    // The picture at index; a null pixmap outside the list.
    QPixmap Image(int index) const;
    // Appends a picture and returns its index.
    int Add(const QPixmap &image);
    void Replace(int index, const QPixmap &image);
    void Clear();

Q_SIGNALS:
    void changed();

private:
    QList<QPixmap> m_images;
};
