/*
 * Sends, answers and times DNS queries over UDP. runLoad() builds packets with query(), sends them
 * in batches to a server's port and pairs each reply with its query by the 16-bit id at the start
 * of the packet. A server that forwards can have FakeResolver as its upstream, which turns each
 * received packet into its own reply in place. The sockets come from loopbackSocket(), which ends
 * the process on failure, so its callers do not check the descriptor. runLoad() keeps its state in
 * local variables, so several calls can run at once on different threads.
 */
#pragma once
// Loopback-only helpers shared by the DNS benchmarks: a stand-in upstream resolver and a load
// generator with a bounded number of queries in flight, bounded in count and in time.

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

inline sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Port 0 lets the system choose a free port, which portOf() then reads back. The caller owns the
// descriptor and closes it.
inline int loopbackSocket(std::uint16_t port = 0)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    // 4 MiB each way, so that a burst waits in the socket instead of being dropped. The system may
    // grant less, and the result is not checked.
    const int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

inline std::uint16_t portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Writes the name as labels with a length byte before each: "ab.test" becomes 2 "ab" 4 "test" 0.
// The name must have no trailing dot and no label over 63 bytes; neither is checked here.
inline QByteArray query(const std::string& name, std::uint16_t id, std::uint16_t type = 1)
{
    QByteArray out;
    out.append(char(id >> 8)).append(char(id & 0xFF));
    // The length is passed because the bytes contain zeros, at which a plain string append would
    // stop.
    out.append("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
    std::size_t start = 0;
    // For "ab.test" (size 7) start goes 0, 3, 8: the last label ends at the size, and the step
    // past it ends the loop.
    while (start <= name.size()) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        out.append(char(dot - start)).append(name.data() + start, qsizetype(dot - start));
        start = dot + 1;
    }
    out.append('\0').append(char(type >> 8)).append(char(type & 0xFF)).append("\x00\x01", 2);
    return out;
}

