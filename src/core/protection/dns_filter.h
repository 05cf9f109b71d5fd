#pragma once
// The local DNS filter: a small DNS server on the IPv4 loopback address that answers every query
// by the protection's decision for its name, and DnsFilterHost, through which the protection
// controller starts and stops it.
//
// The filter serves on a thread of its own so that no work of the application's event loop can
// stall name resolution for the whole machine. The decide function is therefore called on that
// thread, while the application may be changing its state: it must read data that is safe to
// share, such as an immutable snapshot that the owner replaces as a whole on every change.

#include "core/clock.h"
#include "core/errors.h"
#include "core/protection/dns.h"
#include "core/protection/dns_filter_loop.h"

#include <QHostAddress>
#include <QList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct DnsUpstream
{
    QHostAddress address;
    std::uint16_t port = 53;
};

class DnsFilter
{
public:
    // Two public resolvers, tried in this order.
    static QList<DnsUpstream> defaultUpstreams();
    static constexpr std::chrono::milliseconds defaultTimeout{3000};
    static constexpr std::size_t defaultMaxExchanges = DnsFilterSettings::defaultMaxExchanges;

    // Upstreams must be IPv4 addresses (ArgumentError otherwise). The clock dates the cached
    // safe-search addresses. Past maxExchanges queries waiting on upstreams, a query that needs
    // one is answered "server failure".
    explicit DnsFilter(DecideFunction decide, QList<DnsUpstream> upstreams = defaultUpstreams(),
        std::chrono::milliseconds timeout = defaultTimeout, const Clock& clock = systemClock(),
        std::size_t maxExchanges = defaultMaxExchanges);

    DnsFilter(const DnsFilter&) = delete;
    DnsFilter& operator=(const DnsFilter&) = delete;

    // Binds the loopback address at the port (0 picks a free one) and starts serving; does
    // nothing while running. Throws DnsSocketError when the port is taken or not permitted.
    void start(std::uint16_t port);
    // Closes the socket; queries waiting on upstreams are dropped.
    void stop();

    bool running() const;
    // The bound port while running, else 0.
    std::uint16_t port() const;
    // Blocked answers sent since this filter was created.
    std::uint64_t blockedCount() const;

private:
    DnsFilterLoop m_loop;
};

class DnsFilterHost
{
public:
    explicit DnsFilterHost(QList<DnsUpstream> upstreams = DnsFilter::defaultUpstreams(),
        std::chrono::milliseconds timeout = DnsFilter::defaultTimeout,
        const Clock& clock = systemClock());
    ~DnsFilterHost();

    // None when the filter runs or has started, else the text of the socket error (the filter is
    // then not kept). A restart makes a new filter: its count and cache start empty.
    std::optional<std::string> start(DecideFunction decide, std::uint16_t port = 53);
    void stop();
    bool running() const;
    // The running filter, or null.
    const DnsFilter* filter() const { return m_filter.get(); }

private:
    QList<DnsUpstream> m_upstreams;
    std::chrono::milliseconds m_timeout;
    const Clock& m_clock;
    std::unique_ptr<DnsFilter> m_filter;
};
