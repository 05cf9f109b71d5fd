#pragma once
// The one client of the service. It owns the origin, the signed-in session and its epoch, one
// shared token renewal at a time and the chain of session and account writes, and it turns every
// way a call can fail into an ApiFailure.

#include "core/errors.h"
#include "core/json.h"
#include "core/serial_chain.h"
#include "core/session_store.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Clock;
class QNetworkAccessManager;

struct ApiOptions
{
    // An HTTPS origin without a path; empty means the origin the application was built with.
    QString origin;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The clock that token expiries are compared with; none means the system clock.
    const Clock* clock = nullptr;
    // Longest time from sending a request to having read its whole reply.
    std::chrono::milliseconds deadline{std::chrono::seconds(20)};
    // Longest time a multipart upload may go without sending or receiving a byte.
    std::chrono::milliseconds uploadDeadline{std::chrono::seconds(60)};
};

// The named arguments of one call:
//     api.request("PUT", "/worship/salah", ApiRequest::json(record));
//     api.request("POST", "/auth/login", ApiRequest::json(credentials).withoutAuth());
struct ApiRequest
{
    // User-provided on purpose: GCC 12 destroys an aggregate temporary twice when it is built
    // inside a co_await expression (a defaulted argument included), and callers write
    // co_await api.request(...) everywhere.
    ApiRequest() { }

    static ApiRequest json(Json body);
    static ApiRequest withQuery(Json query);
    ApiRequest withoutAuth() const;
    ApiRequest withoutRetry() const;

    bool auth = true;
    // Whether a read may be renewed and sent once more after a 401 with a session code.
    bool retry = true;
    // Sent JSON-encoded; none sends no body.
    std::optional<Json> body;
    // A string-keyed map; each value is sent as its text form.
    std::optional<Json> query;
    // With bytes the call is a multipart upload: the fields as text parts, then the file part.
    std::optional<QByteArray> fileBytes;
    std::string filename = "image.jpg";
    std::string contentType = "image/jpeg";
    std::vector<std::pair<std::string, std::string>> fields;
    // Reading stops, and the call fails with FormatError "reply_too_large", once the reply's
    // body grows past this many bytes. Without one, a JSON reply past 16 MiB fails
    // "invalid_response".
    std::optional<qint64> replyLimit;
};

// A service path from its segments, each percent-encoded as one whole segment, so that an id can
// never name another endpoint: apiPath({"posts", postId, "comments"}).
std::string apiPath(std::initializer_list<std::string_view> segments);

class Api
{
public:
    using Callback = std::function<void()>;

    // Throws ArgumentError when the origin has a path or is not HTTPS.
    explicit Api(SecureSessionStore& store, ApiOptions options = {});
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    SecureSessionStore& store() const { return m_store; }
    const QString& origin() const { return m_origin; }
    // The TLS configuration every request to the service carries; pictures use it too.
    const QSslConfiguration& tls() const { return m_tls; }
    // The deadline of one whole call, which other transfers from the service keep too.
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // The deadline of the calls sent from now on; a call already on its way keeps its own.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    // The token reply of the last sign-in or renewal; none while signed out.
    const std::optional<Json>& session() const { return m_session; }
    // Goes up whenever the session is replaced or ends; a renewal keeps it.
    int sessionEpoch() const { return m_epoch; }

    // The address of a path under "/api/v1". Throws ArgumentError for a "." or ".." segment.
    QUrl uri(std::string_view path, const std::optional<Json>& query = std::nullopt) const;

    // Completes with the decoded reply (null for an empty body); fails with ApiFailure, or with a
    // failure of the store that it passes on.
    QCoro::Task<Json> request(std::string method, std::string path, ApiRequest options = {});
    // The same call answered with the raw bytes of a successful reply (Accept "*/*").
    QCoro::Task<QByteArray> requestBytes(
        std::string method, std::string path, ApiRequest options = {});

    // Renews the token pair; callers that arrive while a renewal runs share it.
    QCoro::Task<void> refresh();
    // Checks and stores a token pair: without an expected epoch a new sign-in (the epoch goes
    // up), with one a renewal under that epoch.
    QCoro::Task<void> accept(Json tokens, std::optional<int> expectedEpoch = std::nullopt);
    // Takes a pair that the service rotated while the profile was completed.
    QCoro::Task<void> acceptRotated(Json tokens, int epoch);
    // Ends the session at once; completes when the stored session is deleted.
    QCoro::Task<void> clear();
    // Loads the stored session at start-up.
    QCoro::Task<void> restore();
    // Stores the account record unless the session changed since the epoch.
    QCoro::Task<void> cacheAccount(Json account, int epoch);

    // The service ended the session (it is already cleared).
    void setSessionExpiredCallback(Callback callback) { m_sessionExpired = std::move(callback); }
    // The service answered 403 "profile_incomplete".
    void setProfileIncompleteCallback(Callback callback)
    {
        m_profileIncomplete = std::move(callback);
    }

private:
    struct Reply
    {
        int status = 0;
        QByteArray bytes;
        Json value;
    };
    using Step = std::function<QCoro::Task<void>()>;

    QCoro::Task<Reply> call(std::string method, std::string path, ApiRequest options, bool binary);
    QCoro::Task<Reply> transfer(std::string method, QUrl address, ApiRequest options, bool binary,
        std::optional<std::string> token);
    QCoro::Task<void> renew();
    QCoro::Task<void> endSession();
    QCoro::Task<void> onStorageChain(Step step);
    QCoro::Task<void> storeSession(Json tokens, int epoch);
    QCoro::Task<void> storeRotated(Json tokens, int epoch);
    QCoro::Task<void> storeAccount(Json account, int epoch);

    std::optional<std::string> accessToken() const;
    bool renewalDue() const;

    SecureSessionStore& m_store;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_origin;
    QSslConfiguration m_tls;
    const Clock* m_clock;
    std::chrono::milliseconds m_deadline;
    std::chrono::milliseconds m_uploadDeadline;
    std::optional<Json> m_session;
    int m_epoch = 0;
    SerialChain m_storage;
    std::shared_ptr<QCoro::Task<void>> m_renewal;
    Callback m_sessionExpired;
    Callback m_profileIncomplete;
};
