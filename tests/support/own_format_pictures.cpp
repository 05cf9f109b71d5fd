#include "support/own_format_pictures.h"

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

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
        while (at + run < row.size() && run < 128 && row[at + run] == row[at])
            ++run;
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
        const qsizetype rowBytes = (qsizetype(width) + 7) / 8;
        return QByteArray(rowBytes * height, sample ? char(0xFF) : char(0));
    }
    for (std::uint64_t i = 0; i < std::uint64_t(width) * height; ++i)
        appendBig(plane, sample, depth / 8);
    return plane;
}

QByteArray psd(const PsdDocument& document)
{
    QByteArray bytes("8BPS");
    appendBig(bytes, std::uint64_t(document.version), 2);
    bytes += QByteArray(6, '\0');
    const int channels = document.channels >= 0 ? document.channels : int(document.planes.size());
    appendBig(bytes, std::uint64_t(channels), 2);
    appendBig(bytes, document.height, 4);
    appendBig(bytes, document.width, 4);
    appendBig(bytes, std::uint64_t(document.depth), 2);
    appendBig(bytes, std::uint64_t(document.mode), 2);
    appendBig(bytes, std::uint64_t(document.modeData.size()), 4);
    bytes += document.modeData;
    appendBig(bytes, 0, 4); // image resources
    appendBig(bytes, 0, document.version == 2 ? 8 : 4); // layers and masks
    appendBig(bytes, std::uint64_t(document.compression), 2);
    if (document.compression != 1) {
        for (const QByteArray& plane : document.planes)
            bytes += plane;
        return bytes;
    }
    const qsizetype rowBytes = (qsizetype(document.width) * document.depth + 7) / 8;
    QByteArray lengths;
    QByteArray rows;
    for (const QByteArray& plane : document.planes) {
        for (std::uint32_t y = 0; y < document.height; ++y) {
            const QByteArray row = packBits(QByteArrayView(plane).sliced(y * rowBytes, rowBytes));
            appendBig(lengths, std::uint64_t(row.size()), document.version == 2 ? 4 : 2);
            rows += row;
        }
    }
    return bytes + lengths + rows;
}

QByteArray pvr(const PvrTexture& texture)
{
    QByteArray bytes;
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
    for (std::uint64_t i = 0; i < std::uint64_t(texture.width) * texture.height; ++i)
        bytes += texture.pixel;
    return bytes;
}

QByteArray exr(int width, int height, float red, float green, float blue, float alpha)
{
    MemoryOutput output;
    {
        const Imf::Header header(width, height);
        Imf::RgbaOutputFile file(output, header, Imf::WRITE_RGBA);
        Imf::Array2D<Imf::Rgba> pixels(height, width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels[y][x] = Imf::Rgba(red, green, blue, alpha);
        }
        file.setFrameBuffer(&pixels[0][0], 1, std::size_t(width));
        file.writePixels(height);
    }
    return output.bytes();
}
