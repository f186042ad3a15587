#pragma once
#include <QColor>

// Colours written as numbers in the desktop platform's form (0x00BBGGRR: red
// in the low byte, blue in the high byte), as settings, form descriptions and
// the splash's gradient give them. In memory the program keeps QColor.
namespace WinColor {

// 0x00BBGGRR to an opaque QColor; the top byte is ignored.
QColor toQColor(quint32 bgr);

// An opaque QColor to 0x00BBGGRR (alpha is dropped).
quint32 fromQColor(const QColor &color);

}
