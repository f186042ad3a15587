/*
 * Holds an alert's colours and location and reports changes to them through OnChange. The setters
 * store the new value before calling Changed, so a handler reads the current state. The system
 * colours are looked up in the application palette at each call and are not stored.
 */
#include "core/DesktopAlertSettings.h"

#include "widgets/WinColor.h"

#include <QGuiApplication>
#include <QPalette>

// Passes the object itself to the handler; with no handler set, a change is stored silently.
void TJvDesktopAlertChangePersistent::Changed()
{
    if (OnChange)
        OnChange(this);
}

TJvDesktopAlertColors::TJvDesktopAlertColors()
    : m_frame(WinColor::toQColor(0x943000)),
      m_windowFrom(WinColor::toQColor(0xFFE7CE)),
      m_windowTo(WinColor::toQColor(0xE7A67B)),
      m_captionFrom(WinColor::toQColor(0xD68652)),
      m_captionTo(WinColor::toQColor(0x944110))
{
}

// Shared by the five colour setters: an equal value returns early, so setting the same colour
// again doesn't call the handler.
void TJvDesktopAlertColors::set(QColor &field, const QColor &value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TJvDesktopAlertColors::SetFrame(const QColor &value) { set(m_frame, value); }
void TJvDesktopAlertColors::SetWindowFrom(const QColor &value) { set(m_windowFrom, value); }
void TJvDesktopAlertColors::SetWindowTo(const QColor &value) { set(m_windowTo, value); }
void TJvDesktopAlertColors::SetCaptionFrom(const QColor &value) { set(m_captionFrom, value); }
void TJvDesktopAlertColors::SetCaptionTo(const QColor &value) { set(m_captionTo, value); }

// Writes the fields directly instead of through the setters, so a handler is called once, after
// all five colours are in place, and never sees a half-copied set. The call is made even if the
// colours were equal already; only assigning an object to itself is silent.
void TJvDesktopAlertColors::Assign(const TJvDesktopAlertColors &source)
{
    if (&source == this)
        return;
    m_frame = source.m_frame;
    m_windowFrom = source.m_windowFrom;
    m_windowTo = source.m_windowTo;
    m_captionFrom = source.m_captionFrom;
    m_captionTo = source.m_captionTo;
    Changed();
}

// The desktop's caption colours are those of a selected item in the active
// and in an inactive window; the tooltip background is the palette's own.
QColor TJvDesktopAlertColors::SystemActiveCaption()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor TJvDesktopAlertColors::SystemInactiveCaption()
{
    const QPalette palette = QGuiApplication::palette();
    // The result depends on whether the two states differ. If they match, lighter(160) multiplies
    // the colour's HSV value by 1.6, and where that passes the maximum Qt lowers the saturation
    // instead, so a fully bright colour still turns paler.
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    // Most styles give both states one colour; a lighter shade keeps the
    // caption's gradient visible.
    return inactive != palette.color(QPalette::Active, QPalette::Highlight) ? inactive : inactive.lighter(160);
}

QColor TJvDesktopAlertColors::SystemInfoBackground()
{
    return QGuiApplication::palette().color(QPalette::ToolTipBase);
}

// Unlike the other location setters this one has no test for an equal value, so setting the same
// position again still calls the handler.
void TJvDesktopAlertLocation::SetPosition(TJvDesktopAlertPosition value)
{
    m_position = value;
    Changed();
}

void TJvDesktopAlertLocation::set(int &field, int value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TJvDesktopAlertLocation::SetTop(int value) { set(m_top, value); }
void TJvDesktopAlertLocation::SetLeft(int value) { set(m_left, value); }
void TJvDesktopAlertLocation::SetWidth(int value) { set(m_width, value); }
void TJvDesktopAlertLocation::SetHeight(int value) { set(m_height, value); }
