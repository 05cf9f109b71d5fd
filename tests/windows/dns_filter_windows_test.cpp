// The DNS filter's serving loop on Winsock, run under Wine by tests/dns_filter_windows.cmake: local
// answers for a blocked name, a forwarded query relayed from a stand-in upstream on 127.0.0.1,
// replies that must not count, the cap on exchanges in flight and a prompt stop.

#include "core/protection/dns_filter_loop.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

using namespace std::chrono;

namespace {

// Both counters are shared by the whole run: a failed check is counted and printed but ends
// nothing, and main turns failureCount into the exit code.
int checkCount = 0;
int failureCount = 0;

void check(bool condition, const char* what)
{
    ++checkCount;
    if (!condition) {
        ++failureCount;
        std::printf("FAIL: %s\n", what);
    }
}

std::string hex(const QByteArray& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The byte is made unsigned before it is split: where char is signed, 0xc0 would be
        // negative and its shifted value would index before the digits. As it is, 0xc0 gives "c0".
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

void checkBytes(const std::optional<QByteArray>& actual, const QByteArray& expected,
    const char* what)
{
    // No datagram at all counts as a difference too, and is printed as "nothing" beside the
    // expected bytes.
    const bool same = actual && *actual == expected;
    check(same, what);
    if (!same)
        std::printf("  got %s\n  expected %s\n", actual ? hex(*actual).c_str() : "nothing",
            hex(expected).c_str());
}

// A UDP socket of the test's own on 127.0.0.1, with a bounded wait for the next datagram.
class Peer
{
public:
    // Binding to port 0 lets the system pick a free port, which port() reads back. Winsock must
    // already be started, so main calls WSAStartup before the first test.
    Peer()
        : m_socket(WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0))
    {
        sockaddr_in address = loopback(0);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Peer() { closesocket(m_socket); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t port() const
    {
        sockaddr_in bound{};
        int length = sizeof bound;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }

    // The datagram leaves from this peer's own port, so the receiver can tell one peer from
    // another. The result is not looked at: a lost datagram shows up as a receive that times out.
    void sendTo(std::uint16_t port, const QByteArray& bytes) const
    {
        const sockaddr_in to = loopback(port);
        sendto(m_socket, bytes.constData(), static_cast<int>(bytes.size()), 0,
            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // The next datagram within the wait, and the port it came from.
    std::optional<std::pair<QByteArray, std::uint16_t>> receive(
        milliseconds wait = milliseconds(2000)) const
    {
        // The poll is what bounds the wait, since recvfrom alone would block. Zero is a timeout
        // and a negative result an error; both end as no datagram.
        WSAPOLLFD ready{m_socket, POLLRDNORM, 0};
        if (WSAPoll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return std::nullopt;
        // Larger than the largest UDP payload, so no datagram is cut short.
        char buffer[65536];
        sockaddr_in from{};
        int length = sizeof from;
        const int size = recvfrom(m_socket, buffer, sizeof buffer, 0,
            reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return std::nullopt;
        return std::pair(QByteArray(buffer, size), ntohs(from.sin_port));
    }

    std::optional<QByteArray> receiveBytes(milliseconds wait = milliseconds(2000)) const
    {
        auto datagram = receive(wait);
        return datagram ? std::optional(std::move(datagram->first)) : std::nullopt;
    }

private:
    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    SOCKET m_socket;
};

// The comparison is exact and in lower case, while the test asks for "Blocked.Example": the name
// is blocked only if the loop passes it in lower case.
Decision decide(const std::string& host)
{
    if (host == "blocked.example")
        return Decision::block(BlockReason::own, host);
    return Decision::allow();
}

// A reply to the query with one A record of 10.0.0.<last>.
QByteArray replyTo(const QByteArray& query, char last)
{
    // The query must hold a readable question, as those from buildQuery do. The copy stops at the
    // end of that question, so the answer record can follow it directly.
    const auto question = readQuestion(query);
    QByteArray reply(query.constData(), question->end);
    // These are offsets into the DNS header: bytes 2 and 3 hold the flags, the top bit of byte 2
    // marking a response, and byte 7 is the low byte of the answer count.
    reply[2] = static_cast<char>(0x81);
    reply[3] = static_cast<char>(0x80);
    reply[7] = 1;
    // The record is one byte short: the address's last octet is appended after it, so
    // replyTo(query, 4) ends in 10, 0, 0, 4. The length is passed by sizeof because the bytes
    // contain zeros.
    static constexpr char record[] = {'\xc0', '\x0c', 0, 1, 0, 1, 0, 0, 1, 0x2c, 0, 4, 10, 0, 0};
    reply.append(record, sizeof record);
    reply.append(last);
    return reply;
}

QByteArray zeros(qsizetype size)
{
    return QByteArray(size, '\0');
}

// A running filter with a single upstream on the loopback address. The clock is declared before
// the loop, which is built with it, and so also outlives it.
struct Filter
{
    Filter(std::uint16_t upstreamPort, std::size_t maxExchanges = 16)
        : loop({decide, {{dns_net::loopbackAddress, upstreamPort}}, milliseconds(5000),
                   maxExchanges},
            clock)
    {
        loop.start(0);
    }

    FakeClock clock;
    DnsFilterLoop loop;
};

void answersBlockedNamesLocally()
{
    Peer upstream;
    Filter filter(upstream.port());
    Peer client;
    for (const std::uint16_t type : {dns_type::a, dns_type::aaaa}) {
        const QByteArray query = buildQuery("Blocked.Example", type, 0x4321);
        client.sendTo(filter.loop.port(), query);
        const auto question = readQuestion(query);
        // An A record carries a 4-byte address and an AAAA record a 16-byte one.
        const qsizetype size = type == dns_type::a ? 4 : 16;
        const auto reply = client.receiveBytes();
        checkBytes(reply, blockedAnswer(query, *question), "a blocked name is answered locally");
        // The address is read as the tail of the reply, so the answer record has to come last. The
        // size is tested first because sliced must not reach before the start.
        check(reply && reply->size() >= size
                && QByteArrayView(*reply).sliced(reply->size() - size).toByteArray() == zeros(size),
            "a blocked name points at 0.0.0.0 or ::");
    }
    check(filter.loop.blockedCount() == 2, "both blocked answers are counted");
    // Both replies have arrived by now; the short wait gives a wrongly forwarded query time to
    // show.
    check(!upstream.receive(milliseconds(100)), "no blocked query reaches the upstream");
}

void relaysOnlyTheUpstreamsAnswerToTheQuery()
{
    Peer upstream;
    Filter filter(upstream.port());
    Peer client;
    const QByteArray query = buildQuery("allowed.example", dns_type::a, 0x1234);
    client.sendTo(filter.loop.port(), query);
    const auto forwarded = upstream.receive();
    checkBytes(forwarded ? std::optional(forwarded->first) : std::nullopt, query,
        "an allowed query reaches the upstream unchanged");
    if (!forwarded)
        return;
    // The port the filter sent from is where it awaits the answer, so the replies below are aimed
    // there and not at its listening port.
    const std::uint16_t exchangePort = forwarded->second;

    // The right answer, but from another port; then from the upstream's port with another id,
    // with another question, and three bytes of garbage; then the answer itself.
    Peer stranger;
    stranger.sendTo(exchangePort, replyTo(query, 1));
    QByteArray otherId = replyTo(query, 2);
    // An id is stored high byte first, so byte 1 is its low byte: 0x1234 becomes 0x1235.
    otherId[1] = static_cast<char>(0x35);
    upstream.sendTo(exchangePort, otherId);
    upstream.sendTo(exchangePort, replyTo(buildQuery("other.example", dns_type::a, 0x1234), 3));
    upstream.sendTo(exchangePort, QByteArray("\x01\x02\x03", 3));
    // The right answer goes last and ends in its own octet, 4. Had one of the earlier replies been
    // accepted, the client would receive that one first and the comparison would fail.
    const QByteArray answer = replyTo(query, 4);
    upstream.sendTo(exchangePort, answer);

    checkBytes(client.receiveBytes(), answer, "only the upstream's answer to the query is relayed");
    check(!client.receive(milliseconds(200)), "nothing else is relayed");
}

void answersServerFailurePastTheCap()
{
    Peer upstream;
    // With a cap of 2 and an upstream that stays silent, queries 1 and 2 remain in flight and
    // query 3 is the one past the cap.
    Filter filter(upstream.port(), 2);
    Peer client;
    for (std::uint16_t id = 1; id <= 3; ++id)
        client.sendTo(filter.loop.port(), buildQuery("silent.example", dns_type::a, id));
    const auto reply = client.receiveBytes();
    // A reply needs its full 12-byte header before it is read. Byte 1 is the low byte of the id,
    // so it names query 3; the low four bits of byte 3 are the response code.
    check(reply && reply->size() >= 12 && (*reply)[1] == 3 && ((*reply)[3] & 0x0f) == 2,
        "the query past the cap gets a server failure");
    int forwarded = 0;
    // Counts until the upstream has been silent for 200 ms, so a third forwarded query would be
    // seen.
    while (upstream.receive(milliseconds(200)))
        ++forwarded;
    check(forwarded == 2, "only the queries within the cap are forwarded");

    const QByteArray blocked = buildQuery("blocked.example", dns_type::a, 9);
    client.sendTo(filter.loop.port(), blocked);
    checkBytes(client.receiveBytes(), blockedAnswer(blocked, *readQuestion(blocked)),
        "the filter still answers while the cap is reached");
}

void stopsWithinASecond()
{
    Peer upstream;
    Filter filter(upstream.port());
    Peer client;
    client.sendTo(filter.loop.port(), buildQuery("waiting.example", dns_type::a, 7));
    // Once the query has reached the upstream, an exchange is known to be pending, which is the
    // state the stop has to cut short.
    check(upstream.receive().has_value(), "the query waits on the upstream");
    const auto start = steady_clock::now();
    filter.loop.stop();
    const auto took = steady_clock::now() - start;
    check(took < seconds(1), "the filter stops within a second");
    check(!filter.loop.running() && filter.loop.port() == 0, "a stopped filter has no port");
}

} // namespace

int main()
{
    WSADATA data;
    // Winsock has to be started before a Peer or the loop opens a socket.
    WSAStartup(MAKEWORD(2, 2), &data);
    answersBlockedNamesLocally();
    relaysOnlyTheUpstreamsAnswerToTheQuery();
    answersServerFailurePastTheCap();
    stopsWithinASecond();
    std::printf("%d checks, %d failed\n", checkCount, failureCount);
    return failureCount == 0 ? 0 : 1;
}
