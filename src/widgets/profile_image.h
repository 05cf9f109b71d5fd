#pragma once
// Pictures of people: the signed-in user's avatar or cover, and the round avatar of the user or of
// any person, each falling back to a view of its own when there is no picture to load or it fails.

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class AppController;
class QNetworkAccessManager;
class QNetworkReply;
class QVBoxLayout;

// How a picture shows in its box.
struct PictureOptions
{
    // As round as a corner gets: a square box clips to its circle.
    static constexpr qreal round = 1e9;

    // The radius of the box's corners.
    qreal cornerRadius = 0;
    // The fallback view shows while the picture loads, rather than nothing.
    bool fallbackWhileLoading = false;
};

// One picture fetched without credentials, cropped to cover the widget and clipped to its
// rounded corners. It shows nothing while it loads (or the fallback view, when asked to) and the
// fallback view when the load fails or the picture is past the limits of a photo (32 MiB,
// 24,000,000 pixels). Its "loaded" property tells whether the picture is shown.
class NetworkImage : public QWidget
{
    Q_OBJECT

public:
    using Fallback = std::function<QWidget*()>;

    NetworkImage(AppController& controller, const QUrl& address, Fallback fallback,
        PictureOptions options = {}, QWidget* parent = nullptr);
    ~NetworkImage() override;

    const QUrl& address() const { return m_address; }
    bool loaded() const { return !m_image.isNull(); }
    // The picture could not be loaded (or was past the limits): it is not coming.
    bool failed() const { return m_failed; }
    // A picture of a post rather than of a person: scaled to fit inside the widget, whole, and
    // decoded no wider than `width` when given. Set before the picture arrives.
    void setFitInside(bool fit) { m_fit = fit; }
    void setDecodeWidth(std::optional<int> width) { m_decodeWidth = width; }
    const QImage& image() const { return m_image; }

Q_SIGNALS:
    // The picture is shown, or the fallback stands in for it.
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();
    QCoro::Task<void> decode(QByteArray bytes);
    void showFallback();

    QUrl m_address;
    Fallback m_fallback;
    PictureOptions m_options;
    bool m_fit = false;
    std::optional<int> m_decodeWidth;
    QImage m_image;
    bool m_failed = false;
    QPointer<QNetworkReply> m_reply;
    QVBoxLayout* m_layout;
    // The fallback view in place, while loading or after a failure.
    QPointer<QWidget> m_fallbackView;
};

// The signed-in account's picture for a purpose, "avatar" or "cover", cropped to fill its box;
// without an account or a loadable reference it shows the fallback view.
class ProfileImage : public QWidget
{
    Q_OBJECT

public:
    using Fallback = NetworkImage::Fallback;

    ProfileImage(AppController& controller, QString purpose, Fallback fallback,
        PictureOptions options = {}, QWidget* parent = nullptr);

    // Shows the account's current picture again; a picture already shown, or still loading, is
    // kept when the account still names the same one, and one that failed is loaded again.
    void build();
    // The account's picture could not be loaded: the fallback stands in for it.
    bool failed() const;

private:
    AppController& m_controller;
    QString m_purpose;
    Fallback m_fallback;
    PictureOptions m_options;
    std::optional<QUrl> m_shown;
    bool m_built = false;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

// A round picture of diameter 2 × radius that follows the controller: the signed-in user's avatar
// when no author is given or the author's "user_id" is the account's "id", else the author's
// "avatar_url"; the initials circle of that person's "display_name" stands in for it when there
// is no address, while the picture loads and when it fails. A picture that failed is loaded again
// on the controller's next notice (a fresh read of the account), so an outage does not leave it.
QWidget* userAvatar(AppController& controller, std::optional<Json> author = std::nullopt,
    int radius = 22, QWidget* parent = nullptr);
