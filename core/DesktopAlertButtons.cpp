/*
 * Keeps the button items in the order they were added and copies a collection by rebuilding it,
 * which ends the life of the items held before.
 */
#include "core/DesktopAlertButtons.h"

#include <stdexcept>
#include <string>

TJvDesktopAlertButtonItem *TJvDesktopAlertButtons::Add()
{
    m_items.push_back(std::make_unique<TJvDesktopAlertButtonItem>());
    return m_items.back().get();
}

TJvDesktopAlertButtonItem *TJvDesktopAlertButtons::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_items[std::size_t(index)].get();
}

void TJvDesktopAlertButtons::Assign(const TJvDesktopAlertButtons &source)
{
    // Clearing first would otherwise empty the source too.
    if (&source == this)
        return;
    m_items.clear();
    for (const auto &item : source.m_items)
        Add()->Assign(*item);
}
