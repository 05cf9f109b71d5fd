#include "core/photo.h"

#include "core/errors.h"
#include "core/photo_picker.h"
#include "core/photo_readers.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <variant>

namespace {

// Recognised by their content, in this order: a name is a format Qt reads, a reader one of our
// own. SVG, XPM and the other formats Qt reads are refused on purpose. A TGA without the closing
// signature has nothing at its start to know it by: it comes last, when nothing else claimed the
// bytes.
using PhotoFormat = std::variant<const char*, const PhotoReader*>;
const PhotoFormat photoFormats[] = {"jpeg", "png", "gif", "webp", "tiff", &psdReader, &exrReader,
    "bmp", "ppm", "tga", "ico", &pvrReader, &tgaReader};

// Qt's icon reader takes any bytes that begin 0, 0, 1 or 2, 0 for an icon, which is how most TGA
// files without a signature begin too: an icon is only one when its directory holds at least one
// entry and every entry's data lies in the file after the directory.
bool iconDirectory(QByteArrayView bytes)
{
    const auto word = [&](qsizetype at) {
        return std::uint32_t(std::uint8_t(bytes[at]))
            | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
    };
    if (bytes.size() < 6 || word(0) != 0 || (word(2) != 1 && word(2) != 2) || word(4) == 0)
        return false;
    const std::uint64_t directoryEnd = 6 + 16 * std::uint64_t(word(4));
    if (directoryEnd > std::uint64_t(bytes.size()))
        return false;
    for (qsizetype entry = 6; entry < qsizetype(directoryEnd); entry += 16) {
        const std::uint64_t size = word(entry + 8) | std::uint64_t(word(entry + 10)) << 16;
        const std::uint64_t offset = word(entry + 12) | std::uint64_t(word(entry + 14)) << 16;
        if (offset < directoryEnd || offset + size > std::uint64_t(bytes.size()))
            return false;
    }
    return true;
}

ApiFailure sizeFailure()
{
    return ApiFailure("photo_size", 0);
}

// A new picture of the same pixels over white, in sRGB: nothing of the source — EXIF, colour
// profile, text chunks — can reach the encoder.
QImage cleanCopy(QImage image)
{
    const QColorSpace sRgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != sRgb)
        image.convertToColorSpace(sRgb);
    QImage clean(image.size(), QImage::Format_RGB32);
    if (clean.isNull())
        PhotoReaders::formatFailure();
    clean.fill(Qt::white);
    QPainter painter(&clean);
    painter.drawImage(0, 0, image);
    painter.end();
    return clean;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    const QImage clean = cleanCopy(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(clean))
        PhotoReaders::formatFailure();
    buffer.close();
    return bytes;
}

// Runs `work` on a worker of the global pool and gives back its result, or throws its failure
// again on the caller's side: QtConcurrent would turn a std::exception into
// QUnhandledException.
template <typename T> QCoro::Task<T> onWorker(std::function<T()> work)
{
    struct Outcome
    {
        T value;
        std::exception_ptr failure;
    };
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)] {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    const Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.value;
}

// A picked file: only a regular file, and never more of it than the limit and one byte, so a file
// that grows while it is read cannot pass the cap either.
QByteArray readPicked(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw PlatformFailure("photo_unreadable", "The picked file is gone");
    if (!info.isFile() || info.size() > PhotoLimits::bytes)
        throw sizeFailure();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("photo_unreadable", utf8(file.errorString()));
    if (file.isSequential())
        throw sizeFailure();
    const QByteArray bytes = file.read(PhotoLimits::bytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw PlatformFailure("photo_unreadable", utf8(file.errorString()));
    if (bytes.size() > PhotoLimits::bytes)
        throw sizeFailure();
    return bytes;
}

} // namespace

double photoAspect(const QString& purpose)
{
    return purpose == QLatin1String("cover") ? 1600.0 / 592.0 : 1.0;
}

QSize croppedSize(const QString& purpose)
{
    return purpose == QLatin1String("cover") ? QSize(1600, 592) : QSize(512, 512);
}

QRectF photoRegion(int width, int height, double aspect, double zoom, double x, double y)
{
    const double base = std::min(double(width), height * aspect);
    const double regionWidth = base / std::clamp(zoom, 1.0, 4.0);
    const double regionHeight = regionWidth / aspect;
    const double left = (width - regionWidth) * std::clamp(x, 0.0, 1.0);
    const double top = (height - regionHeight) * std::clamp(y, 0.0, 1.0);
    return QRectF(left, top, regionWidth, regionHeight);
}

