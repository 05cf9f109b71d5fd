#include "core/api.h"

#include "core/clock.h"
#include "core/serial_chain.h"
#include "core/url_encoding.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

Q_LOGGING_CATEGORY(lcApi, "tavrin.api")

const char* const sessionCodes[]
    = {"unauthenticated", "token_expired", "session_expired", "session_revoked", "token_invalid"};

bool isSessionCode(const std::string& code)
{
    for (const char* candidate : sessionCodes) {
        if (code == candidate)
            return true;
    }
    return false;
}

QString builtInOrigin()
{
#ifdef TAVRIN_SERVICE_ORIGIN
    return QStringLiteral(TAVRIN_SERVICE_ORIGIN);
#else
    return {};
#endif
}

// Bearer tokens are the only credentials; a cookie the service sets must not become a second,
// invisible one.
class NoCookies final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// A quoted parameter of a multipart header, written the way browsers write form data, so that a
// file name can never end the header or add one.
QByteArray quotedParameter(const std::string& value)
{
    QByteArray out;
    for (const char c : value) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return '"' + out + '"';
}

constexpr qint64 maxJsonReplyBytes = 16 << 20;

// Errors of the connection itself, as opposed to an HTTP status that Qt also reports as an error.
bool transportFailed(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

// Failures before a connection stood, of a request that never went out on an earlier one: no
// byte of it can have reached the service. Qt sends a request again on a new connection when the
// service closes the first after the request was written and before any reply; a refusal of that
// second connection ends the call though the first copy arrived.
bool neverSent(QNetworkReply::NetworkError error, bool wentOut)
{
    if (wentOut)
        return false;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

void checkTokens(const Json& tokens)
{
    const auto access = stringAt(tokens, "access_token");
    const auto refresh = stringAt(tokens, "refresh_token");
    if (!access || access->empty() || !refresh || refresh->empty())
        throw ApiFailure("invalid_response", 502);
}

} // namespace

std::string apiPath(std::initializer_list<std::string_view> segments)
{
    std::string path;
    for (const std::string_view segment : segments) {
        path += '/';
        path += encodePathSegment(segment);
    }
    return path;
}

ApiRequest ApiRequest::json(Json body)
{
    ApiRequest options;
    options.body = std::move(body);
    return options;
}

ApiRequest ApiRequest::withQuery(Json query)
{
    ApiRequest options;
    options.query = std::move(query);
    return options;
}

ApiRequest ApiRequest::withoutAuth() const
{
    ApiRequest options = *this;
    options.auth = false;
    return options;
}

ApiRequest ApiRequest::withoutRetry() const
{
    ApiRequest options = *this;
    options.retry = false;
    return options;
}

Api::Api(SecureSessionStore& store, ApiOptions options)
    : m_store(store)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_origin(options.origin.isEmpty() ? builtInOrigin() : options.origin)
    , m_tls(options.tls)
    , m_clock(options.clock ? options.clock : &systemClock())
    , m_deadline(options.deadline)
    , m_uploadDeadline(options.uploadDeadline)
{
    const QUrl parsed(m_origin);
    const QString path = parsed.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        throw ArgumentError("Use the origin without /api/v1");
    if (parsed.scheme() != QLatin1String("https"))
        throw ArgumentError("HTTPS is required; explicit local development is the only exception");

    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new NoCookies(m_network.get()));
}

Api::~Api() = default;

QUrl Api::uri(std::string_view path, const std::optional<Json>& query) const
{
    QString text = m_origin;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    text += QLatin1String("/api/v1") + qstr(path);
    QUrl address(text);

    // QUrl decodes "%2E" back to "." and the network stack then folds "." and ".." segments, so
    // an id made of dots would still climb out of its endpoint after encoding. The segments are
    // judged as they go out: an encoded "/" inside an id does not split it.
    for (const QString& segment : address.path(QUrl::FullyEncoded).split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw ArgumentError("A service path cannot have a \".\" or \"..\" segment");
    }

    if (query && query->is_object() && !query->empty()) {
        // Built here, not by QUrlQuery, which leaves "+", "&" and "=" of a value unencoded.
        std::string encoded;
        for (const auto& [key, value] : query->items()) {
            if (!encoded.empty())
                encoded += '&';
            encoded += encodeQueryComponent(key) + '=' + encodeQueryComponent(textOf(value));
        }
        address.setQuery(qstr(encoded), QUrl::StrictMode);
    }
    return address;
}

