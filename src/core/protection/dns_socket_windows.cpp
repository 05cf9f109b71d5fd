// The DNS filter's sockets on Windows: Winsock with WSAPoll, and as the wake-up a datagram that the
// poller's own loopback socket sends to itself. Winsock reads and sends one datagram per call.
#ifdef _WIN32

// rand_s
#define _CRT_RAND_S
#include <cstdlib>

#include "core/protection/dns_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>
#include <windows.h>

#include <string>

#ifndef SIO_UDP_CONNRESET
// Some Windows headers leave this control code out, and the UdpSocket constructor needs it.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace dns_net {
namespace {

std::string errorText(int error)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, hence the cast of a pointer to a pointer. The buffer is released with LocalFree, which
    // accepts the null left by a failure.
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied". If nothing is left, the number stands in, as in "socket error 10055".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'
               || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "socket error " + std::to_string(error) : message;
}

[[noreturn]] void fail(int error)
{
    throw DnsSocketError(errorText(error));
}

// Winsock is started once for the process and left running until it ends.
void startWinsock()
{
    // A static local is initialised once even when several threads arrive together. The result is
    // kept, so after a failed start each later call throws the same error again.
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0)
        fail(started);
}

sockaddr_in nativeEndpoint(Endpoint endpoint)
{
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_addr.s_addr = htonl(endpoint.address);
    native.sin_port = htons(endpoint.port);
    return native;
}

// The header's NativeSocket keeps Winsock's type out of the shared interface; this turns it back
// for the calls here.
SOCKET nativeOf(const UdpSocket& socket)
{
    return static_cast<SOCKET>(socket.native());
}

} // namespace

UdpSocket UdpSocket::forExchange()
{
    // Winsock refuses to poll or read a socket that is not bound yet.
    return UdpSocket({anyAddress, 0});
}

UdpSocket::UdpSocket(Endpoint local, int receiveQueueBytes)
{
    startWinsock();
    // Child processes do not inherit the handle, as SOCK_CLOEXEC ensures on Linux.
    const SOCKET handle
        = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET)
        fail(WSAGetLastError());
    // Stored before the options are set, since close() in the failure paths below works on the
    // member and not on handle.
    m_socket = static_cast<NativeSocket>(handle);
    u_long nonBlocking = 1;
    // Windows lets a second socket bind the same address with SO_REUSEADDR, and take the
    // queries, unless the first one asks for the address alone.
    const BOOL exclusive = TRUE;
    // A client gone away would otherwise make the next read fail with "connection reset".
    BOOL reportResets = FALSE;
    DWORD returned = 0;
    // Both settings are required, so either failure ends the construction. Non-blocking mode is
    // what lets receive and the drain in Poller::wait read until the queue is empty; exclusive use
    // has to be asked for before bind.
    if (ioctlsocket(handle, FIONBIO, &nonBlocking) != 0
        || setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive)
            != 0) {
        const int error = WSAGetLastError();
        close();
        fail(error);
    }
    // The result is not checked, because receive also steps over a reset that is reported after
    // all.
    WSAIoctl(handle, SIO_UDP_CONNRESET, &reportResets, sizeof reportResets, nullptr, 0, &returned,
        nullptr, nullptr);
    if (receiveQueueBytes > 0)
        setsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveQueueBytes),
            sizeof receiveQueueBytes);
    const sockaddr_in address = nativeEndpoint(local);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Closing may replace the last error, so it is read first. No destructor runs when the
        // constructor throws.
        const int error = WSAGetLastError();
        close();
        fail(error);
    }
}

void UdpSocket::close()
{
    if (m_socket != noSocket)
        closesocket(static_cast<SOCKET>(m_socket));
    m_socket = noSocket;
}

