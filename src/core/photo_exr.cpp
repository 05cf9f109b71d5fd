// OpenEXR: the first part of the file, through the OpenEXR library, composited over white in
// linear light and shown on the sRGB curve. The header is read by our own code first: the
// library sizes its tables from the header's data window, so a forged one must be refused before
// the library is given the file.

#include "core/byte_cursor.h"
#include "core/photo.h"
#include "core/photo_readers.h"

#include <QRect>

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t magic = 20000630;
// Version field flags.
constexpr std::uint32_t tiledFile = 0x200;
constexpr std::uint32_t longNames = 0x400;
constexpr std::uint32_t deepData = 0x800;
constexpr std::uint32_t multiPart = 0x1000;
constexpr std::uint32_t versionMask = 0xFF;

ByteCursor cursor(QByteArrayView bytes)
{
    return ByteCursor(bytes, ByteCursor::Order::littleEndian, PhotoReaders::formatFailure);
}

// A null-terminated attribute name or type, at most `longest` characters.
QByteArrayView name(ByteCursor& in, int longest)
{
    const qsizetype start = in.position();
    for (int length = 0; length <= longest; ++length) {
        if (in.u8() == 0) {
            in.seek(start);
            const QByteArrayView text = in.take(length);
            in.skip(1);
            return text;
        }
    }
    in.failed();
}

// The attribute types the library reads by their content rather than by the length the file
// gives them: the fixed-size ones, with that size.
struct FixedType
{
    const char* name;
    int size;
};
constexpr FixedType fixedTypes[] = {{"box2f", 16}, {"box2i", 16}, {"chromaticities", 32},
    {"compression", 1}, {"deepImageState", 1}, {"double", 8}, {"envmap", 1}, {"float", 4},
    {"int", 4}, {"keycode", 28}, {"lineOrder", 1}, {"m33d", 72}, {"m33f", 36}, {"m44d", 128},
    {"m44f", 64}, {"rational", 8}, {"tiledesc", 9}, {"timecode", 8}, {"v2d", 16}, {"v2f", 8},
    {"v2i", 8}, {"v3d", 24}, {"v3f", 12}, {"v3i", 12}};

std::optional<int> fixedSize(QByteArrayView type)
{
    for (const FixedType& fixed : fixedTypes) {
        if (type == QByteArrayView(fixed.name))
            return fixed.size;
    }
    return std::nullopt;
}

// Scan lines in one chunk of each compression, from "none" (0) to DWAB (9).
constexpr int linesPerChunk[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};

// One channel as the chunks hold it: bytes per sample and one sample every so many pixels.
struct ExrChannel
{
    int bytes = 0;
    std::int32_t xSampling = 1;
    std::int32_t ySampling = 1;
};

// Floor division, as the format counts samples of windows that may start left of zero.
std::int64_t floorDivide(std::int64_t value, std::int64_t by)
{
    return value / by - (value % by != 0 && value < 0);
}

// What one part's header says of the pixels and of the chunk table that follows the headers.
struct ExrPart
{
    std::optional<QRect> window;
    int compression = 0;
    int lines = 1;
    bool tiled = false;
    std::optional<QSize> tile;
    std::int64_t chunkCount = 0;
    std::vector<ExrChannel> channels;

    // The fewest chunk offsets the library reads for this part.
    std::int64_t chunks() const { return std::max(fullSizeChunks(), chunkCount); }

    // The chunks of the full-size level: the first in the part's table.
    std::int64_t fullSizeChunks() const
    {
        if (!window || (tiled && !tile))
            PhotoReaders::formatFailure();
        return tiled ? tilesAcross() * tilesDown() : across(window->height(), lines);
    }

    std::int64_t tilesAcross() const { return across(window->width(), tile->width()); }
    std::int64_t tilesDown() const { return across(window->height(), tile->height()); }

