#include "core/protection/dns_filter.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace std::chrono;

namespace {

// Room for the largest UDP payload, so that no datagram is ever cut.
constexpr std::size_t datagramCapacity = 65536;
constexpr int batchSize = 32;
constexpr seconds safeLifetime{300};

constexpr std::uint64_t listenerKey = 0;
constexpr std::uint64_t wakeKey = 1;

std::string errorText(int error)
{
    return std::system_category().message(error);
}

sockaddr_in ipv4Endpoint(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

bool sameEndpoint(const sockaddr_in& left, const sockaddr_in& right)
{
    return left.sin_family == right.sin_family && left.sin_addr.s_addr == right.sin_addr.s_addr
        && left.sin_port == right.sin_port;
}

int openUdpSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

struct Outgoing
{
    QByteArray bytes;
    sockaddr_in to;
};

// The filter's own query for a safe-search host, answering a client's question once it returns.
struct SafeLookup
{
    QByteArray clientQuery;
    DnsQuestion question;
    std::string key;
    std::uint16_t id = 0;
};

// One message on its way through the upstreams, each tried on a socket of its own.
struct Exchange
{
    int socket = -1;
    std::size_t upstream = 0;
    QByteArray message;
    sockaddr_in client{};
    std::optional<SafeLookup> lookup;
};

} // namespace

struct DnsFilter::SafeCache
{
    struct Entry
    {
        Instant expiry;
        QList<QByteArray> addresses;
    };
    std::unordered_map<std::string, Entry> entries;
};

// The serving thread: one epoll loop over the listening socket, the sockets of the exchanges with
// upstreams, and a wake-up descriptor through which stop() ends it.
class DnsFilter::Engine
{
public:
    Engine(DnsFilter& filter, int listener)
        : m_filter(filter)
        , m_listener(listener)
        , m_buffers(new char[datagramCapacity * batchSize])
    {
        for (const DnsUpstream& upstream : filter.m_upstreams)
            m_upstreams.push_back(ipv4Endpoint(upstream.address.toIPv4Address(), upstream.port));
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_epoll < 0 || m_wake < 0 || !watch(m_listener, listenerKey)
            || !watch(m_wake, wakeKey)) {
            const int error = errno;
            closeAll();
            throw PlatformFailure("dns_filter", errorText(error));
        }
        m_thread = std::thread([this] { run(); });
        pthread_setname_np(m_thread.native_handle(), "dns-filter");
    }

    ~Engine()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
        closeAll();
    }

    std::uint16_t port() const
    {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            return 0;
        return ntohs(bound.sin_port);
    }

