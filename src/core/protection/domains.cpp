#include "core/protection/domains.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace {

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isLabelCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The steps of the normal form over plain ASCII; every DNS query takes this road, so it cuts
// the text down in place and copies only the result.
std::optional<std::string> normaliseAscii(std::string_view host)
{
    while (!host.empty() && isAsciiSpace(static_cast<unsigned char>(host.front())))
        host.remove_prefix(1);
    while (!host.empty() && isAsciiSpace(static_cast<unsigned char>(host.back())))
        host.remove_suffix(1);
    if (host.empty())
        return std::nullopt;
    if (const auto scheme = host.find("://"); scheme != std::string_view::npos)
        host.remove_prefix(scheme + 3);
    if (const auto slash = host.find('/'); slash != std::string_view::npos)
        host = host.substr(0, slash);
    if (host.find(']') == std::string_view::npos) {
        if (const auto colon = host.rfind(':'); colon != std::string_view::npos)
            host = host.substr(0, colon);
    }
    if (host.size() > 4 && lowered(host[0]) == 'w' && lowered(host[1]) == 'w'
        && lowered(host[2]) == 'w' && host[3] == '.')
        host.remove_prefix(4);
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    if (host.empty() || host.size() > 253)
        return std::nullopt;

    // Lower-case while checking each label: 1 to 63 of [a-z0-9_-], no "-" at either end.
    std::string result(host.size(), '\0');
    size_t labelStart = 0;
    bool dotted = false;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const size_t length = i - labelStart;
            if (length == 0 || length > 63 || result[labelStart] == '-' || result[i - 1] == '-')
                return std::nullopt;
            if (i < host.size()) {
                result[i] = '.';
                dotted = true;
            }
            labelStart = i + 1;
            continue;
        }
        const char c = lowered(host[i]);
        if (!isLabelCharacter(c))
            return std::nullopt;
        result[i] = c;
    }
    if (!dotted)
        return std::nullopt;
    return result;
}

constexpr std::uint64_t fnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t fnvPrime = 1099511628211ULL;

std::uint64_t step(std::uint64_t hash, char c)
{
    return (hash ^ static_cast<unsigned char>(c)) * fnvPrime;
}

// Spreads every bit of the running hash over the low bits that choose a slot.
std::uint32_t finish(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return std::uint32_t(hash);
}

} // namespace

std::optional<std::string> normaliseHost(std::string_view text)
{
    const bool ascii = std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return normaliseAscii(text);
    // Unicode blanks are trimmed and letters lower-cased by the full case mapping, where a few
    // letters (the Kelvin sign) do become ASCII; whatever is left that is not fails the labels.
    const auto trimmed
        = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toLower().toStdString();
    return normaliseAscii(trimmed);
}

HostSuffixes::HostSuffixes(std::string_view normalHost)
    : m_host(normalHost)
{
    // A name longer than a normal one is in no set; its offsets would not fit either.
    if (normalHost.empty() || normalHost.size() > 253)
        return;
    const auto labels = size_t(std::count(normalHost.begin(), normalHost.end(), '.')) + 1;
    if (labels > maxLabels)
        return;
    m_count = int(labels);
    // Hashing from the end makes every suffix's hash a step of one pass over the name.
    std::uint64_t hash = fnvOffset;
    size_t next = labels;
    for (size_t i = normalHost.size(); i-- > 0;) {
        hash = step(hash, normalHost[i]);
        if (i == 0 || normalHost[i - 1] == '.') {
            --next;
            m_offsets[next] = std::uint16_t(i);
            m_hashes[next] = finish(hash);
        }
    }
}

std::uint32_t HostIndex::hash(std::string_view name)
{
    std::uint64_t hash = fnvOffset;
    for (size_t i = name.size(); i-- > 0;)
        hash = step(hash, name[i]);
    return finish(hash);
}

void HostIndex::reserve(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4)
        capacity *= 2;
    if (capacity > m_slots.size())
        grow(capacity);
}

void HostIndex::clear()
{
    m_slots.clear();
    m_count = 0;
}

