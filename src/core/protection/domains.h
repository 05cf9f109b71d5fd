#pragma once
// Host names: their normal form, compact sets of them that also match every subdomain of an
// entry, and the fixed host lists that the decision for one host name consults.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bare lower-case host of a typed site or a queried name ("HTTPS://www.Example.com:8080/p"
// gives "example.com"); none unless it is a name of at least two valid labels.
std::optional<std::string> normaliseHost(std::string_view text);

// A normal host name together with the hashes of its label suffixes: the name itself, then each
// parent down to the last label. Made once per lookup and reused against every set.
class HostSuffixes
{
public:
    explicit HostSuffixes(std::string_view normalHost);

    std::string_view host() const { return m_host; }
    int count() const { return m_count; }
    // Suffix i: 0 is the whole name, count() - 1 the last label.
    std::string_view suffix(int i) const { return m_host.substr(m_offsets[size_t(i)]); }
    std::uint32_t hash(int i) const { return m_hashes[size_t(i)]; }

private:
    // A name of at most 253 characters has at most 127 labels.
    static constexpr size_t maxLabels = 128;

    std::string_view m_host;
    int m_count = 0;
    std::array<std::uint16_t, maxLabels> m_offsets;
    std::array<std::uint32_t, maxLabels> m_hashes;
};

// An open-addressing table of positions of names that its owner keeps elsewhere. Each slot holds
// the name's hash beside its position, so a probe reads a name only when the hashes agree.
class HostIndex
{
public:
    static std::uint32_t hash(std::string_view name);

    std::size_t size() const { return m_count; }
    void reserve(std::size_t count);
    void clear();
    // The caller makes sure no equal name is present.
    void insert(std::uint32_t hash, std::uint32_t position);
    // The position of the name equal to `name`; `nameAt` gives the name at a position.
    template <typename NameAt>
    std::optional<std::uint32_t> find(
        std::string_view name, std::uint32_t hash, const NameAt& nameAt) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.position == 0)
                return std::nullopt;
            if (slot.hash == hash && nameAt(slot.position - 1) == name)
                return slot.position - 1;
        }
    }
    // Starts loading the slot where a hash lands, before a batch of look-ups.
    void prefetch(std::uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t position = 0; // the position + 1; 0 marks an empty slot
    };

    void grow(std::size_t capacity);

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// A set of normal host names. `match` answers the entry that covers a host: the host itself or
// the nearest of its parents in the set.
class DomainSet
{
public:
    DomainSet() = default;
    // The texts that normalise; the others are left out.
    explicit DomainSet(const std::vector<std::string>& texts);

    std::size_t size() const { return m_index.size(); }

    std::optional<std::string> match(std::string_view host) const;
    bool contains(std::string_view host) const { return match(host).has_value(); }
    // The same for a host already taken apart; the answer points into the set.
    std::optional<std::string_view> match(const HostSuffixes& host) const;

private:
    std::string_view nameAt(std::uint32_t offset) const;

    // Each name as one length byte followed by its characters; the index holds offsets.
    std::string m_names;
    HostIndex m_index;
};

// The fixed lists of the decision, as authored.
// Hosts that stay reachable during a prayer-lock window: the service's own web domain (from the
// built-in service origin), then the operating system's connectivity test and update service.
const std::vector<std::string>& alwaysAllowedHostNames();
// Encrypted-DNS services through which a browser would resolve names past the local filter.
const std::vector<std::string>& bypassHostNames();
// Search and video hosts and the host that serves each with safe search forced.
const std::vector<std::pair<std::string, std::string>>& safeSearchHostNames();

const DomainSet& alwaysAllowedHosts();
const DomainSet& bypassHosts();
// The safe-search host for a normal host name (no parent matching); none when it has none.
std::optional<std::string_view> safeSearchTarget(std::string_view normalHost);
