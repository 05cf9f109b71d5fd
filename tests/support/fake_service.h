#pragma once
// A stand-in for the service: HTTPS/1.1 on 127.0.0.1 with a certificate made for this run and
// trusted only by clients that take clientTls(). Routes are registered per test and every request
// is recorded.
//
//     FakeService fake;
//     fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, {{"ok", true}}));
//     fake.once("GET", "/api/v1/account/me", FakeReply::json(401, {{"code", "token_expired"}}));
//     fake.on("GET", "/api/v1/feed", FakeReply::silence());
//     FakeHold late;
//     fake.on("POST", "/api/v1/social/follows/7", FakeReply::json(200, answer).heldBy(late));
//     fake.on("POST", "/api/v1/auth/refresh", [](const FakeRequest& request) {
//         return FakeReply::json(200, tokensFor(request.json()));
//     });
//     Api api(store, fake.apiOptions());
//     ...
//     QCOMPARE(fake.requests("PUT", "/api/v1/worship/salah").size(), 1);
//     QCOMPARE(fake.requests().last().header("authorization"), "Bearer a1");
//
// A route answers with its one-shot replies first (in the order given), then with its lasting
// reply; a path that no route names goes to the longest prefix route that it begins with
// (onPrefix), and a request that nothing takes gets 404 {"code":"not_found"}.

#include "core/api.h"
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSslServer;
class QSslSocket;

// One part of a multipart/form-data body.
struct FakePart
{
    QByteArray name;
    // Empty for a plain field.
    QByteArray filename;
    QByteArray contentType;
    QByteArray body;
};

struct FakeRequest
{
    QString method;
    // The path as it came on the wire, still percent-encoded, without the query.
    QString path;
    // The query as it came on the wire (percent-encoded), without "?"; empty when there was none.
    QString query;
    // Header names in lower case.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header with that (case-insensitive) name; empty when absent.
    QString header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The body decoded as JSON; null when it is not JSON.
    Json json() const;
    // The parts of a multipart/form-data body, in order; empty for any other body.
    QList<FakePart> parts() const;
};

// Keeps the replies given to it back until the test releases them, so that a reply meant to
// come late comes after whatever the test does first by construction, not by a pause that a
// slow or loaded machine may outlast:
//
//     FakeHold late;
//     fake.on("POST", path, FakeReply::json(200, answer).heldBy(late));
//     auto changing = control->change();
//     QTRY_COMPARE(late.waiting(), 1);   // asked, not answered
//     ... what must happen first ...
//     late.release();
//
// Copies share one hold. Released, it lets every later reply through at once.
class FakeHold
{
public:
    FakeHold();

    // How many replies are kept back now.
    int waiting() const { return int(m_gate->held.size()); }
    // Sends the replies kept back, in the order they were asked.
    void release();

private:
    friend class FakeService;
    struct Gate
    {
        bool open = false;
        std::vector<std::function<void()>> held;
    };
    std::shared_ptr<Gate> m_gate;
};

struct FakeReply
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    // Never answer; the connection stays open.
    bool silent = false;
    // Close the connection instead of answering, as a network that drops it does.
    bool hungUp = false;
    // When set, the head goes out at once and the body one byte per interval.
    std::chrono::milliseconds drip{0};

    static FakeReply json(int status, const Json& body);
    static FakeReply raw(
        int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers = {});
    static FakeReply empty(int status = 204);
    static FakeReply silence();
    static FakeReply hangUp();
    // The same reply, sent after a pause.
    FakeReply after(std::chrono::milliseconds pause) const;
    // The same reply with its body trickling out one byte per interval.
    FakeReply trickling(std::chrono::milliseconds interval) const;
    // The same reply saying "Connection: close": the client closes the connection once it has
    // read it, or sooner when it gives the request up (see FakeService::closedByClient).
    FakeReply closing() const;
    bool closes = false;
    // The same reply kept back until `hold` is released.
    FakeReply heldBy(const FakeHold& hold) const;
    std::optional<FakeHold> hold;
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;
// Rewrites every reply on its way out (hostile_replies.h turns the demo's replies hostile).
using FakeReplyFilter = std::function<FakeReply(const FakeRequest&, FakeReply)>;

class FakeService : public QObject
{
    Q_OBJECT

public:
    // On a free port unless one is named.
    explicit FakeService(QObject* parent = nullptr, quint16 port = 0);
    ~FakeService() override;

    // "https://127.0.0.1:<port>".
    QString origin() const;
    // The certificate made for this run, which a client must trust.
    QSslCertificate certificate() const { return m_certificate; }
    // A client configuration whose only trusted certificate is this service's.
    QSslConfiguration clientTls() const;
    // Options for an Api aimed at this service.
    ApiOptions apiOptions() const;

    // The lasting reply of a route (replacing an earlier one).
    void on(const QString& method, const QString& path, FakeReply reply);
    void on(const QString& method, const QString& path, FakeHandler handler);
    // A reply used once, before the lasting one.
    void once(const QString& method, const QString& path, FakeReply reply);
    void once(const QString& method, const QString& path, FakeHandler handler);
    // Answers every path that begins with `prefix` and has no route of its own, e.g. all of
    // "/api/v1/social/posts/" followed by an id.
    void onPrefix(const QString& method, const QString& prefix, FakeHandler handler);

    // How many connections that carried a request answered with a closing() reply the client
    // has closed: for each, the client is done with the request, whether it read the answer
    // or gave it up. A test waits on this, not on a time, to see what a late reply does.
    int closedByClient() const { return m_closedByClient; }
    // Passes every reply through `filter` before it is sent; an empty filter sends them as they are.
    void setReplyFilter(FakeReplyFilter filter) { m_filter = std::move(filter); }

    const QList<FakeRequest>& requests() const { return m_requests; }
    QList<FakeRequest> requests(const QString& method, const QString& path) const;
    void clearRequests() { m_requests.clear(); }

    // Closes every open connection (replies still delayed are dropped).
    void dropConnections();
    // Out of reach from now on, as a service without a network: every new connection is refused
    // and the open ones are closed.
    void goAway();
    // Back on the same port after goAway, with the same routes and the requests recorded so far.
    void comeBack();

private:
    struct Route
    {
        std::deque<FakeHandler> once;
        FakeHandler lasting;
    };
    struct Connection
    {
        QByteArray buffer;
        // A closing() reply was asked on it.
        bool closing = false;
    };

    void accept();
    void readFrom(QSslSocket* socket);
    void answer(QSslSocket* socket, const FakeRequest& request);
    FakeHandler takeHandler(const QString& method, const QString& path);

    QSslCertificate m_certificate;
    std::unique_ptr<QSslServer> m_server;
    // The port of the first listening, which comeBack listens on again.
    quint16 m_port = 0;
    std::map<std::pair<QString, QString>, Route> m_routes;
    std::map<std::pair<QString, QString>, FakeHandler> m_prefixes;
    std::map<QSslSocket*, Connection> m_connections;
    QList<FakeRequest> m_requests;
    int m_closedByClient = 0;
    FakeReplyFilter m_filter;
};
