#pragma once
#include <QPixmap>

// The product's picture, as the splash and the about box show it: a white
// ring with the product's initial, size pixels square.
QPixmap productEmblem(int size);
