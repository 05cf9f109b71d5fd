/*
 * Runs an HTTP server on the test's own event loop, driven by socket signals. accept takes in each
 * connection, readFrom gathers its bytes until a whole request is there and records it, and answer
 * finds a handler through takeHandler, runs it, lets the filter change the reply and sends it at
 * once, after a pause, byte by byte or on a hold's release. Handlers run in the middle of this and
 * may drop the connection, and a reply may wait longer than its socket or the service lives, so
 * m_connections is looked up anew after a handler and late sends check that both still exist.
 */
#include "support/fake_service.h"

#include "support/test_certificate.h"

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Content";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// HTTP gives no body to a reply to HEAD, nor to 1xx, 204 and 304. Bytes sent there would be read
// by the client as the start of the next reply on the same connection.
bool carriesBody(int status, const QString& method)
{
    return method != QLatin1String("HEAD") && status >= 200 && status != 204 && status != 304;
}

// Each request gets its own copy of the reply. Copies of a held reply still share one gate, so a
// single release lets them all go.
FakeHandler handlerOf(FakeReply reply)
{
    return [reply = std::move(reply)](const FakeRequest&) { return reply; };
}

} // namespace

QString FakeRequest::header(QByteArrayView name) const
{
    // readFrom stores names in lower case, so lowering the name asked for is enough to ignore
    // case.
    const QByteArray lower = name.toByteArray().toLower();
    for (const auto& [key, value] : headers) {
        if (key == lower)
            return QString::fromUtf8(value);
    }
    return {};
}

bool FakeRequest::hasHeader(QByteArrayView name) const
{
    const QByteArray lower = name.toByteArray().toLower();
    for (const auto& header : headers) {
        if (header.first == lower)
            return true;
    }
    return false;
}

Json FakeRequest::json() const
{
    return parseJson(body).value_or(Json());
}

namespace {

// The value of one parameter of a header ("name", "filename", "boundary"), unquoted.
QByteArray headerParameter(const QByteArray& header, const QByteArray& parameter)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        // The "=" and the match at the start keep names apart: asking for "name" passes over
        // filename="a.jpg" and takes name="photo".
        if (!piece.startsWith(parameter + '='))
            continue;
        QByteArray value = piece.mid(parameter.size() + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

QList<FakePart> FakeRequest::parts() const
{
    const QByteArray type = header("content-type").toUtf8();
    if (!type.startsWith("multipart/form-data"))
        return {};
    const QByteArray delimiter = "--" + headerParameter(type, "boundary");
    QList<FakePart> parts;
    // Walks from delimiter to delimiter. With the boundary "X", each part starts after "--X" and
    // its line break and ends before the next "\r\n--X"; "--X--" ends the body. A part with no
    // delimiter after it is left out.
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        // The 2 skips the line break after the delimiter. The one before the next delimiter
        // belongs to that delimiter, so it stays out of the part's body.
        const QByteArray whole = body.mid(start + 2, next - start - 2);
        const qsizetype split = whole.indexOf("\r\n\r\n");
        FakePart part;
        for (const QByteArray& line : whole.left(split).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const QByteArray lower = trimmed.toLower();
            if (lower.startsWith("content-disposition:")) {
                part.name = headerParameter(trimmed, "name");
                part.filename = headerParameter(trimmed, "filename");
            } else if (lower.startsWith("content-type:")) {
                part.contentType = trimmed.mid(13).trimmed();
            }
        }
        // With no blank line the whole part counts as headers, since left(-1) returns everything,
        // and the body is empty.
        part.body = split < 0 ? QByteArray() : whole.mid(split + 4);
        parts.append(part);
        // Steps over the line break only, so that `at` stands on the "--" of the next delimiter,
        // as it did for the first.
        at = next + 2;
    }
    return parts;
}

FakeReply FakeReply::json(int status, const Json& body)
{
    return raw(
        status, QByteArray::fromStdString(dumpJson(body)), {{"Content-Type", "application/json"}});
}

FakeReply FakeReply::raw(
    int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

FakeReply FakeReply::empty(int status)
{
    return raw(status, {});
}

FakeReply FakeReply::silence()
{
    FakeReply reply;
    reply.silent = true;
    return reply;
}

FakeReply FakeReply::hangUp()
{
    FakeReply reply;
    reply.hungUp = true;
    return reply;
}

// Works on a copy, as the other modifiers do, so they can be chained and one base reply can serve
// several routes.
FakeReply FakeReply::after(std::chrono::milliseconds pause) const
{
    FakeReply copy = *this;
    copy.delay = pause;
    return copy;
}

// The header asks the client to close, and the flag makes answer mark the connection so that its
// end is counted. The service itself leaves the connection open.
FakeReply FakeReply::closing() const
{
    FakeReply copy = *this;
    copy.closes = true;
    copy.headers.emplaceBack("Connection", "close");
    return copy;
}

FakeReply FakeReply::heldBy(const FakeHold& hold) const
{
    FakeReply copy = *this;
    copy.hold = hold;
    return copy;
}

FakeHold::FakeHold()
    : m_gate(std::make_shared<Gate>())
{
}

void FakeHold::release()
{
    // Opened before anything is sent: a request answered in the meantime then goes straight out
    // instead of waiting for another release.
    m_gate->open = true;
    // A reply sent may lead the client to ask again and another reply to be held: take the
    // list first.
    for (const auto& send : std::exchange(m_gate->held, {}))
        send();
}

FakeReply FakeReply::trickling(std::chrono::milliseconds interval) const
{
    FakeReply copy = *this;
    copy.drip = interval;
    return copy;
}

FakeService::FakeService(QObject* parent, quint16 port)
    : QObject(parent)
    , m_server(std::make_unique<QSslServer>())
{
    const TestIdentity identity = makeTestIdentity();
    m_certificate = identity.certificate;

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(tls);
    // The server drops a client whose handshake has not finished in five seconds by default: on a
    // busy machine the test's own thread, which serves both ends, can be away that long, and the
    // client then takes the call as never sent. No test here is about a slow handshake.
    m_server->setHandshakeTimeout(int(std::chrono::milliseconds(std::chrono::minutes(2)).count()));
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeService::accept);
    if (!m_server->listen(QHostAddress::LocalHost, port))
        qFatal("fake service: cannot listen on 127.0.0.1");
    // Kept because port 0 lets the system choose, and comeBack needs the same number for clients
    // that already hold the origin.
    m_port = m_server->serverPort();
}

FakeService::~FakeService()
{
    // Must run while the members are alive. The sockets belong to m_server, which is destroyed
    // after m_connections, so their disconnected handlers would otherwise reach into a map that is
    // gone.
    dropConnections();
}

QString FakeService::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server->serverPort());
}

