// PVR version 3 textures in their uncompressed layouts: up to four channels named r, g, b, a,
// l (luminance), i (intensity) or x (padding), each of its own width in bits. Channels whose
// widths are whole bytes follow one another, each a little-endian number; narrower ones are packed
// into one little-endian word, the first channel in its highest bits (r5g6b5, r4g4b4a4, …). The
// first picture is the top mip level of the first surface, face and depth slice. Block-compressed
// layouts are not read.

#include "core/byte_cursor.h"
#include "core/photo_readers.h"

#include <QList>

#include <bit>
#include <cmath>

namespace {

// The file's first four bytes, 50 56 52 03, read as a little-endian word, so this is the same test
// pvrRecognises makes on the raw bytes.
constexpr std::uint32_t version3 = 0x03525650; // "PVR", 3
// Bit of the header's flags saying that colour is already multiplied by alpha; pvrDecode picks the
// image format by it.
constexpr std::uint32_t premultiplied = 0x02;

// The integer types listed are decoded alike, each sample divided by the largest value its width
// holds. A number not listed, such as 1, makes readHeader fail.
enum ChannelType : std::uint32_t {
    unsignedByteNorm = 0,
    unsignedByte = 2,
    unsignedShortNorm = 4,
    unsignedShort = 6,
    unsignedIntegerNorm = 8,
    unsignedInteger = 10,
    signedFloat = 12,
    unsignedFloat = 13,
};

struct Channel
{
    char name = 0;
    int bits = 0;
};

struct Header
{
    std::uint32_t flags = 0;
    QList<Channel> channels;
    int bitsPerPixel = 0;
    bool floats = false;
    // Narrower channels share one word.
    bool packed = false;
    // Sizes are kept in 64 bits so that an unsigned header value above INT32_MAX stays positive
    // until the range check, and so that pvrDecode multiplies its byte count in 64 bits.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t metadataSize = 0;
};

ByteCursor cursor(QByteArrayView bytes)
{
    return ByteCursor(bytes, ByteCursor::Order::littleEndian, PhotoReaders::formatFailure);
}

Header readHeader(ByteCursor& in)
{
    if (in.u32() != version3)
        in.failed();
    Header header;
    header.flags = in.u32();
    // Four names come first, then four widths in the same order: r, g, b, 0 with 5, 6, 5, 0 makes
    // three channels and 16 bits a pixel.
    const QByteArrayView names = in.take(4);
    const QByteArrayView widths = in.take(4);
    // A pixel format whose channel part is zero names a block-compressed layout.
    if (names == QByteArrayView("\0\0\0\0", 4))
        in.failed();
    for (int i = 0; i < 4; ++i) {
        const char name = names[i];
        const int bits = std::uint8_t(widths[i]);
        // Only a slot with neither name nor width is unused; one with just a name or just a width
        // goes on to fail the next check.
        if (name == 0 && bits == 0)
            continue;
        if (!QByteArrayView("rgbalix").contains(name) || bits < 1 || bits > 32)
            in.failed();
        header.channels.append(Channel{name, bits});
        header.bitsPerPixel += bits;
    }
    // pvrDecode steps from pixel to pixel in whole bytes, so r5g5b5 (15 bits) is refused while
    // r5g5b5a1 (16) passes.
    if (header.channels.isEmpty() || header.bitsPerPixel % 8 != 0)
        in.failed();
    in.u32(); // colour space: integer samples are shown as stored, floats as linear light
    switch (in.u32()) {
    case unsignedByteNorm:
    case unsignedByte:
    case unsignedShortNorm:
    case unsignedShort:
    case unsignedIntegerNorm:
    case unsignedInteger:
        break;
    case signedFloat:
    case unsignedFloat:
        header.floats = true;
        // readPixel reinterprets exactly 32 bits as a float, so 16-bit floats are refused here.
        for (const Channel& channel : header.channels) {
            if (channel.bits != 32)
                in.failed();
        }
        break;
    default:
        in.failed();
    }
    // The header stores height before width.
    header.height = in.u32();
    header.width = in.u32();
    const std::uint32_t depth = in.u32();
    const std::uint32_t surfaces = in.u32();
    const std::uint32_t faces = in.u32();
    in.u32(); // mip levels: the first is the whole picture
    header.metadataSize = in.u32();
    // Depth, surfaces and faces need only be non-zero, since just the first picture is read. The
    // upper bound keeps the later casts to int exact.
    if (depth < 1 || surfaces < 1 || faces < 1 || header.width < 1 || header.height < 1
        || header.width > INT32_MAX || header.height > INT32_MAX)
        in.failed();
    // A single channel of uneven width makes the whole pixel packed, even if others are whole
    // bytes: r10g10b10a2 is one 32-bit word.
    header.packed = std::any_of(header.channels.cbegin(), header.channels.cend(),
        [](const Channel& channel) { return channel.bits % 8 != 0; });
    if (header.packed && header.bitsPerPixel > 32)
        in.failed();
    return header;
}

// Checks the header but not the pixel limit, which pvrDecode applies for itself.
QSize pvrSize(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    const Header header = readHeader(in);
    return QSize(int(header.width), int(header.height));
}

// Goes from the last byte to the first so that the last ends up highest: bytes 34 12 give 0x1234.
// Callers pass a count of at most 4, well within the 64-bit result.
std::uint64_t littleEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// One pixel's channels, each as 0..1, in the header's order.
void readPixel(const Header& header, const std::uint8_t* pixel, double* values)
{
    if (!header.packed) {
        for (const Channel& channel : header.channels) {
            const int size = channel.bits / 8;
            const std::uint64_t raw = littleEndian(pixel, size);
            if (header.floats) {
                // NaN and infinities become 0, and finite values outside 0..1 are clamped.
                const float value = std::bit_cast<float>(std::uint32_t(raw));
                *values++ = std::isfinite(value) ? std::clamp(double(value), 0.0, 1.0) : 0.0;
            } else {
                *values++ = double(raw) / double((std::uint64_t(1) << channel.bits) - 1);
            }
            pixel += size;
        }
        return;
    }
    const std::uint64_t word = littleEndian(pixel, header.bitsPerPixel / 8);
    // Starts above the top channel and drops by each width in turn. For r5g6b5 and the word 0xF81F
    // the shifts are 11, 5 and 0, giving 31/31, 0/63 and 31/31, which is magenta. Padding must be
    // walked too, or the channels after it would be read from the wrong bits.
    int shift = header.bitsPerPixel;
    for (const Channel& channel : header.channels) {
        shift -= channel.bits;
        const std::uint64_t most = (std::uint64_t(1) << channel.bits) - 1;
        *values++ = double((word >> shift) & most) / double(most);
    }
}

QImage pvrDecode(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    const Header header = readHeader(in);
    if (!PhotoReaders::withinLimits(header.width, header.height))
        in.failed();
    in.skip(header.metadataSize);
    const std::int64_t pixelBytes = header.bitsPerPixel / 8;
    // The limit check above keeps this product small, as a pixel has at most four 32-bit channels,
    // or 16 bytes. Later mip levels, surfaces, faces and slices stay unread.
    const QByteArrayView data = in.take(pixelBytes * header.width * header.height);

    const bool premultipliedAlpha = header.flags & premultiplied;
    QImage image(int(header.width), int(header.height),
        premultipliedAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (image.isNull())
        in.failed();
    // Float samples are linear light and go through the sRGB curve, so 0.5 shows as 188; an
    // integer sample worth 0.5 is only scaled, to 128. Alpha does not pass through here, as it is
    // not light.
    const auto shown = [&](double value) {
        return header.floats ? PhotoReaders::linearToSrgb(value) : int(std::lround(value * 255));
    };
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(data.data());
    // Four is the most channels readHeader can collect.
    double values[4];
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The pixel pointer runs on from row to row because the stored rows have no padding, while
        // scanLine finds each row of the image.
        for (int x = 0; x < image.width(); ++x, pixel += pixelBytes) {
            readPixel(header, pixel, values);
            // Channels the format lacks keep these values: missing colours are black and missing
            // alpha is opaque.
            int red = 0, green = 0, blue = 0, alpha = 255;
            for (qsizetype c = 0; c < header.channels.size(); ++c) {
                switch (header.channels[c].name) {
                case 'r':
                    red = shown(values[c]);
                    break;
                case 'g':
                    green = shown(values[c]);
                    break;
                case 'b':
                    blue = shown(values[c]);
                    break;
                case 'a':
                    alpha = int(std::lround(values[c] * 255));
                    break;
                case 'l':
                    red = green = blue = shown(values[c]);
                    break;
                case 'i':
                    // Intensity stands for colour and alpha together, but only the colour takes
                    // the curve.
                    red = green = blue = shown(values[c]);
                    alpha = int(std::lround(values[c] * 255));
                    break;
                default:
                    break;
                }
            }
            // A premultiplied image needs every colour to be at most its alpha. The curve can
            // break that: linear 0.5 with alpha 0.5 gives 188 over 128, which is cut to 128.
            if (premultipliedAlpha) {
                red = std::min(red, alpha);
                green = std::min(green, alpha);
                blue = std::min(blue, alpha);
            }
            line[x] = qRgba(red, green, blue, alpha);
        }
    }
    return image;
}

bool pvrRecognises(QByteArrayView bytes)
{
    return bytes.size() >= 4 && bytes.startsWith(QByteArrayView("PVR\x03", 4));
}

} // namespace

// The extern declaration in photo_readers.h gives this constant external linkage; a
// namespace-scope const would otherwise be local to this file.
const PhotoReader pvrReader{pvrRecognises, pvrSize, pvrDecode};
