#pragma once
// The Salah card as a picture: rendered 2400 pixels wide, turned into a clean JPEG on a worker,
// then saved where the user chooses or handed to another application; and the public link of an
// uploaded picture. Local failures are PlatformFailure values with the codes "image_too_large",
// "image_unavailable" and "share_unavailable".

#include <QByteArray>
#include <QRect>
#include <QString>

#include <QCoroTask>

class QWidget;
class SavePort;
class SharePort;

constexpr int salahPictureWidth = 2400;
constexpr qint64 salahPixelLimit = 24'000'000;
constexpr qint64 salahByteLimit = 12'582'912;

// "salah-" + day + "-" + mode + ".jpg".
QString salahFileName(const QString& day, const QString& mode);

// Renders `boundary` 2400 pixels wide and gives the JPEG bytes; refuses a card that would pass
// the pixel limit before rendering it.
QCoro::Task<QByteArray> captureSalah(QWidget* boundary);

// The worker's body: PNG bytes in, JPEG bytes (quality 95, no metadata) out.
QByteArray salahJpeg(QByteArray png);

// Asks where to save and writes the file there; a cancelled dialog is no failure.
QCoro::Task<void> saveSalahFile(SavePort& port, QByteArray bytes, QString name);

// Hands the bytes to another application as one JPEG file; a dismissed chooser is no failure.
QCoro::Task<void> shareSalahFile(SharePort& port, QByteArray bytes, QString name, QRect anchor);

// A version-4 UUID in text, letters in either case.
bool isSalahPictureId(const QString& id);

// The public web origin + "/" + language + "?salahShare=" + id.
QString salahShareLink(const QString& language, const QString& id);