QSslConfiguration FakeService::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities instead of adding to them.
    tls.setCaCertificates({m_certificate});
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

ApiOptions FakeService::apiOptions() const
{
    ApiOptions options;
    options.origin = origin();
    options.tls = clientTls();
    return options;
}

void FakeService::on(const QString& method, const QString& path, FakeReply reply)
{
    on(method, path, handlerOf(std::move(reply)));
}

void FakeService::on(const QString& method, const QString& path, FakeHandler handler)
{
    // Sets only the lasting handler; one-shot replies already queued for the route stay and still
    // come first.
    m_routes[{method, path}].lasting = std::move(handler);
}

void FakeService::once(const QString& method, const QString& path, FakeReply reply)
{
    once(method, path, handlerOf(std::move(reply)));
}

void FakeService::once(const QString& method, const QString& path, FakeHandler handler)
{
    m_routes[{method, path}].once.push_back(std::move(handler));
}

void FakeService::onPrefix(const QString& method, const QString& prefix, FakeHandler handler)
{
    m_prefixes[{method, prefix}] = std::move(handler);
}

QList<FakeRequest> FakeService::requests(const QString& method, const QString& path) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest& request : m_requests) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

void FakeService::goAway()
{
    // Listening ends first, so a client that reconnects as soon as it is dropped finds nothing to
    // connect to.
    m_server->close();
    dropConnections();
}

void FakeService::comeBack()
{
    if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, m_port))
        qFatal("fake service: cannot listen on 127.0.0.1 again");
}

void FakeService::dropConnections()
{
    // The map is emptied first and each socket's signals to this object are cut before abort,
    // which emits disconnected at once. Otherwise that handler would count a closing connection as
    // closed by the client. deleteLater is needed because a handler may call this while readFrom
    // is still working on the socket.
    const auto connections = std::exchange(m_connections, {});
    for (const auto& entry : connections) {
        entry.first->disconnect(this);
        entry.first->abort();
        entry.first->deleteLater();
    }
}

void FakeService::accept()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* pending = m_server->nextPendingConnection()) {
        auto* socket = static_cast<QSslSocket*>(pending);
        m_connections[socket] = {};
        connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            const auto found = m_connections.find(socket);
            if (found != m_connections.end() && found->second.closing)
                ++m_closedByClient;
            m_connections.erase(socket);
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected raise no new signal, so they are read
        // here.
        readFrom(socket);
    }
}

