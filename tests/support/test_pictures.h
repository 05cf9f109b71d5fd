#pragma once
// Pictures made in code for tests of decoding and of pictures on screen: plain and quartered
// pictures in any format Qt writes, and the ones it cannot write — a two-frame GIF, a TGA, a
// sideways JPEG with its EXIF orientation, a PNG whose header claims a forged size.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

QByteArray encoded(const QImage& image, const char* format, int quality = -1);
QImage solid(int width, int height, QColor colour = QColor(40, 120, 90));
// Four quadrants: red, green / blue, yellow.
QImage quadrants(int width, int height);
// A PNG whose header claims `width` × `height`; its pixel data is that of a 1 × 1 picture.
QByteArray forgedPng(quint32 width, quint32 height);
// A small PNG followed by zeros up to `size` bytes (readers stop at its end chunk).
QByteArray paddedPng(qsizetype size);
// A little SVG document: a picture, but of a format that photos refuse.
QByteArray svgPicture();
// The markers of a JPEG's segments up to its scan data (0xDA).
QList<int> jpegMarkers(const QByteArray& jpeg);
// The JPEG with an EXIF segment whose orientation says the camera was held sideways (6: the
// picture must be turned 90° clockwise to stand upright).
QByteArray sideways(const QByteArray& jpeg);
// A GIF of two frames: the first red, the second blue.
QByteArray twoFrameGif(int width, int height);
// An uncompressed true-colour TGA 2.0.
QByteArray tga(const QImage& image);