QCoro::Task<Json> Api::request(std::string method, std::string path, ApiRequest options)
{
    Reply reply = co_await call(std::move(method), std::move(path), std::move(options), false);
    co_return std::move(reply.value);
}

QCoro::Task<QByteArray> Api::requestBytes(std::string method, std::string path, ApiRequest options)
{
    Reply reply = co_await call(std::move(method), std::move(path), std::move(options), true);
    co_return reply.bytes;
}

QCoro::Task<Api::Reply> Api::call(
    std::string method, std::string path, ApiRequest options, bool binary)
{
    const bool readOnly = method == "GET" || method == "HEAD";
    const bool underAuth = path.starts_with("/auth/");
    const QUrl address = uri(path, options.query);

    if (options.auth && !readOnly && !underAuth && renewalDue())
        co_await refresh();

    const int epoch = m_epoch;
    const std::optional<std::string> token = accessToken();
    Reply reply = co_await transfer(method, address, options, binary, token);

    if (!reply.bytes.isEmpty() && !(binary && reply.status < 400)) {
        std::optional<Json> decoded = parseJson(reply.bytes);
        if (!decoded)
            throw ApiFailure("invalid_response", 502);
        reply.value = std::move(*decoded);
    }

    if (options.auth && m_epoch != epoch)
        throw ApiFailure("session_changed", 401);

    const int status = reply.status;
    std::string code = status == 401 ? "unauthenticated" : "request_failed";
    if (reply.value.is_object() && reply.value.contains("code"))
        code = textOf(reply.value["code"]);
    const bool sessionCode = isSessionCode(code);
    const bool tokenStillUsed = m_session && accessToken() == token;

    if (status == 401 && sessionCode && options.auth && options.retry && m_session
        && code != "token_invalid" && !underAuth
        && !(code == "session_revoked" && tokenStillUsed)) {
        // Another call may have renewed the token already; then this one only follows it.
        if (tokenStillUsed)
            co_await refresh();
        if (readOnly) {
            options.retry = false;
            co_return co_await call(std::move(method), std::move(path), std::move(options), binary);
        }
        // A call that changes data is never repeated behind the user's back.
        throw ApiFailure("session_renewed_retry", 401);
    }

    if (status < 400)
        co_return reply;

    if (options.auth && status == 403 && code == "profile_incomplete" && m_profileIncomplete)
        m_profileIncomplete();

    if (status == 401 && sessionCode && options.auth)
        co_await endSession();

    throw ApiFailure(code, status, object(object(reply.value)["meta"]));
}

