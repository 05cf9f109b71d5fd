// The filter's whole answer path for one datagram, with a stub decision: the plan, the local
// reply, and for a redirect the safe addresses read from an upstream reply and the answer built
// from them. Input: one byte choosing the decision, two bytes of datagram length, the datagram,
// then the upstream's reply.

#include "core/protection/dns.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint16_t read16(QByteArrayView bytes, qsizetype offset)
{
    return std::uint16_t(std::uint8_t(bytes[offset]) << 8 | std::uint8_t(bytes[offset + 1]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int choice = data[0] % 3;
    const auto length = std::min<std::size_t>(std::size_t(data[1] << 8 | data[2]), size - 3);
    const QByteArrayView datagram(data + 3, qsizetype(length));
    const QByteArrayView upstreamReply(data + 3 + length, qsizetype(size - 3 - length));

    int decisions = 0;
    const DnsPlan plan = planAnswer(datagram, [&](const std::string& host) {
        ++decisions;
        if (choice == 1)
            return Decision::block(BlockReason::category, "adult");
        if (choice == 2)
            return Decision::redirectTo(host.empty() ? "safe.search.test" : "safe." + host);
        return Decision::allow();
    });
    check(decisions == (plan.question ? 1 : 0));

    switch (plan.action) {
    case DnsPlan::Action::forward:
        check(!plan.blocked && plan.reply.isEmpty());
        check(!plan.question || choice == 0
            || (choice == 2 && plan.question->type != dns_type::a
                && plan.question->type != dns_type::aaaa
                && plan.question->type != dns_type::https));
        break;
    case DnsPlan::Action::reply: {
        check(plan.question.has_value());
        check(plan.blocked == (choice == 1));
        const DnsQuestion& question = *plan.question;
        const QByteArrayView section = questionSection(datagram, question);
        check(plan.reply.size() >= 12 + section.size());
        check(read16(plan.reply, 0) == question.id);
        check(QByteArrayView(plan.reply).sliced(12, section.size()) == section);
        break;
    }
    case DnsPlan::Action::redirect: {
        check(choice == 2 && plan.question.has_value());
        const DnsQuestion& question = *plan.question;
        check(question.type == dns_type::a || question.type == dns_type::aaaa);
        const std::uint16_t id = std::uint16_t(length * 7919);
        try {
            const QByteArray query = buildQuery(plan.redirect, question.type, id);
            if (!answersQuery(upstreamReply, query, id))
                break;
        } catch (const std::invalid_argument&) {
            // A name the filter cannot ask for: it forwards the client's query instead.
            break;
        }
        const QList<QByteArray> addresses = readAddresses(upstreamReply, question.type);
        const QByteArray answer = addressAnswer(datagram, question, addresses);
        check(read16(answer, 0) == question.id);
        const qsizetype size = question.type == dns_type::aaaa ? 16 : 4;
        qsizetype fitting = 0;
        for (const QByteArray& address : addresses)
            fitting += address.size() == size;
        check(read16(answer, 6) == fitting);
        check(readAddresses(answer, question.type).size() == fitting);
        break;
    }
    }
    return 0;
}