    // The bytes of one chunk's pixels once uncompressed: the library holds that much for each
    // chunk it reads, so it is held to the byte limit before the library sizes its buffers.
    bool chunksWithinLimit() const
    {
        std::int64_t pixelBytes = 0;
        for (const ExrChannel& channel : channels)
            pixelBytes += channel.bytes;
        const std::int64_t pixels = tiled ? std::int64_t(tile->width()) * tile->height()
                                          : std::int64_t(window->width()) * lines;
        return pixelBytes == 0 || pixels <= PhotoLimits::bytes / pixelBytes;
    }

    // The bytes an uncompressed chunk of the scan lines from `top` holds.
    std::int64_t lineBytes(std::int64_t top) const
    {
        const std::int64_t bottom = std::min<std::int64_t>(top + lines - 1, window->bottom());
        std::int64_t bytes = 0;
        for (const ExrChannel& channel : channels) {
            const auto samples = [](std::int64_t first, std::int64_t last, std::int64_t step) {
                return floorDivide(last, step) - floorDivide(first - 1, step);
            };
            bytes += channel.bytes * samples(window->left(), window->right(), channel.xSampling)
                * samples(top, bottom, channel.ySampling);
        }
        return bytes;
    }

    // The bytes of the uncompressed full-size tile at (x, y), smaller at the right and bottom.
    std::int64_t tileBytes(std::int64_t x, std::int64_t y) const
    {
        const std::int64_t width = std::min<std::int64_t>(tile->width(),
            window->width() - x * tile->width());
        const std::int64_t height = std::min<std::int64_t>(tile->height(),
            window->height() - y * tile->height());
        std::int64_t bytes = 0;
        for (const ExrChannel& channel : channels)
            bytes += channel.bytes * width * height;
        return bytes;
    }

private:
    static std::int64_t across(std::int64_t length, std::int64_t step)
    {
        return (length + step - 1) / step;
    }
};

// One attribute's value, checked so that the library reads exactly the bytes the file gives it:
// it reads most types by their content, not by the length in front of them, and a forged length
// would leave it reading the rest of the header from another place than ours, sizing buffers by
// fields we never saw.
void checkValue(QByteArrayView attribute, QByteArrayView type, QByteArrayView value, ExrPart& part)
{
    ByteCursor in = cursor(value);
    if (const std::optional<int> size = fixedSize(type)) {
        in.skip(*size);
    } else if (type == QByteArrayView("chlist")) {
        // Channels to an empty name: name, pixel type, linear flag, three reserved bytes, the
        // two samplings.
        std::vector<ExrChannel> channels;
        while (!name(in, 255).isEmpty()) {
            const std::uint32_t pixelType = in.u32();
            in.skip(4);
            const std::int32_t xSampling = in.i32();
            const std::int32_t ySampling = in.i32();
            // Unsigned integers, halves and floats, each sampled at least once per pixel.
            constexpr int sampleBytes[] = {4, 2, 4};
            if (pixelType >= std::size(sampleBytes) || xSampling < 1 || ySampling < 1)
                in.failed();
            channels.push_back({sampleBytes[pixelType], xSampling, ySampling});
        }
        if (attribute == QByteArrayView("channels"))
            part.channels = std::move(channels);
    } else if (type == QByteArrayView("stringvector")) {
        while (in.left() > 0) {
            const std::int32_t length = in.i32();
            in.skip(length);
        }
    } else if (type == QByteArrayView("preview")) {
        // Allocated by the size inside it: the two must agree.
        const std::uint64_t width = in.u32();
        const std::uint64_t height = in.u32();
        if (std::uint64_t(in.left()) != width * height * 4)
            in.failed();
        in.skip(in.left());
    } else if (type == QByteArrayView("idmanifest")) {
        // The uncompressed length, then the compressed bytes.
        in.skip(4);
        in.skip(in.left());
    } else {
        // Strings, float lists and types the library does not know: read by their length.
        in.skip(in.left());
    }
    if (in.left() != 0)
        in.failed();

    in.seek(0);
    if (attribute == QByteArrayView("dataWindow")) {
        // Given twice, which of the two the library sizes its tables by is not ours to guess.
        if (part.window || type != QByteArrayView("box2i"))
            in.failed();
        const std::int32_t left = in.i32();
        const std::int32_t top = in.i32();
        const std::int32_t right = in.i32();
        const std::int32_t bottom = in.i32();
        const std::int64_t width = std::int64_t(right) - left + 1;
        const std::int64_t height = std::int64_t(bottom) - top + 1;
        if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
            in.failed();
        // From its corners, as the file gives them: a corner at the edge of the integers is a
        // window like any other, where its origin plus its size would pass that edge.
        part.window = QRect(QPoint(left, top), QPoint(right, bottom));
    } else if (attribute == QByteArrayView("compression") && type == QByteArrayView("compression")) {
        const std::uint8_t method = in.u8();
        if (method >= std::size(linesPerChunk))
            in.failed();
        part.compression = method;
        part.lines = linesPerChunk[method];
    } else if (attribute == QByteArrayView("tiles") && type == QByteArrayView("tiledesc")) {
        const std::uint32_t width = in.u32();
        const std::uint32_t height = in.u32();
        if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
            in.failed();
        part.tile = QSize(int(width), int(height));
    } else if (attribute == QByteArrayView("type") && type == QByteArrayView("string")) {
        part.tiled = value == QByteArrayView("tiledimage") || value == QByteArrayView("deeptile");
    } else if (attribute == QByteArrayView("chunkCount") && type == QByteArrayView("int")) {
        part.chunkCount = std::max<std::int32_t>(in.i32(), 0);
    }
}

