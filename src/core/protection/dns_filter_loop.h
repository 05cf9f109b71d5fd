#pragma once
// The DNS filter's serving loop on the socket layer of dns_socket.h: it reads queries on the
// loopback listener, answers them by the decision, forwards the others through the upstreams and
// relays their replies. Free of Qt apart from the message code's byte types, so that the same loop
// serves on Windows; DnsFilter (dns_filter.h) is its face to the application.

#include "core/clock.h"
#include "core/protection/dns.h"
#include "core/protection/dns_socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct DnsFilterSettings
{
    static constexpr std::size_t defaultMaxExchanges = 128;

    DecideFunction decide;
    // Tried in this order.
    std::vector<dns_net::Endpoint> upstreams;
    std::chrono::milliseconds timeout{3000};
    // Exchanges with upstreams in flight at once; a query past them is answered "server
    // failure" at once. Each holds a socket and its message until its answer or time-out, so a
    // flood, or upstreams that stay silent, could otherwise take every descriptor of the
    // application and memory without end.
    std::size_t maxExchanges = defaultMaxExchanges;
};

class DnsFilterLoop
{
public:
    // The clock dates the cached safe-search addresses.
    DnsFilterLoop(DnsFilterSettings settings, const Clock& clock);
    ~DnsFilterLoop();

    DnsFilterLoop(const DnsFilterLoop&) = delete;
    DnsFilterLoop& operator=(const DnsFilterLoop&) = delete;

    // Binds the loopback address at the port (0 picks a free one) and serves on a thread of its
    // own; does nothing while running. Throws DnsSocketError.
    void start(std::uint16_t port);
    // Ends the thread and closes every socket; queries waiting on upstreams are dropped.
    void stop();

    bool running() const { return m_engine != nullptr; }
    // The bound port while running, else 0.
    std::uint16_t port() const;
    // Blocked answers sent since this loop was made.
    std::uint64_t blockedCount() const { return m_blocked.load(std::memory_order_relaxed); }

private:
    class Engine;
    struct SafeCache;

    DnsFilterSettings m_settings;
    const Clock& m_clock;
    std::atomic<std::uint64_t> m_blocked{0};
    // Read and written only on the serving thread.
    std::unique_ptr<SafeCache> m_safeCache;
    std::unique_ptr<Engine> m_engine;
};
