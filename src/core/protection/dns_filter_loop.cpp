#include "core/protection/dns_filter_loop.h"

#include <deque>
#include <optional>
#include <thread>
#include <unordered_map>

using namespace std::chrono;

namespace {

// Room for the largest UDP payload, so that no datagram is ever cut.
constexpr std::size_t datagramCapacity = 65536;
constexpr std::size_t batchSize = 32;
constexpr seconds safeLifetime{300};
constexpr std::uint64_t listenerKey = 0;
// A page load asks for dozens of names at once, and the loop can be a moment behind; the
// system's default queue drops part of such a burst. The system caps what it grants.
constexpr int listenerQueueBytes = 1 << 20;

// A reply waiting to be sent: its own bytes; or a blocked answer written over its query in the
// receive buffers, which are not read into again until every reply has gone; or an upstream's
// reply copied into the engine's relay buffer at `relayed`.
struct Reply
{
    static constexpr std::size_t notRelayed = ~std::size_t(0);

    QByteArray bytes;
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t relayed = notRelayed;
    dns_net::Endpoint to;

    Reply(QByteArray owned, dns_net::Endpoint client)
        : bytes(std::move(owned))
        , to(client)
    { }
    Reply(const char* inPlace, std::size_t length, dns_net::Endpoint client)
        : data(inPlace)
        , size(length)
        , to(client)
    { }
    Reply(std::size_t relayOffset, std::size_t length, dns_net::Endpoint client)
        : size(length)
        , relayed(relayOffset)
        , to(client)
    { }
};

// The filter's own query for a safe-search host, answering a client's question once it returns.
struct SafeLookup
{
    QByteArray clientQuery;
    DnsQuestion question;
    std::string key;
};

// One message on its way through the upstreams, each tried on a socket of its own.
struct Exchange
{
    dns_net::UdpSocket socket;
    std::size_t upstream = 0;
    // The datagram's own bytes.
    QByteArray message;
    // When the message is a query with a question readQuestion reads, where that question ends
    // (0 otherwise) and, for a compressed name, the question written out: its reply must then
    // repeat that question. Read once, when the query arrives.
    qsizetype questionEnd = 0;
    QByteArray expandedQuestion;
    dns_net::Endpoint client;
    std::optional<SafeLookup> lookup;
};

// Anyone who learns the exchange's port can send to it; the upstream's address is easily forged.
// Only a response with the query's id, and its question where the query's question is known,
// counts; anything else is ignored while the exchange waits on.
bool answers(QByteArrayView reply, const Exchange& exchange)
{
    const QByteArray& query = exchange.message;
    if (query.size() < 2)
        return false;
    const auto id = static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(query[0]) << 8 | static_cast<std::uint8_t>(query[1]));
    if (exchange.questionEnd > 0) {
        const QByteArrayView section = exchange.expandedQuestion.isEmpty()
            ? QByteArrayView(query).sliced(12, exchange.questionEnd - 12)
            : QByteArrayView(exchange.expandedQuestion);
        return answersQuestion(reply, section, id);
    }
    return reply.size() >= 12 && reply[0] == query[0] && reply[1] == query[1]
        && (static_cast<std::uint8_t>(reply[2]) & 0x80) != 0;
}

} // namespace

struct DnsFilterLoop::SafeCache
{
    struct Entry
    {
        Instant expiry;
        QList<QByteArray> addresses;
    };
    std::unordered_map<std::string, Entry> entries;
};

// The serving thread: one poll loop over the listening socket, the sockets of the exchanges with
// upstreams, and the poller's wake-up, through which stop() ends it.
class DnsFilterLoop::Engine
{
public:
    Engine(DnsFilterLoop& loop, dns_net::UdpSocket listener)
        : m_loop(loop)
        , m_settings(loop.m_settings)
        , m_listener(std::move(listener))
        , m_buffers(new char[datagramCapacity * batchSize])
        , m_exchangeBuffer(new char[datagramCapacity])
    {
        if (!m_poller.add(m_listener, listenerKey))
            throw DnsSocketError("the listening socket cannot be watched");
        m_thread = std::thread([this] {
            dns_net::nameThisThread("dns-filter");
            try {
                run();
            } catch (const DnsSocketError&) {
                // The poller failed for good; stop() still ends the thread and closes all.
            }
        });
    }

