#pragma once
// Every photo that the application uploads passes through here: picking one within a size limit,
// decoding it within byte and pixel limits, and writing it again as a clean JPEG — whole (prepared)
// or cut to the exact avatar or cover size (cropped). Decoding and encoding run on short-lived
// workers that take a copy of their input; their failures reach the caller unchanged.
//
//     const std::optional<QByteArray> picked = co_await choosePhoto(picker);
//     QCoro::Task<QByteArray> preparing = preparePhoto(*picked);
//     const QByteArray prepared = co_await std::move(preparing);

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class PhotoPicker;

namespace PhotoLimits {
// A picked file or a buffer to decode.
constexpr std::int64_t bytes = 33'554'432;
// Width times height, read from the header before any pixel is decoded.
constexpr std::int64_t pixels = 24'000'000;
// The longer side of a prepared photo.
constexpr int side = 4096;
constexpr int preparedQuality = 95;
constexpr int croppedQuality = 85;
} // namespace PhotoLimits

// What cropPhoto cuts out of a prepared photo: the framing of the editor's live preview.
struct CropRequest
{
    QByteArray bytes;
    // "cover" gives a 1600 × 592 picture; anything else the 512 × 512 avatar.
    QString purpose;
    double zoom = 1;
    double x = 0.5;
    double y = 0.5;
};

// 1600/592 for "cover", 1 for anything else.
double photoAspect(const QString& purpose);
// 1600 × 592 for "cover", 512 × 512 for anything else.
QSize croppedSize(const QString& purpose);

// The part of a width × height picture that a crop of `aspect` shows at `zoom` (limited to 1..4)
// and position x, y (each limited to 0..1: 0 the top-left, 1 the bottom-right). The live preview
// and cropPhoto cut the same rectangle.
QRectF photoRegion(int width, int height, double aspect, double zoom, double x, double y);

// Lets the user pick one picture; none when they cancel. Fails with ApiFailure "photo_permission"
// when the picker was refused access, "photo_size" when the pick is not a regular file of at most
// PhotoLimits::bytes; other failures of the picker pass on.
QCoro::Task<std::optional<QByteArray>> choosePhoto(PhotoPicker& picker);

// The picture as a JPEG (quality 95) of at most 4096 pixels on its longer side, upright, without
// any metadata. Fails with ApiFailure "photo_size" (empty or over 32 MiB) or "photo_format" (no
// picture of a known format, no size, over 24,000,000 pixels, or undecodable).
QCoro::Task<QByteArray> preparePhoto(QByteArray bytes);
// The request's region scaled to exactly croppedSize(purpose), as a JPEG (quality 85) without
// metadata; fails as preparePhoto does.
QCoro::Task<QByteArray> cropPhoto(CropRequest request);

// The same work, done on the calling thread (the workers' bodies).
QByteArray preparedPhoto(const QByteArray& bytes);
QByteArray croppedPhoto(const CropRequest& request);

// The first frame of a picture, upright, within the limits above; fails as preparePhoto does.
// With `width`, a wider picture is decoded straight to that width, keeping its proportions.
QImage decodePhoto(const QByteArray& bytes, std::optional<int> width = std::nullopt);
// The same decoding on a worker.
QCoro::Task<QImage> loadPhoto(QByteArray bytes, std::optional<int> width = std::nullopt);

// A photo pick that an earlier run left unfinished is only kept on phones: on the desktop there is
// never one, and the answer is false.
QCoro::Task<bool> discardInterruptedPhoto();
