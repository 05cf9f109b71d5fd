#include "widgets/profile_image.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "core/controller.h"
#include "core/photo.h"
#include "core/profile_media.h"
#include "widgets/common.h"

#include <string>
#include <tuple>
#include <utility>

namespace {

const QString networkName = QStringLiteral("profile-image-network");

// One manager for every picture of a controller, so pictures share connections; it lives as long
// as the controller does.
QNetworkAccessManager& imageNetwork(AppController& controller)
{
    auto* network
        = controller.findChild<QNetworkAccessManager*>(networkName, Qt::FindDirectChildrenOnly);
    if (!network) {
        network = new QNetworkAccessManager(&controller);
        network->setObjectName(networkName);
        // An address from a reply was checked as it stands; a redirect could lead anywhere.
        network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *network;
}

QVBoxLayout* bareLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The account's value under `key`, none without an account.
Json accountValue(const AppController& controller, std::string_view key)
{
    const std::optional<Json>& account = controller.account();
    return account ? valueAt(*account, key) : Json();
}

QString displayName(const Json& person)
{
    return qstr(stringAt(person, "display_name").value_or(""));
}

// Rebuilds the picture when what it shows changes: whose it is, its address or the name behind
// the fallback. Rebuilding on every notification would fetch the same picture again.
class UserAvatar : public QWidget
{
public:
    UserAvatar(AppController& controller, std::optional<Json> author, int radius, QWidget* parent)
        : QWidget(parent)
        , m_controller(controller)
        , m_author(std::move(author))
        , m_radius(radius)
        , m_layout(bareLayout(this))
    {
        setObjectName(QStringLiteral("user-avatar"));
        setFixedSize(radius * 2, radius * 2);
        connect(&controller, &AppController::changed, this, &UserAvatar::build);
        build();
    }

private:
    using Key = std::tuple<bool, std::optional<QUrl>, QString>;

    bool showsOwn() const
    {
        if (!m_author)
            return true;
        const Json& userId = valueAt(*m_author, "user_id");
        const std::optional<std::string> accountId = m_controller.accountId();
        return !userId.is_null() && accountId && textOf(userId) == *accountId;
    }

    void build()
    {
        const bool own = showsOwn();
        const QString name
            = own ? displayName(m_controller.account().value_or(Json())) : displayName(*m_author);
        const Json reference
            = own ? accountValue(m_controller, "avatar_url") : valueAt(*m_author, "avatar_url");
        Key key(own, profileImageUri(m_controller.api(), reference), name);
        if (m_content && key == m_key && !failed())
            return;
        m_key = std::move(key);

        delete m_content;
        const int radius = m_radius;
        NetworkImage::Fallback fallback = [name, radius] { return avatar(name, radius); };
        const std::optional<QUrl>& address = std::get<1>(m_key);
        const PictureOptions options{
            .cornerRadius = PictureOptions::round, .fallbackWhileLoading = true};
        if (own)
            m_content = new ProfileImage(m_controller, QStringLiteral("avatar"), fallback, options);
        else if (address)
            m_content = new NetworkImage(m_controller, *address, fallback, options);
        else
            m_content = fallback();
        m_layout->addWidget(m_content);
    }

    // Whether the picture shown could not be loaded, the user's own or the author's.
    bool failed() const
    {
        if (const auto* own = qobject_cast<const ProfileImage*>(m_content))
            return own->failed();
        const auto* other = qobject_cast<const NetworkImage*>(m_content);
        return other && other->failed();
    }

    AppController& m_controller;
    std::optional<Json> m_author;
    int m_radius;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    Key m_key;
};

} // namespace

NetworkImage::NetworkImage(AppController& controller, const QUrl& address, Fallback fallback,
    PictureOptions options, QWidget* parent)
    : QWidget(parent)
    , m_address(address)
    , m_fallback(std::move(fallback))
    , m_options(options)
    , m_layout(bareLayout(this))
{
    setObjectName(QStringLiteral("profile-image"));
    setProperty("loaded", false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QNetworkRequest request(address);
    request.setSslConfiguration(controller.api().tls());
    // A plain picture: no bearer token, and no cookies sent or kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(30000);
    m_reply = imageNetwork(controller).get(request);
    connect(m_reply, &QNetworkReply::finished, this, &NetworkImage::finish);
    // Any host may answer: a body past the photo limit is cut off, not read to its end.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if ((received > PhotoLimits::bytes || total > PhotoLimits::bytes) && m_reply)
            m_reply->abort();
    });
    // The transfer timeout restarts with every byte, so a host that trickles its answer would
    // hold the picture for ever: the whole download has the deadline of a service call.
    auto* deadline = new QTimer(m_reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, m_reply, &QNetworkReply::abort);
    deadline->start(controller.api().deadline());

