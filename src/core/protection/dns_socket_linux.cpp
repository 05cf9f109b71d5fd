// The DNS filter's sockets on Linux: an epoll loop with an eventfd as the wake-up, and batches of
// datagrams read and sent with one call each.
#ifndef _WIN32

#include "core/protection/dns_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace dns_net {
namespace {

// Datagrams per system call.
constexpr std::size_t batchSize = 32;

// Called when the system refuses a socket, often for want of descriptors: the undefined-behaviour
// checker's look at the error category's type needs a descriptor of its own (a pipe) and would
// report a sound object as broken then, so that one check is left out here.
#if defined(__clang__)
[[noreturn, clang::no_sanitize("vptr")]] void fail(int error)
#else
[[noreturn]] void fail(int error)
#endif
{
    // The number becomes the system's text for it, so callers pass errno as it stood right after
    // the failing call.
    throw DnsSocketError(std::system_category().message(error));
}

// Endpoint holds address and port in host byte order, and the socket calls want network order:
// port 53 is 0x0035 and must lie in memory as 00 35 whatever the processor.
sockaddr_in nativeEndpoint(Endpoint endpoint)
{
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_addr.s_addr = htonl(endpoint.address);
    native.sin_port = htons(endpoint.port);
    return native;
}

Endpoint endpointOf(const sockaddr_in& native)
{
    return {ntohl(native.sin_addr.s_addr), ntohs(native.sin_port)};
}

} // namespace

UdpSocket::UdpSocket(Endpoint local, int receiveQueueBytes)
    : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
    if (m_socket < 0)
        fail(errno);
    // Zero or less keeps the system's default queue. The result is not looked at, as the socket
    // works with either size.
    if (receiveQueueBytes > 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveQueueBytes, sizeof receiveQueueBytes);
    // No SO_REUSEADDR, so that no second socket can bind the same address.
    const sockaddr_in address = nativeEndpoint(local);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close() may overwrite errno, so the reason is saved first. The destructor does not run
        // for a constructor that throws, so the descriptor has to be closed here.
        const int error = errno;
        close();
        fail(error);
    }
}

UdpSocket UdpSocket::forExchange()
{
    // Its first send binds it to a random free port, as binding port 0 would, without a call
    // of its own for every forwarded query.
    UdpSocket socket;
    socket.m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket.m_socket < 0)
        fail(errno);
    return socket;
}

// Resetting the field makes a second call do nothing. Without that it could close a descriptor the
// system has meanwhile given to something else.
void UdpSocket::close()
{
    if (m_socket != noSocket)
        ::close(m_socket);
    m_socket = noSocket;
}

// Tells which port the system chose after a bind to port 0. Zero means that the query failed or
// that the socket has no port yet.
std::uint16_t UdpSocket::localPort() const
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

// Reads at most 32 datagrams without waiting. Datagram i goes to buffers + i * capacity, so the
// caller provides capacity bytes for each element of out. Zero means nothing to read now, nullopt
// that the socket itself failed.
std::optional<std::size_t> UdpSocket::receive(
    char* buffers, std::size_t capacity, std::span<Received> out)
{
    mmsghdr messages[batchSize];
    iovec vectors[batchSize];
    sockaddr_in sources[batchSize];
    const std::size_t count = std::min(out.size(), batchSize);
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = {buffers + i * capacity, capacity};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &sources[i];
        // The kernel overwrites this with the length of the address it stored, which the loop
        // after the call checks.
        messages[i].msg_hdr.msg_namelen = sizeof sources[i];
    }
    const int received
        = ::recvmmsg(m_socket, messages, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (received < 0) {
        // An interrupted call counts as empty: the datagrams stay queued and the next wait reports
        // the socket again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        return std::nullopt;
    }
    std::size_t kept = 0;
    for (int i = 0; i < received; ++i) {
        if (messages[i].msg_hdr.msg_namelen != sizeof(sockaddr_in))
            continue;
        // Closes the gap a skipped datagram leaves, so that out[k] always describes the slot at k
        // * capacity. If the second of three is skipped, the third moves from slot 2 to slot 1.
        if (kept != std::size_t(i))
            std::copy_n(buffers + i * capacity, messages[i].msg_len, buffers + kept * capacity);
        out[kept++] = {messages[i].msg_len, endpointOf(sources[i])};
    }
    return kept;
}

