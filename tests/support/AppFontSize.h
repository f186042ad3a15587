#pragma once
// The application's font at a given point size for one scope of a test (0
// keeps it as it is); the font before is put back at the scope's end.
#include <QApplication>
#include <QFont>

class AppFontSize
{
public:
    explicit AppFontSize(int points)
        : m_saved(QApplication::font())
    {
        if (points > 0) {
            QFont font = m_saved;
            font.setPointSize(points);
            QApplication::setFont(font);
        }
    }
    ~AppFontSize() { QApplication::setFont(m_saved); }
    AppFontSize(const AppFontSize &) = delete;
    AppFontSize &operator=(const AppFontSize &) = delete;

private:
    QFont m_saved;
};