void HostIndex::insert(std::uint32_t hash, std::uint32_t position)
{
    // At most three quarters full, so a probe stays short.
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        grow(std::max<std::size_t>(16, m_slots.size() * 2));
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].position != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, position + 1};
    ++m_count;
}

void HostIndex::grow(std::size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].position != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

DomainSet::DomainSet(const std::vector<std::string>& texts)
{
    m_index.reserve(texts.size());
    const auto nameAt = [this](std::uint32_t offset) { return this->nameAt(offset); };
    for (const auto& text : texts) {
        const auto host = normaliseHost(text);
        if (!host)
            continue;
        const auto hash = HostIndex::hash(*host);
        if (m_index.find(*host, hash, nameAt))
            continue;
        // Offsets are 32 bits wide; a list beyond 4 GB of names is cut short rather than wrapped.
        if (m_names.size() + host->size() + 1 > std::numeric_limits<std::uint32_t>::max())
            break;
        const auto offset = std::uint32_t(m_names.size());
        m_names.push_back(char(host->size()));
        m_names += *host;
        m_index.insert(hash, offset);
    }
    m_names.shrink_to_fit();
}

std::string_view DomainSet::nameAt(std::uint32_t offset) const
{
    const auto length = static_cast<unsigned char>(m_names[offset]);
    return std::string_view(m_names.data() + offset + 1, length);
}

std::optional<std::string> DomainSet::match(std::string_view host) const
{
    const auto normal = normaliseHost(host);
    if (!normal)
        return std::nullopt;
    if (const auto found = match(HostSuffixes(*normal)))
        return std::string(*found);
    return std::nullopt;
}

std::optional<std::string_view> DomainSet::match(const HostSuffixes& host) const
{
    if (m_index.size() == 0)
        return std::nullopt;
    // In a large set every suffix lands far from the others; asking for all of them first lets
    // the memory reads overlap.
    for (int i = 0; i < host.count(); ++i)
        m_index.prefetch(host.hash(i));
    const auto nameAt = [this](std::uint32_t offset) { return this->nameAt(offset); };
    for (int i = 0; i < host.count(); ++i) {
        if (const auto offset = m_index.find(host.suffix(i), host.hash(i), nameAt))
            return nameAt(*offset);
    }
    return std::nullopt;
}

const std::vector<std::string>& alwaysAllowedHostNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        // The service's web domain follows the origin the application was built for.
        if (auto service = normaliseHost(TAVRIN_SERVICE_ORIGIN))
            list.push_back(std::move(*service));
        for (const char* name : {
#include "core/protection/always_allowed_hosts.inc"
             })
            list.emplace_back(name);
        return list;
    }();
    return names;
}

const std::vector<std::string>& bypassHostNames()
{
    static const std::vector<std::string> names = {
#include "core/protection/bypass_hosts.inc"
    };
    return names;
}

const std::vector<std::pair<std::string, std::string>>& safeSearchHostNames()
{
    static const std::vector<std::pair<std::string, std::string>> names = {
#include "core/protection/safe_search_hosts.inc"
    };
    return names;
}

const DomainSet& alwaysAllowedHosts()
{
    static const DomainSet set(alwaysAllowedHostNames());
    return set;
}

const DomainSet& bypassHosts()
{
    static const DomainSet set(bypassHostNames());
    return set;
}

std::optional<std::string_view> safeSearchTarget(std::string_view normalHost)
{
    // Looked up by normal form, which is what the decision holds: "www." names fall together
    // with their bare names.
    static const std::vector<std::pair<std::string, std::string>> table = [] {
        std::vector<std::pair<std::string, std::string>> normal;
        for (const auto& [host, target] : safeSearchHostNames()) {
            auto key = normaliseHost(host);
            if (!key)
                continue;
            const bool known = std::any_of(normal.begin(), normal.end(),
                [&](const auto& entry) { return entry.first == *key; });
            if (!known)
                normal.emplace_back(std::move(*key), target);
        }
        return normal;
    }();
    for (const auto& [host, target] : table) {
        if (host == normalHost)
            return std::string_view(target);
    }
    return std::nullopt;
}
