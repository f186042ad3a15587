#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TJvDesktopAlertButton;

// One image button that an alert creates on its window at each show: the
// picture (an index into the alert's Images), the Tag and AlarmID that the
// caller reads back from the button control in its click handler (an
// appointment identifier, a note number, a sender's name), and the handler.
class TJvDesktopAlertButtonItem
{
public:
    using ClickEvent = std::function<void(TJvDesktopAlertButton *sender)>;

    int ImageIndex = -1;
    int Tag = 0;
    QString AlarmID;
    ClickEvent OnClick;   // its sender is the button control on the window

    void Assign(const TJvDesktopAlertButtonItem &source) { *this = source; }
};

// The alert's ordered list of button items.
class TJvDesktopAlertButtons
{
public:
    TJvDesktopAlertButtons() = default;
    TJvDesktopAlertButtons(const TJvDesktopAlertButtons &) = delete;
    TJvDesktopAlertButtons &operator=(const TJvDesktopAlertButtons &) = delete;

    // Appends a new item and returns it; it lives as long as the collection
    // holds it.
    TJvDesktopAlertButtonItem *Add();
    TJvDesktopAlertButtonItem *Items(int index) const;
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Clears and copies item by item.
    void Assign(const TJvDesktopAlertButtons &source);

private:
    std::vector<std::unique_ptr<TJvDesktopAlertButtonItem>> m_items;
};
