#pragma once
#include "core/DesktopAlertTypes.h"

#include <QColor>
#include <functional>

// The property sets of a desktop alert that tell their owner of a change:
// its colours and its location. Each holds one change notification, which
// the setters fire with the changed set.
class TJvDesktopAlertChangePersistent
{
public:
    using ChangeEvent = std::function<void(TJvDesktopAlertChangePersistent *changed)>;

    virtual ~TJvDesktopAlertChangePersistent() = default;
    ChangeEvent OnChange;

protected:
    void Changed();
};

// The five colours of an alert window. They take effect at the next show.
class TJvDesktopAlertColors : public TJvDesktopAlertChangePersistent
{
public:
    TJvDesktopAlertColors();

    QColor Frame() const { return m_frame; }
    QColor WindowFrom() const { return m_windowFrom; }
    QColor WindowTo() const { return m_windowTo; }
    QColor CaptionFrom() const { return m_captionFrom; }
    QColor CaptionTo() const { return m_captionTo; }

    // Each stores a different value and fires the change notification; an
    // equal value does nothing.
    void SetFrame(const QColor &value);
    void SetWindowFrom(const QColor &value);
    void SetWindowTo(const QColor &value);
    void SetCaptionFrom(const QColor &value);
    void SetCaptionTo(const QColor &value);

    // Copies all five and fires the notification once.
    void Assign(const TJvDesktopAlertColors &source);

    // The desktop's own colours that the program's alerts use.
    static QColor SystemActiveCaption();
    static QColor SystemInactiveCaption();
    static QColor SystemInfoBackground();   // the tooltip background

private:
    void set(QColor &field, const QColor &value);

    QColor m_frame, m_windowFrom, m_windowTo, m_captionFrom, m_captionTo;
};

// Where an alert stands and how large it is. Width and Height 0 mean 329 and
// 76; Left and Top are the screen position used by dapCustom.
class TJvDesktopAlertLocation : public TJvDesktopAlertChangePersistent
{
public:
    static constexpr int DefaultWidth = 329;
    static constexpr int DefaultHeight = 76;

    TJvDesktopAlertPosition Position() const { return m_position; }
    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool AlwaysResetPosition() const { return m_alwaysResetPosition; }

    // Stores the position and fires the change notification, always.
    void SetPosition(TJvDesktopAlertPosition value);
    // These fire the notification only for a different value.
    void SetTop(int value);
    void SetLeft(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetAlwaysResetPosition(bool value) { m_alwaysResetPosition = value; }

    // The window's size: Width or 329, Height or 76.
    int EffectiveWidth() const { return m_width != 0 ? m_width : DefaultWidth; }
    int EffectiveHeight() const { return m_height != 0 ? m_height : DefaultHeight; }

private:
    void set(int &field, int value);

    TJvDesktopAlertPosition m_position = dapBottomRight;
    int m_top = 0;
    int m_left = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_alwaysResetPosition = true;
};
