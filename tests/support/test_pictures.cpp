#include "support/test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace {

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

} // namespace

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Four quadrants: red, green / blue, yellow.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    painter.fillRect(0, 0, halfWidth, halfHeight, Qt::red);
    painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, Qt::green);
    painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, Qt::blue);
    painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight, Qt::yellow);
    return image;
}

QByteArray paddedPng(qsizetype size)
{
    QByteArray bytes = encoded(solid(4, 4), "png");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray svgPicture()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
           R"(<rect width="10" height="10"/></svg>)";
}

// A PNG whose header claims `width` × `height`; its pixel data is that of a 1 × 1 picture.
QByteArray forgedPng(quint32 width, quint32 height)
{
    QByteArray png = encoded(solid(1, 1), "png");
    // Signature (8), then the IHDR chunk: length (4), type (4), width, height, …, CRC.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    const quint32 crc = crc32(png.mid(12, 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

// The markers of a JPEG's segments before its scan data.
QList<int> jpegMarkers(const QByteArray& jpeg)
{
    QList<int> markers;
    if (!jpeg.startsWith("\xFF\xD8"))
        return markers;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const int marker = quint8(jpeg[at + 1]);
        markers.append(marker);
        if (marker == 0xDA)
            break;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return markers;
}

// The JPEG with an EXIF segment whose orientation says the camera was held sideways (6: the
// picture must be turned 90° clockwise to stand upright).
QByteArray sideways(const QByteArray& jpeg)
{
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12);
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    qToBigEndian(quint16(payload.size() + 2), length);
    segment += QByteArray(length, 2) + payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A GIF of two frames of `width` × `height`: the first red, the second blue. Each pixel code is
// preceded by a clear code, so the table never grows and the codes stay 3 bits wide.
QByteArray twoFrameGif(int width, int height)
{
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif += char(value & 0xFF);
        gif += char((value >> 8) & 0xFF);
    };
    word(width);
    word(height);
    gif += char(0xF1); // a global table of 4 colours
    gif += '\0';
    gif += '\0';
    gif += QByteArray("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\x00\x00\x00", 12);
    for (int colour = 0; colour < 2; ++colour) {
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 0.1 s per frame
        gif += ',';
        word(0);
        word(0);
        word(width);
        word(height);
        gif += '\0';
        gif += char(2); // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int pixel = 0; pixel < width * height; ++pixel) {
            put(4);
            put(colour);
        }
        put(5);
        if (count > 0)
            data += char(bits & 0xFF);
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += '\0';
    }
    gif += ';';
    return gif;
}

// An uncompressed true-colour TGA, top row first, with the footer of TGA 2.0 that Qt's reader asks
// for.
QByteArray tga(const QImage& image)
{
    QByteArray bytes(18, '\0');
    bytes[2] = 2;
    qToLittleEndian(quint16(image.width()), bytes.data() + 12);
    qToLittleEndian(quint16(image.height()), bytes.data() + 14);
    bytes[16] = 24;
    bytes[17] = 0x20;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bytes += char(qBlue(pixel));
            bytes += char(qGreen(pixel));
            bytes += char(qRed(pixel));
        }
    }
    bytes += QByteArray(8, '\0');
    bytes += QByteArray("TRUEVISION-XFILE.\0", 18);
    return bytes;
}

