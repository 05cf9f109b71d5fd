// The DNS filter over real sockets on 127.0.0.1: local answers, relaying through the upstreams in
// order, safe-search addresses and their cache, replies that must not count, and the listener.

#include <QTest>

// Also built apart from the other tests (cmake/threaded.cmake), without their first include.
#include "support/waits.h"

// moc cannot parse some of the C++20 library headers that these draw in.
#ifndef Q_MOC_RUN
#include "core/protection/dns_filter.h"

#include <QDir>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#endif

// The filter sends its replies with sendmmsg; while this is above 0, that many calls find the
// send queue full, as a burst on a busy machine can. Loopback itself never fills it.
static std::atomic<int> fullSendQueues{0};

// Being defined in the test program with C linkage, this takes the place of the C library's
// sendmmsg for calls from the filter's code, on whichever thread they are made. The counter is
// therefore atomic: the test sets it while the filter's thread sends.
extern "C" int sendmmsg(int socket, mmsghdr* messages, unsigned int count, int flags)
{
    using Send = int (*)(int, mmsghdr*, unsigned int, int);
    // RTLD_NEXT looks for the next definition after this one, so the lookup finds the C library's
    // function and not this wrapper, which would call itself without end. As a function-local
    // static, it is resolved once, even with several threads calling.
    static const auto real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendmmsg"));
    // fetch_sub gives the value before the subtraction. With the counter at 3, three calls see 3,
    // 2 and 1 and fail with EAGAIN; the fourth sees 0 and goes on to the real send.
    if (fullSendQueues.fetch_sub(1) > 0) {
        errno = EAGAIN;
        return -1;
    }
    // A call let through has just taken the counter to -1. It is put back to 0 so that it does not
    // sink with each send, and so that a test can check for exactly 0.
    fullSendQueues.store(0);
    return real(socket, messages, count, flags);
}

using namespace std::chrono;

