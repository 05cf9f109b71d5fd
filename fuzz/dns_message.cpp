// Reading untrusted DNS messages: queries from any local program, replies from the network. Each
// input is read as a query and as a reply, and what is built from it must read back the same; a
// question whose name goes through compression pointers reads the same written out.

#include "core/errors.h"
#include "core/protection/dns.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint16_t read16(const QByteArray& bytes, qsizetype offset)
{
    return std::uint16_t(std::uint8_t(bytes[offset]) << 8 | std::uint8_t(bytes[offset + 1]));
}

std::string lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// A local answer repeats the query's id and question, and carries what its ANCOUNT says.
void checkAnswer(QByteArrayView query, const DnsQuestion& question, const QByteArray& answer,
    const QList<QByteArray>& addresses)
{
    const QByteArrayView section = questionSection(query, question);
    check(answer.size() >= 12 + section.size());
    check(read16(answer, 0) == question.id);
    check((std::uint8_t(answer[2]) & 0x80) != 0);
    check(read16(answer, 4) == 1);
    check(read16(answer, 6) == addresses.size());
    check(QByteArrayView(answer).sliced(12, section.size()) == section);
    check(readAddresses(answer, question.type) == addresses);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView message(data, qsizetype(size));

    if (const auto question = readQuestion(message)) {
        check(question->end >= 17 && question->end <= message.size());
        // The question as an answer repeats it: the name without pointers, type and class.
        const QByteArrayView section = questionSection(message, *question);
        const qsizetype labelBytes = section.size() - 5;
        check(qsizetype(question->name.size()) == (labelBytes == 0 ? 0 : labelBytes - 1));
        check(lower(question->name) == question->name);
        check(labelBytes <= message.size());
        if (!question->expanded.isEmpty()) {
            // Written out, a name read through pointers reads back the same without them.
            const QByteArray plain = message.first(12).toByteArray() + question->expanded;
            const auto again = readQuestion(plain);
            check(again.has_value() && again->expanded.isEmpty());
            check(again->name == question->name && again->type == question->type);
            check(again->end == plain.size());
        }

        QList<QByteArray> zeros;
        if (question->type == dns_type::a || question->type == dns_type::aaaa)
            zeros.append(QByteArray(question->type == dns_type::a ? 4 : 16, '\0'));
        checkAnswer(message, *question, blockedAnswer(message, *question), zeros);

        const qsizetype length = question->type == dns_type::aaaa ? 16 : 4;
        QList<QByteArray> fitting;
        for (const QByteArray& address : readAddresses(message, question->type)) {
            if (address.size() == length)
                fitting.append(address);
        }
        checkAnswer(message, *question,
            addressAnswer(message, *question, readAddresses(message, question->type)), fitting);
    }

    for (const std::uint16_t type : {dns_type::a, dns_type::aaaa, std::uint16_t(5)}) {
        for (const QByteArray& address : readAddresses(message, type))
            check(address.size() <= message.size() - 12);
    }

    if (size >= 2) {
        const std::uint16_t id = std::uint16_t(data[0] << 8 | data[1]);
        answersQuery(message, buildQuery("safe.search.test", dns_type::a, id), id);
    }

    if (size < 300) {
        const std::string host(reinterpret_cast<const char*>(data), size);
        try {
            const QByteArray built = buildQuery(host, dns_type::aaaa, 0x5afe);
            const auto question = readQuestion(built);
            check(question.has_value());
            check(question->name == lower(host));
            check(question->type == dns_type::aaaa);
            check(question->end == built.size());
        } catch (const ArgumentError&) { }
    }
    return 0;
}
