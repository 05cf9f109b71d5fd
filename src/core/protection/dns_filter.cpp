/*
 * Adapts the Qt-side settings to the serving loop and passes DnsFilter's calls on to it.
 * DnsFilterHost owns at most one filter, keeps it only once its start has succeeded, and turns a
 * socket error into text.
 */
#include "core/protection/dns_filter.h"

namespace {

DnsFilterSettings settingsFor(DecideFunction decide, const QList<DnsUpstream>& upstreams,
    std::chrono::milliseconds timeout, std::size_t maxExchanges)
{
    // An empty function would otherwise throw on the serving thread, where the loop drops the
    // query unanswered.
    if (!decide)
        throw ArgumentError("the DNS filter needs a decide function");
    DnsFilterSettings settings{std::move(decide), {}, timeout, maxExchanges};
    for (const DnsUpstream& upstream : upstreams) {
        if (upstream.address.protocol() != QAbstractSocket::IPv4Protocol)
            throw ArgumentError("DNS upstreams must be IPv4 addresses");
        settings.upstreams.push_back({upstream.address.toIPv4Address(), upstream.port});
    }
    return settings;
}

} // namespace

QList<DnsUpstream> DnsFilter::defaultUpstreams()
{
    return {{QHostAddress(QStringLiteral("1.1.1.1")), 53},
        {QHostAddress(QStringLiteral("8.8.8.8")), 53}};
}

DnsFilter::DnsFilter(DecideFunction decide, QList<DnsUpstream> upstreams,
    std::chrono::milliseconds timeout, const Clock& clock, std::size_t maxExchanges)
    : m_loop(settingsFor(std::move(decide), upstreams, timeout, maxExchanges), clock)
{ }

void DnsFilter::start(std::uint16_t port)
{
    m_loop.start(port);
}

void DnsFilter::stop()
{
    m_loop.stop();
}

bool DnsFilter::running() const
{
    return m_loop.running();
}

std::uint16_t DnsFilter::port() const
{
    return m_loop.port();
}

std::uint64_t DnsFilter::blockedCount() const
{
    return m_loop.blockedCount();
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
    // While running, the new function and port are ignored; stop first to change them.
    if (running())
        return std::nullopt;
    // Outside the try, so an ArgumentError reaches the caller. The upstreams are copied for later
    // restarts.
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
    // Joins the serving thread, so the decide function is not called afterwards; pointers from
    // filter() dangle.
    m_filter.reset();
}

bool DnsFilterHost::running() const
{
    return m_filter && m_filter->running();
}
