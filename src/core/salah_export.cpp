/*
 * Turns a card widget into JPEG bytes, passes such bytes to a save dialog or a share target, and
 * builds the file name and the public link that go with them. captureSalah renders the widget to
 * PNG in the calling thread, and salahJpeg re-encodes it on a pool thread, so no widget is touched
 * there. Saving and sharing take finished bytes and do not depend on how they were made. Failures
 * leave as PlatformFailure with a code.
 */
#include "core/salah_export.h"

#include "core/errors.h"
#include "core/save_port.h"
#include "core/share_port.h"
#include "core/web_origin.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>
#include <QWidget>
#include <QtConcurrent>

#include <QCoroFuture>

#include <cmath>

QString salahFileName(const QString& day, const QString& mode)
{
    return QStringLiteral("salah-") + day + QLatin1Char('-') + mode + QStringLiteral(".jpg");
}

QCoro::Task<QByteArray> captureSalah(QWidget* boundary)
{
    // A null boundary gives QSizeF's invalid size of -1 by -1, which the width test below refuses.
    const QSizeF size = boundary ? QSizeF(boundary->size()) : QSizeF();
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0)
        throw PlatformFailure("image_too_large");
    // For a card 800 wide and 1000 high the ratio is 3, giving 2400 by 3000 pixels, or 7.2 million
    // of the 24 million allowed.
    const double ratio = salahPictureWidth / size.width();
    // Checked before rendering: the limit bounds the memory of the render and the PNG step.
    if (size.height() * ratio * salahPictureWidth > double(salahPixelLimit))
        throw PlatformFailure("image_too_large");

    QByteArray png;
    {
        QImage image(salahPictureWidth, std::max(1, int(std::lround(size.height() * ratio))),
            QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Set before rendering, so that render() works in the widget's own coordinates and still
        // fills all 2400 pixels.
        image.setDevicePixelRatio(ratio);
        boundary->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed save may leave part of a PNG behind; clearing it lets the one test after the
        // block catch both cases.
        if (!image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        throw PlatformFailure("image_unavailable");
    QFuture<QByteArray> conversion = QtConcurrent::run(salahJpeg, png);
    co_return co_await conversion;
}

QByteArray salahJpeg(QByteArray png)
{
    QBuffer source(&png);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, "png");
    const QImage decoded = reader.read();
    if (decoded.isNull())
        throw PlatformFailure("image_unavailable");
    // A fresh image of the pixels alone: no text chunks, colour profile or other metadata of the
    // rendering travels into the file.
    QImage clean(decoded.size(), QImage::Format_RGB32);
    // JPEG has no transparency, so whatever the card left transparent comes out white.
    clean.fill(Qt::white);
    {
        QPainter painter(&clean);
        painter.drawImage(0, 0, decoded);
    }
    QByteArray jpeg;
    QBuffer target(&jpeg);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(95);
    if (!writer.write(clean))
        throw PlatformFailure("image_unavailable");
    if (jpeg.size() > salahByteLimit)
        throw PlatformFailure("image_too_large");
    return jpeg;
}

QCoro::Task<void> saveSalahFile(SavePort& port, QByteArray bytes, QString name)
{
    QCoro::Task<std::optional<QString>> asked
        = port.choosePath({QStringLiteral("JPEG"), QStringLiteral("jpg"), name});
    const std::optional<QString> path = co_await std::move(asked);
    if (!path)
        co_return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier file of that name as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PlatformFailure("file_write_failed", file.errorString().toStdString());
}

QCoro::Task<void> shareSalahFile(SharePort& port, QByteArray bytes, QString name, QRect anchor)
{
    QCoro::Task<ShareOutcome> shared
        = port.shareFile({std::move(bytes), std::move(name), QStringLiteral("image/jpeg")}, anchor);
    const ShareOutcome outcome = co_await std::move(shared);
    if (outcome == ShareOutcome::Unavailable)
        throw PlatformFailure("share_unavailable");
}

bool isSalahPictureId(const QString& id)
{
    // The whole text must have the form: "$" alone would let a trailing newline through.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}")));
    return form.match(id).hasMatch();
}

QString salahShareLink(const QString& language, const QString& id)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("salahShare"), id);
    // The query percent-encodes the id where needed; language goes in as given, so it must already
    // fit a URL path.
    return publicWebOrigin() + QLatin1Char('/') + language + QLatin1Char('?')
        + query.toString(QUrl::FullyEncoded);
}