std::uint16_t UdpSocket::localPort() const
{
    sockaddr_in bound{};
    int length = sizeof bound;
    if (getsockname(nativeOf(*this), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

// Fills out one call at a time until it is full or the queue is empty. The caller provides
// capacity bytes for each element of out.
std::optional<std::size_t> UdpSocket::receive(
    char* buffers, std::size_t capacity, std::span<Received> out)
{
    std::size_t count = 0;
    while (count < out.size()) {
        sockaddr_in source{};
        int sourceLength = sizeof source;
        const int length = recvfrom(nativeOf(*this), buffers + count * capacity,
            static_cast<int>(capacity), 0, reinterpret_cast<sockaddr*>(&source), &sourceLength);
        // After an error count stays as it is, so the next datagram reuses the same slot and no
        // gap has to be closed. A lasting error after some successful reads returns those first;
        // nullopt is kept for a call that read nothing.
        if (length == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // A reset reported for an earlier send, or a datagram longer than the room: that
            // datagram alone is lost.
            if (error == WSAECONNRESET || error == WSAEMSGSIZE)
                continue;
            if (error == WSAEWOULDBLOCK || error == WSAEINTR || count > 0)
                return count;
            return std::nullopt;
        }
        if (sourceLength != sizeof source)
            continue;
        out[count++] = {static_cast<std::size_t>(length),
            {ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)}};
    }
    return count;
}

// Only a full send queue stops the loop, and the result is then the index of the datagram to
// resume with. Any other failure gives up that one datagram and counts it as dealt with.
std::size_t UdpSocket::send(std::span<const Outgoing> datagrams)
{
    std::size_t sent = 0;
    for (; sent < datagrams.size(); ++sent) {
        const Outgoing& out = datagrams[sent];
        const sockaddr_in target = nativeEndpoint(out.to);
        if (sendto(nativeOf(*this), out.data, static_cast<int>(out.size), 0,
                reinterpret_cast<const sockaddr*>(&target), sizeof target)
                == SOCKET_ERROR
            && WSAGetLastError() == WSAEWOULDBLOCK)
            return sent;
    }
    return sent;
}

// What WSAPoll is to watch, with the key that wait hands back for it. Defined here, so that the
// header can do without the Winsock types.
struct Poller::Watched
{
    WSAPOLLFD poll;
    std::uint64_t key;
};

// The wake-up socket gets a free port on the loopback address. Its entry must be the first in
// m_watched: wait drains index 0 and remove never touches it.
Poller::Poller()
    : m_wakeSocket({loopbackAddress, 0})
{
    m_watched.push_back({{static_cast<SOCKET>(m_wakeSocket.native()), POLLRDNORM, 0}, wakeKey});
}

// Defaulted here and not in the header, since destroying m_watched needs the complete Watched.
Poller::~Poller() = default;

bool Poller::add(const UdpSocket& socket, std::uint64_t key)
{
    m_watched.push_back({{nativeOf(socket), POLLRDNORM, 0}, key});
    return true;
}

// Finds the entry by its socket; the key given to add stays in force. As on Linux, a socket is
// watched for reading or for writing, not for both.
void Poller::watchWritable(const UdpSocket& socket, std::uint64_t key, bool writable)
{
    for (Watched& watched : m_watched) {
        if (watched.poll.fd == nativeOf(socket))
            watched.poll.events = writable ? POLLWRNORM : POLLRDNORM;
    }
}

void Poller::remove(const UdpSocket& socket)
{
    // Starts after the wake-up's entry, which has to stay in place. The last entry fills the gap,
    // so the order of the others may change: removing B from wake, A, B, C, D leaves wake, A, D,
    // C.
    for (std::size_t i = 1; i < m_watched.size(); ++i) {
        if (m_watched[i].poll.fd == nativeOf(socket)) {
            m_watched[i] = m_watched.back();
            m_watched.pop_back();
            return;
        }
    }
}

// Works on a copy of the poll records, in the order of m_watched, so polls[i] and m_watched[i]
// belong together. The list must not change during the call. If out fills up, the remaining ready
// sockets are reported next time.
std::size_t Poller::wait(std::span<PollEvent> out, int timeoutMs)
{
    // WSAPoll reads an array of WSAPOLLFD, so the keys live beside it.
    std::vector<WSAPOLLFD> polls;
    polls.reserve(m_watched.size());
    for (const Watched& watched : m_watched)
        polls.push_back(watched.poll);
    const int ready = WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), timeoutMs);
    if (ready == SOCKET_ERROR)
        fail(WSAGetLastError());
    std::size_t count = 0;
    for (std::size_t i = 0; i < polls.size() && count < out.size(); ++i) {
        const SHORT flags = polls[i].revents;
        if (flags == 0)
            continue;
        // Error, hang-up and invalid-socket flags count as readable, so that the caller's next
        // read brings the failure to light.
        out[count++] = {m_watched[i].key, (flags & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0,
            (flags & POLLWRNORM) != 0};
        if (i == 0) {
            char drain[16];
            // Takes out all pending wake-up datagrams, so several wakes become one event. The loop
            // ends because the socket is non-blocking and recv fails once the queue is empty.
            while (recv(polls[0].fd, drain, sizeof drain, 0) > 0) { }
        }
    }
    return count;
}

// The datagram waits in the socket's queue, so a wake sent between two waits ends the next one at
// once.
void Poller::wake()
{
    const sockaddr_in self = nativeEndpoint({loopbackAddress, m_wakeSocket.localPort()});
    const char byte = 1;
    sendto(static_cast<SOCKET>(m_wakeSocket.native()), &byte, 1, 0,
        reinterpret_cast<const sockaddr*>(&self), sizeof self);
}

std::uint16_t randomQueryId()
{
    unsigned int value = 0;
    rand_s(&value);
    // Keeps the lower 16 of the 32 random bits: 0x12345678 gives 0x5678.
    return static_cast<std::uint16_t>(value);
}

void nameThisThread(const char* name)
{
    // Looked up, since older systems and some headers lack it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto setDescription = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!setDescription)
        return;
    std::wstring wide;
    // Each byte becomes one wide character, which is right for ASCII names. The step through
    // unsigned char keeps a byte from 0x80 up from being sign-extended.
    for (const char* c = name; *c != '\0'; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    setDescription(GetCurrentThread(), wide.c_str());
}

} // namespace dns_net

#endif
