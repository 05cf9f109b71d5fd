#pragma once
// Pictures in the formats the application reads with its own code, built byte by byte so a test
// controls every header field: Photoshop documents, PVR version 3 textures and OpenEXR files.

#include <QByteArray>
#include <QList>

#include <cstdint>

struct PsdDocument
{
    int version = 1; // 2: the large document format
    int mode = 3; // 0 bitmap, 1 grayscale, 2 indexed, 3 RGB, 4 CMYK, 8 duotone, 9 Lab
    int depth = 8;
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    // Each channel's whole plane, rows of (width × depth + 7) / 8 bytes.
    QList<QByteArray> planes;
    QByteArray modeData; // the palette of an indexed document
    int compression = 0; // 0 raw, 1 PackBits
    int channels = -1; // -1: as many as planes
};

QByteArray psd(const PsdDocument& document);
// A plane of width × height samples, each `sample` (big-endian, depth / 8 bytes).
QByteArray psdPlane(std::uint32_t width, std::uint32_t height, int depth, std::uint32_t sample);

struct PvrTexture
{
    QByteArray names = QByteArray("rgba", 4); // four bytes, 0 for no channel
    QByteArray bits = QByteArray("\x08\x08\x08\x08", 4);
    std::uint32_t channelType = 0;
    std::uint32_t flags = 0;
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    QByteArray metadata;
    QByteArray pixel; // repeated for every pixel
};

QByteArray pvr(const PvrTexture& texture);

enum class ExrLayout {
    scanLines, // one part of scan lines, the library's default header
    everyAttribute, // the same with one attribute of every type the library knows
    mipmappedTiles, // 2 x 2 tiles, every mipmap level
    twoParts, // two parts of scan lines, the same picture in each
    luminanceChroma, // scan lines of luminance and half-resolution chroma
};

// An OpenEXR file of one colour (linear light, premultiplied), made by the OpenEXR library, its
// chunks compressed by the library's default or stored as they are.
enum class ExrChunks { compressed, uncompressed };
QByteArray exr(int width, int height, float red, float green, float blue, float alpha = 1,
    ExrLayout layout = ExrLayout::scanLines, ExrChunks chunks = ExrChunks::compressed);