// Uncompressed chunks are taken as they stand: one shorter than its pixels would leave the
// library reading past it. So each full-size chunk of the part read must hold its pixels' bytes
// exactly. `in` stands at the part's chunk table, the first after the headers.
void checkUncompressedChunks(QByteArrayView bytes, ByteCursor& in, const ExrPart& part,
    bool multiPart)
{
    if (part.compression != 0)
        return;
    ByteCursor chunk = cursor(bytes);
    for (std::int64_t index = 0; index < part.fullSizeChunks(); ++index) {
        chunk.seek(std::int64_t(std::min<std::uint64_t>(in.u64(), std::uint64_t(INT64_MAX))));
        // A multi-part file's chunks begin with the number of their part.
        if (multiPart && chunk.i32() != 0)
            chunk.failed();
        std::int64_t expected = 0;
        if (part.tiled) {
            const std::int64_t x = index % part.tilesAcross();
            const std::int64_t y = index / part.tilesAcross();
            if (chunk.i32() != x || chunk.i32() != y || chunk.i32() != 0 || chunk.i32() != 0)
                chunk.failed();
            expected = part.tileBytes(x, y);
        } else {
            const std::int64_t top = part.window->top() + index * part.lines;
            if (chunk.i32() != top)
                chunk.failed();
            expected = part.lineBytes(top);
        }
        if (chunk.i32() != expected)
            chunk.failed();
        chunk.skip(expected);
    }
}

// The headers as the library will read them, each attribute held to the file's length; the
// chunk table after them must be there in full, as the library sizes it by the headers. Gives
// the first part's data window: the pixels the file holds.
QSize exrSize(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    if (in.u32() != magic)
        in.failed();
    const std::uint32_t version = in.u32();
    if ((version & versionMask) != 2 || (version & deepData))
        in.failed();
    const int longest = version & longNames ? 255 : 31;
    std::vector<ExrPart> parts;
    for (;;) {
        ExrPart& part = parts.emplace_back();
        part.tiled = version & tiledFile;
        for (;;) {
            const QByteArrayView attribute = name(in, longest);
            if (attribute.isEmpty())
                break;
            const QByteArrayView type = name(in, longest);
            checkValue(attribute, type, in.take(in.i32()), part);
        }
        if (!(version & multiPart))
            break;
        // A multi-part file ends its list of headers with an empty one.
        if (in.u8() == 0)
            break;
        in.seek(in.position() - 1);
    }

    std::int64_t chunks = 0;
    for (const ExrPart& part : parts) {
        chunks += part.chunks();
        if (!part.chunksWithinLimit())
            in.failed();
    }
    if (chunks > in.left() / 8)
        in.failed();
    checkUncompressedChunks(bytes, in, parts.front(), version & multiPart);
    return parts.front().window->size();
}

