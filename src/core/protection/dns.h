#pragma once
// The few parts of DNS messages (RFC 1035, over UDP) that the local filter reads and writes, and
// the plan for one received datagram. Pure functions over bytes: no sockets, no state.

#include "core/protection/decision.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dns_type {
inline constexpr std::uint16_t a = 1;
inline constexpr std::uint16_t aaaa = 28;
inline constexpr std::uint16_t https = 65;
} // namespace dns_type

// One parsed query.
struct DnsQuestion
{
    std::uint16_t id = 0;
    // Lower-case labels joined by ".".
    std::string name;
    std::uint16_t type = 0;
    // Offset just after the question section in the query.
    qsizetype end = 0;
    // When the query's name uses compression pointers: the question written out without them
    // (the labels in the query's own case, then type and class), which is what an answer
    // repeats. Empty otherwise, when the query's bytes 12 to `end` serve.
    QByteArray expanded;

    bool operator==(const DnsQuestion&) const = default;
};

// The question of a single well-formed query, or none for anything else (replies, several
// questions, truncated names, pointers that leave the message or go round, fewer than 12 bytes).
std::optional<DnsQuestion> readQuestion(QByteArrayView message);

// The question section as an answer to the query repeats it.
QByteArrayView questionSection(QByteArrayView query, const DnsQuestion& question);

// The reply that sends a blocked name nowhere: 0.0.0.0 for A, :: for AAAA (TTL 60), and an empty,
// successful reply for any other type.
QByteArray blockedAnswer(QByteArrayView query, const DnsQuestion& question);
// The size of that reply.
qsizetype blockedAnswerSize(const DnsQuestion& question);
// Writes that reply to `out`, which may be the query's own bytes: the serving loop answers a
// blocked name in the buffer it was received in. `out` has room for blockedAnswerSize bytes.
void writeBlockedAnswer(char* out, QByteArrayView query, const DnsQuestion& question);

// A reply with those of the addresses that fit the question's type (16 bytes for AAAA, 4
// otherwise), each with a TTL of 300.
QByteArray addressAnswer(
    QByteArrayView query, const DnsQuestion& question, const QList<QByteArray>& addresses);

// The filter's own recursive query for a host. Throws ArgumentError for a host with an empty label
// or a label longer than 63 bytes, which no length byte can carry.
QByteArray buildQuery(std::string_view host, std::uint16_t type, std::uint16_t id);

// The data of every answer record of the given type; other records (aliases) are skipped and a
// malformed reply yields what was read before the fault.
QList<QByteArray> readAddresses(QByteArrayView reply, std::uint16_t type);

// Whether a reply answers a query built by buildQuery with that id: a response carrying the same
// id and the same single question (names compared without regard to ASCII case).
bool answersQuery(QByteArrayView reply, QByteArrayView query, std::uint16_t id);
// The same against a question section (questionSection) already read.
bool answersQuestion(QByteArrayView reply, QByteArrayView section, std::uint16_t id);

using DecideFunction = std::function<Decision(const std::string& host)>;

// What the filter does with one received datagram before any upstream is asked.
struct DnsPlan
{
    enum class Action {
        forward, // pass the datagram upstream unchanged and relay the reply
        reply, // send `reply` back
        redirect // answer with the safe addresses of `redirect`, else forward
    };

    Action action = Action::forward;
    // For Action::reply, blockedAnswer(datagram, *question), unless the caller writes it.
    QByteArray reply;
    // The reply is a blocked answer (counted), not an empty answer to a redirected name.
    bool blocked = false;
    std::optional<DnsQuestion> question;
    std::string redirect;
};

enum class PlanReply { write, leaveToCaller };
DnsPlan planAnswer(QByteArrayView datagram, const DecideFunction& decide,
    PlanReply replies = PlanReply::write);

// The "server failure" reply to a query: its id and, when readable, its question; none (empty)
// for a datagram that is not a query, which must never be answered.
QByteArray serverFailure(QByteArrayView query);
