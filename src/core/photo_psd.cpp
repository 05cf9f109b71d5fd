// Photoshop documents, version 1 (PSD) and 2 (PSB): the merged picture that Photoshop keeps after
// the layers (the "maximise compatibility" copy), raw or PackBits-compressed, in the bitmap,
// grayscale, indexed, RGB, CMYK, duotone and Lab modes at 1, 8, 16 or 32 bits a channel. Layers,
// masks and extra channels are never read: the merged picture is what the document looks like.

#include "core/byte_cursor.h"
#include "core/photo_readers.h"

#include <QList>

#include <array>
#include <bit>
#include <cmath>

namespace {

enum class Mode : std::uint16_t {
    bitmap = 0,
    grayscale = 1,
    indexed = 2,
    rgb = 3,
    cmyk = 4,
    duotone = 8,
    lab = 9,
};

struct Header
{
    bool large = false; // PSB
    int channels = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0;
    Mode mode = Mode::rgb;
};

ByteCursor cursor(QByteArrayView bytes)
{
    return ByteCursor(bytes, ByteCursor::Order::bigEndian, PhotoReaders::formatFailure);
}

int colourChannels(Mode mode)
{
    switch (mode) {
    case Mode::rgb:
    case Mode::lab:
        return 3;
    case Mode::cmyk:
        return 4;
    default:
        return 1;
    }
}

Header readHeader(ByteCursor& in)
{
    if (in.take(4) != QByteArrayView("8BPS"))
        in.failed();
    Header header;
    const std::uint16_t version = in.u16();
    if (version != 1 && version != 2)
        in.failed();
    header.large = version == 2;
    in.skip(6);
    header.channels = in.u16();
    header.height = in.u32();
    header.width = in.u32();
    header.depth = in.u16();
    const std::uint16_t mode = in.u16();
    const std::int64_t longest = header.large ? 300'000 : 30'000;
    if (header.channels < 1 || header.channels > 56 || header.width > longest
        || header.height > longest)
        in.failed();
    switch (Mode(mode)) {
    case Mode::bitmap:
        if (header.depth != 1)
            in.failed();
        break;
    case Mode::indexed:
        if (header.depth != 8)
            in.failed();
        break;
    case Mode::grayscale:
    case Mode::rgb:
        if (header.depth != 8 && header.depth != 16 && header.depth != 32)
            in.failed();
        break;
    case Mode::cmyk:
    case Mode::duotone:
    case Mode::lab:
        // Documents of 32 bits a channel, linear light, are grayscale or RGB only.
        if (header.depth != 8 && header.depth != 16)
            in.failed();
        break;
    default:
        // Multichannel documents have no colour meaning to show.
        in.failed();
    }
    header.mode = Mode(mode);
    if (header.channels < colourChannels(header.mode))
        in.failed();
    return header;
}

QSize psdSize(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    const Header header = readHeader(in);
    return QSize(int(header.width), int(header.height));
}

// PackBits: a count byte n, then n + 1 literal bytes (n < 128) or one byte repeated 257 - n times
// (n > 128); 128 is no operation. The row must come out exactly full.
void unpackBits(QByteArrayView packed, char* row, qsizetype rowBytes)
{
    qsizetype in = 0;
    qsizetype out = 0;
    while (out < rowBytes) {
        if (in >= packed.size())
            PhotoReaders::formatFailure();
        const int count = std::int8_t(packed[in++]);
        if (count >= 0) {
            const qsizetype run = count + 1;
            if (run > packed.size() - in || run > rowBytes - out)
                PhotoReaders::formatFailure();
            std::copy_n(packed.data() + in, run, row + out);
            in += run;
            out += run;
        } else if (count != -128) {
            const qsizetype run = 1 - count;
            if (in >= packed.size() || run > rowBytes - out)
                PhotoReaders::formatFailure();
            std::fill_n(row + out, run, packed[in++]);
            out += run;
        }
    }
}

// The first `count` channels' planes, each height rows of rowBytes.
QList<QByteArray> readPlanes(ByteCursor& in, const Header& header, int count, qsizetype rowBytes)
{
    const std::uint16_t compression = in.u16();
    QList<QByteArray> planes;
    if (compression == 0) {
        for (int channel = 0; channel < count; ++channel)
            planes.append(in.take(std::int64_t(rowBytes) * header.height).toByteArray());
        return planes;
    }
    if (compression != 1)
        in.failed();
    // Every channel's row lengths come first, then the rows, channel by channel.
    const int lengthSize = header.large ? 4 : 2;
    ByteCursor lengths = in;
    in.skip(std::int64_t(header.channels) * header.height * lengthSize);
    for (int channel = 0; channel < count; ++channel) {
        QByteArray plane(rowBytes * header.height, Qt::Uninitialized);
        for (std::int64_t y = 0; y < header.height; ++y) {
            const std::uint32_t length = header.large ? lengths.u32() : lengths.u16();
            unpackBits(in.take(length), plane.data() + y * rowBytes, rowBytes);
        }
        planes.append(plane);
    }
    return planes;
}

// One channel sample as 0..1. 32-bit documents hold linear light as floats; the others hold
// display values.
class Sampler
{
public:
    Sampler(const Header& header)
        : m_depth(header.depth)
        , m_rowBytes((header.width * header.depth + 7) / 8)
    { }

