#include "core/protection/domains.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// What a character is to the normal form, and its lower case.
enum class Kind : std::uint8_t {
    invalid,
    label, // a letter of either case, a digit, "_" or "-"
    dot,
    cut, // a blank, ":", "/", "]" or beyond ASCII: the text must be cut down first
};

struct CharacterTable
{
    std::array<Kind, 256> kind{};
    std::array<char, 256> lower{};
};

constexpr CharacterTable characters = [] {
    CharacterTable table;
    for (int c = 0; c < 256; ++c) {
        const bool label = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '_' || c == '-';
        const bool cut
            = c == ' ' || (c >= '\t' && c <= '\r') || c == ':' || c == '/' || c == ']' || c >= 0x80;
        table.kind[size_t(c)] = label ? Kind::label
            : c == '.'                ? Kind::dot
            : cut                     ? Kind::cut
                                      : Kind::invalid;
        table.lower[size_t(c)] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    }
    return table;
}();

// Sixteen characters of a name at once: lower-cased into out, with a bit for each dot and for
// each character that belongs in no label. Reads and writes 16 bytes.
struct ChunkBits
{
    std::uint32_t dots;
    std::uint32_t others;
};

ChunkBits lowerChunk(const char* in, char* out)
{
#ifdef __SSE2__
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Signed comparisons: bytes beyond ASCII are negative and fall in no range.
    const auto within = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(char(low - 1))),
            _mm_cmplt_epi8(bytes, _mm_set1_epi8(char(high + 1))));
    };
    const __m128i lower
        = _mm_or_si128(text, _mm_and_si128(within(text, 'A', 'Z'), _mm_set1_epi8(0x20)));
    const __m128i dot = _mm_cmpeq_epi8(lower, _mm_set1_epi8('.'));
    const __m128i label
        = _mm_or_si128(_mm_or_si128(within(lower, 'a', 'z'), within(lower, '0', '9')),
            _mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('-')),
                _mm_cmpeq_epi8(lower, _mm_set1_epi8('_'))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lower);
    return {std::uint32_t(_mm_movemask_epi8(dot)),
        ~std::uint32_t(_mm_movemask_epi8(_mm_or_si128(label, dot))) & 0xffff};
#else
    ChunkBits bits{0, 0};
    for (int i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        out[i] = characters.lower[c];
        bits.dots |= std::uint32_t(characters.kind[c] == Kind::dot) << i;
        bits.others
            |= std::uint32_t(characters.kind[c] != Kind::dot && characters.kind[c] != Kind::label)
            << i;
    }
    return bits;
#endif
}

// Up to fifteen bytes, in pieces of fixed size that the compiler copies in place.
void copyShort(char* to, const char* from, std::size_t count)
{
    std::size_t at = 0;
    if (count & 8) {
        std::memcpy(to, from, 8);
        at = 8;
    }
    if (count & 4) {
        std::memcpy(to + at, from + at, 4);
        at += 4;
    }
    if (count & 2) {
        std::memcpy(to + at, from + at, 2);
        at += 2;
    }
    if (count & 1)
        to[at] = from[at];
}

// Steps 1 to 4 of the normal form: blanks, a scheme, a path and a port cut off.
std::string_view cutDown(std::string_view host)
{
    while (!host.empty() && isAsciiSpace(static_cast<unsigned char>(host.front())))
        host.remove_prefix(1);
    while (!host.empty() && isAsciiSpace(static_cast<unsigned char>(host.back())))
        host.remove_suffix(1);
    if (const auto scheme = host.find("://"); scheme != std::string_view::npos)
        host.remove_prefix(scheme + 3);
    if (const auto slash = host.find('/'); slash != std::string_view::npos)
        host = host.substr(0, slash);
    if (host.find(']') == std::string_view::npos) {
        if (const auto colon = host.rfind(':'); colon != std::string_view::npos)
            host = host.substr(0, colon);
    }
    return host;
}