// The file's bytes as the library's input stream.
class MemoryStream : public Imf::IStream
{
public:
    explicit MemoryStream(QByteArrayView bytes)
        : Imf::IStream("picture")
        , m_bytes(bytes)
    { }

    bool read(char* to, int count) override
    {
        if (count < 0 || count > m_bytes.size() - m_position)
            throw std::runtime_error("past the end");
        std::memcpy(to, m_bytes.data() + m_position, std::size_t(count));
        m_position += count;
        return m_position < m_bytes.size();
    }
    // Chunks are copied into the library's own buffers, sized for a whole uncompressed chunk,
    // rather than read in place: read in place, a chunk shorter than its pixels in a way our
    // checks miss would leave the library reading past the file.
    bool isMemoryMapped() const override { return false; }
    std::uint64_t tellg() override { return std::uint64_t(m_position); }
    void seekg(std::uint64_t position) override
    {
        if (position > std::uint64_t(m_bytes.size()))
            throw std::runtime_error("past the end");
        m_position = qsizetype(position);
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// Rows decoded at a time: the library's buffer stays small whatever the picture's height.
constexpr int stripRows = 64;

QImage exrDecode(QByteArrayView bytes)
{
    const QSize size = exrSize(bytes);
    if (!PhotoReaders::withinLimits(size.width(), size.height()))
        PhotoReaders::formatFailure();
    try {
        MemoryStream stream(bytes);
        Imf::RgbaInputFile file(stream, 0);
        const Imath::Box2i window = file.dataWindow();
        const int width = window.max.x - window.min.x + 1;
        const int height = window.max.y - window.min.y + 1;
        // The library read the same header; a disagreement means a file we do not understand.
        if (QSize(width, height) != size)
            PhotoReaders::formatFailure();
        QImage image(width, height, QImage::Format_RGB32);
        if (image.isNull())
            PhotoReaders::formatFailure();
        Imf::Array2D<Imf::Rgba> strip(std::min(stripRows, height), width);
        for (int top = 0; top < height; top += stripRows) {
            const int rows = std::min(stripRows, height - top);
            const std::int64_t firstY = std::int64_t(window.min.y) + top;
            // The library addresses pixel (x, y) at base + x + y * width. The origin may lie far
            // outside the strip, so it is worked out on addresses, which wrap, not on pointers.
            const std::uintptr_t origin = reinterpret_cast<std::uintptr_t>(&strip[0][0])
                - std::uintptr_t(window.min.x + firstY * width) * sizeof(Imf::Rgba);
            auto* base = reinterpret_cast<Imf::Rgba*>(origin);
            file.setFrameBuffer(base, 1, std::size_t(width));
            file.readPixels(int(firstY), int(firstY + rows - 1));
            for (int row = 0; row < rows; ++row) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(top + row));
                for (int x = 0; x < width; ++x) {
                    const Imf::Rgba& pixel = strip[row][x];
                    // Premultiplied colour over white: c + (1 - a).
                    const double uncovered = 1.0 - std::clamp(float(pixel.a), 0.0f, 1.0f);
                    line[x] = qRgb(PhotoReaders::linearToSrgb(float(pixel.r) + uncovered),
                        PhotoReaders::linearToSrgb(float(pixel.g) + uncovered),
                        PhotoReaders::linearToSrgb(float(pixel.b) + uncovered));
                }
            }
        }
        return image;
    } catch (const std::exception&) {
        PhotoReaders::formatFailure();
    }
}

bool exrRecognises(QByteArrayView bytes)
{
    return bytes.size() >= 4 && bytes.startsWith(QByteArrayView("\x76\x2f\x31\x01", 4));
}

} // namespace

const PhotoReader exrReader{exrRecognises, exrSize, exrDecode};