// Answers every query with one A record (127.0.0.2), in batches, on its own thread.
class FakeResolver
{
public:
    explicit FakeResolver(std::uint16_t port = 0)
        : m_fd(loopbackSocket(port))
        , m_thread([this] { serve(); })
    { }
    ~FakeResolver()
    {
        // The thread sees the flag within one 50 ms poll. The socket is closed only after the
        // join, as serve() uses it until then.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    std::uint16_t port() const { return portOf(m_fd); }
    std::uint64_t answered() const { return m_answered; }

private:
    void serve()
    {
        constexpr int batch = 64;
        constexpr std::size_t capacity = 2048;
        std::vector<char> buffers(batch * capacity);
        mmsghdr messages[batch];
        iovec vectors[batch];
        sockaddr_in sources[batch];
        while (!m_stop) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            // Set up anew each round, because the reply changes iov_len and receiving overwrites
            // msg_namelen.
            for (int i = 0; i < batch; ++i) {
                // The 16 bytes held back leave room to append the answer record to even the
                // longest packet taken in.
                vectors[i] = {buffers.data() + i * capacity, capacity - 16};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_name = &sources[i];
                messages[i].msg_hdr.msg_namelen = sizeof sources[i];
            }
            const int received = ::recvmmsg(m_fd, messages, batch, MSG_DONTWAIT, nullptr);
            if (received <= 0)
                continue;
            static const char record[] = "\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f"
                                         "\x00\x00\x02";
            for (int i = 0; i < received; ++i) {
                char* data = buffers.data() + i * capacity;
                const unsigned length = messages[i].msg_len;
                // The id and the question stay as received, so the client can match the reply;
                // only the flags and the answer count change before the record is appended.
                data[2] = char(data[2] | 0x80);
                data[3] = char(0x80);
                data[7] = 1;
                std::memcpy(data + length, record, 16);
                vectors[i].iov_len = length + 16;
                messages[i].msg_hdr.msg_namelen = sizeof sources[i];
            }
            // msg_name still holds the address each query came from, so each reply goes back to
            // its sender.
            const int sent = ::sendmmsg(m_fd, messages, unsigned(received), 0);
            if (sent > 0)
                m_answered += std::uint64_t(sent);
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_answered{0};
    // Declared last, so that the socket and both atomics are initialised before serve() starts to
    // use them.
    std::thread m_thread;
};

struct LoadResult
{
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    // Includes the wait for the last answers, so it can exceed the duration asked for.
    double seconds = 0;
    std::vector<std::uint32_t> latencies; // microseconds, one per answer
};

// Keeps `window` queries in flight against 127.0.0.1:port until `limit` queries were sent or the
// time is up; a query unanswered for a second counts as lost.
inline LoadResult runLoad(std::uint16_t port, const std::vector<std::string>& names, int window,
    std::uint64_t limit, std::chrono::milliseconds duration, std::uint64_t seed)
{
    using clock = std::chrono::steady_clock;
    const int fd = loopbackSocket();
    const sockaddr_in server = loopback(port);
    LoadResult result;
    result.latencies.reserve(std::size_t(std::min<std::uint64_t>(limit, 4'000'000)));
    // One slot for each 16-bit id, so an id read from a packet is always a valid index.
    std::vector<clock::time_point> sentAt(65536);
    std::vector<bool> pending(65536, false);
    std::uint16_t nextId = 0;
    std::uint64_t state = seed * 2862933555777941757ULL + 3037000493ULL;
    int inFlight = 0;
    auto lastProgress = clock::now();
    const auto start = clock::now();
    const auto end = start + duration;

    constexpr int batch = 32;
    std::vector<QByteArray> outgoing(batch);
    char buffers[batch][1024];
    mmsghdr messages[batch];
    iovec vectors[batch];
    while (true) {
        const auto now = clock::now();
        const bool sending = result.sent < limit && now < end;
        // After the sending ends, the loop goes on until the queries still out are answered or
        // given up.
        if (!sending && inFlight == 0)
            break;
        int count = 0;
        while (sending && inFlight + count < window && count < batch) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::string& name = names[(state >> 33) % names.size()];
            // Skips ids still waiting for an answer and wraps from 65535 to 0. It ends only if
            // some id is free, so window must stay well below 65536.
            while (pending[nextId])
                ++nextId;
            outgoing[count] = query(name, nextId);
            pending[nextId] = true;
            sentAt[nextId] = now;
            ++nextId;
            vectors[count] = {outgoing[count].data(), std::size_t(outgoing[count].size())};
            messages[count] = {};
            messages[count].msg_hdr.msg_iov = &vectors[count];
            messages[count].msg_hdr.msg_iovlen = 1;
            messages[count].msg_hdr.msg_name = const_cast<sockaddr_in*>(&server);
            messages[count].msg_hdr.msg_namelen = sizeof server;
            ++count;
        }
        if (count > 0) {
            const int sent = ::sendmmsg(fd, messages, unsigned(count), 0);
            // Frees the ids of queries the system did not take, read back from the first two bytes
            // of each packet. With -1 the whole batch is freed. They count neither as sent nor as
            // lost.
            for (int i = std::max(sent, 0); i < count; ++i)
                pending[std::uint8_t(outgoing[i][0]) << 8 | std::uint8_t(outgoing[i][1])] = false;
            if (sent > 0) {
                inFlight += sent;
                result.sent += std::uint64_t(sent);
            }
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            // The second is counted from the last packet received, not for each query. Clearing
            // the slots and inFlight opens the full window again.
            if (clock::now() - lastProgress > std::chrono::seconds(1)) {
                // Whatever is still out is lost.
                std::fill(pending.begin(), pending.end(), false);
                inFlight = 0;
                lastProgress = clock::now();
            }
            continue;
        }
        for (int i = 0; i < batch; ++i) {
            vectors[i] = {buffers[i], sizeof buffers[i]};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int received = ::recvmmsg(fd, messages, batch, MSG_DONTWAIT, nullptr);
        const auto arrived = clock::now();
        for (int i = 0; i < received; ++i) {
            if (messages[i].msg_len < 12)
                continue;
            const int id = std::uint8_t(buffers[i][0]) << 8 | std::uint8_t(buffers[i][1]);
            // Drops duplicates and answers to queries already given up, which would otherwise push
            // inFlight below zero.
            if (!pending[id])
                continue;
            pending[id] = false;
            --inFlight;
            ++result.answered;
            result.latencies.push_back(std::uint32_t(
                std::chrono::duration_cast<std::chrono::microseconds>(arrived - sentAt[id])
                    .count()));
        }
        if (received > 0)
            lastProgress = arrived;
    }
    result.seconds = std::chrono::duration<double>(clock::now() - start).count();
    ::close(fd);
    return result;
}

} // namespace bench