// Steps 5 and 6: one leading "www." and every trailing dot dropped.
std::string_view bare(std::string_view host)
{
    if (host.size() > 4 && lowered(host[0]) == 'w' && lowered(host[1]) == 'w'
        && lowered(host[2]) == 'w' && host[3] == '.')
        host.remove_prefix(4);
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    return host;
}

// Hashes of names, built from their labels: each label folded into a word eight characters at a
// time, the words of a suffix's labels combined from the back. They only choose where a name is
// kept (names are always compared whole), so a multiplication a step does.
constexpr std::uint64_t labelMultiplier = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t suffixMultiplier = 0xc2b2ae3d27d4eb4fULL;

// Up to seven characters as the low bytes of a word, read without passing the end.
std::uint64_t tail(const char* text, std::size_t count)
{
    std::uint64_t word = 0;
    int shift = 0;
    if (count & 4) {
        std::uint32_t part;
        std::memcpy(&part, text, 4);
        word = part;
        text += 4;
        shift = 32;
    }
    if (count & 2) {
        std::uint16_t part;
        std::memcpy(&part, text, 2);
        word |= std::uint64_t(part) << shift;
        text += 2;
        shift += 16;
    }
    if (count & 1)
        word |= std::uint64_t(static_cast<unsigned char>(*text)) << shift;
    return word;
}

std::uint64_t labelWord(const char* text, std::size_t length)
{
    std::uint64_t word = length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text + i, 8);
        word = (word ^ chunk) * labelMultiplier;
    }
    if (i < length)
        word = (word ^ tail(text + i, length - i)) * labelMultiplier;
    return word;
}

// The running hash of a suffix with one more label in front.
std::uint64_t withLabel(std::uint64_t running, std::uint64_t label)
{
    return (running ^ label ^ (running >> 29)) * suffixMultiplier;
}

std::uint32_t finished(std::uint64_t running)
{
    return std::uint32_t(running >> 32);
}

} // namespace

std::optional<std::string> normaliseHost(std::string_view text)
{
    const HostSuffixes host(HostSuffixes::normalise, text);
    if (!host.isHost())
        return std::nullopt;
    return std::string(host.host());
}

HostSuffixes::HostSuffixes(std::string_view normalHost)
{
    // A name longer than a normal one is in no set.
    if (normalHost.empty() || normalHost.size() > maxLength)
        return;
    std::memcpy(m_text.data(), normalHost.data(), normalHost.size());
    m_length = normalHost.size();
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= m_length; ++i) {
        if (i < m_length && normalHost[i] != '.')
            continue;
        if (count == int(maxLabels))
            return;
        m_offsets[size_t(count++)] = std::uint16_t(start);
        start = i + 1;
    }
    hashSuffixes(count);
}

HostSuffixes::HostSuffixes(AsQueried, std::string_view name)
{
    copyLabels(bare(name));
}

// DNS queries take the first road: a name that needs no cutting down is lower-cased and checked
// in one pass. Texts as people type them, with a scheme, a port, blanks or letters beyond ASCII,
// are cut down first.
HostSuffixes::HostSuffixes(Normalise, std::string_view text)
{
    if (copyLabels(bare(text)))
        return;
    const bool cut = std::any_of(text.begin(), text.end(),
        [](char c) { return characters.kind[static_cast<unsigned char>(c)] == Kind::cut; });
    if (!cut)
        return;
    const bool ascii = std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        copyLabels(bare(cutDown(text)));
        return;
    }
    // Unicode blanks are trimmed and letters lower-cased by the full case mapping, where a few
    // letters (the Kelvin sign) do become ASCII; whatever is left that is not fails the labels.
    const auto lowerCase
        = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toLower().toStdString();
    copyLabels(bare(cutDown(lowerCase)));
}