    qsizetype rowBytes() const { return m_rowBytes; }

    double operator()(const QByteArray& plane, qsizetype x, qsizetype y) const
    {
        const auto* row = reinterpret_cast<const std::uint8_t*>(plane.constData()) + y * m_rowBytes;
        switch (m_depth) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 8:
            return row[x] / 255.0;
        case 16:
            return (row[2 * x] << 8 | row[2 * x + 1]) / 65535.0;
        default: {
            const std::uint32_t bits = std::uint32_t(row[4 * x]) << 24
                | std::uint32_t(row[4 * x + 1]) << 16 | std::uint32_t(row[4 * x + 2]) << 8
                | row[4 * x + 3];
            const float value = std::bit_cast<float>(bits);
            return std::isfinite(value) ? std::clamp(double(value), 0.0, 1.0) : 0.0;
        }
        }
    }

    // A colour value of this depth as 0..255 on the display's curve.
    int shown(double value) const
    {
        return m_depth == 32 ? PhotoReaders::linearToSrgb(value) : int(std::lround(value * 255));
    }

private:
    int m_depth;
    qsizetype m_rowBytes;
};

// CIE L*a*b* (D50, as Photoshop keeps it) to sRGB.
QRgb labToRgb(double lightness, double a, double b)
{
    const auto inverse = [](double t) {
        return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
    };
    const double fy = (lightness + 16) / 116;
    const double x = 0.96422 * inverse(fy + a / 500);
    const double y = inverse(fy);
    const double z = 0.82521 * inverse(fy - b / 200);
    // XYZ (D50) to linear sRGB, with the Bradford adaptation to D65.
    const double red = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double green = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double blue = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    return qRgb(PhotoReaders::linearToSrgb(red), PhotoReaders::linearToSrgb(green),
        PhotoReaders::linearToSrgb(blue));
}

QImage psdDecode(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    const Header header = readHeader(in);
    if (!PhotoReaders::withinLimits(header.width, header.height))
        in.failed();
    // An indexed document's palette: 256 reds, then 256 greens, then 256 blues.
    const std::uint32_t modeDataLength = in.u32();
    const QByteArrayView modeData = in.take(modeDataLength);
    if (header.mode == Mode::indexed && modeData.size() < 768)
        in.failed();
    in.skip(in.u32()); // image resources
    in.skip(header.large ? std::int64_t(in.u64()) : std::int64_t(in.u32())); // layers and masks

    const Sampler sample(header);
    const QList<QByteArray> planes
        = readPlanes(in, header, colourChannels(header.mode), sample.rowBytes());
    QImage image(int(header.width), int(header.height), QImage::Format_RGB32);
    if (image.isNull())
        in.failed();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto value = [&](int channel) { return sample(planes[channel], x, y); };
            switch (header.mode) {
            case Mode::bitmap: {
                // A set bit is black ink.
                const int level = value(0) > 0 ? 0 : 255;
                line[x] = qRgb(level, level, level);
                break;
            }
            case Mode::grayscale:
            case Mode::duotone: {
                const int level = sample.shown(value(0));
                line[x] = qRgb(level, level, level);
                break;
            }
            case Mode::indexed: {
                const int index = int(std::lround(value(0) * 255));
                line[x] = qRgb(std::uint8_t(modeData[index]), std::uint8_t(modeData[256 + index]),
                    std::uint8_t(modeData[512 + index]));
                break;
            }
            case Mode::rgb:
                line[x]
                    = qRgb(sample.shown(value(0)), sample.shown(value(1)), sample.shown(value(2)));
                break;
            case Mode::cmyk: {
                // Stored inverted: 1 is no ink.
                const double black = value(3);
                line[x] = qRgb(int(std::lround(value(0) * black * 255)),
                    int(std::lround(value(1) * black * 255)),
                    int(std::lround(value(2) * black * 255)));
                break;
            }
            case Mode::lab:
                line[x] = labToRgb(value(0) * 100, value(1) * 255 - 128, value(2) * 255 - 128);
                break;
            }
        }
    }
    return image;
}

bool psdRecognises(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("8BPS"));
}

} // namespace

const PhotoReader psdReader{psdRecognises, psdSize, psdDecode};
