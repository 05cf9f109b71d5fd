#pragma once
// The few system services the DNS filter's serving loop needs, without Qt, so that the loop builds
// for Windows as it does here: non-blocking IPv4 UDP sockets, a poller over them that another
// thread can wake, a random query id and the serving thread's name. One back end per system:
// dns_socket_linux.cpp (epoll, an eventfd, recvmmsg/sendmmsg) and dns_socket_windows.cpp
// (Winsock, WSAPoll, a datagram to the poller's own loopback socket as the wake-up).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

// A socket could not be opened, bound or watched; what() is the operating system's message.
class DnsSocketError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace dns_net {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket noSocket = ~NativeSocket(0);
#else
using NativeSocket = int;
inline constexpr NativeSocket noSocket = -1;
#endif

inline constexpr std::uint32_t anyAddress = 0;
inline constexpr std::uint32_t loopbackAddress = 0x7F000001;

// An IPv4 address and a port, both in host order.
struct Endpoint
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

struct Received
{
    std::size_t size = 0;
    Endpoint from;
};

// A datagram to send; the bytes belong to the caller.
struct Outgoing
{
    const char* data = nullptr;
    std::size_t size = 0;
    Endpoint to;
};

class UdpSocket
{
public:
    UdpSocket() = default;
    // A non-blocking socket bound to the endpoint (port 0 picks a free one), which no other
    // socket may bind as well. Throws DnsSocketError.
    explicit UdpSocket(Endpoint local, int receiveQueueBytes = 0);
    // A non-blocking socket for the exchange with one upstream, on a port of its own that the
    // system picks at random, at its first send where the system can. Throws DnsSocketError.
    static UdpSocket forExchange();
    ~UdpSocket() { close(); }
    UdpSocket(UdpSocket&& other) noexcept
        : m_socket(std::exchange(other.m_socket, noSocket))
    { }
    UdpSocket& operator=(UdpSocket&& other) noexcept
    {
        if (this != &other) {
            close();
            m_socket = std::exchange(other.m_socket, noSocket);
        }
        return *this;
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    NativeSocket native() const { return m_socket; }
    // The bound port, or 0.
    std::uint16_t localPort() const;

    // Reads the datagrams that are waiting, at most out.size() of them, the i-th into
    // buffers + i * capacity. Returns how many were read (0 when none waits), or none when the
    // socket failed.
    std::optional<std::size_t> receive(char* buffers, std::size_t capacity,
        std::span<Received> out);
    // Sends in order until the send queue is full. Returns how many were taken; a datagram the
    // system refuses for itself alone (an unreachable client) counts as taken.
    std::size_t send(std::span<const Outgoing> datagrams);

private:
    void close();

    NativeSocket m_socket = noSocket;
};

struct PollEvent
{
    std::uint64_t key = 0;
    bool readable = false;
    bool writable = false;
};

// Waits on sockets, each watched for reading or for writing, and on a wake-up.
class Poller
{
public:
    // The key of the event that wake() causes.
    static constexpr std::uint64_t wakeKey = ~std::uint64_t(0);

    // Throws DnsSocketError.
    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Watches the socket for reading; false when the system refuses.
    bool add(const UdpSocket& socket, std::uint64_t key);
    // Watches it for writing instead of reading, or back.
    void watchWritable(const UdpSocket& socket, std::uint64_t key, bool writable);
    // Before the socket is closed.
    void remove(const UdpSocket& socket);
    // Up to out.size() events within the time-out (negative: no limit). Throws DnsSocketError.
    std::size_t wait(std::span<PollEvent> out, int timeoutMs);
    // Ends the present or the next wait with an event of wakeKey. Any thread may call it.
    void wake();

private:
#ifdef _WIN32
    UdpSocket m_wakeSocket;
    struct Watched;
    std::vector<Watched> m_watched;
#else
    int m_epoll = -1;
    int m_wake = -1;
#endif
};

// A query id no off-path sender can predict.
std::uint16_t randomQueryId();
// Names the calling thread for debuggers and process lists.
void nameThisThread(const char* name);

} // namespace dns_net
