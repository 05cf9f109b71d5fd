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

#if !defined(__GNUC__) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

// The bare lower-case host of a typed site or a queried name ("HTTPS://www.Example.com:8080/p"
// gives "example.com"); none unless it is a name of at least two valid labels.
std::optional<std::string> normaliseHost(std::string_view text);

// A host name together with the hashes of its label suffixes: the name itself, then each parent
// down to the last label. Made once per lookup, on the stack, and reused against every set.
class HostSuffixes
{
public:
    struct Normalise
    {
    };
    static constexpr Normalise normalise{};
    struct AsQueried
    {
    };
    static constexpr AsQueried asQueried{};

    // A name already in normal form.
    explicit HostSuffixes(std::string_view normalHost);
    // The normal form of a text, as normaliseHost gives it but without allocating; isHost() is
    // false when the text has none.
    HostSuffixes(Normalise, std::string_view text);
    // A queried name in normal form without cutting anything down: lower-cased, one leading
    // "www." and the trailing dots dropped. isHost() is false for a name that needs more (a
    // blank, ":" or "/", a letter beyond ASCII), which a typed site would have cut away.
    HostSuffixes(AsQueried, std::string_view name);

    bool isHost() const { return m_count > 0; }
    std::string_view host() const { return std::string_view(m_text.data(), m_length); }
    int count() const { return m_count; }
    // Suffix i: 0 is the whole name, count() - 1 the last label.
    std::string_view suffix(int i) const { return host().substr(m_offsets[size_t(i)]); }
    // HostIndex::hash of suffix i.
    std::uint32_t hash(int i) const { return m_hashes[size_t(i)]; }

private:
    // A normal name has at most 253 characters, so at most 127 labels. The text is handled
    // sixteen characters at a time.
    static constexpr size_t maxLength = 253;
    static constexpr size_t maxLabels = 128;
    static constexpr size_t chunks = (maxLength + 15) / 16;

    bool copyLabels(std::string_view name);
    void hashSuffixes(int count);

    std::array<char, chunks * 16> m_text;
    std::size_t m_length = 0;
    int m_count = 0;
    std::array<std::uint16_t, maxLabels> m_offsets;
    std::array<std::uint32_t, maxLabels> m_hashes;
};

// Memory for tables of many megabytes that are read at random: cache-line aligned, and on Linux
// marked for huge pages, so that a probe does not also miss the address translation cache.
void* allocateTable(std::size_t bytes);
void freeTable(void* table);

template <typename T> struct TableAllocator
{
    using value_type = T;

    TableAllocator() = default;
    template <typename U> TableAllocator(const TableAllocator<U>&) { }

    T* allocate(std::size_t count) { return static_cast<T*>(allocateTable(count * sizeof(T))); }
    void deallocate(T* pointer, std::size_t) { freeTable(pointer); }

    bool operator==(const TableAllocator&) const = default;
};

// An open-addressing table of positions of names that its owner keeps elsewhere. Slots come in
// buckets of one cache line; a name's hash chooses its bucket and a probe runs on from the
// bucket's start, so a look-up mostly reads one line. Each slot holds the name's hash beside its
// position, so a probe reads a name only when the hashes agree.
class HostIndex
{
public:
    // The hash of a name, built from the hashes of its labels so that HostSuffixes can hash
    // every suffix of a name in one pass.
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
        for (std::size_t i = firstSlot(hash);; i = nextSlot(i)) {
            const Slot& slot = m_slots[i];
            if (slot.position == 0)
                return std::nullopt;
            if (slot.hash == hash && nameAt(slot.position - 1) == name)
                return slot.position - 1;
        }
    }
    // Starts loading the bucket where a hash lands, before a batch of look-ups.
    void prefetch(std::uint32_t hash) const
    {
        if (!m_slots.empty()) {
#if defined(__GNUC__) || defined(__clang__)
            __builtin_prefetch(&m_slots[firstSlot(hash)]);
#elif defined(_M_X64) || defined(_M_IX86)
            _mm_prefetch(reinterpret_cast<const char*>(&m_slots[firstSlot(hash)]), _MM_HINT_T0);
#endif
        }
    }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t position = 0; // the position + 1; 0 marks an empty slot
    };
    static constexpr std::size_t bucketSlots = 64 / sizeof(Slot);

    // The hash scaled to the number of buckets rather than masked, so that the table need not
    // be a power of two in size.
    std::size_t firstSlot(std::uint32_t hash) const
    {
        return std::size_t((hash * m_buckets) >> 32) * bucketSlots;
    }
    std::size_t nextSlot(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
    void rebuild(std::size_t buckets);

    std::vector<Slot, TableAllocator<Slot>> m_slots;
    std::uint64_t m_buckets = 0;
    std::size_t m_count = 0;
};

// A set of normal host names. `match` answers the entry that covers a host: the host itself or
// the nearest of its parents in the set.
//
// Built for lists of a million names that the DNS filter consults on every query, where each
// read of memory outside the caches costs far more than the work on the name. The names live in
// the table itself, packed into buckets of one cache line, so that finding a name and checking it
// is one read. The table also marks every parent of a listed name (of two labels or more), so a
// host is looked up from its shortest suffix upwards and the look-up ends at the first suffix
// that is neither listed nor such a parent: a deep subdomain of an unlisted site costs one read.
class DomainSet
{
public:
    DomainSet() = default;
    // The texts that normalise; the others are left out.
    explicit DomainSet(const std::vector<std::string>& texts);

    std::size_t size() const { return m_size; }

    std::optional<std::string> match(std::string_view host) const;
    bool contains(std::string_view host) const { return match(host).has_value(); }
    // The same for a host already taken apart; the answer points into the set.
    std::optional<std::string_view> match(const HostSuffixes& host) const;
    // Starts loading where match will look first, so that other work can go on meanwhile.
    void prefetch(const HostSuffixes& host) const;

private:
    // What a name of the table is: listed, a parent of a listed name, or both.
    enum Role : std::uint8_t { listed = 1, parent = 2 };
    struct Entry
    {
        std::string_view name;
        std::uint8_t roles;
        std::size_t bucket;
        std::size_t at; // of the entry in its bucket
    };
    // Byte 0 holds the number of bytes in use, itself included, and in its top bit whether a
    // name that belongs here went on to a later bucket for want of room. Entries follow.
    struct alignas(64) Bucket
    {
        std::array<std::uint8_t, 64> bytes{1};
    };

    std::size_t home(std::uint32_t hash) const;
    bool mayHold(std::uint32_t hash) const;
    std::optional<Entry> find(std::string_view name, std::uint32_t hash) const;
    void add(std::string_view name, std::uint32_t hash, std::uint8_t roles);
    void place(std::string_view name, std::uint32_t hash, std::uint8_t roles);
    void markParents(const HostSuffixes& name);
    void resize(std::size_t buckets);
    void buildFilter();

    std::vector<Bucket, TableAllocator<Bucket>> m_buckets;
    // Names too long for a bucket, each as a length byte and its characters.
    std::string m_longNames;
    std::size_t m_size = 0;
    std::size_t m_bytes = 0;
    std::size_t m_entries = 0;
    // A Bloom filter of every name kept, a byte a name in blocks of one word: a million names
    // take a megabyte, which mostly stays in the caches, so a host that the set does not cover
    // is mostly answered without reading the table.
    std::vector<std::uint64_t> m_filter;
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
// The same for a host already taken apart.
std::optional<std::string_view> safeSearchTarget(const HostSuffixes& host);