namespace {

// How long the filter waits on an upstream. Tests whose upstreams answer, or that answer in their
// place, give it a bound that a loaded machine never reaches; only tests of the filter giving up
// on a silent upstream give it a short one, which is then the behaviour under test.
constexpr milliseconds patient{30'000};
constexpr milliseconds testTimeout{300};
// How long a client waits for a reply that must come: it returns as soon as the reply is there,
// so only a broken filter ever waits this long; an instrumented build on a loaded machine takes
// more than a second for some round trips.
constexpr milliseconds replyDeadline{30'000};

// Takes the port in host byte order and converts it here. Port 0 makes bind pick a free one.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A UDP socket on 127.0.0.1 at an ephemeral (or given) port.
class Socket
{
public:
    // A failed bind is not reported here but kept for bound(), because one test expects the bind
    // to fail.
    explicit Socket(std::uint16_t port = 0, bool shareAddress = false)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // A burst's replies wait here until the test reads them; the default buffer holds fewer
        // than the burst tests send.
        const int buffer = 1 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        // Must be set before bind to have any effect. On Linux two UDP sockets can share an
        // address and port only when both have set this option, so setting it on one side alone
        // tests the other side.
        if (shareAddress)
            ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = loopback(port);
        m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Socket() { ::close(m_fd); }

    bool bound() const { return m_bound; }
    // Asks the kernel for the port instead of keeping the constructor's argument, which is 0 for
    // an ephemeral port.
    std::uint16_t port() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    void sendTo(std::uint16_t port, const QByteArray& bytes) const
    {
        const sockaddr_in to = loopback(port);
        ::sendto(m_fd, bytes.constData(), std::size_t(bytes.size()), 0,
            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // The next datagram within the wait, with its source port.
    std::optional<std::pair<QByteArray, std::uint16_t>> receive(milliseconds wait) const
    {
        pollfd ready{m_fd, POLLIN, 0};
        // A timeout (0) and a poll error (-1) both come back as "no datagram", so callers cannot
        // tell them apart.
        if (::poll(&ready, 1, int(wait.count())) <= 0)
            return std::nullopt;
        // Larger than the biggest UDP payload, so no datagram is cut short here. The buffer is
        // then shrunk to what arrived; an empty datagram gives an empty array, not nullopt.
        QByteArray buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, buffer.data(), std::size_t(buffer.size()), 0,
            reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return std::nullopt;
        buffer.resize(size);
        return std::pair{buffer, ntohs(from.sin_port)};
    }

    // Returns the first datagram to arrive, without looking at its id or sender. Replies still
    // unread from earlier queries would be taken for this one, so a test must have read those
    // first.
    std::optional<QByteArray> ask(
        std::uint16_t port, const QByteArray& bytes, milliseconds wait = replyDeadline) const
    {
        sendTo(port, bytes);
        if (auto reply = receive(wait))
            return reply->first;
        return std::nullopt;
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// A resolver stand-in on its own thread: records every datagram and answers through a function
// (no answer when it gives none).
class FakeUpstream
{
public:
    using Responder = std::function<std::optional<QByteArray>(const QByteArray&)>;

    explicit FakeUpstream(Responder responder = {})
        : m_responder(std::move(responder))
        , m_thread([this] { serve(); })
    { }
    // The thread uses the other members, so it must be joined before they are destroyed. It sees
    // the flag once its current receive ends, after 20 ms at most if nothing arrives.
    ~FakeUpstream()
    {
        m_stop = true;
        m_thread.join();
    }

    DnsUpstream upstream() const
    {
        return {QHostAddress(QHostAddress::LocalHost), m_socket.port()};
    }

    // Returns a copy made under the lock, since the serving thread may append at any moment.
    QByteArrayList received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Sends from the upstream's own address and port.
    void sendTo(std::uint16_t port, const QByteArray& bytes) const { m_socket.sendTo(port, bytes); }

    // The port that the latest query came from, which is the filter's own socket for that
    // exchange. Tests send forged or late replies to it.
    std::uint16_t lastSourcePort() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastSource;
    }

private:
    void serve()
    {
        while (!m_stop) {
            const auto datagram = m_socket.receive(milliseconds(20));
            if (!datagram)
                continue;
            {
                // The datagram and its source port are stored under one lock, so a test that has
                // seen the datagram in received() can rely on lastSourcePort(). This happens
                // before the reply is sent: once a client has its answer, the query is already
                // recorded and tests can compare without waiting.
                std::lock_guard lock(m_mutex);
                m_received.append(datagram->first);
                m_lastSource = datagram->second;
            }
            // An empty std::function must not be called. The responder runs on this thread and
            // outside the lock, so whatever it captures by reference has to outlive this object.
            if (m_responder) {
                if (const auto reply = m_responder(datagram->first))
                    m_socket.sendTo(datagram->second, *reply);
            }
        }
    }

    Socket m_socket;
    Responder m_responder;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArrayList m_received;
    std::uint16_t m_lastSource = 0;
    // Declared last because members are initialised in this order: serve() starts running during
    // construction and needs the socket, the responder, the flag and the mutex to exist already.
    std::thread m_thread;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray clientQuery(const char* name, std::uint16_t type, std::uint16_t id = 0x1234)
{
    return buildQuery(name, type, id);
}

// A reply to a query: the same header with QR and RA set and the question, then A records.
QByteArray replyWithAddresses(
    const QByteArray& query, const QByteArrayList& addresses, std::uint16_t type = 1)
{
    // The question is used without a check, so the query must hold one that readQuestion accepts.
    // Its end is the offset just past the question, and cutting there drops anything that followed
    // it.
    const auto question = readQuestion(query);
    QByteArray reply = query.left(question->end);
    // 0x81 sets QR and RD, 0x80 sets RA with response code 0. The answer count that follows is one
    // more than the number of addresses, for the alias; with no addresses the reply holds the
    // alias alone.
    reply[2] = char(0x81);
    reply[3] = char(0x80);
    reply[6] = 0;
    reply[7] = char(addresses.size() + 1);
    // An alias first, as resolvers answer for safe-search names.
    reply += hex("c00c000500010000012c0002c00c");
    // Each record is a pointer to the name at offset 12, the type, class 1, a TTL of 0x12c = 300
    // seconds, the length and the data. The address d8ef2678 with type 1 becomes c00c 0001 0001
    // 0000012c 0004 d8ef2678.
    for (const QByteArray& address : addresses) {
        reply += hex("c00c");
        reply += char(0);
        reply += char(type);
        reply += hex("00010000012c");
        reply += char(0);
        reply += char(address.size());
        reply += address;
    }
    return reply;
}

// An upstream's reply to a query: its id and (when readable) its question with QR and RA set,
// then the given bytes.
QByteArray answerWith(const QByteArray& query, const QByteArray& rest)
{
    // When the question cannot be read, the reply keeps only the id and gets a bare 12-byte header
    // with all counts at 0. For an 11-byte datagram that starts with 1234, the result is 1234
    // 8180, eight zero bytes and then the given bytes.
    const auto question = readQuestion(query);
    QByteArray reply
        = question ? query.left(question->end) : query.left(2) + hex("01000000000000000000");
    reply[2] = char(0x81);
    reply[3] = char(0x80);
    return reply + rest;
}

// The id is big-endian: bytes 12 34 give 0x1234. The casts to uchar keep bytes from 0x80 up from
// turning negative where char is signed. The message must have at least two bytes.
std::uint16_t idOf(const QByteArray& message)
{
    return std::uint16_t(uchar(message[0]) << 8 | uchar(message[1]));
}

// Gives -1 for a message shorter than a header or without QR, so neither can pass for a response
// with code 0. A flag byte of 0x82 gives 2, server failure.
int rcodeOf(const QByteArray& message)
{
    return message.size() >= 12 && (uchar(message[2]) & 0x80) != 0 ? uchar(message[3]) & 0x0f : -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Compares exactly and in lower case, so a name queried in capitals matches only because the
// filter hands over the host in lower case.
Decision decideForTests(const std::string& host)
{
    if (host == "blocked.example")
        return Decision::block(BlockReason::own, host);
    if (host == "www.search.test")
        return Decision::redirectTo("safe.search.test");
    return Decision::allow();
}

// A fake clock that the filter's thread may read while the test moves it on.
class SharedClock final : public Clock
{
public:
    Instant now() const override { return m_now.load(); }
    std::chrono::microseconds monotonic() const override { return m_monotonic.load(); }
    // Nothing here is suspended: the time since boot is the stopwatch's.
    std::chrono::microseconds sinceBoot() const override { return m_monotonic.load(); }
    // Each clock is loaded, changed and stored in separate steps, so only one thread may advance
    // them. Reading from other threads at the same time is fine, though a reader may see one clock
    // moved before the other.
    void advance(std::chrono::microseconds step)
    {
        m_now.store(m_now.load() + step);
        m_monotonic.store(m_monotonic.load() + step);
    }

private:
    std::atomic<Instant> m_now{Instant(seconds(1'700'000'000))};
    std::atomic<microseconds> m_monotonic{microseconds(0)};
};

} // namespace

class DnsFilterTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DnsFilter> startedFilter(QList<DnsUpstream> upstreams,
        DecideFunction decide = decideForTests, milliseconds timeout = patient)
    {
        auto filter = std::make_unique<DnsFilter>(
            std::move(decide), std::move(upstreams), timeout, m_clock);
        filter->start(0);
        return filter;
    }

    // Advancing it changes what a running filter sees, so it has to outlive the filters that use
    // it; as a member it outlives the locals of every slot.
    SharedClock m_clock;

private Q_SLOTS:
    void answersBlockedNamesLocally()
    {
        FakeUpstream upstream([](const QByteArray&) { return hex("00"); });
        std::vector<std::string> asked;
        std::mutex askedMutex;
        // The filter calls this on its own thread, hence the lock. The list and the mutex are
        // declared before the filter so that they are still there until it is destroyed.
        auto filter = startedFilter({upstream.upstream()}, [&](const std::string& host) {
            std::lock_guard lock(askedMutex);
            asked.push_back(host);
            return decideForTests(host);
        });
        Socket client;

        // The name is in capitals on the wire. The host passed to the decision is in lower case,
        // while the reply must repeat the question byte for byte.
        const QByteArray question = hex("07424c4f434b4544076578616d706c6500"
                                        "00010001");
        const auto a = client.ask(filter->port(), hex("123401000001000000000000") + question);
        QVERIFY(a);
        // The flags become 8180 and the answer count 1. The record points back to the name and has
        // type A, class 1, a TTL of 0x3c = 60 seconds and the four-byte address 0.0.0.0.
        QCOMPARE(a->toHex(),
            (hex("123481800001000100000000") + question + hex("c00c000100010000003c000400000000"))
                .toHex());

        // Type 0x000f is MX, for which there is no address to give: the reply has code 0 and no
        // records, and still counts as blocked.
        const QByteArray mxQuestion = hex("07424c4f434b4544076578616d706c6500"
                                          "000f0001");
        const auto mx = client.ask(filter->port(), hex("987601000001000000000000") + mxQuestion);
        QVERIFY(mx);
        QCOMPARE(mx->toHex(), (hex("987681800001000000000000") + mxQuestion).toHex());

        QCOMPARE(filter->blockedCount(), 2u);
        QVERIFY(upstream.received().isEmpty());
        std::lock_guard lock(askedMutex);
        QCOMPARE(asked, (std::vector<std::string>{"blocked.example", "blocked.example"}));
    }

    void relaysAllowedQueriesUnchanged()
    {
        const QByteArray query = clientQuery("allowed.example", 1);
        // The text after the question is not a valid record. That it arrives unchanged shows that
        // the filter passes on the rest of a reply without parsing or rebuilding it.
        const QByteArray canned = answerWith(query, "anything the resolver says");
        FakeUpstream first([&](const QByteArray&) { return canned; });
        FakeUpstream second([](const QByteArray&) { return hex("00"); });
        auto filter = startedFilter({first.upstream(), second.upstream()});
        Socket client;

        const auto reply = client.ask(filter->port(), query);
        QVERIFY(reply);
        QCOMPARE(*reply, canned);
        // Comparing whole datagrams covers the id too: the client's query goes upstream with the
        // id it came with.
        QCOMPARE(first.received(), QByteArrayList{query});
        QVERIFY(second.received().isEmpty());
        QCOMPARE(filter->blockedCount(), 0u);
    }

    void silentUpstreamPassesToTheNext()
    {
        FakeUpstream silent;
        FakeUpstream second(
            [](const QByteArray& query) { return replyWithAddresses(query, {hex("0a000001")}); });
        auto filter
            = startedFilter({silent.upstream(), second.upstream()}, decideForTests, testTimeout);
        Socket client;

        const QByteArray query = clientQuery("allowed.example", 1);
        // Taken before the query is sent, so the filter's wait lies wholly inside the measured
        // span and the lower bound below holds on a slow machine as well.
        const auto started = steady_clock::now();
        const auto reply = client.ask(filter->port(), query);
        QVERIFY(reply);
        QVERIFY(steady_clock::now() - started >= testTimeout);
        QCOMPARE(*reply, replyWithAddresses(query, {hex("0a000001")}));
        QCOMPARE(silent.received(), QByteArrayList{query});
        QCOMPARE(second.received(), QByteArrayList{query});
    }

    void lateReplyOfAnAbandonedUpstreamIsIgnored()
    {
        FakeUpstream slow;
        FakeUpstream second([](const QByteArray& query) { return answerWith(query, "5555"); });
        auto filter
            = startedFilter({slow.upstream(), second.upstream()}, decideForTests, testTimeout);
        Socket client;
        Socket sender;

        client.sendTo(filter->port(), clientQuery("allowed.example", 1));
        // Only once the query has been recorded does lastSourcePort() return the port of the
        // filter's first socket, which the next line needs.
        QTRY_COMPARE_WITH_TIMEOUT(slow.received().size(), 1, testWait);
        const std::uint16_t abandoned = slow.lastSourcePort();
        // The second upstream is asked only after the first has been given up, so from here on the
        // first exchange is over.
        QTRY_COMPARE_WITH_TIMEOUT(second.received().size(), 1, testWait);
        // The first socket is closed once its wait ends: nothing sent to it reaches the client.
        sender.sendTo(abandoned, answerWith(clientQuery("allowed.example", 1), "6666"));
        const auto reply = client.receive(replyDeadline);
        QVERIFY(reply);
        QCOMPARE(reply->first, answerWith(clientQuery("allowed.example", 1), "5555"));
        QVERIFY(!client.receive(testTimeout));
    }

    void twoSilentUpstreamsGiveNoAnswer()
    {
        FakeUpstream first;
        FakeUpstream second;
        auto filter
            = startedFilter({first.upstream(), second.upstream()}, decideForTests, testTimeout);
        Socket client;

        client.sendTo(filter->port(), clientQuery("allowed.example", 1));
        // The second is asked once the first is given up, and then given up in turn.
        QTRY_COMPARE_WITH_TIMEOUT(second.received().size(), 1, testWait);
        // The first upstream was asked once; the filter does not go round the list again.
        QCOMPARE(first.received().size(), 1);
        // 900 ms of silence, long enough for the second upstream's 300 ms to run out as well and
        // for a wrongly sent answer to show up.
        QVERIFY(!client.receive(testTimeout * 3));
    }

    void forwardsWhatIsNotASingleQuery_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray question = hex("07626c6f636b6564076578616d706c6500"
                                        "00010001");
        QTest::newRow("QDCOUNT 2") << hex("123401000002000000000000") + question + question;
        QTest::newRow("QR set") << hex("123481800001000000000000") + question;
        // One byte short of the 12-byte DNS header.
        QTest::newRow("11 bytes") << hex("1234010000010000000000");
        // The pointer c00c leads to offset 12, which is where it stands itself, so following it
        // would never end.
        QTest::newRow("compression pointer") << hex("123401000001000000000000c00c00010001");
        QByteArray large = hex("123401000003000000000000");
        // The byte 0x3f announces a label of 63 bytes. With the header the datagram has 4,012
        // bytes, which also shows that the filter does not cut long queries.
        large += QByteArray(4000, '\x3f');
        QTest::newRow("4,000 bytes") << large;
    }

    void forwardsWhatIsNotASingleQuery()
    {
        QFETCH(QByteArray, datagram);
        FakeUpstream upstream([](const QByteArray& query) { return answerWith(query, "abcd"); });
        // Blocks every host, so a datagram wrongly read as a single query would get a local answer
        // and raise the blocked count instead of reaching the upstream.
        auto filter = startedFilter({upstream.upstream()},
            [](const std::string& host) { return Decision::block(BlockReason::own, host); });
        Socket client;

        const auto reply = client.ask(filter->port(), datagram);
        QVERIFY(reply);
        QCOMPARE(*reply, answerWith(datagram, "abcd"));
        QCOMPARE(upstream.received(), QByteArrayList{datagram});
        QCOMPARE(filter->blockedCount(), 0u);
    }

    void answersRedirectsWithSafeAddressesAndCachesThem()
    {
        FakeUpstream upstream([](const QByteArray& query) {
            const auto asked = readQuestion(query);
            if (asked->type == 28)
                return replyWithAddresses(query, {QByteArray(16, '\x07')}, 28);
            return replyWithAddresses(query, {hex("d8ef2678"), hex("d8ef2679")});
        });
        auto filter = startedFilter({upstream.upstream()});
        Socket client;

        const QByteArray query = clientQuery("WWW.search.test", 1, 0x1111);
        const auto question = readQuestion(query);
        // The expected reply carries the client's own question and the addresses alone: neither
        // the alias from the upstream's reply nor the safe name may show up in it.
        const QByteArray expected
            = addressAnswer(query, *question, {hex("d8ef2678"), hex("d8ef2679")});
        const auto first = client.ask(filter->port(), query);
        QVERIFY(first);
        QCOMPARE(first->toHex(), expected.toHex());
        // The answer starts at the end of the question with a 2-byte name pointer, a 2-byte type
        // and a 2-byte class, so the TTL lies 6 bytes in.
        QCOMPARE(first->mid(question->end + 6, 4), hex("0000012c")); // TTL 300
        QCOMPARE(upstream.received().size(), 1);
        // The upstream is asked for the safe name with the client's record type, not for the name
        // the client sent.
        const auto sent = readQuestion(upstream.received().first());
        QCOMPARE(sent->name, std::string("safe.search.test"));
        QCOMPARE(sent->type, 1);

        // Within 300 s the same host and type are answered without asking upstream.
        m_clock.advance(seconds(299));
        const auto second = client.ask(filter->port(), query);
        QVERIFY(second);
        QCOMPARE(second->toHex(), expected.toHex());
        QCOMPARE(upstream.received().size(), 1);

        // Another type is another entry.
        const auto aaaa = client.ask(filter->port(), clientQuery("www.search.test", 28, 0x2222));
        QVERIFY(aaaa);
        QCOMPARE(readAddresses(*aaaa, 28), QByteArrayList{QByteArray(16, '\x07')});
        QCOMPARE(upstream.received().size(), 2);

        // An HTTPS query gets an empty answer and is not counted as blocked.
        const QByteArray https = clientQuery("www.search.test", 65, 0x3333);
        const auto empty = client.ask(filter->port(), https);
        QVERIFY(empty);
        // Only the flags change, to 8180: response code 0, no records and the question repeated.
        // The unchanged upstream count below shows that this needs no lookup.
        QCOMPARE(empty->toHex(), (hex("333381800001000000000000") + https.mid(12)).toHex());
        QCOMPARE(upstream.received().size(), 2);
        QCOMPARE(filter->blockedCount(), 0u);

        // Past its lifetime the entry is asked for again.
        m_clock.advance(seconds(2));
        // The clock now stands 299 + 2 = 301 seconds past the first lookup, just over the
        // 300-second lifetime, so a third query goes upstream.
        QVERIFY(client.ask(filter->port(), query));
        QCOMPARE(upstream.received().size(), 3);
    }

    void redirectWithoutSafeAddressesForwardsTheClientQuery_data()
    {
        QTest::addColumn<QByteArray>("safeReply"); // empty: a short reply
        // The text itself is never sent. The responder only checks whether it is empty, and
        // otherwise replies with the alias and no address.
        QTest::newRow("no record of the type") << QByteArray("alias only");
        QTest::newRow("fewer than 12 bytes") << QByteArray();
    }

    void redirectWithoutSafeAddressesForwardsTheClientQuery()
    {
        QFETCH(QByteArray, safeReply);
        FakeUpstream upstream([&](const QByteArray& query) -> std::optional<QByteArray> {
            if (readQuestion(query)->name == "safe.search.test") {
                // 11 bytes are one short of a DNS header.
                if (safeReply.isEmpty())
                    return query.left(11);
                return replyWithAddresses(query, {});
            }
            return answerWith(query, "relayed");
        });
        // A reply too short to read is not one: the filter waits for the safe lookup's end.
        auto filter = startedFilter({upstream.upstream()}, decideForTests, testTimeout);
        Socket client;

        const QByteArray query = clientQuery("www.search.test", 1);
        const auto reply = client.ask(filter->port(), query);
        QVERIFY(reply);
        QCOMPARE(*reply, answerWith(query, "relayed"));
        // The first query is the safe lookup, the second the client's own, which must go out
        // unchanged.
        QCOMPARE(upstream.received().size(), 2);
        QCOMPARE(upstream.received().at(1), query);
    }

    void safeLookupIgnoresRepliesThatDoNotMatch()
    {
        // The upstream stays silent; the test plays every sender itself.
        FakeUpstream upstream;
        Socket stranger;
        // The patient timeout keeps the lookup open while the test sends its wrong replies and
        // waits in between.
        auto filter = startedFilter({upstream.upstream()});
        Socket client;

        const QByteArray query = clientQuery("www.search.test", 1);
        client.sendTo(filter->port(), query);
        QTRY_COMPARE_WITH_TIMEOUT(upstream.received().size(), 1, testWait);
        const QByteArray sent = upstream.received().first();
        // The filter's lookup is a query of its own, so its id is read from what arrived at the
        // upstream and not taken from the client's query.
        const std::uint16_t id = std::uint16_t(uchar(sent[0]) << 8 | uchar(sent[1]));
        const std::uint16_t port = upstream.lastSourcePort();

        const QByteArray good = replyWithAddresses(sent, {hex("01010101")});
        QByteArray wrongId = replyWithAddresses(sent, {hex("06060606")});
        // Flips a single bit of the id, so the reply differs from the right one in that and in its
        // address only.
        wrongId[0] = char((id >> 8) ^ 0x01);
        const QByteArray otherQuestion
            = replyWithAddresses(buildQuery("evil.test", 1, id), {hex("06060606")});
        // The right reply from any other local port does not count.
        stranger.sendTo(port, good);
        QVERIFY(!client.receive(milliseconds(100)));

        // Each of these comes from the upstream's own address and port, yet answers another query.
        for (const QByteArray& bad : {wrongId, otherQuestion, query})
            upstream.sendTo(port, bad);
        QVERIFY(!client.receive(milliseconds(100)));

        // The right reply still counts after four rejected datagrams: a mismatch must neither end
        // the exchange nor use it up.
        upstream.sendTo(port, good);
        const auto reply = client.receive(replyDeadline);
        QVERIFY(reply);
        QCOMPARE(readAddresses(reply->first, 1), QByteArrayList{hex("01010101")});
    }

    void relaysOnlyTheAnswerToTheForwardedQuery_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("bad");
        const QByteArray query = clientQuery("allowed.example", 1, 0x1234);
        QByteArray wrongId = answerWith(query, "bad");
        // Changes the id from 0x1234 to 0x1235 and leaves the question matching.
        wrongId[1] = char(0x35);
        QTest::newRow("another id") << query << wrongId;
        QTest::newRow("another question")
            << query << answerWith(clientQuery("other.example", 1, 0x1234), "bad");
        QTest::newRow("another type")
            << query << answerWith(clientQuery("allowed.example", 28, 0x1234), "bad");
        // Has the right id and the QR bit, but is too short for a header.
        QTest::newRow("3 bytes of garbage") << query << hex("123481");
        // Id and question both match; only the missing QR bit shows that it is not a reply.
        QTest::newRow("the query itself") << query << query;
        // With two questions the filter has no single question to compare, so the rows built on
        // this query test the id and the QR bit alone.
        const QByteArray twoQuestions = hex("123401000002000000000000")
            + hex("0161000001000107626c6f636b6564076578616d706c650000010001");
        QByteArray unreadWrongId = answerWith(twoQuestions, "bad");
        unreadWrongId[0] = char(0x13);
        QTest::newRow("another id, unread question") << twoQuestions << unreadWrongId;
        QTest::newRow("12 bytes, no QR") << twoQuestions << twoQuestions.left(12);
    }

    void relaysOnlyTheAnswerToTheForwardedQuery()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, bad);
        // The upstream stays silent; the test sends from its address and port itself.
        FakeUpstream upstream;
        auto filter = startedFilter({upstream.upstream()});
        Socket client;

        client.sendTo(filter->port(), query);
        QTRY_COMPARE_WITH_TIMEOUT(upstream.received().size(), 1, testWait);
        const std::uint16_t port = upstream.lastSourcePort();
        // Both datagrams leave the same socket, the wrong one first. A filter that accepted it
        // would relay it before the good one, and the comparison below would fail.
        upstream.sendTo(port, bad);
        const QByteArray good = answerWith(query, "good");
        upstream.sendTo(port, good);

        const auto reply = client.receive(replyDeadline);
        QVERIFY(reply);
        QCOMPARE(reply->first.toHex(), good.toHex());
        // One query gets one reply; the wrong datagram must not follow later either.
        QVERIFY(!client.receive(milliseconds(50)));
    }

    void answersServerFailurePastTheExchangesInFlight()
    {
        FakeUpstream silent;
        constexpr std::size_t cap = 8;
        // Built directly, as startedFilter does not pass on a cap. The 30-second wait keeps the
        // first eight exchanges open for the whole flood, so that no slot comes free.
        DnsFilter filter(decideForTests, {silent.upstream()}, seconds(30), m_clock, cap);
        filter.start(0);
        Socket client;
        const int before = openDescriptors();

        constexpr int flood = 300;
        for (int i = 0; i < flood; ++i)
            client.sendTo(filter.port(), clientQuery("allowed.example", 1, std::uint16_t(i)));
        QSet<int> failed;
        // Of 300 queries, 8 may wait on the upstream and the other 292 must be refused. The ids 0
        // to 299 are distinct, so the set counts queries and a repeated reply cannot stand in for
        // a missing one.
        while (failed.size() < flood - int(cap)) {
            const auto reply = client.receive(replyDeadline);
            QVERIFY(reply);
            QCOMPARE(rcodeOf(reply->first), 2);
            const QByteArray query = clientQuery("allowed.example", 1, idOf(reply->first));
            QCOMPARE(reply->first.mid(12), query.mid(12));
            failed.insert(idOf(reply->first));
        }
        // The silent upstream sends nothing that would show when it has read the queries, so its
        // count is polled.
        QTRY_COMPARE(silent.received().size(), int(cap));
        QVERIFY(openDescriptors() <= before + int(cap));

        // Blocked names need no exchange: they are still answered.
        const QByteArray blocked = clientQuery("blocked.example", 1, 0x7777);
        const auto reply = client.ask(filter.port(), blocked);
        QVERIFY(reply);
        QCOMPARE(*reply, blockedAnswer(blocked, *readQuestion(blocked)));
        QCOMPARE(silent.received().size(), int(cap));
    }

    void answersServerFailureWhenOutOfDescriptors()
    {
        FakeUpstream silent;
        DnsFilter filter(decideForTests, {silent.upstream()}, seconds(30), m_clock);
        filter.start(0);
        Socket client;

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Three descriptors left: the free ones below the highest are taken first.
        int highest = 0;
        // Finds the highest descriptor in use. The free numbers below it would otherwise be left
        // for the filter to use under the new limit.
        for (const QString& name :
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, name.toInt());
        // open returns the lowest free descriptor, so repeating it fills the gaps first. With 12
        // as the highest and 5 and 9 free, it returns 5, 9 and then 13, which ends the loop.
        std::vector<int> fillers{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
        while (fillers.back() >= 0 && fillers.back() < highest)
            fillers.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        // The loop also ends when open fails and returns -1; the limit computed below would then
        // be wrong.
        QVERIFY(fillers.back() >= 0);
        rlimit low = saved;
        // Descriptors must stay below the limit. With 13 as the highest the limit is 17, which
        // leaves 14, 15 and 16.
        low.rlim_cur = rlim_t(std::max(highest, fillers.back()) + 4);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);

        constexpr int flood = 100;
        for (int i = 0; i < flood; ++i)
            client.sendTo(filter.port(), clientQuery("allowed.example", 1, std::uint16_t(i)));
        int failed = 0;
        // How many queries get through is not known beforehand, so the loop reads until half a
        // second passes without a reply.
        while (true) {
            const auto reply = client.receive(milliseconds(500));
            if (!reply)
                break;
            QCOMPARE(rcodeOf(reply->first), 2);
            ++failed;
        }
        const int forwarded = int(silent.received().size());
        // The limit is restored and the fillers are closed before the totals are compared: a
        // failing QCOMPARE leaves the slot at once, and the later tests need their descriptors.
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        for (const int filler : fillers)
            ::close(filler);
        // Every query is either waiting on the upstream or answered.
        QCOMPARE(forwarded + failed, flood);
        // Without this the test would also pass if the limit had never been reached.
        QVERIFY(failed > 0);
    }

    void keepsRepliesWhileTheSendQueueIsFull()
    {
        auto filter = startedFilter({});
        Socket client;

        // Set before the first query, so the first three attempts to send replies fail, and the
        // filter has to keep those replies and try again.
        fullSendQueues.store(3);
        constexpr int count = 100;
        for (int i = 0; i < count; ++i)
            client.sendTo(filter->port(), clientQuery("blocked.example", 1, std::uint16_t(i)));
        QSet<int> ids;
        while (ids.size() < count) {
            const auto reply = client.receive(replyDeadline);
            QVERIFY(reply);
            ids.insert(idOf(reply->first));
        }
        // Shows that the simulated failures were really used up, and so that the replies above did
        // go through the retry.
        QCOMPARE(fullSendQueues.load(), 0);
    }

    void answersAllOfABurst()
    {
        FakeUpstream upstream([](const QByteArray& query) { return answerWith(query, {}); });
        auto filter = startedFilter({upstream.upstream()});
        Socket client;

        constexpr int count = 200;
        // Odd numbers ask for the blocked name and even ones for an allowed name, so local answers
        // and relayed ones mix in one burst, 100 of each.
        for (int i = 0; i < count; ++i)
            client.sendTo(filter->port(),
                clientQuery(i % 2 ? "blocked.example" : "a.example", 1, std::uint16_t(i)));
        QSet<int> ids;
        while (ids.size() < count) {
            const auto reply = client.receive(replyDeadline);
            QVERIFY(reply);
            ids.insert(uchar(reply->first[0]) << 8 | uchar(reply->first[1]));
        }
        QCOMPARE(filter->blockedCount(), std::uint64_t(count / 2));
    }

    void failingDecisionDropsOnlyThatQuery()
    {
        // The exception is thrown on the filter's thread, where leaving it uncaught would end the
        // whole process.
        auto filter = startedFilter({}, [](const std::string& host) {
            if (host == "boom.example")
                throw std::runtime_error("no decision");
            return decideForTests(host);
        });
        Socket client;
        QVERIFY(!client.ask(filter->port(), clientQuery("boom.example", 1), milliseconds(100)));
        // The same filter still answers the next query, and the count of 1 below shows that the
        // failed decision was not counted as a block.
        QVERIFY(client.ask(filter->port(), clientQuery("blocked.example", 1)));
        QCOMPARE(filter->blockedCount(), 1u);
    }

    void hostStartsStopsAndReportsTakenPorts()
    {
        Socket taken;
        QVERIFY(taken.bound());
        DnsFilterHost host({}, testTimeout, m_clock);
        // start returns the error text, or nullopt on success. Here the port is held by the socket
        // above, so the text must be the system's message for EADDRINUSE.
        const auto error = host.start(decideForTests, taken.port());
        QVERIFY(error);
        QVERIFY(!error->empty());
        QCOMPARE(*error, std::system_category().message(EADDRINUSE));
        QVERIFY(!host.running());
        QVERIFY(!host.filter());

        // A failed start leaves the host usable: the same object can be started again.
        QCOMPARE(host.start(decideForTests, 0), std::nullopt);
        QVERIFY(host.running());
        const DnsFilter* running = host.filter();
        // Kept in a variable because filter() returns null after stop(), and the port is needed
        // again below.
        const std::uint16_t port = running->port();
        QVERIFY(port != 0);
        // Starting again while running changes nothing.
        QCOMPARE(host.start(decideForTests, 0), std::nullopt);
        QCOMPARE(host.filter(), running);
        QCOMPARE(host.filter()->port(), port);

        Socket client;
        QVERIFY(client.ask(port, clientQuery("blocked.example", 1)));
        QCOMPARE(host.filter()->blockedCount(), 1u);

        // Has to release the port as well, because the restart below binds the same one.
        host.stop();
        QVERIFY(!host.running());
        QVERIFY(!host.filter());
        QVERIFY(!client.ask(port, clientQuery("blocked.example", 1), milliseconds(100)));

        // A restart is a new filter with a new count.
        QCOMPARE(host.start(decideForTests, port), std::nullopt);
        QCOMPARE(host.filter()->blockedCount(), 0u);
    }

    void listenerDoesNotShareItsAddress()
    {
        auto filter = startedFilter({});
        // The intruder asks to share the address. Its bind fails only as long as the filter's
        // listener has not set SO_REUSEADDR too.
        Socket intruder(filter->port(), true);
        QVERIFY(!intruder.bound());
    }

    void stopsWhileExchangesWait()
    {
        FakeUpstream silent;
        auto filter = startedFilter({silent.upstream()});
        Socket client;
        client.sendTo(filter->port(), clientQuery("allowed.example", 1));
        QTRY_COMPARE_WITH_TIMEOUT(silent.received().size(), 1, testWait);
        // The upstream has the query and will not answer, and the timeout is 30 seconds, so stop()
        // has to deal with an exchange that is still open. Afterwards port() returns 0.
        filter->stop();
        QVERIFY(!filter->running());
        QCOMPARE(filter->port(), 0);
    }

    void refusesUpstreamsThatAreNotIpv4()
    {
        // The constructor itself throws, before any start, so a filter with an IPv6 upstream never
        // comes to exist.
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
            DnsFilter(decideForTests, {{QHostAddress(QHostAddress::LocalHostIPv6), 53}}));
    }
};

// Runs the slots under a QCoreApplication without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(DnsFilterTest)
#include "dns_filter_test.moc"