    ~Engine()
    {
        m_poller.wake();
        m_thread.join();
        for (auto& [key, exchange] : m_exchanges)
            m_poller.remove(exchange.socket);
        m_poller.remove(m_listener);
    }

    std::uint16_t port() const { return m_listener.localPort(); }

private:
    void run()
    {
        dns_net::PollEvent events[batchSize];
        while (true) {
            int wait = -1;
            if (!m_deadlines.empty()) {
                const auto left
                    = ceil<milliseconds>(m_deadlines.front().first - steady_clock::now());
                wait = static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
            }
            const std::size_t ready = m_poller.wait(events, wait);
            for (std::size_t i = 0; i < ready; ++i) {
                const dns_net::PollEvent& event = events[i];
                if (event.key == dns_net::Poller::wakeKey)
                    return;
                if (event.key != listenerKey)
                    readExchange(event.key);
                else if (event.writable)
                    flush();
                else if (event.readable)
                    drainListener();
            }
            expireExchanges();
            flush();
        }
    }

    // Reads every datagram that is waiting, a batch at a time, answering each batch at once.
    // While the replies cannot be sent, it reads no more: the system's queue holds the queries.
    void drainListener()
    {
        while (!m_waitingToSend) {
            const auto received = m_listener.receive(m_buffers.get(), datagramCapacity, m_received);
            if (!received || *received == 0)
                return;
            for (std::size_t i = 0; i < *received; ++i)
                handle(m_buffers.get() + i * datagramCapacity, m_received[i]);
            flush();
            if (*received < batchSize)
                return;
        }
    }

    // `slot` holds the datagram, in a buffer of datagramCapacity bytes that the answer may take.
    void handle(char* slot, const dns_net::Received& received)
    {
        const QByteArrayView datagram(slot, static_cast<qsizetype>(received.size));
        const dns_net::Endpoint client = received.from;
        DnsPlan plan;
        try {
            plan = planAnswer(datagram, m_settings.decide, PlanReply::leaveToCaller);
        } catch (...) {
            // A failing decision must not take the resolver of the whole machine down with it;
            // the client retries.
            return;
        }
        switch (plan.action) {
        case DnsPlan::Action::reply: {
            if (plan.blocked)
                m_loop.m_blocked.fetch_add(1, std::memory_order_relaxed);
            const qsizetype size = blockedAnswerSize(*plan.question);
            if (size <= static_cast<qsizetype>(datagramCapacity)) {
                writeBlockedAnswer(slot, datagram, *plan.question);
                m_outgoing.emplace_back(slot, static_cast<std::size_t>(size), client);
            } else {
                m_outgoing.emplace_back(blockedAnswer(datagram, *plan.question), client);
            }
            return;
        }
        case DnsPlan::Action::forward:
            begin(datagram.toByteArray(), plan.question ? &*plan.question : nullptr, client,
                std::nullopt);
            return;
        case DnsPlan::Action::redirect:
            redirect(datagram, client, *plan.question, plan.redirect);
            return;
        }
    }

