// Picking, preparing and cropping photos: the byte and pixel limits (a forged header included),
// the formats that are read and those refused, the upright result of a sideways photo, the clean
// output without metadata, the crop rule and its exact sizes, and the picker's outcomes.

#include "core/errors.h"
#include "core/photo.h"
#include "core/photo_readers.h"

#include "support/fake_photo_picker.h"
#include "support/own_format_pictures.h"
#include "support/settle.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

#include <sys/stat.h>

namespace {

// Lets a channel be off by up to 39, room for JPEG loss and scaling, yet still tells the pure
// colours apart: red and yellow differ by 255 in green. Alpha is not compared.
bool near(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) < 40
        && std::abs(actual.green() - expected.green()) < 40
        && std::abs(actual.blue() - expected.blue()) < 40;
}

QImage decoded(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG");
}

// No EXIF (APP1), colour profile (APP2) or comment (COM) segment.
bool clean(const QByteArray& jpeg)
{
    // The list has to end with 0xDA, the start of the scan. Bytes that hold no markers, or stop
    // before the pixels, would otherwise pass simply because no unwanted segment was found in
    // them.
    const QList<int> markers = jpegMarkers(jpeg);
    return !markers.isEmpty() && markers.last() == 0xDA && !markers.contains(0xE1)
        && !markers.contains(0xE2) && !markers.contains(0xFE);
}

// OpenEXR stores its integers low byte first whatever the machine: 100 becomes 64 00 00 00.
QByteArray littleEndian(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Where the value of a header's attribute `name` begins, after its name, type and length.
qsizetype exrValueAt(const QByteArray& bytes, QByteArrayView name)
{
    // The closing zero is part of the search, so a longer name that begins with the same letters
    // does not match. For dataWindow found at p, the type starts at p + 11, box2i with its zero
    // takes 6 bytes and the length 4, so the value starts at p + 21. A name that is not there
    // gives -1.
    const qsizetype at = bytes.indexOf(QByteArray(name.data(), name.size()) + '\0');
    const qsizetype type = at + name.size() + 1;
    return at < 0 ? -1 : bytes.indexOf('\0', type) + 1 + 4;
}

// The name has to be in the header. The value's length is the four bytes just before it.
QByteArray exrValue(const QByteArray& bytes, QByteArrayView name)
{
    const qsizetype at = exrValueAt(bytes, name);
    return bytes.mid(at, qFromLittleEndian<qint32>(bytes.constData() + at - 4));
}

// The file with the attribute's value (and its length) replaced.
QByteArray exrAttribute(QByteArray bytes, QByteArrayView name, const QByteArray& value)
{
    // Needs a name that the header has. Nothing else in the file is adjusted: when the length
    // changes, the chunks move while the offsets stored in the chunk table still give their old
    // places.
    const qsizetype at = exrValueAt(bytes, name);
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + at - 4);
    bytes.replace(at, length, value);
    // data() is asked for again because replace may have moved the buffer. The length field stands
    // before the value, so its own place has not changed.
    qToLittleEndian(qint32(value.size()), bytes.data() + at - 4);
    return bytes;
}

// Joins code and status, as in photo_format/0, and gives "none" when nothing is thrown, so a
// picture accepted by mistake shows as a differing text. Exceptions other than ApiFailure pass
// through.
QString failureCode(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ApiFailure& failure) {
        return QString::fromStdString(failure.code()) + u'/' + QString::number(failure.status());
    }
    return QStringLiteral("none");
}

// A 4 × 3 TGA without the closing signature, as most tools write one: the header's fields, then
// the stored bytes as given.
struct Tga
{
    int type = 2; // 1 colour-mapped, 2 true-colour, 3 grey; +8 in runs
    // Bits of one stored pixel, or of one index when the type is colour-mapped.
    int depth = 24;
    int descriptor = 0; // alpha bits; 0x10 right to left, 0x20 top to bottom
    // Written between the header and the colour map. Its length has one byte in the header, so it
    // can be at most 255 bytes.
    QByteArray id;
    // The index that the first stored map entry answers to; pixel values count from here, not from
    // 0.
    int mapFirst = 0;
    // Bits of one map entry. It has to be set whenever map is not empty, because the number of
    // entries is worked out by dividing by its size.
    int mapBits = 0;
    QByteArray map; // the colour map's entries as stored
    QByteArray data; // the pixels (or packets) as stored
    // The size is independent of data, so a test can claim more pixels than it stores.
    int width = 4;
    int height = 3;
};

// Writes the fields as asked and checks nothing against the data, which is what lets the refusal
// tests build files that contradict themselves. Bytes not set here, such as the picture's origin,
// stay 0.
QByteArray tgaFile(const Tga& tga)
{
    QByteArray bytes(18, '\0');
    bytes[0] = char(tga.id.size());
    bytes[1] = char(tga.map.isEmpty() ? 0 : 1);
    bytes[2] = char(tga.type);
    if (!tga.map.isEmpty()) {
        qToLittleEndian(quint16(tga.mapFirst), bytes.data() + 3);
        // The entry size is rounded up to whole bytes: 24 bits make 3, so a map of 6 bytes has 2
        // entries, and 15 bits would take 2 bytes just as 16 do.
        qToLittleEndian(quint16(tga.map.size() / ((tga.mapBits + 7) / 8)), bytes.data() + 5);
        bytes[7] = char(tga.mapBits);
    }
    qToLittleEndian(quint16(tga.width), bytes.data() + 12);
    qToLittleEndian(quint16(tga.height), bytes.data() + 14);
    bytes[16] = char(tga.depth);
    bytes[17] = char(tga.descriptor);
    return bytes + tga.id + tga.map + tga.data;
}

QByteArray times(int count, const QByteArray& stored)
{
    return stored.repeated(count);
}

// An icon whose one entry says it is 16 × 16 and holds `png`.
// The TGA with another size in its header, its bytes as they were.
QByteArray withTgaSize(QByteArray bytes, quint16 width, quint16 height)
{
    // The size is at offsets 12 and 14, as in tgaFile. The pixels and whatever follows them keep
    // their length, so the header no longer fits the file.
    qToLittleEndian(width, bytes.data() + 12);
    qToLittleEndian(height, bytes.data() + 14);
    return bytes;
}

QByteArray iconHolding(const QByteArray& png)
{
    // Reserved, type 1 for an icon, and one entry. The length is passed because the text holds
    // zero bytes that would end it early.
    QByteArray bytes("\0\0\1\0\1\0", 6);
    // The entry's 16 × 16, no palette, one plane and 32 bits a pixel, whatever the picture inside
    // really is.
    bytes += QByteArray("\x10\x10\0\0\1\0\x20\0", 8);
    QByteArray number(4, '\0');
    qToLittleEndian(quint32(png.size()), number.data());
    bytes += number;
    // The picture starts right after the 6 bytes of the directory and the 16 of its one entry, at
    // 22.
    qToLittleEndian(quint32(6 + 16), number.data());
    bytes += number;
    return bytes + png;
}

} // namespace