    if (m_options.fallbackWhileLoading && m_fallback) {
        m_fallbackView = m_fallback();
        if (m_fallbackView)
            m_layout->addWidget(m_fallbackView);
    }
}

NetworkImage::~NetworkImage()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NetworkImage::finish()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        showFallback();
        return;
    }
    decode(reply->readAll());
}

QCoro::Task<void> NetworkImage::decode(QByteArray bytes)
{
    // The limits of a picked photo hold here too: bytes, and pixels read from the header.
    QPointer<NetworkImage> self(this);
    QImage image;
    try {
        QCoro::Task<QImage> loading = loadPhoto(std::move(bytes), m_decodeWidth);
        image = co_await std::move(loading);
    } catch (...) { }
    if (!self)
        co_return;
    if (image.isNull()) {
        showFallback();
        co_return;
    }
    m_image = std::move(image);
    // The picture stands in its place now.
    delete m_fallbackView;
    setProperty("loaded", true);
    update();
    Q_EMIT settled();
}

void NetworkImage::showFallback()
{
    m_failed = true;
    if (m_fallbackView) {
        // Shown while loading, it stays.
        m_fallbackView->show();
    } else if (m_fallback) {
        // A picture that stands for nothing when it fails (an advertiser's) takes no room.
        if (QWidget* fallback = m_fallback()) {
            m_fallbackView = fallback;
            m_layout->addWidget(fallback);
            fallback->show();
        } else {
            hide();
        }
    }
    Q_EMIT settled();
}

void NetworkImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_options.cornerRadius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(box, m_options.cornerRadius, m_options.cornerRadius);
        painter.setClipPath(corners);
    }
    if (m_fit) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((box.width() - fitted.width()) / 2,
                                (box.height() - fitted.height()) / 2),
            fitted);
        painter.drawImage(target, m_image);
        return;
    }
    // Covers the box: scaled until both sides fill it, the overflow cut evenly from both ends.
    const QSizeF image = m_image.size();
    const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF source(box.width() / scale, box.height() / scale);
    const QRectF cropped(
        QPointF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2),
        source);
    painter.drawImage(box, m_image, cropped);
}

ProfileImage::ProfileImage(AppController& controller, QString purpose, Fallback fallback,
    PictureOptions options, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_purpose(std::move(purpose))
    , m_fallback(std::move(fallback))
    , m_options(options)
    , m_layout(bareLayout(this))
{
    setObjectName(QStringLiteral("profile-image-") + m_purpose);
    build();
}

void ProfileImage::build()
{
    const Json reference = accountValue(m_controller, utf8(m_purpose + QLatin1String("_url")));
    std::optional<QUrl> address = profileImageUri(m_controller.api(), reference);
    if (m_built && address == m_shown && !failed())
        return;
    m_built = true;
    m_shown = std::move(address);

    delete m_content;
    m_content = nullptr;
    if (m_shown)
        m_content = new NetworkImage(m_controller, *m_shown, m_fallback, m_options);
    else if (m_fallback)
        m_content = m_fallback();
    if (m_content)
        m_layout->addWidget(m_content);
}

bool ProfileImage::failed() const
{
    const auto* picture = qobject_cast<const NetworkImage*>(m_content);
    return picture && picture->failed();
}

QWidget* userAvatar(
    AppController& controller, std::optional<Json> author, int radius, QWidget* parent)
{
    return new UserAvatar(controller, std::move(author), radius, parent);
}