// Step 7: lower-cased while each label is checked: 1 to 63 of [a-z0-9_-], no "-" at either end,
// and two labels at least. Anything else, the characters that call for cutting down included,
// fails.
bool HostSuffixes::copyLabels(std::string_view name)
{
    const std::size_t length = name.size();
    if (length == 0 || length > maxLength)
        return false;
    // Sixteen characters at a time; the last few through a copy padded with zeros, so that
    // nothing past the name is read.
    std::array<std::uint32_t, chunks> dots;
    for (std::size_t at = 0; at < length; at += 16) {
        const std::size_t left = length - at;
        ChunkBits bits;
        if (left >= 16) {
            bits = lowerChunk(name.data() + at, m_text.data() + at);
        } else {
            char last[16] = {};
            copyShort(last, name.data() + at, left);
            bits = lowerChunk(last, m_text.data() + at);
        }
        const std::uint32_t inName = left >= 16 ? 0xffff : (std::uint32_t(1) << left) - 1;
        if (bits.others & inName)
            return false;
        dots[at / 16] = bits.dots & inName;
    }

    int count = 0;
    const auto endLabel = [&](std::size_t start, std::size_t end) {
        const std::size_t size = end - start;
        if (size == 0 || size > 63 || m_text[start] == '-' || m_text[end - 1] == '-')
            return false;
        m_offsets[size_t(count++)] = std::uint16_t(start);
        return true;
    };
    std::size_t start = 0;
    for (std::size_t chunk = 0; chunk * 16 < length; ++chunk) {
        for (std::uint32_t bits = dots[chunk]; bits != 0; bits &= bits - 1) {
            const std::size_t dot = chunk * 16 + std::size_t(std::countr_zero(bits));
            if (!endLabel(start, dot))
                return false;
            start = dot + 1;
        }
    }
    if (!endLabel(start, length) || count < 2)
        return false;
    m_length = length;
    hashSuffixes(count);
    return true;
}

// The labels' hashes, then each suffix's hash as the running combination of its labels' from the
// back, so that every suffix is hashed in one pass over the characters.
void HostSuffixes::hashSuffixes(int count)
{
    std::uint64_t running = 0;
    size_t end = m_length;
    for (int i = count; i-- > 0;) {
        const size_t start = m_offsets[size_t(i)];
        running = withLabel(running, labelWord(m_text.data() + start, end - start));
        m_hashes[size_t(i)] = finished(running);
        end = start - 1;
    }
    m_count = count;
}

void* allocateTable(std::size_t bytes)
{
    void* table = ::operator new(bytes, std::align_val_t(64));
#ifdef __linux__
    // The kernel backs the whole 2 MB pages inside the range with huge pages; nothing needs to
    // be aligned for that, and nothing breaks when it declines.
    constexpr std::uintptr_t hugePage = 2 << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(table) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(table) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    return table;
}

void freeTable(void* table)
{
    ::operator delete(table, std::align_val_t(64));
}

std::uint32_t HostIndex::hash(std::string_view name)
{
    // As HostSuffixes hashes a name: label by label from the back.
    std::uint64_t running = 0;
    std::size_t end = name.size();
    while (true) {
        const std::size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
        const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
        running = withLabel(running, labelWord(name.data() + start, end - start));
        if (dot == std::string_view::npos)
            return finished(running);
        end = dot;
    }
}

void HostIndex::reserve(std::size_t count)
{
    // Five eighths full when reserved ahead, at most three quarters as names are added.
    const std::size_t buckets = (count * 8 / 5 + bucketSlots - 1) / bucketSlots;
    if (buckets > m_buckets)
        rebuild(buckets);
}

void HostIndex::clear()
{
    m_slots.clear();
    m_buckets = 0;
    m_count = 0;
}

void HostIndex::insert(std::uint32_t hash, std::uint32_t position)
{
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        rebuild(std::max<std::uint64_t>(2, m_buckets * 2));
    std::size_t i = firstSlot(hash);
    while (m_slots[i].position != 0)
        i = nextSlot(i);
    m_slots[i] = Slot{hash, position + 1};
    ++m_count;
}

