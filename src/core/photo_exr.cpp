// OpenEXR: the first part of the file, through the OpenEXR library, composited over white in
// linear light and shown on the sRGB curve. The header is read by our own code first: the
// library sizes its tables from the header's data window, so a forged one must be refused before
// the library is given the file.

#include "core/byte_cursor.h"
#include "core/photo_readers.h"

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

namespace {

constexpr std::uint32_t magic = 20000630;
// Version field flags.
constexpr std::uint32_t longNames = 0x400;
constexpr std::uint32_t deepData = 0x800;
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

// The first header's data window: the pixels the file holds. A header that gives it twice is
// refused: which of the two the library would size its tables by is not ours to guess.
QSize exrSize(QByteArrayView bytes)
{
    ByteCursor in = cursor(bytes);
    if (in.u32() != magic)
        in.failed();
    const std::uint32_t version = in.u32();
    if ((version & versionMask) != 2 || (version & deepData))
        in.failed();
    const int longest = version & longNames ? 255 : 31;
    std::optional<QSize> window;
    for (;;) {
        const QByteArrayView attribute = name(in, longest);
        if (attribute.isEmpty())
            break;
        const QByteArrayView type = name(in, longest);
        const std::int32_t size = in.i32();
        if (size < 0)
            in.failed();
        if (attribute == QByteArrayView("dataWindow")) {
            if (window || type != QByteArrayView("box2i") || size != 16)
                in.failed();
            const std::int64_t left = in.i32();
            const std::int64_t top = in.i32();
            const std::int64_t right = in.i32();
            const std::int64_t bottom = in.i32();
            const std::int64_t width = right - left + 1;
            const std::int64_t height = bottom - top + 1;
            if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
                in.failed();
            window = QSize(int(width), int(height));
            continue;
        }
        // The library allocates a preview by the size inside it, not by the attribute's: the
        // two must agree, so that no attribute claims more than the file holds.
        if (type == QByteArrayView("preview")) {
            const std::uint64_t previewWidth = in.u32();
            const std::uint64_t previewHeight = in.u32();
            if (std::uint64_t(size) != 8 + previewWidth * previewHeight * 4)
                in.failed();
            in.skip(size - 8);
            continue;
        }
        in.skip(size);
    }
    if (!window)
        in.failed();
    return *window;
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
    // Read in place: the library then points into these bytes instead of copying every chunk
    // into buffers it sizes by the header's width and channels.
    bool isMemoryMapped() const override { return true; }
    char* readMemoryMapped(int count) override
    {
        if (count < 0 || count > m_bytes.size() - m_position)
            throw std::runtime_error("past the end");
        // The library only reads through the pointer.
        char* at = const_cast<char*>(m_bytes.data()) + m_position;
        m_position += count;
        return at;
    }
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
