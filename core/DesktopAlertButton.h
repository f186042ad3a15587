#pragma once
#include "core/DesktopAlertTypes.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DesktopAlertImages;
class QMenu;

// The small flat button of an alert window: its close and drop-down buttons
// and the image buttons made from the alert's button items. It shows a glyph
// by its ToolType, or for abtImage a picture of its image list, and a
// highlight while the pointer is over it. The image buttons carry the Tag and
// AlarmID of their item, and keep the item's click handler apart from
// OnClick; the window runs that handler (TJvFormDesktopAlert::UserButtonClicked).
class TJvDesktopAlertButton : public QWidget
{
    Q_OBJECT

public:
    using ClickEvent = std::function<void(TJvDesktopAlertButton *sender)>;

    explicit TJvDesktopAlertButton(QWidget *parent = nullptr);   // 21 by 21

    TJvDesktopAlertButtonType ToolType() const { return m_toolType; }
    void SetToolType(TJvDesktopAlertButtonType value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    DesktopAlertImages *Images() const;
    void SetImages(DesktopAlertImages *value);
    QMenu *DropDownMenu() const;
    void SetDropDownMenu(QMenu *menu);

    int Tag = 0;
    QString AlarmID;
    ClickEvent OnClick;       // the button's own handler (close, drop-down)
    ClickEvent ItemClick;     // the handler of the button item it was made from

    bool Hovered() const { return m_hovered; }
    bool Pressed() const { return m_pressed; }

    // Clicks the button as a release of the mouse over it does.
    void Click();

Q_SIGNALS:
    void clicked(TJvDesktopAlertButton *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintGlyph(QPainter &painter);
    void paintChevron(QPainter &painter);

    TJvDesktopAlertButtonType m_toolType = abtImage;
    int m_imageIndex = -1;
    QPointer<DesktopAlertImages> m_images;
    QPointer<QMenu> m_dropDownMenu;
    QMetaObject::Connection m_imagesConnection;
    bool m_hovered = false;
    bool m_pressed = false;
};