void HostIndex::rebuild(std::size_t buckets)
{
    std::vector<Slot, TableAllocator<Slot>> old(buckets * bucketSlots);
    old.swap(m_slots);
    m_buckets = buckets;
    for (const Slot& slot : old) {
        if (slot.position == 0)
            continue;
        std::size_t i = firstSlot(slot.hash);
        while (m_slots[i].position != 0)
            i = nextSlot(i);
        m_slots[i] = slot;
    }
}

namespace {

// A bucket's entries: a name of up to 61 characters as its length, its roles and its characters;
// a longer one as longMark, its roles, its length and its offset in the long names.
constexpr std::uint8_t overflowed = 0x80;
constexpr std::uint8_t usedMask = 0x7f;
constexpr std::uint8_t longMark = 0xff;
constexpr std::size_t bucketBytes = 64;
constexpr std::size_t longestInBucket = bucketBytes - 3;
constexpr std::size_t longEntryBytes = 7;

std::size_t entryBytes(std::string_view name)
{
    return name.size() <= longestInBucket ? 2 + name.size() : longEntryBytes;
}

// Every entry of a table's buckets, as its name and roles.
template <typename Buckets, typename Visit>
void eachEntry(const Buckets& buckets, const std::string& longNames, const Visit& visit)
{
    for (const auto& bucket : buckets) {
        const auto& bytes = bucket.bytes;
        const std::size_t used = bytes[0] & usedMask;
        for (std::size_t at = 1; at < used;) {
            std::string_view name;
            if (bytes[at] == longMark) {
                std::uint32_t offset;
                std::memcpy(&offset, &bytes[at + 3], 4);
                name = std::string_view(longNames.data() + offset + 1, bytes[at + 2]);
            } else {
                name = std::string_view(reinterpret_cast<const char*>(&bytes[at + 2]), bytes[at]);
            }
            visit(name, bytes[at + 1]);
            at += entryBytes(name);
        }
    }
}

// The filter's word and bits of a name's hash: three bits of a word, the word chosen by the
// upper half of the hash spread by a multiplication, the bits by its lower bits.
struct FilterBits
{
    std::size_t word;
    std::uint64_t bits;
};

FilterBits filterBits(std::uint32_t hash, std::size_t words)
{
    const std::uint64_t spread = hash * 0x9e3779b97f4a7c15ULL;
    const std::uint64_t one = 1;
    return {std::size_t(((spread >> 32) * words) >> 32),
        one << (spread & 63) | one << (spread >> 6 & 63) | one << (spread >> 12 & 63)};
}

// The share of the buckets' bytes that names take when a set is built, and beyond which it
// grows: fuller buckets overflow into the next more often, which a look-up then reads too.
constexpr double targetFill = 0.7;
constexpr double maximumFill = 0.8;

} // namespace

DomainSet::DomainSet(const std::vector<std::string>& texts)
{
    std::size_t expected = 0;
    for (const auto& text : texts)
        expected += 2 + std::min(text.size(), longestInBucket);
    m_buckets.resize(std::max<std::size_t>(
        1, std::size_t(double(expected) / (targetFill * (bucketBytes - 1))) + 1));
    for (const auto& text : texts) {
        const HostSuffixes host(HostSuffixes::normalise, text);
        if (!host.isHost())
            continue;
        // Offsets of long names are 32 bits wide; a list beyond 4 GB of them is cut short
        // rather than wrapped.
        if (m_longNames.size() + host.host().size() >= std::numeric_limits<std::uint32_t>::max())
            break;
        if (const auto present = find(host.host(), host.hash(0))) {
            if (present->roles & listed)
                continue;
            m_buckets[present->bucket].bytes[present->at + 1] |= listed;
        } else {
            add(host.host(), host.hash(0), listed);
        }
        ++m_size;
        markParents(host);
    }
    // Lists of many texts that do not normalise leave the table emptier than planned.
    if (double(m_bytes) < 0.6 * targetFill * double(m_buckets.size() * (bucketBytes - 1)))
        resize(std::size_t(double(m_bytes) / (targetFill * (bucketBytes - 1))) + 1);
    buildFilter();
}

