/*
 * Builds picture files in memory and returns them as byte arrays. The Photoshop and PVR builders
 * append fields in file order, big-endian for the first and little-endian for the second, and take
 * the caller's values as given, so a header may claim what the data does not hold. The OpenEXR
 * builder hands a one-colour frame to the library, which writes through an in-memory stream that
 * can seek back. Its file objects must be destroyed before the stream's bytes are taken, because
 * closing a file goes back to fill in its chunk offsets.
 */
#include "support/own_format_pictures.h"

#include <ImfArray.h>
#include <ImfChannelList.h>
#include <ImfBoxAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfDeepImageStateAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfEnvmapAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfIO.h>
#include <ImfIntAttribute.h>
#include <ImfKeyCodeAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfPreviewImageAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfRgbaFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTiledRgbaFile.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Writes the low `size` bytes of `value`, most significant first, and drops what lies above them:
// 300 in two bytes becomes 01 2C. `size` may be at most 8, as a larger one would shift by 64 bits
// or more.
void appendBig(QByteArray& bytes, std::uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

void appendLittle(QByteArray& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// PackBits: runs of one byte repeated, literal stretches otherwise.
QByteArray packBits(QByteArrayView row)
{
    QByteArray packed;
    qsizetype at = 0;
    while (at < row.size()) {
        qsizetype run = 1;
        // A run stops at 128 bytes because its header byte is 1 - run: 128 gives -127, while -128
        // is a no-op in PackBits. A longer run carries on as a new one.
        while (at + run < row.size() && run < 128 && row[at + run] == row[at])
            ++run;
        // AA AA AA BB packs to FE AA 00 BB: the repeats as -2 and their byte, then a literal of
        // one byte under the header 0. Neighbouring single bytes are not joined, so a row without
        // repeats doubles in size.
        if (run > 1) {
            packed += char(1 - run);
            packed += row[at];
        } else {
            packed += char(0);
            packed += row[at];
        }
        at += run;
    }
    return packed;
}

// The OpenEXR library writes to memory through this stream.
class MemoryOutput : public Imf::OStream
{
public:
    MemoryOutput()
        : Imf::OStream("memory")
    { }
    // Grows the buffer only when the write passes its end. After a seek back, the bytes there are
    // overwritten and those behind them kept, which the library needs when it fills in offsets it
    // reserved earlier.
    void write(const char c[], int n) override
    {
        const qsizetype end = m_position + n;
        if (end > m_bytes.size())
            m_bytes.resize(end);
        std::memcpy(m_bytes.data() + m_position, c, std::size_t(n));
        m_position = end;
    }
    std::uint64_t tellp() override { return std::uint64_t(m_position); }
    void seekp(std::uint64_t position) override { m_position = qsizetype(position); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

} // namespace

QByteArray psdPlane(std::uint32_t width, std::uint32_t height, int depth, std::uint32_t sample)
{
    QByteArray plane;
    if (depth == 1) {
        // Eight pixels share a byte and each row is padded to whole bytes: a width of 10 takes 2.
        // A non-zero sample sets every bit, the padding too.
        const qsizetype rowBytes = (qsizetype(width) + 7) / 8;
        return QByteArray(rowBytes * height, sample ? char(0xFF) : char(0));
    }
    // The count is multiplied in 64 bits, so large sides do not wrap. At depth 16 a sample of
    // 0x1234 adds 12 34 for each pixel.
    for (std::uint64_t i = 0; i < std::uint64_t(width) * height; ++i)
        appendBig(plane, sample, depth / 8);
    return plane;
}

QByteArray psd(const PsdDocument& document)
{
    QByteArray bytes("8BPS");
    appendBig(bytes, std::uint64_t(document.version), 2);
    bytes += QByteArray(6, '\0');
    // A count of zero or more goes in as it is, even where it differs from the number of planes
    // written below.
    const int channels = document.channels >= 0 ? document.channels : int(document.planes.size());
    appendBig(bytes, std::uint64_t(channels), 2);
    appendBig(bytes, document.height, 4);
    appendBig(bytes, document.width, 4);
    appendBig(bytes, std::uint64_t(document.depth), 2);
    appendBig(bytes, std::uint64_t(document.mode), 2);
    appendBig(bytes, std::uint64_t(document.modeData.size()), 4);
    bytes += document.modeData;
    appendBig(bytes, 0, 4); // image resources
    // This length is 8 bytes wide in version 2 and 4 otherwise; another width would shift
    // everything after it.
    appendBig(bytes, 0, document.version == 2 ? 8 : 4); // layers and masks
    appendBig(bytes, std::uint64_t(document.compression), 2);
    if (document.compression != 1) {
        for (const QByteArray& plane : document.planes)
            bytes += plane;
        return bytes;
    }
    // The width is widened before the multiplication. A width of 10 at depth 1 gives 2 bytes, a
    // width of 4 at depth 16 gives 8.
    const qsizetype rowBytes = (qsizetype(document.width) * document.depth + 7) / 8;
    QByteArray lengths;
    QByteArray rows;
    for (const QByteArray& plane : document.planes) {
        for (std::uint32_t y = 0; y < document.height; ++y) {
            // Each row is packed by itself, so no run crosses a row's end. A plane must hold at
            // least height × rowBytes bytes, since sliced() requires its range to lie inside the
            // view.
            const QByteArray row = packBits(QByteArrayView(plane).sliced(y * rowBytes, rowBytes));
            appendBig(lengths, std::uint64_t(row.size()), document.version == 2 ? 4 : 2);
            rows += row;
        }
    }
    // The lengths of all rows in all channels stand before the first packed row, which is why the
    // two are gathered apart.
    return bytes + lengths + rows;
}

// The fields follow one another without padding, so `names` and `bits` must be four bytes each:
// together they fill the 64-bit pixel format, and another size would shift the rest of the header.
QByteArray pvr(const PvrTexture& texture)
{
    QByteArray bytes;
    // Little-endian order puts this down as 50 56 52 03, the letters PVR and a 3.
    appendLittle(bytes, 0x03525650);
    appendLittle(bytes, texture.flags);
    bytes += texture.names;
    bytes += texture.bits;
    appendLittle(bytes, 0); // linear colour space
    appendLittle(bytes, texture.channelType);
    appendLittle(bytes, texture.height);
    appendLittle(bytes, texture.width);
    appendLittle(bytes, 1); // depth
    appendLittle(bytes, 1); // surfaces
    appendLittle(bytes, 1); // faces
    appendLittle(bytes, 1); // mip levels
    appendLittle(bytes, std::uint32_t(texture.metadata.size()));
    bytes += texture.metadata;
    // A forged texture leaves its pixel out: its 10^10 pixels are never written, only claimed.
    if (!texture.pixel.isEmpty())
        bytes += texture.pixel.repeated(qsizetype(texture.width) * texture.height);
    return bytes;
}

namespace {

// One colour in every pixel of a width × height frame, as the library's RGBA files take it.
struct ExrPixels
{
    // Array2D takes rows first, hence the height before the width. Imf::Rgba holds 16-bit halves,
    // so a value such as 0.1 is stored rounded.
    ExrPixels(int width, int height, float red, float green, float blue, float alpha)
        : width(width)
        , pixels(height, width)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels[y][x] = Imf::Rgba(red, green, blue, alpha);
        }
    }
    // The rows lie in one block without gaps, so a row stride of `width` pixels reaches them all.
    // The pointer is good only while this object lives.
    Imf::Rgba* base() { return &pixels[0][0]; }

    int width;
    Imf::Array2D<Imf::Rgba> pixels;
};

// Every attribute type the library reads by its content, one of each.
void addEveryAttribute(Imf::Header& header)
{
    // The attributes must be in place before an output file is opened with this header, as the
    // library writes the header then.
    header.insert("aChromaticities", Imf::ChromaticitiesAttribute(Imf::Chromaticities()));
    header.insert("aDeepImageState", Imf::DeepImageStateAttribute(Imf::DIS_TIDY));
    header.insert("aDouble", Imf::DoubleAttribute(2.5));
    header.insert("aEnvmap", Imf::EnvmapAttribute(Imf::ENVMAP_CUBE));
    header.insert("aFloatList", Imf::FloatVectorAttribute({1.0f, 2.0f, 3.0f}));
    header.insert("aInt", Imf::IntAttribute(7));
    header.insert("aKeyCode", Imf::KeyCodeAttribute(Imf::KeyCode(1, 2, 3, 4, 5, 4, 64)));
    header.insert("aBox", Imf::Box2fAttribute(Imath::Box2f({0, 0}, {1, 1})));
    header.insert("aM33d", Imf::M33dAttribute(Imath::M33d()));
    header.insert("aM33f", Imf::M33fAttribute(Imath::M33f()));
    header.insert("aM44d", Imf::M44dAttribute(Imath::M44d()));
    header.insert("aM44f", Imf::M44fAttribute(Imath::M44f()));
    header.insert("aRational", Imf::RationalAttribute(Imf::Rational(24000, 1001)));
    header.insert("aString", Imf::StringAttribute("Fajr at the masjid"));
    header.insert("aStringList", Imf::StringVectorAttribute({"left", "", "right"}));
    header.insert("aTimeCode", Imf::TimeCodeAttribute(Imf::TimeCode(1, 2, 3, 4)));
    header.insert("aV2d", Imf::V2dAttribute(Imath::V2d(1, 2)));
    header.insert("aV2i", Imf::V2iAttribute(Imath::V2i(1, 2)));
    header.insert("aV3d", Imf::V3dAttribute(Imath::V3d(1, 2, 3)));
    header.insert("aV3f", Imf::V3fAttribute(Imath::V3f(1, 2, 3)));
    header.insert("aV3i", Imf::V3iAttribute(Imath::V3i(1, 2, 3)));
    Imf::PreviewImage preview(2, 2);
    header.setPreviewImage(preview);
}

} // namespace

QByteArray exr(int width, int height, float red, float green, float blue, float alpha,
    ExrLayout layout, ExrChunks chunks)
{
    MemoryOutput output;
    ExrPixels frame(width, height, red, green, blue, alpha);
    Imf::Header header(width, height);
    // This has to come before the switch, where each layout opens its file with this header or
    // with copies of it.
    if (chunks == ExrChunks::uncompressed)
        header.compression() = Imf::NO_COMPRESSION;
    switch (layout) {
    case ExrLayout::scanLines:
    case ExrLayout::everyAttribute:
    case ExrLayout::luminanceChroma: {
        if (layout == ExrLayout::everyAttribute)
            addEveryAttribute(header);
        Imf::RgbaOutputFile file(output, header,
            layout == ExrLayout::luminanceChroma ? Imf::WRITE_YC : Imf::WRITE_RGBA);
        // These strides count pixels, while the slices of the two-part layout count bytes.
        file.setFrameBuffer(frame.base(), 1, std::size_t(width));
        file.writePixels(height);
        break;
    }
    case ExrLayout::mipmappedTiles: {
        Imf::TiledRgbaOutputFile file(output, header, Imf::WRITE_RGBA, 2, 2, Imf::MIPMAP_LEVELS);
        // With the default rounding down, a 4 × 3 picture has levels of 4 × 3, 2 × 1 and 1 × 1,
        // each given a frame of its own. Tile ranges include both ends, hence the - 1: level 0 has
        // tiles 0 to 1 each way.
        for (int level = 0; level < file.numLevels(); ++level) {
            const int levelWidth = file.levelWidth(level);
            ExrPixels levelFrame(levelWidth, file.levelHeight(level), red, green, blue, alpha);
            file.setFrameBuffer(levelFrame.base(), 1, std::size_t(levelWidth));
            file.writeTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
        }
        break;
    }
    case ExrLayout::twoParts: {
        // A multi-part file needs a distinct name and a type for each part. The channels are
        // listed by hand too, which the RGBA file classes do themselves.
        std::vector<Imf::Header> headers(2, header);
        for (std::size_t part = 0; part < headers.size(); ++part) {
            headers[part].setName(part == 0 ? "picture" : "copy");
            headers[part].setType(Imf::SCANLINEIMAGE);
            for (const char* channel : {"R", "G", "B", "A"})
                headers[part].channels().insert(channel, Imf::Channel(Imf::HALF));
        }
        Imf::MultiPartOutputFile file(output, headers.data(), int(headers.size()));
        for (int part = 0; part < int(headers.size()); ++part) {
            Imf::OutputPart out(file, part);
            Imf::FrameBuffer buffer;
            // A pixel is four halves of 2 bytes, so the channels start at 0, 2, 4 and 6 and the
            // next pixel is 8 bytes on. At a width of 4 the next row is 32 bytes on.
            const std::size_t step = sizeof(Imf::Rgba);
            char* base = reinterpret_cast<char*>(frame.base());
            buffer.insert("R", Imf::Slice(Imf::HALF, base, step, step * width));
            buffer.insert("G", Imf::Slice(Imf::HALF, base + 2, step, step * width));
            buffer.insert("B", Imf::Slice(Imf::HALF, base + 4, step, step * width));
            buffer.insert("A", Imf::Slice(Imf::HALF, base + 6, step, step * width));
            out.setFrameBuffer(buffer);
            out.writePixels(height);
        }
        break;
    }
    }
    return output.bytes();
}
