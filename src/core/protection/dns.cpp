/*
 * Reads the question out of a raw DNS datagram, has a callback decide on its name, and builds the
 * bytes of the reply. A parsed question carries the ID, the type, the lower-cased name and the
 * place where the question ends; a question that uses compression also carries an expanded copy.
 * The answer builders repeat that question right after the 12-byte header, so a record can name it
 * with a pointer to offset 12. The same code builds queries, matches replies to them and reads
 * addresses out of those replies. It holds no state between calls; lengths are checked in the
 * parsers before the byte readers are used.
 */
#include "core/protection/dns.h"

#include "core/errors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype headerSize = 12;
// Seconds a client may cache the zero address of a blocked name before it asks again.
constexpr std::uint32_t blockedTtl = 60;
constexpr std::uint32_t safeTtl = 300;

// The cast keeps bytes from 0x80 up from turning negative where char is signed. Neither this nor
// read16 checks the offset, so callers compare it with the size first.
std::uint8_t byteAt(QByteArrayView bytes, qsizetype offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint16_t read16(QByteArrayView bytes, qsizetype offset)
{
    return static_cast<std::uint16_t>(byteAt(bytes, offset) << 8 | byteAt(bytes, offset + 1));
}

void append16(QByteArray& out, std::uint16_t value)
{
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xFF));
}