    void redirect(QByteArrayView query, dns_net::Endpoint client, const DnsQuestion& question,
        const std::string& host)
    {
        std::string key = host + "/" + std::to_string(question.type);
        const auto& entries = m_loop.m_safeCache->entries;
        if (const auto cached = entries.find(key);
            cached != entries.end() && cached->second.expiry > m_loop.m_clock.now()) {
            m_outgoing.emplace_back(addressAnswer(query, question, cached->second.addresses), client);
            return;
        }
        // A random id, so that an off-path sender cannot guess a reply that would be cached.
        QByteArray lookupQuery;
        try {
            lookupQuery = buildQuery(host, question.type, dns_net::randomQueryId());
        } catch (const std::invalid_argument&) {
            begin(query.toByteArray(), &question, client, std::nullopt);
            return;
        }
        // Its question is the whole of it after the header, written without pointers.
        DnsQuestion asked;
        asked.end = lookupQuery.size();
        begin(std::move(lookupQuery), &asked, client,
            SafeLookup{query.toByteArray(), question, std::move(key)});
    }

    // `question` is the message's, as readQuestion read it, or none.
    void begin(QByteArray message, const DnsQuestion* question, dns_net::Endpoint client,
        std::optional<SafeLookup> lookup)
    {
        Exchange exchange;
        exchange.message = std::move(message);
        if (question) {
            exchange.questionEnd = question->end;
            exchange.expandedQuestion = question->expanded;
        }
        exchange.client = client;
        exchange.lookup = std::move(lookup);
        if (m_exchanges.size() >= m_settings.maxExchanges) {
            fail(exchange);
            return;
        }
        attempt(std::move(exchange));
    }

    // Tells the client at once that no answer comes, rather than leave it to time out.
    void fail(const Exchange& exchange)
    {
        QByteArray reply
            = serverFailure(exchange.lookup ? exchange.lookup->clientQuery : exchange.message);
        if (!reply.isEmpty())
            m_outgoing.emplace_back(std::move(reply), exchange.client);
    }

    // Sends the message to the exchange's present upstream; past the last one, gives up.
    void attempt(Exchange exchange)
    {
        if (exchange.upstream >= m_settings.upstreams.size()) {
            if (exchange.lookup) {
                SafeLookup& lookup = *exchange.lookup;
                begin(std::move(lookup.clientQuery), &lookup.question, exchange.client,
                    std::nullopt);
            }
            return;
        }
        const std::uint64_t key = m_nextKey++;
        const dns_net::Outgoing out{exchange.message.constData(),
            static_cast<std::size_t>(exchange.message.size()),
            m_settings.upstreams[exchange.upstream]};
        try {
            exchange.socket = dns_net::UdpSocket::forExchange();
        } catch (const DnsSocketError&) {
            // Out of descriptors, most likely.
            fail(exchange);
            return;
        }
        if (!m_poller.add(exchange.socket, key) || exchange.socket.send({&out, 1}) != 1) {
            m_poller.remove(exchange.socket);
            fail(exchange);
            return;
        }
        m_deadlines.emplace_back(steady_clock::now() + m_settings.timeout, key);
        m_exchanges.emplace(key, std::move(exchange));
    }

    void readExchange(std::uint64_t key)
    {
        const auto found = m_exchanges.find(key);
        if (found == m_exchanges.end())
            return;
        Exchange& exchange = found->second;
        const dns_net::Endpoint upstream = m_settings.upstreams[exchange.upstream];
        dns_net::Received received[1];
        while (true) {
            const auto count
                = exchange.socket.receive(m_exchangeBuffer.get(), datagramCapacity, received);
            if (!count) {
                m_poller.remove(exchange.socket);
                m_exchanges.erase(found);
                return;
            }
            if (*count == 0)
                return;
            const QByteArrayView reply(
                m_exchangeBuffer.get(), static_cast<qsizetype>(received[0].size));
            if (received[0].from != upstream || !answers(reply, exchange))
                continue;
            m_poller.remove(exchange.socket);
            Exchange done = std::move(exchange);
            m_exchanges.erase(found);
            complete(std::move(done), reply);
            return;
        }
    }

