#pragma once
#include "core/DesktopAlertTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class TJvFormDesktopAlert;

// The alert windows open at one corner of the screen, stacked from the
// corner outwards: entry 0 is the one nearest the corner. An entry may be
// empty (a closed window whose place another still holds because the pointer
// rested on it). One shared stack serves every alert that has no stack of
// its own.
class TJvDesktopAlertStack : public QObject
{
    Q_OBJECT

public:
    explicit TJvDesktopAlertStack(QObject *owner = nullptr);
    ~TJvDesktopAlertStack() override;

    // The program's shared stack, made on first use and freed with the
    // application.
    static TJvDesktopAlertStack *Shared();

    TJvDesktopAlertPosition Position() const { return m_position; }
    void SetPosition(TJvDesktopAlertPosition value);

    // Appends the window and lays the stack out.
    void Add(TJvFormDesktopAlert *window);
    // Empties the window's entry, moves each later window that the pointer is
    // not over down into the nearest empty entry below it, drops the empty
    // entries at the end and lays the stack out. A window not in the list,
    // or null, is ignored.
    void Remove(TJvFormDesktopAlert *window);
    // Moves the visible windows to their places from the corner of the work
    // area. Only the corner positions lay out; a window under the pointer or
    // shown at another position stays where it is (the latter takes no
    // place either).
    void UpdatePositions();

    int Count() const { return int(m_items.size()); }
    TJvFormDesktopAlert *Items(int index) const;

    // The desktop's work area: the primary screen's available area.
    static QRect WorkArea();

private:
    TJvDesktopAlertPosition m_position = dapBottomRight;
    QList<QPointer<TJvFormDesktopAlert>> m_items;
};
