#pragma once
// Our own readers for the picture formats Qt has no plug-in for here: Photoshop documents (their
// merged picture), OpenEXR (its first part, through the OpenEXR library) and PVR version 3 (its
// uncompressed layouts); and for the TGA files Qt's plug-in refuses (no closing signature, runs,
// colour maps). Each reads the header alone first, so the caller can hold a picture to
// the byte and pixel limits before a pixel is decoded; each fails with ApiFailure "photo_format".

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <cstdint>

struct PhotoReader
{
    // Whether the bytes begin as this format's files do; nothing else is read.
    bool (*recognises)(QByteArrayView bytes);
    // The picture's size from its header alone.
    QSize (*size)(QByteArrayView bytes);
    // The first picture, upright, with nothing of the file but its pixels. It allocates nothing
    // larger than the size above allows, and refuses a size over the pixel limit itself too.
    QImage (*decode)(QByteArrayView bytes);
};

extern const PhotoReader psdReader;
extern const PhotoReader exrReader;
extern const PhotoReader pvrReader;
extern const PhotoReader tgaReader;

namespace PhotoReaders {
// The failure every reader gives for a file it cannot read.
[[noreturn]] void formatFailure();
// Whether a header's size may be decoded: both sides positive, at most the pixel limit.
bool withinLimits(std::int64_t width, std::int64_t height);
// A linear light value (0..1, clamped) in the sRGB curve, as 0..255.
int linearToSrgb(double value);
} // namespace PhotoReaders