void append32(QByteArray& out, std::uint32_t value)
{
    append16(out, static_cast<std::uint16_t>(value >> 16));
    append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Starts a reply with the question's section, ready for the records. A query flag byte of 0x01
// (RD) becomes 0x81. The extra size is just a reservation for what the caller appends.
QByteArray header(
    QByteArrayView query, const DnsQuestion& question, std::uint16_t answers, qsizetype extra)
{
    QByteArray out;
    out.reserve(question.end + extra);
    append16(out, question.id);
    // QR set; opcode and RD kept; AA and TC cleared.
    out.append(static_cast<char>(0x80 | (byteAt(query, 2) & 0x79)));
    out.append(static_cast<char>(0x80)); // RA, RCODE 0
    append16(out, 1);
    append16(out, answers);
    append16(out, 0);
    append16(out, 0);
    out.append(questionSection(query, question));
    return out;
}

void appendRecord(QByteArray& out, std::uint16_t type, QByteArrayView address, std::uint32_t ttl)
{
    out.append(static_cast<char>(0xC0)); // the name at offset 12
    out.append(static_cast<char>(0x0C));
    append16(out, type);
    append16(out, 1);
    append32(out, ttl);
    append16(out, static_cast<std::uint16_t>(address.size()));
    out.append(address);
}

// The offset after a possibly compressed name, or none when it runs past the end.
std::optional<qsizetype> skipName(QByteArrayView message, qsizetype offset)
{
    // A pointer ends a name, so it is stepped over as two bytes and its target is not visited.
    // Each turn moves forward, so the loop ends.
    while (offset < message.size()) {
        const std::uint8_t length = byteAt(message, offset);
        if (length == 0)
            return offset + 1;
        if (length >= 192)
            return offset + 2 <= message.size() ? std::optional(offset + 2) : std::nullopt;
        offset += 1 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<DnsQuestion> readQuestion(QByteArrayView message)
{
    // The size test comes first because the other two read inside the header. Replies, and
    // messages whose question count is not one, are refused.
    if (message.size() < headerSize || (byteAt(message, 2) & 0x80) != 0 || read16(message, 4) != 1)
        return std::nullopt;
    DnsQuestion question;
    // Mostly the name's whole length at once, rather than growing character by character.
    question.name.reserve(static_cast<std::size_t>(std::min<qsizetype>(message.size(), 256)));
    qsizetype offset = headerSize;
    // Where the question goes on once its name has been read; known at the first pointer.
    std::optional<qsizetype> nameEnd;
    // Resolvers follow a pointer in a question as in any name, so the filter must read it too,
    // to anywhere in the message. A name that ends reads each byte of the message at most once,
    // so more pointers or label bytes than the message holds mean the pointers go round.
    qsizetype pointers = 0;
    qsizetype spelled = 0;
    while (true) {
        if (offset >= message.size())
            return std::nullopt;
        const std::uint8_t length = byteAt(message, offset);
        if (length == 0)
            break;
        if (length >= 0xC0) {
            if (offset + 2 > message.size() || ++pointers > message.size() / 2)
                return std::nullopt;
            // Only the first pointer fixes where type and class follow. With "www" at 12 and the
            // pointer C0 16 at 16, nameEnd is 18, the expanded copy starts with the "www" label,
            // and reading goes on at 0x16 = 22.
            if (!nameEnd) {
                nameEnd = offset + 2;
                question.expanded = message.sliced(headerSize, offset - headerSize).toByteArray();
            }
            offset = read16(message, offset) & 0x3FFF;
            continue;
        }
        // Lengths of 64 to 191 are neither a label nor a pointer. The second test keeps the copy
        // below inside the message.
        if (length > 63 || offset + 1 + length > message.size())
            return std::nullopt;
        spelled += 1 + length;
        if (spelled > message.size())
            return std::nullopt;
        if (!question.name.empty())
            question.name += '.';
        const std::size_t start = question.name.size();
        question.name.append(message.data() + offset + 1, length);
        char* label = question.name.data() + start;
        // Lowers ASCII letters in place. For a byte below 'A' the difference wraps to a huge
        // unsigned value, so one comparison covers both ends of the range: 'A' gives 0 and becomes
        // 'a', while '-' stays. The datagram and the expanded copy keep their case, so a reply
        // repeats the question as it was asked.
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(label[i]);
            label[i] = static_cast<char>(static_cast<unsigned>(c - 'A') < 26u ? c | 0x20 : c);
        }
        if (nameEnd)
            question.expanded.append(message.sliced(offset, 1 + length));
        offset += 1 + length;
    }
    // Without a pointer, offset stands on the zero byte that ends the name, and the fields start
    // one past it.
    const qsizetype fieldsAt = nameEnd ? *nameEnd : offset + 1;
    if (fieldsAt + 4 > message.size())
        return std::nullopt;
    question.id = read16(message, 0);
    question.type = read16(message, fieldsAt);
    question.end = fieldsAt + 4;
    // The closing zero, type and class make the expanded copy a complete question section that
    // needs nothing else from the message.
    if (nameEnd) {
        question.expanded.append('\0');
        question.expanded.append(message.sliced(fieldsAt, 4));
    }
    return question;
}

// The result is a view into either the query or the question, so both must outlive it.
QByteArrayView questionSection(QByteArrayView query, const DnsQuestion& question)
{
    if (!question.expanded.isEmpty())
        return question.expanded;
    return query.sliced(headerSize, question.end - headerSize);
}

// Must agree with what writeBlockedAnswer writes. For "a.com" the section is 7 + 4 = 11 bytes, so
// the answer takes 12 + 11 + 16 = 39 bytes for an A question, 51 for AAAA and 23 for other types.
qsizetype blockedAnswerSize(const DnsQuestion& question)
{
    const qsizetype section
        = question.expanded.isEmpty() ? question.end - headerSize : question.expanded.size();
    const qsizetype record = question.type == dns_type::a ? 12 + 4
        : question.type == dns_type::aaaa                 ? 12 + 16
                                                          : 0;
    return headerSize + section + record;
}

// Needs room for blockedAnswerSize bytes at out and leaves what lies beyond them untouched.
// Address questions get one all-zero address; other types get a successful reply without records.
void writeBlockedAnswer(char* out, QByteArrayView query, const DnsQuestion& question)
{
    // Read before anything is written: `out` may be the query itself.
    const std::uint8_t flags = byteAt(query, 2);
    qsizetype at = headerSize;
    if (question.expanded.isEmpty()) {
        // When out is the query itself, source and destination are the same bytes, which memmove
        // allows and memcpy does not.
        std::memmove(out + at, query.data() + headerSize, question.end - headerSize);
        at = question.end;
    } else {
        std::memcpy(out + at, question.expanded.constData(), question.expanded.size());
        at += question.expanded.size();
    }
    const bool address = question.type == dns_type::a || question.type == dns_type::aaaa;
    const auto put16 = [out](qsizetype offset, std::uint16_t value) {
        out[offset] = static_cast<char>(value >> 8);
        out[offset + 1] = static_cast<char>(value & 0xFF);
    };
    put16(0, question.id);
    // QR set; opcode and RD kept; AA and TC cleared.
    out[2] = static_cast<char>(0x80 | (flags & 0x79));
    out[3] = static_cast<char>(0x80); // RA, RCODE 0
    put16(4, 1);
    put16(6, address ? 1 : 0);
    put16(8, 0);
    put16(10, 0);
    if (!address)
        return;
    const std::uint16_t length = question.type == dns_type::a ? 4 : 16;
    out[at] = static_cast<char>(0xC0); // the name at offset 12
    out[at + 1] = static_cast<char>(0x0C);
    put16(at + 2, question.type);
    put16(at + 4, 1);
    put16(at + 6, static_cast<std::uint16_t>(blockedTtl >> 16));
    put16(at + 8, static_cast<std::uint16_t>(blockedTtl & 0xFFFF));
    put16(at + 10, length);
    std::memset(out + at + 12, 0, length);
}

QByteArray blockedAnswer(QByteArrayView query, const DnsQuestion& question)
{
    QByteArray out(blockedAnswerSize(question), '\0');
    writeBlockedAnswer(out.data(), query, question);
    return out;
}

// Addresses whose size does not fit the question's type are left out. They are counted beforehand
// because the header, with its answer count, is written before the records. With no fitting
// address the reply has zero records.
QByteArray addressAnswer(
    QByteArrayView query, const DnsQuestion& question, const QList<QByteArray>& addresses)
{
    const qsizetype length = question.type == dns_type::aaaa ? 16 : 4;
    std::uint16_t count = 0;
    for (const QByteArray& address : addresses) {
        if (address.size() == length)
            ++count;
    }
    QByteArray out = header(query, question, count, count * (12 + length));
    for (const QByteArray& address : addresses) {
        if (address.size() == length)
            appendRecord(out, question.type, address, safeTtl);
    }
    return out;
}

QByteArray buildQuery(std::string_view host, std::uint16_t type, std::uint16_t id)
{
    QByteArray out;
    // Each dot turns into a length byte, which leaves six more: the first length, the closing
    // zero, type and class. "a.com" gives 12 + 5 + 6 = 23.
    out.reserve(headerSize + static_cast<qsizetype>(host.size()) + 6);
    append16(out, id);
    out.append(static_cast<char>(0x01)); // RD
    out.append(static_cast<char>(0x00));
    append16(out, 1);
    append16(out, 0);
    append16(out, 0);
    append16(out, 0);
    std::string_view rest = host;
    while (true) {
        const std::size_t dot = rest.find('.');
        const std::string_view label = rest.substr(0, dot);
        // Refuses an empty host as well as leading, doubled or trailing dots. 63 is the longest
        // label that a length byte can state.
        if (label.empty() || label.size() > 63)
            throw ArgumentError("not a host name for a DNS query: " + std::string(host));
        out.append(static_cast<char>(label.size()));
        out.append(label.data(), static_cast<qsizetype>(label.size()));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    out.append('\0');
    append16(out, type);
    append16(out, 1);
    return out;
}

// Returns the data of the records of the given type, and on a malformed reply those gathered
// before the damage. It checks neither the ID nor the question, which is the work of answersQuery,
// nor the size of an address, by which addressAnswer filters.
QList<QByteArray> readAddresses(QByteArrayView reply, std::uint16_t type)
{
    QList<QByteArray> addresses;
    if (reply.size() < headerSize)
        return addresses;
    const std::uint16_t questions = read16(reply, 4);
    const std::uint16_t answers = read16(reply, 6);
    qsizetype offset = headerSize;
    for (std::uint16_t i = 0; i < questions; ++i) {
        const auto nameEnd = skipName(reply, offset);
        if (!nameEnd)
            return addresses;
        // This may land past the end; skipName then finds no name, or the record loop does not
        // start.
        offset = *nameEnd + 4;
    }
    for (std::uint16_t i = 0; i < answers && offset < reply.size(); ++i) {
        const auto nameEnd = skipName(reply, offset);
        if (!nameEnd || reply.size() - *nameEnd < 10)
            break;
        // Type, class, TTL and data length take ten bytes after the name, the length being at +8.
        // Records of other types, such as CNAME, are stepped over by it.
        const qsizetype recordEnd = *nameEnd + 10 + read16(reply, *nameEnd + 8);
        if (recordEnd > reply.size())
            break;
        if (read16(reply, *nameEnd) == type)
            addresses.append(reply.sliced(*nameEnd + 10, recordEnd - *nameEnd - 10).toByteArray());
        offset = recordEnd;
    }
    return addresses;
}

// The ID is passed separately, so the reply is held against that and not against the one in the
// query.
bool answersQuery(QByteArrayView reply, QByteArrayView query, std::uint16_t id)
{
    const auto asked = readQuestion(query);
    return asked && answersQuestion(reply, questionSection(query, *asked), id);
}

bool answersQuestion(QByteArrayView reply, QByteArrayView section, std::uint16_t id)
{
    // The size test also covers the reads and the comparison below.
    if (reply.size() < headerSize + section.size() || read16(reply, 0) != id
        || (byteAt(reply, 2) & 0x80) == 0 || read16(reply, 4) != 1)
        return false;
    // Mostly the question comes back byte for byte.
    if (std::memcmp(reply.data() + headerSize, section.data(), section.size()) == 0)
        return true;
    // A reply whose letters come back in another case still matches.
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (lowerAscii(reply[headerSize + i]) != lowerAscii(section[i]))
            return false;
    }
    return true;
}

// An unreadable question, an allowed name, or a redirect for a type other than A, AAAA and HTTPS
// leaves the plan's initial action in place. Unless replies are to be written, a blocked plan has
// no reply bytes, and the caller can produce them with writeBlockedAnswer.
DnsPlan planAnswer(QByteArrayView datagram, const DecideFunction& decide, PlanReply replies)
{
    const bool write = replies == PlanReply::write;
    DnsPlan plan;
    plan.question = readQuestion(datagram);
    if (!plan.question)
        return plan;
    const DnsQuestion& question = *plan.question;
    Decision decision = decide(question.name);
    if (decision.blocked) {
        plan.action = DnsPlan::Action::reply;
        plan.blocked = true;
        if (write)
            plan.reply = blockedAnswer(datagram, question);
    } else if (decision.redirect) {
        if (question.type == dns_type::a || question.type == dns_type::aaaa) {
            plan.action = DnsPlan::Action::redirect;
            plan.redirect = std::move(*decision.redirect);
        } else if (question.type == dns_type::https) {
            // An empty reply, so that the client falls back to address queries.
            plan.action = DnsPlan::Action::reply;
            if (write)
                plan.reply = blockedAnswer(datagram, question);
        }
    }
    return plan;
}

// Gives nothing for a message that is too short or is itself a reply. A query whose question
// cannot be read still gets a bare 12-byte header with its ID.
QByteArray serverFailure(QByteArrayView query)
{
    if (query.size() < headerSize || (byteAt(query, 2) & 0x80) != 0)
        return {};
    const auto question = readQuestion(query);
    DnsQuestion bare;
    bare.id = read16(query, 0);
    bare.end = headerSize;
    QByteArray out = header(query, question.value_or(bare), 0, 0);
    if (!question)
        out[5] = 0; // no question
    out[3] = static_cast<char>(0x82); // RA, RCODE 2
    return out;
}