QCoro::Task<Api::Reply> Api::transfer(std::string method, QUrl address, ApiRequest options,
    bool binary, std::optional<std::string> token)
{
    QNetworkRequest request(address);
    request.setSslConfiguration(m_tls);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", binary ? "*/*" : "application/json");
    if (options.auth && token)
        request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(*token));

    const QByteArray verb = QByteArray::fromStdString(method);
    QNetworkReply* sent = nullptr;
    std::chrono::milliseconds deadline = m_deadline;
    if (options.fileBytes) {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : options.fields) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=" + quotedParameter(name));
            part.setBody(QByteArray::fromStdString(value));
            multipart->append(part);
        }
        QHttpPart file;
        file.setRawHeader("Content-Disposition",
            "form-data; name=\"file\"; filename=" + quotedParameter(options.filename));
        file.setRawHeader("Content-Type", QByteArray::fromStdString(options.contentType));
        file.setBody(*options.fileBytes);
        multipart->append(file);
        sent = m_network->sendCustomRequest(request, verb, multipart);
        multipart->setParent(sent);
        deadline = m_uploadDeadline;
    } else {
        request.setRawHeader(
            "Content-Type", options.body ? "application/json; charset=utf-8" : "application/json");
        const QByteArray data
            = options.body ? QByteArray::fromStdString(dumpJson(*options.body)) : QByteArray();
        if (method == "HEAD")
            sent = m_network->head(request);
        else if (method == "GET" && !options.body)
            sent = m_network->get(request);
        else if (method == "POST")
            sent = m_network->post(request, data);
        else if (method == "PUT")
            sent = m_network->put(request, data);
        else
            sent = m_network->sendCustomRequest(request, verb, data);
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sent, [](QNetworkReply* r) { r->deleteLater(); });

    // Qt's own transfer timeout restarts with every byte; the deadline here covers the whole call
    // (for uploads, the time since the transfer last moved).
    auto* timer = new QTimer(reply.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    timer->start(deadline);
    if (options.fileBytes) {
        // A large file on a slow line takes longer than any fixed deadline, and a failed upload
        // leaves its outcome unknown: an upload fails only once its transfer stalls that long.
        const auto restart = [timer, deadline] { timer->start(deadline); };
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, timer, restart);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, timer, restart);
    }

    // Whether any copy of the request went out, which a later refused connection does not undo.
    QNetworkReply* watched = reply.get();
    auto wentOut = std::make_shared<bool>(false);
    QObject::connect(watched, &QNetworkReply::requestSent, watched, [wentOut] { *wentOut = true; });
    QObject::connect(watched, &QNetworkReply::uploadProgress, watched,
        [wentOut](qint64 sentBytes, qint64) { *wentOut = *wentOut || sentBytes > 0; });

    // A body that announces or reaches more than the limit is cut off rather than read whole.
    // JSON replies always have one: no reply of the service comes near it.
    const std::optional<qint64> replyLimit
        = options.replyLimit || binary ? options.replyLimit : std::optional(maxJsonReplyBytes);
    auto tooLarge = std::make_shared<bool>(false);
    if (replyLimit) {
        const qint64 limit = *replyLimit;
        QObject::connect(watched, &QNetworkReply::downloadProgress, watched,
            [watched, limit, tooLarge](qint64 received, qint64 total) {
                if (*tooLarge || (received <= limit && total <= limit))
                    return;
                *tooLarge = true;
                watched->abort();
            });
    }

    co_await reply.get();

    if (*tooLarge) {
        if (!options.replyLimit)
            throw ApiFailure("invalid_response", 502);
        throw FormatError("reply_too_large");
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || transportFailed(reply->error()))
        throw neverSent(reply->error(), *wentOut) ? ApiFailure::unsent() : ApiFailure("offline", 0);

    Reply result;
    result.status = status.toInt();
    result.bytes = reply->readAll();
    co_return result;
}

QCoro::Task<void> Api::refresh()
{
    if (!m_renewal)
        m_renewal = std::make_shared<QCoro::Task<void>>(renew());
    const std::shared_ptr<QCoro::Task<void>> renewal = m_renewal;
    std::exception_ptr failure;
    try {
        co_await *renewal;
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_renewal == renewal)
        m_renewal.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> Api::renew()
{
    const int epoch = m_epoch;
    std::exception_ptr failure;
    int status = 0;
    try {
        Json refreshToken = nullptr;
        if (m_session && m_session->contains("refresh_token"))
            refreshToken = (*m_session)["refresh_token"];
        Json body = Json::object();
        body["refresh_token"] = refreshToken;
        ApiRequest options = ApiRequest::json(std::move(body)).withoutAuth().withoutRetry();
        const Json reply = co_await request("POST", "/auth/refresh", std::move(options));
        co_await accept(object(reply), epoch);
        if (m_epoch != epoch)
            throw ApiFailure("session_changed", 401);
        co_return;
    } catch (const ApiFailure& apiFailure) {
        failure = std::current_exception();
        status = apiFailure.status();
    }
    // The service refused the refresh token: this session cannot come back.
    if (m_epoch == epoch && (status == 401 || status == 403))
        co_await endSession();
    std::rethrow_exception(failure);
}

QCoro::Task<void> Api::endSession()
{
    try {
        co_await clear();
    } catch (const std::exception& error) {
        // The session in memory has ended either way; a stale record only brings back a session
        // that the service refuses again.
        qCWarning(lcApi) << "could not delete the stored session:" << error.what();
    }
    if (m_sessionExpired)
        m_sessionExpired();
}

QCoro::Task<void> Api::accept(Json tokens, std::optional<int> expectedEpoch)
{
    checkTokens(tokens);
    const int epoch = expectedEpoch ? *expectedEpoch : ++m_epoch;
    // Steps are named before the co_await: GCC 12 destroys a capturing lambda temporary inside a
    // co_await expression twice.
    Step step = [this, tokens = std::move(tokens), epoch] { return storeSession(tokens, epoch); };
    co_await onStorageChain(std::move(step));
}

QCoro::Task<void> Api::storeSession(Json tokens, int epoch)
{
    if (m_epoch != epoch)
        co_return;
    co_await m_store.write("session", dumpJson(tokens));
    if (m_epoch == epoch)
        m_session = std::move(tokens);
}

QCoro::Task<void> Api::acceptRotated(Json tokens, int epoch)
{
    checkTokens(tokens);
    if (epoch != m_epoch)
        throw ApiFailure("session_changed", 401);
    const int rotated = ++m_epoch;
    m_session = tokens;
    Step step
        = [this, tokens = std::move(tokens), rotated] { return storeRotated(tokens, rotated); };
    co_await onStorageChain(std::move(step));
}

QCoro::Task<void> Api::storeRotated(Json tokens, int epoch)
{
    if (m_epoch != epoch)
        throw ApiFailure("session_changed", 401);
    bool stored = false;
    try {
        co_await m_store.write("session", dumpJson(tokens));
        stored = true;
    } catch (const ApiFailure&) {
        throw;
    } catch (...) { }
    if (!stored)
        throw ApiFailure("storage_unavailable", 0);
    if (m_epoch != epoch)
        throw ApiFailure("session_changed", 401);
}

QCoro::Task<void> Api::clear()
{
    ++m_epoch;
    m_session.reset();
    Step step = [this] { return m_store.remove("session"); };
    co_await onStorageChain(std::move(step));
}

QCoro::Task<void> Api::restore()
{
    const std::optional<std::string> stored = co_await m_store.read("session");
    if (!stored)
        co_return;
    const std::optional<Json> decoded = parseJson(std::string_view(*stored));
    if (!decoded) {
        co_await clear();
        co_return;
    }
    m_session = object(*decoded);
}

QCoro::Task<void> Api::cacheAccount(Json account, int epoch)
{
    Step step
        = [this, account = std::move(account), epoch] { return storeAccount(account, epoch); };
    co_await onStorageChain(std::move(step));
}

QCoro::Task<void> Api::storeAccount(Json account, int epoch)
{
    if (m_epoch != epoch)
        throw ApiFailure("session_changed", 401);
    co_await m_store.write("account", dumpJson(account));
}

QCoro::Task<void> Api::onStorageChain(Step step)
{
    QCoro::Task<void> stored = m_storage.run(std::move(step));
    co_await std::move(stored);
}

std::optional<std::string> Api::accessToken() const
{
    if (!m_session)
        return std::nullopt;
    return stringAt(*m_session, "access_token");
}

bool Api::renewalDue() const
{
    if (!m_session || !m_session->contains("expires_at"))
        return false;
    const std::optional<Instant> expiry = parseInstant(textOf((*m_session)["expires_at"]));
    return expiry && *expiry <= m_clock->now() + 30s;
}