private:
    bool watch(int socket, std::uint64_t key)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = key;
        return ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) == 0;
    }

    void closeAll()
    {
        for (auto& [key, exchange] : m_exchanges)
            ::close(exchange.socket);
        m_exchanges.clear();
        for (int descriptor : {m_wake, m_epoll, m_listener}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
        m_wake = m_epoll = m_listener = -1;
    }

    void run()
    {
        epoll_event events[batchSize];
        while (true) {
            int wait = -1;
            if (!m_deadlines.empty()) {
                const auto left
                    = ceil<milliseconds>(m_deadlines.front().first - steady_clock::now());
                wait = static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
            }
            const int ready = ::epoll_wait(m_epoll, events, batchSize, wait);
            if (ready < 0 && errno != EINTR)
                return;
            for (int i = 0; i < ready; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == wakeKey)
                    return;
                if (key == listenerKey)
                    drainListener();
                else
                    readExchange(key);
            }
            expireExchanges();
            flush();
        }
    }

    // Reads every datagram that is waiting, a batch at a time, answering each batch at once.
    void drainListener()
    {
        mmsghdr messages[batchSize];
        iovec vectors[batchSize];
        sockaddr_in sources[batchSize];
        while (true) {
            for (int i = 0; i < batchSize; ++i) {
                vectors[i] = {m_buffers.get() + i * datagramCapacity, datagramCapacity};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_name = &sources[i];
                messages[i].msg_hdr.msg_namelen = sizeof sources[i];
            }
            const int received = ::recvmmsg(m_listener, messages, batchSize, MSG_DONTWAIT, nullptr);
            if (received <= 0)
                return;
            for (int i = 0; i < received; ++i) {
                if (messages[i].msg_hdr.msg_namelen != sizeof(sockaddr_in))
                    continue;
                handle(QByteArrayView(m_buffers.get() + i * datagramCapacity,
                           static_cast<qsizetype>(messages[i].msg_len)),
                    sources[i]);
            }
            flush();
            if (received < batchSize)
                return;
        }
    }

    void handle(QByteArrayView datagram, const sockaddr_in& client)
    {
        DnsPlan plan;
        try {
            plan = planAnswer(datagram, m_filter.m_decide);
        } catch (...) {
            // A failing decision must not take the resolver of the whole machine down with it;
            // the client retries.
            return;
        }
        switch (plan.action) {
        case DnsPlan::Action::reply:
            if (plan.blocked)
                m_filter.m_blocked.fetch_add(1, std::memory_order_relaxed);
            m_outgoing.push_back({std::move(plan.reply), client});
            return;
        case DnsPlan::Action::forward:
            begin(datagram.toByteArray(), client, std::nullopt);
            return;
        case DnsPlan::Action::redirect:
            redirect(datagram, client, *plan.question, plan.redirect);
            return;
        }
    }

    void redirect(QByteArrayView query, const sockaddr_in& client, const DnsQuestion& question,
        const std::string& host)
    {
        std::string key = host + "/" + std::to_string(question.type);
        const auto& entries = m_filter.m_safeCache->entries;
        if (const auto cached = entries.find(key);
            cached != entries.end() && cached->second.expiry > m_filter.m_clock.now()) {
            m_outgoing.push_back(
                {addressAnswer(query, question, cached->second.addresses), client});
            return;
        }
        // A random id, so that an off-path sender cannot guess a reply that would be cached.
        const auto id = static_cast<std::uint16_t>(QRandomGenerator::system()->generate());
        QByteArray lookupQuery;
        try {
            lookupQuery = buildQuery(host, question.type, id);
        } catch (const ArgumentError&) {
            begin(query.toByteArray(), client, std::nullopt);
            return;
        }
        begin(std::move(lookupQuery), client,
            SafeLookup{query.toByteArray(), question, std::move(key), id});
    }

    void begin(QByteArray message, const sockaddr_in& client, std::optional<SafeLookup> lookup)
    {
        Exchange exchange;
        exchange.message = std::move(message);
        exchange.client = client;
        exchange.lookup = std::move(lookup);
        attempt(std::move(exchange));
    }

    // Sends the message to the exchange's present upstream; past the last one, gives up.
    void attempt(Exchange exchange)
    {
        if (exchange.upstream >= m_upstreams.size()) {
            if (exchange.lookup)
                begin(std::move(exchange.lookup->clientQuery), exchange.client, std::nullopt);
            return;
        }
        const int socket = openUdpSocket();
        if (socket < 0)
            return;
        const sockaddr_in any = ipv4Endpoint(INADDR_ANY, 0);
        const std::uint64_t key = m_nextKey++;
        const sockaddr_in& upstream = m_upstreams[exchange.upstream];
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0
            || !watch(socket, key)
            || ::sendto(socket, exchange.message.constData(),
                   static_cast<std::size_t>(exchange.message.size()), 0,
                   reinterpret_cast<const sockaddr*>(&upstream), sizeof upstream)
                < 0) {
            ::close(socket);
            return;
        }
        exchange.socket = socket;
        m_deadlines.emplace_back(steady_clock::now() + m_filter.m_timeout, key);
        m_exchanges.emplace(key, std::move(exchange));
    }

    void readExchange(std::uint64_t key)
    {
        const auto found = m_exchanges.find(key);
        if (found == m_exchanges.end())
            return;
        Exchange& exchange = found->second;
        const sockaddr_in& upstream = m_upstreams[exchange.upstream];
        char* buffer = m_buffers.get();
        while (true) {
            sockaddr_in source{};
            socklen_t sourceLength = sizeof source;
            const ssize_t length = ::recvfrom(exchange.socket, buffer, datagramCapacity,
                MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &sourceLength);
            if (length < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    ::close(exchange.socket);
                    m_exchanges.erase(found);
                }
                return;
            }
            const QByteArrayView reply(buffer, static_cast<qsizetype>(length));
            // Anyone can send to our port: only the upstream we asked counts, and for our own
            // query only a reply to that very query.
            if (sourceLength != sizeof source || !sameEndpoint(source, upstream))
                continue;
            if (exchange.lookup && !answersQuery(reply, exchange.message, exchange.lookup->id))
                continue;
            ::close(exchange.socket);
            Exchange done = std::move(exchange);
            m_exchanges.erase(found);
            complete(std::move(done), reply);
            return;
        }
    }

    void complete(Exchange exchange, QByteArrayView reply)
    {
        if (!exchange.lookup) {
            m_outgoing.push_back({reply.toByteArray(), exchange.client});
            return;
        }
        SafeLookup& lookup = *exchange.lookup;
        QList<QByteArray> addresses = readAddresses(reply, lookup.question.type);
        if (addresses.isEmpty()) {
            begin(std::move(lookup.clientQuery), exchange.client, std::nullopt);
            return;
        }
        m_outgoing.push_back(
            {addressAnswer(lookup.clientQuery, lookup.question, addresses), exchange.client});
        m_filter.m_safeCache->entries[std::move(lookup.key)]
            = {m_filter.m_clock.now() + safeLifetime, std::move(addresses)};
    }

    // Moves every exchange whose upstream stayed silent on to the next upstream. Deadlines are
    // queued in order, since every wait has the same length.
    void expireExchanges()
    {
        const auto now = steady_clock::now();
        while (!m_deadlines.empty() && m_deadlines.front().first <= now) {
            const std::uint64_t key = m_deadlines.front().second;
            m_deadlines.pop_front();
            const auto found = m_exchanges.find(key);
            if (found == m_exchanges.end())
                continue;
            ::close(found->second.socket);
            Exchange exchange = std::move(found->second);
            m_exchanges.erase(found);
            ++exchange.upstream;
            attempt(std::move(exchange));
        }
    }

    void flush()
    {
        std::size_t sent = 0;
        while (sent < m_outgoing.size()) {
            mmsghdr messages[batchSize];
            iovec vectors[batchSize];
            const std::size_t count = std::min<std::size_t>(batchSize, m_outgoing.size() - sent);
            for (std::size_t i = 0; i < count; ++i) {
                Outgoing& out = m_outgoing[sent + i];
                vectors[i] = {out.bytes.data(), static_cast<std::size_t>(out.bytes.size())};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_name = &out.to;
                messages[i].msg_hdr.msg_namelen = sizeof out.to;
            }
            const int done = ::sendmmsg(m_listener, messages, static_cast<unsigned>(count), 0);
            if (done < 0) {
                // A full send buffer will not drain within this loop; anything else concerns
                // this one message (an unreachable client): skip it and go on.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                sent += 1;
            } else {
                sent += static_cast<std::size_t>(done);
            }
        }
        m_outgoing.clear();
    }

    DnsFilter& m_filter;
    int m_listener = -1;
    int m_epoll = -1;
    int m_wake = -1;
    std::vector<sockaddr_in> m_upstreams;
    std::unique_ptr<char[]> m_buffers;
    std::unordered_map<std::uint64_t, Exchange> m_exchanges;
    std::deque<std::pair<steady_clock::time_point, std::uint64_t>> m_deadlines;
    std::uint64_t m_nextKey = wakeKey + 1;
    std::vector<Outgoing> m_outgoing;
    std::thread m_thread;
};