namespace {

// The picture scaled down to `width`, keeping its proportions; a narrower one as it is.
QImage narrowed(QImage image, int width)
{
    if (image.width() <= width)
        return image;
    const double scale = double(width) / image.width();
    return image.scaled(width, std::max(1, int(std::lround(image.height() * scale))),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A picture of one of our own formats: the header first, held to the limits, then the pixels.
QImage readOwn(const PhotoReader& reader, const QByteArray& bytes, std::optional<int> width)
{
    if (const QSize size = reader.size(bytes);
        !PhotoReaders::withinLimits(size.width(), size.height()))
        PhotoReaders::formatFailure();
    QImage image;
    try {
        image = reader.decode(bytes);
    } catch (const ApiFailure&) {
        throw;
    } catch (...) {
        PhotoReaders::formatFailure();
    }
    if (image.isNull())
        PhotoReaders::formatFailure();
    if (width && *width > 0)
        return narrowed(std::move(image), *width);
    return image;
}

} // namespace

QImage decodePhoto(const QByteArray& bytes, std::optional<int> width)
{
    if (bytes.isEmpty() || bytes.size() > PhotoLimits::bytes)
        throw sizeFailure();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    for (const PhotoFormat& entry : photoFormats) {
        if (const auto* reader = std::get_if<const PhotoReader*>(&entry)) {
            if ((*reader)->recognises(bytes))
                return readOwn(**reader, bytes, width);
            continue;
        }
        const char* format = std::get<const char*>(entry);
        if (qstrcmp(format, "ico") == 0 && !iconDirectory(bytes))
            continue;
        // Qt's TGA reader takes a header's size on trust and reads on, a byte at a time, past the
        // end of a file that holds fewer pixels: 43 bytes kept it busy for seconds. It is given
        // only files whose data holds the pixels their header counts.
        if (qstrcmp(format, "tga") == 0 && !tgaReader.recognises(bytes))
            continue;
        buffer.seek(0);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        if (!reader.canRead())
            continue;
        // The header alone: a forged size is refused before a pixel is decoded.
        const QSize size = reader.size();
        if (!PhotoReaders::withinLimits(size.width(), size.height()))
            PhotoReaders::formatFailure();
        reader.setAutoTransform(true);
        // A reader that cannot decode to a smaller size would decode the whole picture and
        // scale it without our seeing its size: it is scaled here instead, after the check below.
        const bool scalesItself = reader.supportsOption(QImageIOHandler::ScaledSize);
        if (width && *width > 0 && scalesItself) {
            // The reader scales the picture as stored; a quarter turn makes its height the width
            // that is shown.
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            const int shownWidth = turned ? size.height() : size.width();
            if (shownWidth > *width) {
                const double scale = double(*width) / shownWidth;
                reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                    std::max(1, int(std::lround(size.height() * scale)))));
            }
        }
        QImage image;
        try {
            image = reader.read();
        } catch (...) {
            PhotoReaders::formatFailure();
        }
        if (image.isNull())
            PhotoReaders::formatFailure();
        // The header can understate what it holds: an icon's directory gives one size for an
        // entry whose embedded PNG is of another.
        if (!PhotoReaders::withinLimits(image.width(), image.height()))
            PhotoReaders::formatFailure();
        if (width && *width > 0 && !scalesItself)
            return narrowed(std::move(image), *width);
        return image;
    }
    PhotoReaders::formatFailure();
}

QByteArray preparedPhoto(const QByteArray& bytes)
{
    QImage image = decodePhoto(bytes);
    const int width = image.width();
    const int height = image.height();
    if (std::max(width, height) > PhotoLimits::side) {
        const bool wide = width >= height;
        const double scale = double(PhotoLimits::side) / (wide ? width : height);
        // A sliver keeps at least one pixel across.
        const QSize target(wide ? PhotoLimits::side : std::max(1, int(std::lround(width * scale))),
            wide ? std::max(1, int(std::lround(height * scale))) : PhotoLimits::side);
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return encodeJpeg(image, PhotoLimits::preparedQuality);
}

QByteArray croppedPhoto(const CropRequest& request)
{
    const QImage image = decodePhoto(request.bytes);
    const int width = image.width();
    const int height = image.height();
    const QRectF region = photoRegion(
        width, height, photoAspect(request.purpose), request.zoom, request.x, request.y);
    // A region narrower than a pixel at the far edge would round onto the edge itself and leave
    // nothing to cut: the corner stays inside the picture.
    const int left = std::min(int(std::round(region.left())), width - 1);
    const int top = std::min(int(std::round(region.top())), height - 1);
    const int cropWidth = std::clamp(int(std::floor(region.width())), 1, width - left);
    const int cropHeight = std::clamp(int(std::floor(region.height())), 1, height - top);
    const QImage part = image.copy(left, top, cropWidth, cropHeight);
    const QImage scaled = part.scaled(
        croppedSize(request.purpose), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return encodeJpeg(scaled, PhotoLimits::croppedQuality);
}

QCoro::Task<QImage> loadPhoto(QByteArray bytes, std::optional<int> width)
{
    std::function<QImage()> work = [bytes, width] { return decodePhoto(bytes, width); };
    QCoro::Task<QImage> decoding = onWorker(std::move(work));
    co_return co_await std::move(decoding);
}

QCoro::Task<QByteArray> preparePhoto(QByteArray bytes)
{
    std::function<QByteArray()> work = [bytes] { return preparedPhoto(bytes); };
    QCoro::Task<QByteArray> preparing = onWorker(std::move(work));
    co_return co_await std::move(preparing);
}

QCoro::Task<QByteArray> cropPhoto(CropRequest request)
{
    std::function<QByteArray()> work = [request] { return croppedPhoto(request); };
    QCoro::Task<QByteArray> cropping = onWorker(std::move(work));
    co_return co_await std::move(cropping);
}

QCoro::Task<std::optional<QByteArray>> choosePhoto(PhotoPicker& picker)
{
    std::optional<QString> path;
    try {
        const PhotoPickRequest request;
        QCoro::Task<std::optional<QString>> picking = picker.pickImage(request);
        path = co_await std::move(picking);
    } catch (const PlatformFailure& failure) {
        if (failure.code() == "photo_access_denied" || failure.code() == "photo_access_restricted")
            throw ApiFailure("photo_permission", 0);
        throw;
    }
    if (!path)
        co_return std::nullopt;
    const QString file = *path;
    std::function<QByteArray()> work = [file] { return readPicked(file); };
    QCoro::Task<QByteArray> reading = onWorker(std::move(work));
    co_return co_await std::move(reading);
}

QCoro::Task<bool> discardInterruptedPhoto()
{
    co_return false;
}