// Pictures are built in memory, put through preparedPhoto or croppedPhoto, and the JPEG that comes
// out is decoded again and judged by its size, colours and segments. Where colours must match
// exactly, or transparency must survive, decodePhoto is called instead, before any JPEG step.
// Refusals are compared as code and status. The last tests run the asynchronous versions and the
// picker through settle.
class PhotoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // The sides differ, so a picture that came out turned would fail the size check.
        const QImage picture = solid(30, 20);
        // clang-format off
        QTest::newRow("jpeg") << encoded(picture, "jpeg") << QSize(30, 20);
        QTest::newRow("png") << encoded(picture, "png") << QSize(30, 20);
        // Qt's own plugins read GIF and TGA but do not write them, so these two rows take their
        // bytes from helpers.
        QTest::newRow("gif") << twoFrameGif(30, 20) << QSize(30, 20);
        QTest::newRow("webp") << encoded(picture, "webp") << QSize(30, 20);
        QTest::newRow("tiff") << encoded(picture, "tiff") << QSize(30, 20);
        QTest::newRow("bmp") << encoded(picture, "bmp") << QSize(30, 20);
        QTest::newRow("ppm") << encoded(picture, "ppm") << QSize(30, 20);
        QTest::newRow("pgm") << encoded(picture, "pgm") << QSize(30, 20);
        QTest::newRow("tga") << tga(picture) << QSize(30, 20);
        QTest::newRow("ico") << encoded(picture, "ico") << QSize(30, 20);
        // clang-format on
    }
    void formats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QByteArray prepared = preparedPhoto(bytes);
        QCOMPARE(decoded(prepared).size(), size);
        QVERIFY(clean(prepared));
    }

    // Our own readers: each layout's colour comes through, whatever its depth, order or packing.
    void ownFormats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("colour");
        // The planes are 4 × 3, the size that ownFormats expects of each row.
        const auto plane = [](int depth, std::uint32_t sample) {
            return psdPlane(4, 3, depth, sample);
        };
        PsdDocument rgb;
        rgb.planes = {plane(8, 200), plane(8, 50), plane(8, 20)};
        PsdDocument packed = rgb;
        packed.compression = 1;
        // The fourth plane is all zeros. Taken as transparency it would turn the result white, so
        // an unchanged colour shows that it was left out.
        PsdDocument withAlpha = rgb;
        withAlpha.planes.append(plane(8, 0));
        // Version 2 is the large document form and mode 1 is greyscale. The 16-bit sample 0x8080
        // is 32896, and 32896 / 257 = 128 is the 8-bit level expected.
        PsdDocument large;
        large.version = 2;
        large.mode = 1;
        large.depth = 16;
        large.compression = 1;
        large.planes = {plane(16, 0x8080)};
        PsdDocument cmyk;
        // Mode 4 is CMYK. Only magenta is below 255, at 127, and magenta takes away green, which
        // gives 255, 127, 255.
        cmyk.mode = 4;
        // Ink is stored inverted: 255 is none.
        cmyk.planes = {plane(8, 255), plane(8, 127), plane(8, 255), plane(8, 255)};
        PsdDocument indexed;
        indexed.mode = 2;
        // The palette is 256 reds, then 256 greens, then 256 blues, so entry 5 lies at 5, 261 and
        // 517. The plane's sample 5 then reads 10, 200, 30.
        indexed.modeData = QByteArray(768, '\0');
        indexed.modeData[5] = char(10);
        indexed.modeData[256 + 5] = char(200);
        indexed.modeData[512 + 5] = char(30);
        indexed.planes = {plane(8, 5)};
        PsdDocument lab;
        lab.mode = 9;
        // Lightness 255 is the top of its range and 128 is the neutral middle of both colour axes,
        // so white is expected.
        lab.planes = {plane(8, 255), plane(8, 128), plane(8, 128)};
        PsdDocument bitmap;
        // In a one-bit document a set bit is ink, so a plane of ones comes out black and not
        // white.
        bitmap.mode = 0;
        bitmap.depth = 1;
        bitmap.planes = {plane(1, 1)};
        PsdDocument linear;
        // The samples are linear light and go through the sRGB curve: 1.055 × 0.5^(1/2.4) − 0.055
        // is 0.7354, times 255 is 187.5, shown as 188. In the same way 0.25 becomes 137. The EXR
        // and PVR float rows expect the same two levels.
        linear.depth = 32;
        // 0.5 and 0.25 as big-endian floats: linear light.
        linear.planes = {plane(32, 0x3F000000), plane(32, 0x3E800000), plane(32, 0)};

        PvrTexture rgba;
        // C8 32 14 is 200, 50, 20, with full alpha after it.
        rgba.pixel = QByteArray("\xC8\x32\x14\xFF", 4);
        PvrTexture bgra = rgba;
        // names says which channel each stored byte belongs to, so the bytes change places while
        // the colour expected stays the same.
        bgra.names = QByteArray("bgra", 4);
        bgra.pixel = QByteArray("\x14\x32\xC8\xFF", 4);
        PvrTexture r5g6b5;
        r5g6b5.names = QByteArray("rgb\0", 4);
        // The first named channel takes the highest bits of the 16-bit unit, so red is the top
        // five of 0xF81F. The unit is stored low byte first, as 1F F8.
        r5g6b5.bits = QByteArray("\x05\x06\x05\0", 4);
        r5g6b5.pixel = QByteArray("\x1F\xF8", 2); // red 31, green 0, blue 31 ... as 0xF81F
        PvrTexture luminance;
        luminance.names = QByteArray("l\0\0\0", 4);
        luminance.bits = QByteArray("\x08\0\0\0", 4);
        luminance.pixel = QByteArray("\x80", 1);
        // These bytes stand between the header and the pixels. A reader that did not skip them
        // would take an 'm', 109, for the luminance instead of 128.
        luminance.metadata = QByteArray(20, 'm');
        PvrTexture floats;
        floats.names = QByteArray("rgb\0", 4);
        floats.bits = QByteArray("\x20\x20\x20\0", 4);
        floats.channelType = 12;
        // The floats 0.5, 0.25 and 0 again, this time low byte first, unlike the big-endian ones
        // of the PSD.
        floats.pixel = QByteArray("\0\0\0\x3F\0\0\x80\x3E\0\0\0\0", 12);
        PvrTexture clear = rgba;
        // Black with no alpha: dropping the alpha without painting over white would give black,
        // not the white expected.
        clear.pixel = QByteArray("\0\0\0\0", 4);

        // clang-format off
        QTest::newRow("psd rgb") << psd(rgb) << QColor(200, 50, 20);
        QTest::newRow("psd rgb packbits") << psd(packed) << QColor(200, 50, 20);
        QTest::newRow("psd extra channel left out") << psd(withAlpha) << QColor(200, 50, 20);
        QTest::newRow("psb grayscale 16 packbits") << psd(large) << QColor(128, 128, 128);
        QTest::newRow("psd cmyk") << psd(cmyk) << QColor(255, 127, 255);
        QTest::newRow("psd indexed") << psd(indexed) << QColor(10, 200, 30);
        QTest::newRow("psd lab white") << psd(lab) << QColor(255, 255, 255);
        QTest::newRow("psd bitmap ink") << psd(bitmap) << QColor(0, 0, 0);
        QTest::newRow("psd 32-bit linear") << psd(linear) << QColor(188, 137, 0);
        QTest::newRow("exr") << exr(4, 3, 0.5f, 0.25f, 0) << QColor(188, 137, 0);
        QTest::newRow("exr transparent over white") << exr(4, 3, 0, 0, 0, 0) << QColor(255, 255, 255);
        // From here to the uncompressed rows the light values stay the same and only the layout or
        // the packing of the chunks changes, so a failing row points at the layout and not at the
        // colour.
        QTest::newRow("exr with every attribute type") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::everyAttribute) << QColor(188, 137, 0);
        QTest::newRow("exr mipmapped tiles") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::mipmappedTiles) << QColor(188, 137, 0);
        QTest::newRow("exr in two parts") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::twoParts) << QColor(188, 137, 0);
        QTest::newRow("exr uncompressed") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::scanLines, ExrChunks::uncompressed) << QColor(188, 137, 0);
        QTest::newRow("exr uncompressed tiles") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::mipmappedTiles, ExrChunks::uncompressed) << QColor(188, 137, 0);
        QTest::newRow("exr uncompressed parts") << exr(4, 3, 0.5f, 0.25f, 0, 1, ExrLayout::twoParts, ExrChunks::uncompressed) << QColor(188, 137, 0);
        QTest::newRow("pvr rgba8888") << pvr(rgba) << QColor(200, 50, 20);
        QTest::newRow("pvr bgra8888") << pvr(bgra) << QColor(200, 50, 20);
        QTest::newRow("pvr r5g6b5") << pvr(r5g6b5) << QColor(255, 0, 255);
        QTest::newRow("pvr luminance after metadata") << pvr(luminance) << QColor(128, 128, 128);
        QTest::newRow("pvr linear floats") << pvr(floats) << QColor(188, 137, 0);
        QTest::newRow("pvr transparent over white") << pvr(clear) << QColor(255, 255, 255);
        // clang-format on
    }
    void ownFormats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, colour);
        const QByteArray prepared = preparedPhoto(bytes);
        QVERIFY(clean(prepared));
        const QImage image = decoded(prepared);
        QCOMPARE(image.size(), QSize(4, 3));
        const QColor shown = image.pixelColor(2, 1);
        // JPEG moves a solid colour by a step or two.
        QVERIFY2(std::abs(shown.red() - colour.red()) <= 3
                && std::abs(shown.green() - colour.green()) <= 3
                && std::abs(shown.blue() - colour.blue()) <= 3,
            qPrintable(shown.name()));
    }

    // Chroma is sampled every other pixel and line, so the window's sides are even.
    void exrLuminanceAndChroma_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Equal red, green and blue leave nothing for the chroma channels to carry, so a plain
        // grey is expected.
        QTest::newRow("compressed") << exr(6, 4, 0.5f, 0.5f, 0.5f, 1, ExrLayout::luminanceChroma);
        QTest::newRow("uncompressed")
            << exr(6, 4, 0.5f, 0.5f, 0.5f, 1, ExrLayout::luminanceChroma, ExrChunks::uncompressed);
    }
    void exrLuminanceAndChroma()
    {
        QFETCH(QByteArray, bytes);
        const QImage image = decoded(preparedPhoto(bytes));
        QCOMPARE(image.size(), QSize(6, 4));
        // Compared without a tolerance: the picture is one flat grey, and 0.5 in linear light is
        // level 188.
        QCOMPARE(image.pixelColor(3, 2).name(), QColor(188, 188, 188).name());
    }

    // A broken or forged file of our own formats is refused before its pixels are read.
    void ownFormatsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        PsdDocument rgb;
        rgb.planes = {psdPlane(4, 3, 8, 1), psdPlane(4, 3, 8, 2), psdPlane(4, 3, 8, 3)};
        PsdDocument forged = rgb;
        // The header claims 900 million pixels while the planes stay 4 × 3, so a reader that
        // reserved memory by the header would ask for far more than the file could fill.
        forged.width = 30000;
        forged.height = 30000;
        PsdDocument overLimit = rgb;
        // 6001 × 4000 is 24,004,000 pixels, just past the 24,000,000 of the 6000 × 4000 picture
        // that longerSide accepts.
        overLimit.width = 6001;
        overLimit.height = 4000;
        PsdDocument zip = rgb;
        zip.compression = 2;
        PsdDocument multichannel = rgb;
        multichannel.mode = 7;
        // Two planes for a mode that needs three: the channels are counted against the mode.
        PsdDocument tooFewChannels = rgb;
        tooFewChannels.planes.removeLast();
        PsdDocument packed = rgb;
        packed.compression = 1;
        // In PackBits a negative count n repeats the next byte 1 − n times, so -127 stands for 128
        // copies. The count is the last byte but one, since a run is a count and then its value.
        QByteArray overrun = psd(packed);
        // The last row's run says it repeats 128 bytes into a 4-byte row.
        overrun[overrun.size() - 2] = char(-127);

        PvrTexture rgba;
        rgba.pixel = QByteArray("\1\2\3\4", 4);
        PvrTexture compressed = rgba;
        compressed.names = QByteArray(4, '\0');
        compressed.bits = QByteArray("\x02\0\0\0", 4);
        PvrTexture forgedTexture = rgba;
        // The product is 10,000,000,000, more than 32 bits can hold, so the limit has to be
        // checked in a wider type.
        forgedTexture.width = 100000;
        forgedTexture.height = 100000;
        forgedTexture.pixel.clear();
        PvrTexture oddBits = rgba;
        // 8 + 8 + 8 + 7 makes 31 bits, which is no whole number of bytes.
        oddBits.bits = QByteArray("\x08\x08\x08\x07", 4);
        PvrTexture signedBytes = rgba;
        signedBytes.channelType = 1;

        QByteArray forgedExr = exr(4, 3, 1, 1, 1);
        // The data window's far corner, 2^30 pixels out.
        const qsizetype window = forgedExr.indexOf("dataWindow");
        QVERIFY(window > 0);
        // Skips the name with its zero (11), box2i with its zero (6), the length (4) and the near
        // corner (8), which lands on the far corner's column.
        qToLittleEndian(qint32(1 << 30), forgedExr.data() + window + 11 + 6 + 4 + 8);

        // clang-format off
        QTest::newRow("psd 30000 x 30000 without pixels") << psd(forged);
        QTest::newRow("psd 6001 x 4000") << psd(overLimit);
        QTest::newRow("psd truncated") << psd(rgb).chopped(5);
        QTest::newRow("psd zip") << psd(zip);
        QTest::newRow("psd multichannel") << psd(multichannel);
        QTest::newRow("psd channels short of its mode") << psd(tooFewChannels);
        QTest::newRow("psd packbits overrun") << overrun;
        QTest::newRow("pvr block-compressed") << pvr(compressed);
        QTest::newRow("pvr 100000 x 100000 without pixels") << pvr(forgedTexture);
        QTest::newRow("pvr truncated") << pvr(rgba).chopped(1);
        QTest::newRow("pvr 31 bits a pixel") << pvr(oddBits);
        QTest::newRow("pvr signed samples") << pvr(signedBytes);
        QTest::newRow("exr forged data window") << forgedExr;
        QTest::newRow("exr truncated") << exr(4, 3, 1, 1, 1).chopped(10);
        QTest::newRow("exr header only") << exr(4, 3, 1, 1, 1).left(40);
        // clang-format on
    }
    void ownFormatsRefused()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(failureCode([&] { preparedPhoto(bytes); }), QStringLiteral("photo_format/0"));
    }

    // TGA files without the closing signature: each layout, its corner and its colours come
    // through. The first stored pixel differs from the eleven after it.
    void tgaWithoutSignature_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Where the first stored pixel belongs once the picture is upright: bottom left, (0, 2),
        // by default, top left with 0x20 in the descriptor, and bottom right, (3, 2), with 0x10.
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QColor>("firstColour");
        QTest::addColumn<QColor>("rest");
        // TGA stores blue first, then green, then red, so 00 00 FF is red.
        const QByteArray red24("\0\0\xFF", 3);
        const QByteArray blue24("\xFF\0\0", 3);
        Tga bottomUp;
        bottomUp.data = red24 + times(11, blue24);
        Tga withId = bottomUp;
        withId.id = "photo";
        Tga alpha;
        alpha.depth = 32;
        // 0x20 for rows from the top, plus 8 alpha bits in the low part.
        alpha.descriptor = 0x28;
        alpha.data = QByteArray("\0\0\xFF\xFF", 4) + times(11, QByteArray("\xFF\0\0\x80", 4));
        // The same pixels with no alpha bits declared: the fourth byte has to be ignored, or its
        // 0x80 would make the blue half transparent.
        Tga noAlphaBits = alpha;
        noAlphaBits.descriptor = 0x20;
        Tga runs16;
        // Type 10 is true colour in runs. The high bit of a packet's first byte marks a run and
        // the other seven hold the count less one: 00 is one pixel as it is, 8A is eleven copies
        // of the next one.
        runs16.type = 10;
        runs16.depth = 16;
        runs16.descriptor = 0x10;
        // One pixel as it is, then a run of eleven: red 0x7C00, blue 0x001F.
        runs16.data = QByteArray("\x00\x00\x7C\x8A\x1F\x00", 6);
        Tga grey;
        grey.type = 3;
        grey.depth = 8;
        grey.data = QByteArray(1, char(200)) + QByteArray(11, char(50));
        Tga greyAlphaRuns;
        greyAlphaRuns.type = 11;
        greyAlphaRuns.depth = 16;
        greyAlphaRuns.descriptor = 0x28;
        // 80 is a run of one pixel, grey 200 at full alpha. 8A then repeats grey 50 with alpha 0
        // eleven times, so a run of length one is covered too.
        greyAlphaRuns.data = QByteArray("\x80\xC8\xFF\x8A\x32\x00", 6);
        Tga mapped;
        mapped.type = 1;
        mapped.depth = 8;
        mapped.mapBits = 24;
        mapped.map = red24 + blue24;
        // Index 0 picks red and index 1 blue, the two entries of the map in stored order.
        mapped.data = QByteArray(1, '\0') + QByteArray(11, '\1');
        Tga mappedRuns;
        mappedRuns.type = 9;
        mappedRuns.depth = 8;
        mappedRuns.mapFirst = 10;
        mappedRuns.mapBits = 16;
        mappedRuns.map = QByteArray("\x00\x7C\xE0\x03", 4); // red, green
        // The map starts at index 10, so 0A reads its first entry, red, and 0B its second, green.
        // Indices taken as plain offsets would fall outside the two entries.
        mappedRuns.data = QByteArray("\x00\x0A\x8A\x0B", 4);
        Tga wideIndices = mapped;
        wideIndices.depth = 16;
        // An index takes two bytes here, low byte first, so 1 is stored as 01 00. The map is the
        // one from above.
        wideIndices.data = QByteArray(2, '\0') + times(11, QByteArray("\1\0", 2));

        const QColor red(255, 0, 0);
        const QColor blue(0, 0, 255);
        // clang-format off
        QTest::newRow("true colour, rows from the bottom") << tgaFile(bottomUp) << QPoint(0, 2) << red << blue;
        QTest::newRow("after an image id") << tgaFile(withId) << QPoint(0, 2) << red << blue;
        QTest::newRow("32 bits with alpha, rows from the top") << tgaFile(alpha) << QPoint(0, 0) << red << QColor(0, 0, 255, 128);
        QTest::newRow("32 bits without alpha bits stay opaque") << tgaFile(noAlphaBits) << QPoint(0, 0) << red << blue;
        QTest::newRow("16 bits in runs, right to left") << tgaFile(runs16) << QPoint(3, 2) << red << blue;
        QTest::newRow("grey") << tgaFile(grey) << QPoint(0, 2) << QColor(200, 200, 200) << QColor(50, 50, 50);
        QTest::newRow("grey with alpha in runs") << tgaFile(greyAlphaRuns) << QPoint(0, 0) << QColor(200, 200, 200) << QColor(50, 50, 50, 0);
        QTest::newRow("colour map") << tgaFile(mapped) << QPoint(0, 2) << red << blue;
        QTest::newRow("colour map in runs, from index 10") << tgaFile(mappedRuns) << QPoint(0, 2) << red << QColor(0, 255, 0);
        QTest::newRow("16-bit indices") << tgaFile(wideIndices) << QPoint(0, 2) << red << blue;
        // clang-format on
    }
    void tgaWithoutSignature()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QPoint, first);
        QFETCH(QColor, firstColour);
        QFETCH(QColor, rest);
        // The decoded picture is checked before it becomes a JPEG, which would shift the colours
        // and drop the alpha that some rows expect.
        const QImage image = decodePhoto(bytes);
        QCOMPARE(image.size(), QSize(4, 3));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const QColor expected = QPoint(x, y) == first ? firstColour : rest;
                // One row expects 50, 50, 50 under an alpha of 0. A premultiplied picture could
                // not hold that, since its colours would have become 0.
                QCOMPARE(image.pixelColor(x, y), expected);
            }
        }
        QCOMPARE(decoded(preparedPhoto(bytes)).size(), QSize(4, 3));
    }

    // Without a signature a TGA is known only by its header matching the file: anything else,
    // and data the header does not account for, is no picture.
    void tgaWithoutSignatureRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Tga plain;
        // Twelve pixels of three bytes, exactly what the default 4 × 3 header accounts for. The
        // variations below each break one thing.
        plain.data = times(12, QByteArray("\1\2\3", 3));
        Tga runPastTheEnd = plain;
        runPastTheEnd.type = 10;
        // FF is a run of 128 pixels, where the picture has room for 12.
        runPastTheEnd.data = QByteArray("\xFF\1\2\3", 4);
        Tga runsThenMore = runPastTheEnd;
        // 8B is a run of twelve and fills the picture, which leaves the zero after it belonging to
        // nothing.
        runsThenMore.data = QByteArray("\x8B\1\2\3\0", 5);
        Tga outsideTheMap;
        outsideTheMap.type = 1;
        outsideTheMap.depth = 8;
        outsideTheMap.mapBits = 24;
        outsideTheMap.map = QByteArray(6, '\0');
        // The map has two entries, so 0 and 1 exist; the last pixel asks for 2.
        outsideTheMap.data = QByteArray(11, '\1') + QByteArray(1, '\2');
        Tga interleaved = plain;
        interleaved.descriptor = 0x40;
        Tga greyOverLimit;
        greyOverLimit.type = 3;
        greyOverLimit.depth = 8;
        greyOverLimit.width = 6001;
        greyOverLimit.height = 4000;
        // The pixels are really there, 24,004,000 bytes and below the byte limit, which leaves the
        // pixel limit as the reason for the refusal.
        greyOverLimit.data = QByteArray(6001 * 4000, '\x40');
        Tga forgedRuns = runPastTheEnd;
        forgedRuns.width = 65535;
        forgedRuns.height = 65535;
        // 64 runs of 128 make 8,192 pixels, against the 4,294,836,225 that the header claims.
        forgedRuns.data = QByteArray("\xFF\1\2\3", 4).repeated(64);
        Tga greyOf24Bits = plain;
        // The length of the file still fits 24 bits a pixel. It is the pairing of the grey type
        // with that depth that is refused.
        greyOf24Bits.type = 3;
        // clang-format off
        QTest::newRow("a byte short") << tgaFile(plain).chopped(1);
        QTest::newRow("a byte over") << tgaFile(plain) + '\0';
        QTest::newRow("a run past the last pixel") << tgaFile(runPastTheEnd);
        QTest::newRow("bytes after the last run") << tgaFile(runsThenMore);
        QTest::newRow("an index outside the map") << tgaFile(outsideTheMap);
        QTest::newRow("interleaved rows") << tgaFile(interleaved);
        QTest::newRow("6001 x 4000 grey") << tgaFile(greyOverLimit);
        QTest::newRow("65535 x 65535 from a few runs") << tgaFile(forgedRuns);
        QTest::newRow("grey of 24 bits") << tgaFile(greyOf24Bits);
        // clang-format on
    }
    void tgaWithoutSignatureRefused()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(failureCode([&] { preparedPhoto(bytes); }), QStringLiteral("photo_format/0"));
    }

    // An OpenEXR header that gives its data window twice is refused from the header alone,
    // before the library sizes anything by the second one.
    void exrWindowGivenTwice()
    {
        QByteArray bytes = exr(4, 3, 1, 1, 1);
        const qsizetype window = bytes.indexOf("dataWindow");
        QVERIFY(window > 0);
        // Name, type, size and four corners; the copy's far corner 2^30 rows down.
        QByteArray second = bytes.mid(window, 11 + 6 + 4 + 16);
        // The first window still says 4 × 3, so a check that stopped at the first one would find
        // nothing wrong.
        qToLittleEndian(qint32(1 << 30), second.data() + 11 + 6 + 4 + 12);
        // Inserted right after the original. Attributes simply follow one another, so the header
        // stays readable with one more in it.
        bytes.insert(window + second.size(), second);
        // Asking for the size alone shows that the header is enough for the refusal; the second
        // check takes the whole way through preparedPhoto.
        QCOMPARE(failureCode([&] { exrReader.size(bytes); }), QStringLiteral("photo_format/0"));
        QCOMPARE(failureCode([&] { preparedPhoto(bytes); }), QStringLiteral("photo_format/0"));
    }

    // Linear light to the shown level: the sRGB curve, rounded to the nearest of 256 levels,
    // anywhere in 0..1, and held to the ends outside it.
    void linearLightOnTheSrgbCurve()
    {
        // A reference written straight from the curve: a straight line up to 0.0031308 and a power
        // above it.
        const auto rounded = [](double linear) {
            const double shown = linear <= 0.0031308 ? linear * 12.92
                                                     : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            return int(std::lround(shown * 255));
        };
        // The steps are 0.000005 apart. On the steep start of the curve one level spans about
        // 0.0003, or some 60 steps, so values close to both sides of each change of level are
        // tried.
        for (int step = 0; step <= 200'000; ++step) {
            const double linear = step / 200'000.0;
            if (PhotoReaders::linearToSrgb(linear) != rounded(linear))
                QFAIL(qPrintable(QStringLiteral("at %1: %2, not %3")
                                     .arg(linear, 0, 'g', 17)
                                     .arg(PhotoReaders::linearToSrgb(linear))
                                     .arg(rounded(linear))));
        }
        QCOMPARE(PhotoReaders::linearToSrgb(-3), 0);
        QCOMPARE(PhotoReaders::linearToSrgb(7.5), 255);
        // NaN compares false with everything, so a clamp made of plain comparisons could let it
        // through. It has to come out as 0.
        QCOMPARE(PhotoReaders::linearToSrgb(std::nan("")), 0);
    }

    // The library reads most attribute types by their content, not by the length before them, and
    // sizes its chunk table by the headers: a header where the two could part, or a file too short
    // for its table, is refused from the header alone, before the library allocates by a field
    // our own reading never saw.
    void exrHeaderReadAsTheLibraryReadsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray plain = exr(4, 3, 1, 1, 1);
        const QByteArray attributes = exr(4, 3, 1, 1, 1, 1, ExrLayout::everyAttribute);
        const QByteArray parts = exr(4, 3, 1, 1, 1, 1, ExrLayout::twoParts);

        QByteArray tiledFlag = plain;
        // 0x02 in this byte is the flag for tiles, set here on a header that has no attribute
        // describing any.
        tiledFlag[5] = char(tiledFlag[5] | 0x02);
        // The second part's header, cut after its first attribute.
        const qsizetype second = parts.indexOf("channels", parts.indexOf("channels") + 1);
        QVERIFY(second > 0);
        // Four pixels of four halves a line, 2 x 2 pixels a tile: 32 bytes a chunk.
        const QByteArray uncompressedLines = exr(4, 3, 1, 1, 1, 1, ExrLayout::scanLines, ExrChunks::uncompressed);
        const QByteArray uncompressedTiles = exr(4, 3, 1, 1, 1, 1, ExrLayout::mipmappedTiles, ExrChunks::uncompressed);
        // The first chunk's size, after the fields that say where it stands, set to `size`.
        const auto withChunkSize = [](QByteArray bytes, const QByteArray& place, int size, int forged) {
            // The fields before the size make the match specific: a line's row, or a tile's four
            // numbers. When nothing matches the result is empty, and the test refuses an empty row
            // before it looks at the failure code, so a broken helper cannot pass as a refused
            // file.
            const qsizetype at = bytes.indexOf(place + littleEndian(size));
            return at < 0 ? QByteArray() : bytes.replace(at + place.size(), 4, littleEndian(forged));
        };

        // clang-format off
        QTest::newRow("channel list shorter than its length") << exrAttribute(plain, "channels", exrValue(plain, "channels") + "more");
        // lineOrder is a single byte, given five here with a length that says so.
        QTest::newRow("fixed-size value longer than its type") << exrAttribute(plain, "lineOrder", QByteArray(5, '\0'));
        QTest::newRow("fixed-size value shorter than its type") << exrAttribute(attributes, "aM44f", QByteArray(16, '\0'));
        // An entry is a four-byte length and then its text. This one claims 100 bytes where four
        // follow.
        QTest::newRow("string list entry past its attribute") << exrAttribute(attributes, "aStringList", littleEndian(100) + "left");
        // Adding -4 to the four bytes of the length field gives 0, so a loop that stepped by it
        // would stay on the same entry.
        QTest::newRow("string list entry of negative length") << exrAttribute(attributes, "aStringList", littleEndian(-4) + "left");
        // 2000 × 2000 pixels of four bytes would need 16,000,000 bytes, and sixteen are given.
        QTest::newRow("preview larger than its attribute") << exrAttribute(attributes, "preview", littleEndian(2000) + littleEndian(2000) + QByteArray(16, 'p'));
        QTest::newRow("unknown compression") << exrAttribute(plain, "compression", QByteArray(1, '\x0A'));
        QTest::newRow("tiled without tiles") << tiledFlag;
        // One column of two million rows is well within the pixel limit, so it is the length of
        // the file that has to give it away.
        QTest::newRow("chunk table short of the data window") << exrAttribute(plain, "dataWindow", littleEndian(0) + littleEndian(0) + littleEndian(0) + littleEndian(1999999));
        QTest::newRow("second part cut short") << parts.left(second + 40);
        // The true size is 32 bytes. This row claims less and the next one more, so the size has
        // to match exactly.
        QTest::newRow("uncompressed line short of its pixels") << withChunkSize(uncompressedLines, littleEndian(0), 32, 2);
        QTest::newRow("uncompressed line past its pixels") << withChunkSize(uncompressedLines, littleEndian(0), 32, 40);
        QTest::newRow("uncompressed tile short of its pixels") << withChunkSize(uncompressedTiles, QByteArray(16, '\0'), 32, 2);
        // The last row is the largest 32-bit integer, so an end computed as last row + 1 would
        // overflow.
        QTest::newRow("data window reaching the largest row") << exrAttribute(plain, "dataWindow", littleEndian(-1) + littleEndian(67108863) + littleEndian(33554432) + littleEndian(INT32_MAX));
        // The width, 2,147,483,647, still fits in an int, but the column after the last one does
        // not.
        QTest::newRow("data window reaching the largest column") << exrAttribute(plain, "dataWindow", littleEndian(1) + littleEndian(0) + littleEndian(INT32_MAX) + littleEndian(2));
        // The window is one row of 20,001 pixels, far below the pixel limit, so that limit cannot
        // be what refuses it.
        QTest::newRow("chunk past the byte limit") << exrAttribute(exrAttribute(plain, "compression", QByteArray(1, '\x09')), "dataWindow", littleEndian(0) + littleEndian(0) + littleEndian(20000) + littleEndian(0));
        // clang-format on
    }
    void exrHeaderReadAsTheLibraryReadsIt()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(failureCode([&] { exrReader.size(bytes); }), QStringLiteral("photo_format/0"));
        QCOMPARE(failureCode([&] { preparedPhoto(bytes); }), QStringLiteral("photo_format/0"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        // clang-format off
        QTest::newRow("empty") << QByteArray() << "photo_size/0";
        // One byte decides: exactlyTheByteLimit accepts a padded PNG that is one byte shorter.
        QTest::newRow("one byte over 32 MiB") << paddedPng(PhotoLimits::bytes + 1) << "photo_size/0";
        QTest::newRow("text") << QByteArray("Assalamu alaikum") << "photo_format/0";
        QTest::newRow("svg") << svgPicture() << "photo_format/0";
        // Qt can write and read XPM, so the refusal comes from the choice of formats and not from
        // a missing reader.
        QTest::newRow("xpm") << encoded(solid(4, 4), "xpm") << "photo_format/0";
        QTest::newRow("forged 70000 x 70000") << forgedPng(70000, 70000) << "photo_format/0";
        // The pixel count, nearly 2^62, still fits a signed 64-bit integer, but at four bytes a
        // pixel the size no longer does.
        QTest::newRow("forged 2^31 - 1 square") << forgedPng(0x7FFFFFFF, 0x7FFFFFFF) << "photo_format/0";
        QTest::newRow("6001 x 4000") << encoded(solid(6001, 4000), "jpeg", 30) << "photo_format/0";
        QTest::newRow("jpeg start only") << encoded(solid(8, 8), "jpeg").left(4) << "photo_format/0";
        // The header claims 600 × 400 while the pixels stored are those of a 2 × 2 picture.
        QTest::newRow("tga with its signature, short of its pixels") << withTgaSize(tga(solid(2, 2)), 600, 400) << "photo_format/0";
        // The entry says 16 × 16, so the limit has to be applied to the picture inside and not to
        // what the directory says.
        QTest::newRow("icon of 16 x 16 holding 6001 x 4000") << iconHolding(encoded(solid(6001, 4000), "png")) << "photo_format/0";
        // clang-format on
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QCOMPARE(failureCode([&] { preparedPhoto(bytes); }), failure);
        // Cropping has to refuse the same bytes with the same code, before its own settings
        // matter.
        QCOMPARE(failureCode([&] { croppedPhoto(CropRequest{bytes, "avatar", 1, 0.5, 0.5}); }),
            failure);
    }

    void exactlyTheByteLimit()
    {
        const QByteArray bytes = paddedPng(PhotoLimits::bytes);
        QCOMPARE(bytes.size(), PhotoLimits::bytes);
        // The padding adds bytes but no pixels, so the picture is still 4 × 4.
        QCOMPARE(decoded(preparedPhoto(bytes)).size(), QSize(4, 4));
    }

    void longerSide_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("prepared");
        // clang-format off
        QTest::newRow("6000 x 4000, the pixel limit") << QSize(6000, 4000) << QSize(4096, 2731);
        // The longer side becomes 4096 and the other follows, rounded: 3000 × 4096 / 5000 is
        // 2457.6, so 2458. In the row above, 4000 × 4096 / 6000 is 2730.67, so 2731.
        QTest::newRow("3000 x 5000 portrait") << QSize(3000, 5000) << QSize(2458, 4096);
        // A picture whose longer side is at most 4096 keeps its size and is not enlarged.
        QTest::newRow("4000 x 3000 kept") << QSize(4000, 3000) << QSize(4000, 3000);
        QTest::newRow("4096 square kept") << QSize(4096, 4096) << QSize(4096, 4096);
        // 1 × 4096 / 20000 is about 0.2 and would round to 0, so the shorter side is held at one
        // row.
        QTest::newRow("a sliver keeps a row") << QSize(20000, 1) << QSize(4096, 1);
        // clang-format on
    }
    void longerSide()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, prepared);
        const QByteArray bytes = encoded(solid(source.width(), source.height()), "jpeg", 30);
        QCOMPARE(decoded(preparedPhoto(bytes)).size(), prepared);
    }

    void sidewaysComesOutUpright()
    {
        // Red on the left, blue on the right; turned clockwise, red is on top.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The painter is a temporary and ends with this statement, so the painting is finished
        // before the picture is encoded.
        QPainter(&picture).fillRect(0, 0, 20, 20, Qt::red);
        const QByteArray photo = sideways(encoded(picture, "jpeg", 95));
        // Shows that the source does carry the APP1 segment, without which the checks on the
        // output would prove nothing.
        QVERIFY(jpegMarkers(photo).contains(0xE1));

        const QByteArray prepared = preparedPhoto(photo);
        QVERIFY(clean(prepared));
        const QImage upright = decoded(prepared);
        QCOMPARE(upright.size(), QSize(20, 40));
        // Rows 5 and 35 of 40 lie well away from the border at row 20, where red and blue blend.
        QVERIFY(near(upright.pixelColor(10, 5), Qt::red));
        QVERIFY(near(upright.pixelColor(10, 35), Qt::blue));
        // Nothing left for a reader to turn again.
        QBuffer buffer;
        buffer.setData(prepared);
        QImageReader reader(&buffer);
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    }

    void metadataIsDropped()
    {
        QImage picture = solid(16, 16);
        picture.setText(QStringLiteral("Location"), QStringLiteral("21.4225 N, 39.8262 E"));
        picture.setColorSpace(QColorSpace::DisplayP3);
        const QByteArray png = encoded(picture, "png");
        // The text and the colour profile have to be in the source first, or finding neither in
        // the output would mean nothing.
        QVERIFY(png.contains("tEXt"));
        QVERIFY(png.contains("iCCP"));

        for (const QByteArray& output :
            {preparedPhoto(png), croppedPhoto(CropRequest{png, "cover", 1, 0.5, 0.5})}) {
            QVERIFY(clean(output));
            QVERIFY(!output.contains("21.4225"));
            const QImage read = decoded(output);
            QVERIFY(read.textKeys().isEmpty());
            QVERIFY(!read.colorSpace().isValid());
        }
    }

    void transparencyOverWhite()
    {
        QImage picture(8, 8, QImage::Format_ARGB32);
        // Qt::transparent is black with no alpha, so losing the alpha without a white ground would
        // show as black.
        picture.fill(Qt::transparent);
        const QImage read = decoded(preparedPhoto(encoded(picture, "png")));
        QVERIFY(near(read.pixelColor(4, 4), Qt::white));
    }

    void firstFrameOnly()
    {
        const QImage read = decoded(preparedPhoto(twoFrameGif(6, 4)));
        QCOMPARE(read.size(), QSize(6, 4));
        QVERIFY(near(read.pixelColor(3, 2), Qt::red));
    }

    void region_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QRectF>("region");
        // The cover's shape, about 2.703 to 1. A region 1000 wide is then 370 high; centred in
        // 1000 rows it starts at (1000 − 370) / 2 = 315 and ends at 685.
        const double cover = 1600.0 / 592.0;
        const double coverHeight = 1000 / cover;
        // clang-format off
        QTest::newRow("cover, centred") << QSize(1000, 1000) << cover << 1.0 << 0.5 << 0.5
            << QRectF(QPointF(0, 315), QPointF(1000, 685));
        // Zoom is held to 4 at most, so the region is 1000 / 4 = 250 wide, where 8 would give 125.
        QTest::newRow("zoom 8 counts as 4") << QSize(1000, 1000) << cover << 8.0 << 0.0 << 0.0
            << QRectF(0, 0, 250, 250 / cover);
        QTest::newRow("zoom 0.5 counts as 1") << QSize(1000, 1000) << 1.0 << 0.5 << 0.0 << 0.0
            << QRectF(0, 0, 1000, 1000);
        QTest::newRow("x -1 counts as 0") << QSize(2000, 1000) << 1.0 << 1.0 << -1.0 << 0.5
            << QRectF(0, 0, 1000, 1000);
        // x and y are shares of the room left over: (2000 − 1000) × 1 puts the left edge at 1000.
        // Taking 2 as it is would put it at 2000, outside the picture.
        QTest::newRow("x 2 counts as 1") << QSize(2000, 1000) << 1.0 << 1.0 << 2.0 << 0.5
            << QRectF(1000, 0, 1000, 1000);
        QTest::newRow("cover, bottom-right") << QSize(1000, 1000) << cover << 1.0 << 1.0 << 1.0
            << QRectF(0, 1000 - coverHeight, 1000, coverHeight);
        // The largest square is 600 wide and zoom 2 halves it to 300. The room left is 300 across
        // and 600 down, and half of each gives 150 and 300.
        QTest::newRow("avatar of a portrait, zoom 2") << QSize(600, 900) << 1.0 << 2.0 << 0.5 << 0.5
            << QRectF(150, 300, 300, 300);
        // Here the height is what limits: 500 rows allow a width of about 1351, and a quarter of
        // the remaining 2649 columns puts the left edge near 662.
        QTest::newRow("cover of a panorama") << QSize(4000, 500) << cover << 1.0 << 0.25 << 0.5
            << QRectF((4000 - 500 * cover) * 0.25, 0, 500 * cover, 500);
        // clang-format on
    }
    void region()
    {
        QFETCH(QSize, picture);
        QFETCH(double, aspect);
        QFETCH(double, zoom);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QRectF, region);
        const QRectF actual = photoRegion(picture.width(), picture.height(), aspect, zoom, x, y);
        // The edges are compared within a small absolute distance, because 1600 / 592 has no exact
        // binary value and a relative comparison would not work for edges at 0.
        QVERIFY2(qAbs(actual.left() - region.left()) < 1e-9
                && qAbs(actual.top() - region.top()) < 1e-9
                && qAbs(actual.right() - region.right()) < 1e-9
                && qAbs(actual.bottom() - region.bottom()) < 1e-9,
            qPrintable(QStringLiteral("%1 %2 %3 %4")
                           .arg(actual.left())
                           .arg(actual.top())
                           .arg(actual.right())
                           .arg(actual.bottom())));
    }

    void cropSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("cover of a square") << QSize(1000, 1000) << "cover" << 1.0 << 0.5 << 0.5 << QSize(1600, 592);
        // The purpose alone decides the output size. Neither the shape of the picture nor the zoom
        // changes it, so a small or narrow source is scaled up.
        QTest::newRow("cover of a tall one") << QSize(300, 2000) << "cover" << 4.0 << 1.0 << 1.0 << QSize(1600, 592);
        QTest::newRow("avatar of a wide one") << QSize(4000, 100) << "avatar" << 1.0 << 0.0 << 1.0 << QSize(512, 512);
        QTest::newRow("any other purpose is an avatar") << QSize(640, 480) << "banner" << 2.5 << 0.3 << 0.7 << QSize(512, 512);
        // At zoom 4 the region is a quarter of a pixel wide, and on the 2 × 2 picture half a pixel
        // in the far corner. A region rounded to whole pixels could end up empty or outside; the
        // full size is expected all the same.
        QTest::newRow("1 x 1 at zoom 4") << QSize(1, 1) << "avatar" << 4.0 << 1.0 << 1.0 << QSize(512, 512);
        QTest::newRow("2 x 2 at zoom 4, far corner") << QSize(2, 2) << "avatar" << 4.0 << 1.0 << 1.0 << QSize(512, 512);
        QTest::newRow("3 x 1 cover at zoom 4") << QSize(3, 1) << "cover" << 4.0 << 1.0 << 1.0 << QSize(1600, 592);
        // clang-format on
    }
    void cropSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, purpose);
        QFETCH(double, zoom);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QSize, size);
        const QByteArray bytes = encoded(quadrants(picture.width(), picture.height()), "png");
        const QByteArray cropped = croppedPhoto(CropRequest{bytes, purpose, zoom, x, y});
        QCOMPARE(decoded(cropped).size(), size);
        QVERIFY(clean(cropped));
    }

    void cropCutsTheFramedPart_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("top-left") << 0.0 << 0.0 << QColor(Qt::red);
        QTest::newRow("top-right") << 1.0 << 0.0 << QColor(Qt::green);
        QTest::newRow("bottom-left") << 0.0 << 1.0 << QColor(Qt::blue);
        QTest::newRow("bottom-right") << 1.0 << 1.0 << QColor(Qt::yellow);
    }
    void cropCutsTheFramedPart()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QColor, colour);
        // At zoom 2 an avatar of a square is exactly one quadrant.
        const QByteArray bytes = encoded(quadrants(400, 400), "png");
        const QImage read = decoded(croppedPhoto(CropRequest{bytes, "avatar", 2, x, y}));
        // The middle and two points near opposite corners, each at least 20 pixels from the edge,
        // where scaling could blend in the neighbouring quadrant.
        for (const QPoint at : {QPoint(20, 20), QPoint(256, 256), QPoint(490, 490)})
            QVERIFY(near(read.pixelColor(at), colour));
    }

    // The asynchronous versions have to hand on what the direct functions throw, code and status
    // included, and the finished bytes when nothing is thrown.
    void workersPassFailuresOn()
    {
        const auto prepared = settle(preparePhoto(QByteArray("not a picture")));
        QCOMPARE(prepared.failureCode(), QStringLiteral("photo_format"));
        QCOMPARE(prepared.failureStatus(), 0);
        const auto cropped = settle(cropPhoto(CropRequest{QByteArray(), "cover", 1, 0.5, 0.5}));
        QCOMPARE(cropped.failureCode(), QStringLiteral("photo_size"));

        const QByteArray png = encoded(quadrants(100, 100), "png");
        const auto good = settle(cropPhoto(CropRequest{png, "cover", 1, 0.5, 0.5}));
        QVERIFY(good.ok());
        QCOMPARE(decoded(good.value()).size(), QSize(1600, 592));
    }

    void picking_data()
    {
        // A small script that picking() takes apart: "refuse:" is followed by a platform code and
        // "file:" by a file name, while cancel and device stand alone.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("cancel") << "cancel" << "none";
        // The two access codes become one permission failure. A code that is not about access
        // stays a platform failure, as the "photo_busy" row shows.
        QTest::newRow("access denied") << "refuse:photo_access_denied" << "photo_permission/0";
        QTest::newRow("access restricted") << "refuse:photo_access_restricted" << "photo_permission/0";
        QTest::newRow("another refusal passes on") << "refuse:photo_busy" << "platform:photo_busy";
        QTest::newRow("a small file") << "file:small" << "bytes:5";
        QTest::newRow("exactly 32 MiB") << "file:limit" << "bytes:33554432";
        QTest::newRow("32 MiB and a byte") << "file:over" << "photo_size/0";
        // A pipe that nobody writes to would keep a plain read waiting, so it has to be refused
        // for what it is, before it is read.
        QTest::newRow("a pipe") << "file:pipe" << "photo_size/0";
        QTest::newRow("a directory") << "file:directory" << "photo_size/0";
        // /dev/zero has no end, so a reader that went on until the end of the file would not come
        // back.
        QTest::newRow("a device") << "device" << "photo_size/0";
        QTest::newRow("a file that is gone") << "file:gone" << "platform:photo_unreadable";
        // clang-format on
    }
    void picking()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, result);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // QVERIFY returns from the lambda only, so after a failure here the rest of the test still
        // runs, though the failure is recorded. The file is closed, and its bytes written out,
        // when the lambda ends.
        auto file = [&](const QString& name, qint64 size) {
            QFile out(folder.filePath(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(QByteArray(size, 'x')) == size);
        };
        file(QStringLiteral("small"), 5);
        file(QStringLiteral("limit"), PhotoLimits::bytes);
        file(QStringLiteral("over"), PhotoLimits::bytes + 1);
        QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe"))), 0600) == 0);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("directory")));

        FakePhotoPicker picker;
        // "gone" needs no setting up: it is a name in the folder for which no file was made.
        if (outcome == QLatin1String("cancel"))
            picker.cancel();
        else if (outcome.startsWith(QLatin1String("refuse:")))
            picker.refuse(outcome.mid(7).toStdString());
        else if (outcome == QLatin1String("device"))
            picker.pickFile(QStringLiteral("/dev/zero"));
        else
            picker.pickFile(folder.filePath(outcome.mid(5)));

        const auto picked = settle(choosePhoto(picker));
        // A read stuck on the pipe or on the endless device would show up here as a timeout.
        QVERIFY(!picked.timedOut());
        QString actual;
        // A cancelled pick succeeds without a value, so it has to be told from a failure and from
        // a picked file.
        if (picked.ok())
            actual = picked.value() ? QStringLiteral("bytes:%1").arg(picked.value()->size())
                                    : QStringLiteral("none");
        else if (picked.apiFailure())
            actual = picked.failureCode() + u'/' + QString::number(picked.failureStatus());
        else if (picked.failedWith<PlatformFailure>())
            try {
                // The error is held as an exception pointer, so it is rethrown here to reach its
                // code. A failure of some other type leaves the text empty, which matches no
                // expected result.
                std::rethrow_exception(picked.error());
            } catch (const PlatformFailure& failure) {
                actual = QStringLiteral("platform:") + QString::fromStdString(failure.code());
            }
        QCOMPARE(actual, result);

        // Checked for each outcome, refusals and cancelling included: the picker is asked once,
        // without a second try. The sides asked for equal the longest side that preparedPhoto
        // keeps.
        QCOMPARE(picker.requests().size(), size_t(1));
        const PhotoPickRequest& request = picker.requests().front();
        QCOMPARE(request.maxWidth, 4096);
        QCOMPARE(request.maxHeight, 4096);
        QCOMPARE(request.quality, 100);
        QVERIFY(!request.fullMetadata);
    }

    void noInterruptedPickOnTheDesktop()
    {
        const auto discarded = settle(discardInterruptedPhoto());
        QVERIFY(discarded.ok());
        // With nothing interrupted the answer is an empty value and not a failure.
        QVERIFY(!discarded.value());
    }
};

QTEST_MAIN(PhotoTest)
#include "photo_test.moc"