QList<DnsUpstream> DnsFilter::defaultUpstreams()
{
    return {{QHostAddress(QStringLiteral("1.1.1.1")), 53},
        {QHostAddress(QStringLiteral("8.8.8.8")), 53}};
}

DnsFilter::DnsFilter(DecideFunction decide, QList<DnsUpstream> upstreams,
    std::chrono::milliseconds timeout, const Clock& clock)
    : m_decide(std::move(decide))
    , m_upstreams(std::move(upstreams))
    , m_timeout(timeout)
    , m_clock(clock)
    , m_safeCache(std::make_unique<SafeCache>())
{
    if (!m_decide)
        throw ArgumentError("the DNS filter needs a decide function");
    for (const DnsUpstream& upstream : std::as_const(m_upstreams)) {
        if (upstream.address.protocol() != QAbstractSocket::IPv4Protocol)
            throw ArgumentError("DNS upstreams must be IPv4 addresses");
    }
}

DnsFilter::~DnsFilter()
{
    stop();
}

void DnsFilter::start(std::uint16_t port)
{
    if (m_engine)
        return;
    // No SO_REUSEADDR: a second socket must not be able to bind the same port and take queries.
    const int listener = openUdpSocket();
    if (listener < 0)
        throw DnsSocketError(errorText(errno));
    // A page load asks for dozens of names at once, and the engine can be a moment behind; the
    // system's default queue drops part of such a burst. The system caps what it grants.
    const int queueBytes = 1 << 20;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    const sockaddr_in loopback = ipv4Endpoint(INADDR_LOOPBACK, port);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0) {
        const int error = errno;
        ::close(listener);
        throw DnsSocketError(errorText(error));
    }
    m_engine = std::make_unique<Engine>(*this, listener);
}

void DnsFilter::stop()
{
    m_engine.reset();
}

bool DnsFilter::running() const
{
    return m_engine != nullptr;
}

std::uint16_t DnsFilter::port() const
{
    return m_engine ? m_engine->port() : 0;
}

std::uint64_t DnsFilter::blockedCount() const
{
    return m_blocked.load(std::memory_order_relaxed);
}

DnsFilterHost::DnsFilterHost(
    QList<DnsUpstream> upstreams, std::chrono::milliseconds timeout, const Clock& clock)
    : m_upstreams(std::move(upstreams))
    , m_timeout(timeout)
    , m_clock(clock)
{ }

DnsFilterHost::~DnsFilterHost() = default;

std::optional<std::string> DnsFilterHost::start(DecideFunction decide, std::uint16_t port)
{
    if (running())
        return std::nullopt;
    auto filter = std::make_unique<DnsFilter>(std::move(decide), m_upstreams, m_timeout, m_clock);
    try {
        filter->start(port);
    } catch (const DnsSocketError& error) {
        m_filter.reset();
        return std::string(error.what());
    }
    m_filter = std::move(filter);
    return std::nullopt;
}

void DnsFilterHost::stop()
{
    m_filter.reset();
}

bool DnsFilterHost::running() const
{
    return m_filter && m_filter->running();
}