    void complete(Exchange exchange, QByteArrayView reply)
    {
        if (!exchange.lookup) {
            // Into a buffer that outlives the round, reused rather than allocated per reply.
            const std::size_t offset = m_relayed.size();
            m_relayed.insert(m_relayed.end(), reply.data(), reply.data() + reply.size());
            m_outgoing.emplace_back(offset, static_cast<std::size_t>(reply.size()), exchange.client);
            return;
        }
        SafeLookup& lookup = *exchange.lookup;
        QList<QByteArray> addresses = readAddresses(reply, lookup.question.type);
        if (addresses.isEmpty()) {
            begin(std::move(lookup.clientQuery), &lookup.question, exchange.client, std::nullopt);
            return;
        }
        m_outgoing.emplace_back(
            addressAnswer(lookup.clientQuery, lookup.question, addresses), exchange.client);
        m_loop.m_safeCache->entries[std::move(lookup.key)]
            = {m_loop.m_clock.now() + safeLifetime, std::move(addresses)};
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
            m_poller.remove(found->second.socket);
            Exchange exchange = std::move(found->second);
            m_exchanges.erase(found);
            exchange.socket = {};
            ++exchange.upstream;
            attempt(std::move(exchange));
        }
    }

    // Sends what is queued. When the system's send queue is full, the rest waits until the
    // listener can be written again, instead of being dropped.
    void flush()
    {
        if (m_sent == m_outgoing.size())
            return;
        m_views.clear();
        for (std::size_t i = m_sent; i < m_outgoing.size(); ++i) {
            const Reply& reply = m_outgoing[i];
            if (reply.relayed != Reply::notRelayed)
                m_views.push_back({m_relayed.data() + reply.relayed, reply.size, reply.to});
            else if (reply.data)
                m_views.push_back({reply.data, reply.size, reply.to});
            else
                m_views.push_back({reply.bytes.constData(),
                    static_cast<std::size_t>(reply.bytes.size()), reply.to});
        }
        m_sent += m_listener.send(m_views);
        const bool waiting = m_sent < m_outgoing.size();
        if (!waiting) {
            m_outgoing.clear();
            m_relayed.clear();
            m_sent = 0;
        }
        if (waiting != m_waitingToSend) {
            m_waitingToSend = waiting;
            m_poller.watchWritable(m_listener, listenerKey, waiting);
        }
    }

    DnsFilterLoop& m_loop;
    const DnsFilterSettings& m_settings;
    dns_net::Poller m_poller;
    dns_net::UdpSocket m_listener;
    std::unique_ptr<char[]> m_buffers;
    // Upstreams' replies, apart from m_buffers, where blocked answers may be waiting to be sent.
    std::unique_ptr<char[]> m_exchangeBuffer;
    dns_net::Received m_received[batchSize];
    std::unordered_map<std::uint64_t, Exchange> m_exchanges;
    std::deque<std::pair<steady_clock::time_point, std::uint64_t>> m_deadlines;
    std::uint64_t m_nextKey = listenerKey + 1;
    std::vector<Reply> m_outgoing;
    std::vector<char> m_relayed;
    // Replies of m_outgoing already sent.
    std::size_t m_sent = 0;
    bool m_waitingToSend = false;
    std::vector<dns_net::Outgoing> m_views;
    std::thread m_thread;
};

DnsFilterLoop::DnsFilterLoop(DnsFilterSettings settings, const Clock& clock)
    : m_settings(std::move(settings))
    , m_clock(clock)
    , m_safeCache(std::make_unique<SafeCache>())
{ }

DnsFilterLoop::~DnsFilterLoop()
{
    stop();
}

void DnsFilterLoop::start(std::uint16_t port)
{
    if (m_engine)
        return;
    dns_net::UdpSocket listener({dns_net::loopbackAddress, port}, listenerQueueBytes);
    m_engine = std::make_unique<Engine>(*this, std::move(listener));
}

void DnsFilterLoop::stop()
{
    m_engine.reset();
}

std::uint16_t DnsFilterLoop::port() const
{
    return m_engine ? m_engine->port() : 0;
}
