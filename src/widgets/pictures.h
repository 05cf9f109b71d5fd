#pragma once
// Bundled pictures: decoded once, on a worker, and shared by the views that show them.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QImage;

// Decodes a picture (a resource path) on a worker and hands it to `done` on the UI thread, but
// only while `owner` lives; a picture that does not decode arrives as a null image. Large
// backdrops load this way so the first frame need not wait for them.
void loadPicture(QObject* owner, QString path, std::function<void(QImage)> done);

// Decodes a bundled picture (a resource path) in the format its name gives. Left to guess, the
// reader asks every image plugin whether it knows the file, which loads each plugin's library.
QImage readPicture(const QString& path);

// A picture (a resource path) that views showing it at the same time share: the one some view
// still holds, else the one being decoded for a view (waited for), else decoded now. It is freed
// with the last view that holds it.
std::shared_ptr<const QImage> sharedPicture(const QString& path);
// The picture some view holds, if one does; else null. Decodes nothing.
std::shared_ptr<const QImage> heldPicture(const QString& path);
// Hands `picture`, decoded elsewhere, to the views that ask for `path` while it is held.
std::shared_ptr<const QImage> holdPicture(const QString& path, QImage picture);