void FakeService::readFrom(QSslSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    found->second.buffer += socket->readAll();

    // One read may bring several requests or part of one. Each pass takes one complete request off
    // the front; an incomplete one stays in the buffer and is parsed from its start when more
    // bytes come.
    for (;;) {
        // A handler may drop the connection (dropConnections, goAway) and with it this buffer:
        // each request looks it up again.
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end())
            return;
        QByteArray& buffer = connection->second.buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            // abort runs the disconnected handler, which erases this connection and its buffer, so
            // nothing may touch `buffer` afterwards.
            socket->abort();
            return;
        }

        FakeRequest request;
        request.method = QString::fromLatin1(requestLine[0]);
        const QByteArray target = requestLine[1];
        // "/feed?page=2" gives the path "/feed" and the query "page=2"; routes are matched on the
        // path alone.
        const qsizetype mark = target.indexOf('?');
        request.path = QString::fromLatin1(mark < 0 ? target : target.left(mark));
        request.query = mark < 0 ? QString() : QString::fromLatin1(target.mid(mark + 1));
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name == "content-length")
                length = value.toLongLong();
        }
        const qsizetype bodyStart = headEnd + 4;
        // Waits for the whole body. Without a Content-Length the length is 0 and the request ends
        // with its head.
        if (buffer.size() < bodyStart + length)
            return;
        request.body = buffer.mid(bodyStart, length);
        // Removed before the handler runs, as the handler may destroy the buffer, and so that the
        // next pass starts at the next request.
        buffer.remove(0, bodyStart + length);

        // Recorded before it is answered, so a handler finds its own request in requests(), and
        // silent or hung-up ones are recorded too.
        m_requests.append(request);
        answer(socket, request);
    }
}

FakeHandler FakeService::takeHandler(const QString& method, const QString& path)
{
    const auto found = m_routes.find({method, path});
    if (found == m_routes.end()) {
        const FakeHandler* longest = nullptr;
        // Starts below 0 so that even an empty prefix can match. For "/a/b/7", the prefix "/a/b/"
        // (5) wins over "/a/" (3).
        qsizetype length = -1;
        for (const auto& [key, handler] : m_prefixes) {
            if (key.first == method && path.startsWith(key.second) && key.second.size() > length) {
                longest = &handler;
                length = key.second.size();
            }
        }
        return longest ? *longest : FakeHandler();
    }
    Route& route = found->second;
    if (!route.once.empty()) {
        FakeHandler handler = std::move(route.once.front());
        route.once.pop_front();
        return handler;
    }
    // Empty when only one-shot replies were given and they are used up. The request then gets the
    // 404, not a prefix route, because the path still has a route of its own.
    return route.lasting;
}

void FakeService::answer(QSslSocket* socket, const FakeRequest& request)
{
    const FakeHandler handler = takeHandler(request.method, request.path);
    FakeReply reply = handler ? handler(request) : FakeReply::json(404, {{"code", "not_found"}});
    // The filter also sees the 404 and silent replies, and what it returns decides everything
    // below.
    if (m_filter)
        reply = m_filter(request, std::move(reply));
    if (reply.silent)
        return;
    if (reply.hungUp) {
        socket->abort();
        return;
    }
    if (reply.closes) {
        // Looked up with find because the handler may have dropped the connection; operator[]
        // would enter the dead socket again.
        if (const auto found = m_connections.find(socket); found != m_connections.end())
            found->second.closing = true;
    }

    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
    }
    const bool withBody = carriesBody(reply.status, request.method);
    // A length the handler set itself is kept, even a false one. A HEAD reply with a 12-byte body
    // says 12 and sends none of it; a 204 to a GET gets no length.
    if (!hasLength && (withBody || request.method == QLatin1String("HEAD")))
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    const QByteArray body = withBody ? reply.body : QByteArray();

    QPointer<QSslSocket> target(socket);
    QPointer<FakeService> self(this);
    const auto interval = reply.drip;
    const auto delay = reply.delay;
    // May run long after answer has returned, so it holds copies of the bytes and guarded
    // pointers, and does nothing once the service or the socket is gone.
    auto send = [self, target, head, body, interval] {
        if (!self || !target)
            return;
        if (interval.count() <= 0 || body.isEmpty()) {
            target->write(head + body);
            return;
        }
        target->write(head);
        // A child of the socket, so a connection that goes away takes its timer with it. A 3-byte
        // body at 100 ms goes out at about 100, 200 and 300 ms, and the third tick stops the
        // timer.
        auto* timer = new QTimer(target);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, target, [target, timer, body, sent] {
            target->write(body.mid((*sent)++, 1));
            if (*sent >= body.size()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(interval);
    };
    // A held reply waits for its release first, then for its pause as any other.
    auto go = [self, delay, send] {
        if (!self)
            return;
        if (delay.count() > 0)
            QTimer::singleShot(delay, self.get(), send);
        else
            send();
    };
    // With a pause of 200 ms, a reply released one second after its request goes out at about 1.2
    // s. If the hold is already open, only the pause counts.
    if (reply.hold && !reply.hold->m_gate->open)
        reply.hold->m_gate->held.push_back(go);
    else
        go();
}