void DomainSet::buildFilter()
{
    m_filter.assign((m_entries + 7) / 8 + 1, 0);
    eachEntry(m_buckets, m_longNames, [this](std::string_view name, std::uint8_t) {
        const auto [word, bits] = filterBits(HostIndex::hash(name), m_filter.size());
        m_filter[word] |= bits;
    });
}

bool DomainSet::mayHold(std::uint32_t hash) const
{
    const auto [word, bits] = filterBits(hash, m_filter.size());
    return (m_filter[word] & bits) == bits;
}

// Every parent of two labels or more, from the nearest: one already marked has its own parents
// marked too.
void DomainSet::markParents(const HostSuffixes& name)
{
    for (int i = 1; i + 1 < name.count(); ++i) {
        const auto present = find(name.suffix(i), name.hash(i));
        if (!present) {
            add(name.suffix(i), name.hash(i), parent);
            continue;
        }
        if (present->roles & parent)
            return;
        m_buckets[present->bucket].bytes[present->at + 1] |= parent;
    }
}

std::size_t DomainSet::home(std::uint32_t hash) const
{
    return std::size_t((std::uint64_t(hash) * m_buckets.size()) >> 32);
}

std::optional<DomainSet::Entry> DomainSet::find(std::string_view name, std::uint32_t hash) const
{
    if (m_buckets.empty())
        return std::nullopt;
    for (std::size_t b = home(hash);; b = b + 1 == m_buckets.size() ? 0 : b + 1) {
        const auto& bytes = m_buckets[b].bytes;
        const std::size_t used = bytes[0] & usedMask;
        for (std::size_t at = 1; at < used;) {
            const std::uint8_t length = bytes[at];
            if (length == longMark) {
                if (bytes[at + 2] == name.size()) {
                    std::uint32_t offset;
                    std::memcpy(&offset, &bytes[at + 3], 4);
                    const std::string_view entry(m_longNames.data() + offset + 1, bytes[at + 2]);
                    if (entry == name)
                        return Entry{entry, bytes[at + 1], b, at};
                }
                at += longEntryBytes;
                continue;
            }
            if (length == name.size()
                && std::memcmp(&bytes[at + 2], name.data(), name.size()) == 0) {
                return Entry{
                    std::string_view(reinterpret_cast<const char*>(&bytes[at + 2]), length),
                    bytes[at + 1], b, at};
            }
            at += 2 + length;
        }
        if (!(bytes[0] & overflowed))
            return std::nullopt;
    }
}

void DomainSet::add(std::string_view name, std::uint32_t hash, std::uint8_t roles)
{
    const std::size_t bytes = entryBytes(name);
    if (double(m_bytes + bytes) > maximumFill * double(m_buckets.size() * (bucketBytes - 1)))
        resize(m_buckets.size() * 3 / 2 + 1);
    place(name, hash, roles);
    m_bytes += bytes;
    ++m_entries;
}

void DomainSet::place(std::string_view name, std::uint32_t hash, std::uint8_t roles)
{
    const std::size_t size = entryBytes(name);
    for (std::size_t b = home(hash);; b = b + 1 == m_buckets.size() ? 0 : b + 1) {
        auto& bytes = m_buckets[b].bytes;
        const std::size_t used = bytes[0] & usedMask;
        if (used + size > bucketBytes) {
            bytes[0] |= overflowed;
            continue;
        }
        if (name.size() <= longestInBucket) {
            bytes[used] = std::uint8_t(name.size());
            bytes[used + 1] = roles;
            std::memcpy(&bytes[used + 2], name.data(), name.size());
        } else {
            const auto offset = std::uint32_t(m_longNames.size());
            m_longNames.push_back(char(name.size()));
            m_longNames.append(name);
            bytes[used] = longMark;
            bytes[used + 1] = roles;
            bytes[used + 2] = std::uint8_t(name.size());
            std::memcpy(&bytes[used + 3], &offset, 4);
        }
        bytes[0] = std::uint8_t((bytes[0] & overflowed) | (used + size));
        return;
    }
}

