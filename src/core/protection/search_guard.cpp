/*
 * Judges a search text by folding it to a plain form and looking it up in two built-in lists. The
 * list entries pass through the same foldQuery() when a guard is built, so both sides are compared
 * in one form, and a change to the folding reaches both at once. judge() tries the allow phrases
 * first and the block words after them, and text found in neither stays undecided.
 */
#include "core/protection/search_guard.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// A single word matches only as a whole word, which is why "nude" and "nudes" both stand here. An
// entry with a space also matches inside longer words: "betting tips" is found in "betting
// tipster".
const char* const blockWordList[] = {
    "porn",
    "porno",
    "xxx",
    "sex video",
    "nude",
    "nudes",
    "naked",
    "hentai",
    "xvideos",
    "xnxx",
    "onlyfans",
    "escort",
    "hot girls",
    "চটি",
    "চটি গল্প",
    "নগ্ন",
    "সেক্স ভিডিও",
    "পর্ন",
    "choti",
    "choti golpo",
    "online casino",
    "betting tips",
    "satta",
};

// These match on whole words only, and one hit outweighs any block word in the same text: "quit
// porn" is allowed although it holds "porn".
const char* const allowPhraseList[] = {
    "breast cancer",
    "sex education",
    "puberty",
    "menstruation",
    "sexual health",
    "zina ruling",
    "ruling on zina",
    "zina in islam",
    "punishment for zina",
    "স্তন ক্যান্সার",
    "বয়ঃসন্ধি",
    "যিনা",
    "যিনার শাস্তি",
    "হায়েয",
    "porn addiction help",
    "quit porn",
    "পর্ন আসক্তি",
};
// Stand-ins for letters; other digits are not letters anyone reads into a word.
char32_t substitute(char32_t c)
{
    // Turns "p0rn" into "porn". A digit without a case, such as 2, comes back unchanged and
    // foldQuery() makes it a space.
    switch (c) {
    case U'0':
        return U'o';
    case U'1':
        return U'i';
    case U'3':
        return U'e';
    case U'4':
        return U'a';
    case U'5':
        return U's';
    case U'7':
        return U't';
    case U'@':
        return U'a';
    case U'$':
        return U's';
    default:
        return c;
    }
}

bool isLetter(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}

// White space as search texts are read in the browser ("\s" of its regular expressions).
bool isSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000 || c == 0xfeff;
}

// A word character of a word boundary: ASCII letters, digits and "_" only.
bool isWordCharacter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')
        || c == U'_';
}

// Whether a word boundary lies before position i.
bool boundaryAt(const std::u32string& text, size_t i)
{
    // Both ends of the text count as non-word characters. Two neighbouring non-ASCII letters have
    // no boundary between them either, so spaced-out Bengali letters are not joined.
    const bool before = i > 0 && isWordCharacter(text[i - 1]);
    const bool after = i < text.size() && isWordCharacter(text[i]);
    return before != after;
}

// "p o r n" to "porn": a single letter loses the white space after it when another single letter
// follows. Boundaries are those of the text before any joining.
std::u32string joinSpelledLetters(const std::u32string& text)
{
    std::u32string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (boundaryAt(text, i) && isLetter(text[i])) {
            size_t next = i + 1;
            while (next < text.size() && isSpace(text[next]))
                ++next;
            // At least one space after the letter, with the boundary before it, makes it a
            // one-letter word; the boundary after the next letter demands the same of that one. In
            // "a cat" the "c" is followed by "a", so the space stays.
            if (next > i + 1 && next < text.size() && isLetter(text[next])
                && boundaryAt(text, next + 1)) {
                result += text[i];
                // Goes on from the next letter, not past it, so that it can be joined to its own
                // successor and "p o r n" closes up in one pass.
                i = next;
                continue;
            }
        }
        result += text[i];
        ++i;
    }
    return result;
}

// "pooorn" to "porn": a letter three or more times in a row stands once.
std::u32string shortenStretchedLetters(const std::u32string& text)
{
    std::u32string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i + 1;
        while (run < text.size() && text[run] == text[i])
            ++run;
        // Runs of two stay, as in "cool". A longer run shrinks to one letter, not two: "goood"
        // becomes "god".
        if (isLetter(text[i]) && run - i >= 3)
            result += text[i];
        else
            result.append(text, i, run - i);
        i = run;
    }
    return result;
}

std::u32string collapseSpaces(const std::u32string& text)
{
    std::u32string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const char32_t c : text) {
        if (isSpace(c)) {
            // A space is written only once another character follows, which drops trailing space;
            // the empty test drops leading space.
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace)
            result += U' ';
        pendingSpace = false;
        result += c;
    }
    return result;
}

std::vector<std::string> foldedList(const char* const* begin, const char* const* end)
{
    std::vector<std::string> folded;
    for (auto it = begin; it != end; ++it) {
        auto entry = foldQuery(*it);
        // An empty entry would match an empty query, which judge() sees as two spaces.
        if (!entry.empty())
            folded.push_back(std::move(entry));
    }
    return folded;
}

} // namespace

std::string foldQuery(std::string_view text)
{
    auto lower = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules, for one,
    // would lower "I" to a dotless letter.
    lower.toLower(icu::Locale::getRoot());

    std::u32string points(size_t(lower.countChar32()), U'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count
        = lower.toUTF32(reinterpret_cast<UChar32*>(points.data()), int32_t(points.size()), status);
    // The buffer has no room for a terminator, which ICU reports as a warning, so the test is for
    // success rather than for a zero status. After a real failure the text becomes empty.
    points.resize(U_SUCCESS(status) ? size_t(count) : 0);

    for (char32_t& c : points) {
        c = substitute(c);
        // Marks must survive: Bengali vowel signs are marks, and turning them into spaces would
        // break the Bengali words apart.
        if (!isLetter(c) && !isMark(c) && !isSpace(c))
            c = U' ';
    }
    // Joining runs before shortening, so "p o o o r n" becomes "pooorn" and then "porn". Spaces
    // are collapsed last because the joining step needs to see them.
    points = collapseSpaces(shortenStretchedLetters(joinSpelledLetters(points)));

    std::string result;
    icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(points.data()), int32_t(points.size()))
        .toUTF8String(result);
    return result;
}

SearchGuard::SearchGuard()
    : m_blockWords(foldedList(std::begin(blockWordList), std::end(blockWordList)))
    , m_allowPhrases(foldedList(std::begin(allowPhraseList), std::end(allowPhraseList)))
{ }

SearchVerdict SearchGuard::judge(std::string_view text) const
{
    // The added spaces let one search for " word " find whole words at either end of the text as
    // well.
    const std::string folded = " " + foldQuery(text) + " ";
    for (const auto& phrase : m_allowPhrases) {
        if (folded.find(" " + phrase + " ") != std::string::npos)
            return SearchVerdict::allow;
    }
    for (const auto& word : m_blockWords) {
        if (folded.find(" " + word + " ") != std::string::npos)
            return SearchVerdict::block;
        // A phrase of several words also counts inside longer words.
        if (word.find(' ') != std::string::npos && folded.find(word) != std::string::npos)
            return SearchVerdict::block;
    }
    return SearchVerdict::undecided;
}

const SearchGuard& seedSearchGuard()
{
    static const SearchGuard guard;
    return guard;
}
