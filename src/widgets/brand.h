#pragma once
// The brand: its mark and the product's name beside it.

#include <QWidget>

struct BrandOptions
{
    BrandOptions() { }
    // A white wordmark, for dark backgrounds.
    bool light = false;
    int size = 38;
    bool wordmark = true;
    int wordmarkSize = 20;
};

// The brand picture with the product name beside it, only as wide as it needs.
QWidget* brand(BrandOptions options = BrandOptions(), QWidget* parent = nullptr);
// The brand mark's picture, decoded once: the window's icon, the brand and the artwork share it.
const QPixmap& brandMark();
