#include "widgets/pictures.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

// The decodes under way, by path: a view that asks for a picture already being decoded takes that
// decode rather than starting another.
std::map<QString, QFuture<QImage>>& decodesUnderWay()
{
    static std::map<QString, QFuture<QImage>> decodes;
    return decodes;
}

QCoro::Task<void> decodeFor(QPointer<QObject> owner, QString path, std::function<void(QImage)> done)
{
    // One thread that stays: its memory is reused by the next picture rather than each decode
    // leaving a heap of its own behind on another thread.
    static QThreadPool* const decoder = [] {
        auto* pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    QFuture<QImage> decoding;
    const auto underWay = decodesUnderWay().find(path);
    if (underWay != decodesUnderWay().end()) {
        decoding = underWay->second;
    } else {
        decoding = QtConcurrent::run(decoder, [path] { return readPicture(path); });
        decodesUnderWay()[path] = decoding;
    }
    QImage picture = co_await QFuture<QImage>(decoding);
    // Only a finished decode is forgotten; a later one for the same path may be under way.
    const auto finished = decodesUnderWay().find(path);
    if (finished != decodesUnderWay().end() && finished->second.isFinished())
        decodesUnderWay().erase(finished);
    if (owner)
        done(std::move(picture));
}

} // namespace

void loadPicture(QObject* owner, QString path, std::function<void(QImage)> done)
{
    decodeFor(QPointer<QObject>(owner), std::move(path), std::move(done));
}

namespace {

// Weak, so that a picture lives no longer than the views that show it: a page left behind (the
// sign-in page after signing in) frees its backdrop's pixels.
std::map<QString, std::weak_ptr<const QImage>>& heldPictures()
{
    static std::map<QString, std::weak_ptr<const QImage>> pictures;
    return pictures;
}

} // namespace

std::shared_ptr<const QImage> heldPicture(const QString& path)
{
    const auto found = heldPictures().find(path);
    return found == heldPictures().end() ? nullptr : found->second.lock();
}

std::shared_ptr<const QImage> holdPicture(const QString& path, QImage picture)
{
    auto held = std::make_shared<const QImage>(std::move(picture));
    heldPictures()[path] = held;
    return held;
}

std::shared_ptr<const QImage> sharedPicture(const QString& path)
{
    if (std::shared_ptr<const QImage> held = heldPicture(path))
        return held;
    // Begun on the worker for a view that shows the same picture (the splash before the sign-in
    // page): its pixels, when they are ready, rather than a second decode.
    const auto underWay = decodesUnderWay().find(path);
    if (underWay != decodesUnderWay().end())
        return holdPicture(path, QFuture<QImage>(underWay->second).result());
    return holdPicture(path, readPicture(path));
}

QImage readPicture(const QString& path)
{
    const QString suffix = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    QImageReader reader(path, suffix.toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