// Returns how many datagrams from the front are dealt with, those given up on included. A result
// below datagrams.size() means the send queue is full, and the rest begins at that index.
std::size_t UdpSocket::send(std::span<const Outgoing> datagrams)
{
    std::size_t sent = 0;
    while (sent < datagrams.size()) {
        mmsghdr messages[batchSize];
        iovec vectors[batchSize];
        sockaddr_in targets[batchSize];
        // A hundred datagrams go out as 32, 32, 32 and 4. When the kernel takes only 10 of a
        // batch, the next round is built anew from the eleventh.
        const std::size_t count = std::min(batchSize, datagrams.size() - sent);
        for (std::size_t i = 0; i < count; ++i) {
            const Outgoing& out = datagrams[sent + i];
            targets[i] = nativeEndpoint(out.to);
            // iovec has no const form; sending only reads the data.
            vectors[i] = {const_cast<char*>(out.data), out.size};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &targets[i];
            messages[i].msg_hdr.msg_namelen = sizeof targets[i];
        }
        const int done = ::sendmmsg(m_socket, messages, static_cast<unsigned>(count), 0);
        if (done < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return sent;
            // sendmmsg reports an error only when the first datagram of the batch fails, so
            // stepping over one drops exactly that one and the others still go out. After EINTR
            // the same batch is tried again.
            if (errno != EINTR)
                sent += 1;
        } else {
            sent += static_cast<std::size_t>(done);
        }
    }
    return sent;
}

Poller::Poller()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    , m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wakeKey;
    // The checks stop at the first failure, so epoll_ctl runs only with two valid descriptors. As
    // the destructor will not run after the throw, whichever descriptor was opened is closed here,
    // with errno saved beforehand.
    if (m_epoll < 0 || m_wake < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event) != 0) {
        const int error = errno;
        if (m_wake >= 0)
            ::close(m_wake);
        if (m_epoll >= 0)
            ::close(m_epoll);
        fail(error);
    }
}

Poller::~Poller()
{
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

// The key comes back in each event for this socket and is all that wait has to tell sockets apart,
// so it must differ from wakeKey. False means that the kernel refused the registration.
bool Poller::add(const UdpSocket& socket, std::uint64_t key)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    return ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket.native(), &event) == 0;
}

void Poller::watchWritable(const UdpSocket& socket, std::uint64_t key, bool writable)
{
    epoll_event event{};
    // One or the other, not both: while a socket waits for room to send, arriving datagrams do not
    // wake the loop. An idle socket is nearly always writable, so watching for that all the time
    // would make every wait return at once.
    event.events = writable ? EPOLLOUT : EPOLLIN;
    event.data.u64 = key;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket.native(), &event);
}

void Poller::remove(const UdpSocket& socket)
{
    // Closing the descriptor takes it out of the epoll set by itself.
}

// Returns after at most 32 events. Sockets beyond that stay ready and are reported by the next
// call, as epoll is level-triggered here. The wake-up appears in out like any other event, under
// wakeKey.
std::size_t Poller::wait(std::span<PollEvent> out, int timeoutMs)
{
    epoll_event events[batchSize];
    const int ready = ::epoll_wait(
        m_epoll, events, static_cast<int>(std::min(out.size(), batchSize)), timeoutMs);
    if (ready < 0) {
        if (errno == EINTR)
            return 0;
        fail(errno);
    }
    for (int i = 0; i < ready; ++i) {
        const std::uint32_t flags = events[i].events;
        // Errors and hang-ups count as readable, so that the caller's next receive meets the error
        // and can act on it.
        out[i] = {events[i].data.u64, (flags & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0,
            (flags & EPOLLOUT) != 0};
        if (events[i].data.u64 == wakeKey) {
            // Reading sets the counter back to zero, however many wakes have added to it. Left
            // unread, it would keep the eventfd readable and every later wait would return at
            // once.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
        }
    }
    return static_cast<std::size_t>(ready);
}

// The counter keeps the wake-up until it is read, so a call made while nobody is waiting ends the
// next wait. Several calls before that read merge into one event.
void Poller::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

std::uint16_t randomQueryId()
{
    std::uint16_t id = 0;
    // A failure gives -1, which differs from the size as well, so a short read and an error both
    // lead to the fallback.
    if (::getrandom(&id, sizeof id, 0) != sizeof id)
        id = static_cast<std::uint16_t>(std::random_device()());
    return id;
}

void nameThisThread(const char* name)
{
    // Linux takes at most 15 characters here. A longer name is refused and the thread keeps its
    // old one.
    pthread_setname_np(pthread_self(), name);
}

} // namespace dns_net

#endif
