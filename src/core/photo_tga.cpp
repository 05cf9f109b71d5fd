// TGA files that Qt's reader refuses: those without the closing signature most tools leave out,
// and the run-length and colour-mapped layouts. True-colour (15, 16, 24 or 32 bits), grey (8 bits,
// or 16 with alpha) and colour-mapped (8 or 16-bit indices into 15, 16, 24 or 32-bit colours),
// each stored whole or in runs. Such a file has no signature at its start, so it is only taken
// for one when every header field is one the format allows and its pixel data fits the file's
// length exactly.

#include "core/byte_cursor.h"
#include "core/photo_readers.h"

#include <QImage>

#include <optional>
#include <vector>

namespace {

constexpr qsizetype headerSize = 18;
// The closing part of a file that has one: two offsets and the signature.
constexpr qsizetype footerSize = 26;
constexpr QByteArrayView signature("TRUEVISION-XFILE.\0", 18);

enum ImageType : std::uint8_t {
    mapped = 1,
    trueColour = 2,
    grey = 3,
    runsFlag = 8,
};

struct Header
{
    int idLength = 0;
    bool hasMap = false;
    int type = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int alphaBits = 0;
    bool rightToLeft = false;
    bool topDown = false;

    int kind() const { return type & ~runsFlag; }
    bool runs() const { return type & runsFlag; }
    int pixelBytes() const { return (depth + 7) / 8; }
    int mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    qsizetype dataStart() const
    {
        return headerSize + idLength + (hasMap ? qsizetype(mapLength) * mapEntryBytes() : 0);
    }
};

bool colourBits(int bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The header when every field holds a value the format allows; none otherwise.
std::optional<Header> readHeader(QByteArrayView bytes)
{
    if (bytes.size() < headerSize)
        return std::nullopt;
    const auto byte = [&](int at) { return int(std::uint8_t(bytes[at])); };
    const auto word = [&](int at) { return byte(at) | byte(at + 1) << 8; };
    Header header;
    header.idLength = byte(0);
    const int mapType = byte(1);
    header.type = byte(2);
    header.mapFirst = word(3);
    header.mapLength = word(5);
    header.mapEntryBits = byte(7);
    header.width = word(12);
    header.height = word(14);
    header.depth = byte(16);
    const int descriptor = byte(17);
    header.alphaBits = descriptor & 0x0F;
    header.rightToLeft = descriptor & 0x10;
    header.topDown = descriptor & 0x20;

    if (mapType > 1 || (descriptor & 0xC0) || header.width == 0 || header.height == 0)
        return std::nullopt;
    header.hasMap = mapType == 1;
    if (header.hasMap) {
        if (header.mapLength == 0 || !colourBits(header.mapEntryBits)
            || header.mapFirst + header.mapLength > 0x10000)
            return std::nullopt;
    } else if (header.mapFirst != 0 || header.mapLength != 0 || header.mapEntryBits != 0) {
        return std::nullopt;
    }
    switch (header.type) {
    case mapped:
    case mapped | runsFlag:
        if (!header.hasMap || (header.depth != 8 && header.depth != 16))
            return std::nullopt;
        break;
    case trueColour:
    case trueColour | runsFlag:
        if (!colourBits(header.depth))
            return std::nullopt;
        break;
    case grey:
    case grey | runsFlag:
        if (header.depth != 8 && header.depth != 16)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    // The alpha bits a pixel (or a colour of the map) can hold.
    const int colour = header.kind() == mapped ? header.mapEntryBits : header.depth;
    const int alphaRoom = header.kind() == grey ? (colour == 16 ? 8 : 0)
        : colour == 32                          ? 8
        : colour == 16                          ? 1
                                                : 0;
    if (header.alphaBits != 0 && header.alphaBits != alphaRoom)
        return std::nullopt;
    return header;
}

// Where the pixel data must end: the file's end, or the start of its closing part.
qsizetype dataEnd(QByteArrayView bytes)
{
    if (bytes.size() >= headerSize + footerSize && bytes.endsWith(signature))
        return bytes.size() - footerSize;
    return bytes.size();
}

bool tgaRecognises(QByteArrayView bytes)
{
    const std::optional<Header> header = readHeader(bytes);
    if (!header)
        return false;
    const std::int64_t pixels = std::int64_t(header->width) * header->height;
    const std::int64_t stored = dataEnd(bytes) - header->dataStart();
    const int size = header->pixelBytes();
    if (!header->runs()) {
        // With a closing part, extension data may lie between the pixels and it.
        return bytes.endsWith(signature) ? stored >= pixels * size : stored == pixels * size;
    }
    // Runs of at most 128 pixels, each a count byte and one pixel, down to one pixel a packet.
    return stored >= (pixels + 127) / 128 * (1 + size) && stored <= pixels * (1 + size);
}

QSize tgaSize(QByteArrayView bytes)
{
    const std::optional<Header> header = readHeader(bytes);
    if (!header)
        PhotoReaders::formatFailure();
    return QSize(header->width, header->height);
}

int widen5(int value)
{
    return value << 3 | value >> 2;
}

// One stored colour of `bits` bits as ARGB; alpha counts only when the header says it is there.
QRgb colourOf(const std::uint8_t* at, int bits, bool alpha)
{
    switch (bits) {
    case 15:
    case 16: {
        const int value = at[0] | at[1] << 8;
        return qRgba(widen5(value >> 10 & 31), widen5(value >> 5 & 31), widen5(value & 31),
            alpha && !(value & 0x8000) ? 0 : 255);
    }
    case 24:
        return qRgb(at[2], at[1], at[0]);
    default:
        return qRgba(at[2], at[1], at[0], alpha ? at[3] : 255);
    }
}

QImage tgaDecode(QByteArrayView bytes)
{
    const std::optional<Header> found = readHeader(bytes);
    if (!found || !tgaRecognises(bytes))
        PhotoReaders::formatFailure();
    const Header& header = *found;
    if (!PhotoReaders::withinLimits(header.width, header.height))
        PhotoReaders::formatFailure();
    const bool alpha = header.alphaBits != 0;

    ByteCursor in(
        bytes.first(dataEnd(bytes)), ByteCursor::Order::littleEndian, PhotoReaders::formatFailure);
    in.skip(headerSize + header.idLength);
    std::vector<QRgb> map;
    if (header.hasMap) {
        const QByteArrayView entries
            = in.take(qsizetype(header.mapLength) * header.mapEntryBytes());
        map.reserve(std::size_t(header.mapLength));
        for (int i = 0; i < header.mapLength; ++i) {
            map.push_back(colourOf(
                reinterpret_cast<const std::uint8_t*>(entries.data()) + i * header.mapEntryBytes(),
                header.mapEntryBits, alpha));
        }
    }

    const int size = header.pixelBytes();
    const auto pixel = [&](const std::uint8_t* at) -> QRgb {
        switch (header.kind()) {
        case mapped: {
            const int index = (size == 2 ? at[0] | at[1] << 8 : at[0]) - header.mapFirst;
            if (index < 0 || index >= header.mapLength)
                PhotoReaders::formatFailure();
            return map[std::size_t(index)];
        }
        case grey:
            return qRgba(at[0], at[0], at[0], size == 2 && alpha ? at[1] : 255);
        default:
            return colourOf(at, header.depth, alpha);
        }
    };

    QImage image(header.width, header.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        PhotoReaders::formatFailure();
    const std::int64_t pixels = std::int64_t(header.width) * header.height;
    // Pixels come in storage order; each is put where the descriptor's corner puts it.
    const auto put = [&](std::int64_t index, QRgb colour) {
        const int row = int(index / header.width);
        const int column = int(index % header.width);
        const int y = header.topDown ? row : header.height - 1 - row;
        const int x = header.rightToLeft ? header.width - 1 - column : column;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
    };
    const auto next = [&] { return reinterpret_cast<const std::uint8_t*>(in.take(size).data()); };
    std::int64_t done = 0;
    while (done < pixels) {
        int count = 1;
        bool repeated = false;
        if (header.runs()) {
            const int packet = in.u8();
            count = (packet & 0x7F) + 1;
            repeated = packet & 0x80;
            // A run may cross rows but never past the last pixel.
            if (count > pixels - done)
                PhotoReaders::formatFailure();
        }
        if (repeated) {
            const QRgb colour = pixel(next());
            for (int i = 0; i < count; ++i)
                put(done++, colour);
        } else {
            for (int i = 0; i < count; ++i)
                put(done++, pixel(next()));
        }
    }
    // Runs that stop short of the data's end leave bytes that belong to no pixel.
    if (header.runs() && !bytes.endsWith(signature) && in.left() != 0)
        PhotoReaders::formatFailure();
    return image;
}

} // namespace

const PhotoReader tgaReader{tgaRecognises, tgaSize, tgaDecode};