void DomainSet::resize(std::size_t buckets)
{
    std::vector<Bucket, TableAllocator<Bucket>> old(std::max<std::size_t>(buckets, 1));
    old.swap(m_buckets);
    std::string oldLongNames;
    oldLongNames.swap(m_longNames);
    eachEntry(old, oldLongNames, [this](std::string_view name, std::uint8_t roles) {
        place(name, HostIndex::hash(name), roles);
    });
}

std::optional<std::string> DomainSet::match(std::string_view host) const
{
    if (const auto found = match(HostSuffixes(HostSuffixes::normalise, host)))
        return std::string(*found);
    return std::nullopt;
}

// Where the look-up starts: the shortest suffix of two labels. Most end there; where it is a
// parent, it is usually one that every look-up passes (a country's "co.uk"), already at hand.
void DomainSet::prefetch(const HostSuffixes& host) const
{
    if (m_size == 0 || host.count() < 2)
        return;
    // The filter's word and the buckets together, so that a listed host waits for one read of
    // memory, not two; the bucket is read in vain for most hosts that are not listed, but
    // nothing waits for it then. With the next bucket, where a full one sends its names.
    const std::uint32_t hash = host.hash(host.count() - 2);
    __builtin_prefetch(&m_filter[filterBits(hash, m_filter.size()).word]);
    const std::size_t bucket = home(hash);
    __builtin_prefetch(&m_buckets[bucket]);
    __builtin_prefetch(&m_buckets[bucket + 1 == m_buckets.size() ? 0 : bucket + 1]);
}

std::optional<std::string_view> DomainSet::match(const HostSuffixes& host) const
{
    if (m_size == 0 || host.count() < 2)
        return std::nullopt;
    // From the shortest suffix of two labels upwards; a suffix that is no parent of a listed
    // name ends the search, as nothing beneath it is listed.
    std::optional<std::string_view> found;
    for (int i = host.count() - 2; i >= 0; --i) {
        if (!mayHold(host.hash(i)))
            break;
        const auto entry = find(host.suffix(i), host.hash(i));
        if (!entry)
            break;
        if (entry->roles & listed)
            found = entry->name;
        if (!(entry->roles & parent))
            break;
    }
    return found;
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

namespace {

// The safe-search map by normal host: "www." names fall together with their bare names, the
// first entry of a host counting. Looked up by the whole name's hash, which the decision holds.
class SafeSearchTable
{
public:
    SafeSearchTable()
    {
        for (const auto& [host, target] : safeSearchHostNames()) {
            const HostSuffixes key(HostSuffixes::normalise, host);
            if (!key.isHost() || find(key.host(), key.hash(0)))
                continue;
            m_index.insert(key.hash(0), std::uint32_t(m_entries.size()));
            m_entries.emplace_back(key.host(), target);
        }
    }

    std::optional<std::string_view> find(std::string_view host, std::uint32_t hash) const
    {
        const auto position = m_index.find(host, hash,
            [this](std::uint32_t at) -> std::string_view { return m_entries[at].first; });
        if (!position)
            return std::nullopt;
        return std::string_view(m_entries[*position].second);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
    HostIndex m_index;
};

const SafeSearchTable& safeSearchTable()
{
    static const SafeSearchTable table;
    return table;
}

} // namespace

std::optional<std::string_view> safeSearchTarget(std::string_view normalHost)
{
    return safeSearchTable().find(normalHost, HostIndex::hash(normalHost));
}

std::optional<std::string_view> safeSearchTarget(const HostSuffixes& host)
{
    return safeSearchTable().find(host.host(), host.hash(0));
}
