#pragma once
// The search guard: judges a search text against a list of block words and a list of allow
// phrases, after folding away the usual disguises (digits for letters, spaced-out and stretched
// letters, punctuation).

#include <string>
#include <string_view>
#include <vector>

enum class SearchVerdict {
    allow, // holds an allow phrase (these win over block words)
    block, // holds a block word
    undecided, // the lists do not know it
};

// Lower-cased, common digit and symbol stand-ins turned into letters, everything but letters,
// marks and white space turned into spaces, spelled-out and stretched letters joined, and white
// space collapsed and trimmed. UTF-8 in and out.
std::string foldQuery(std::string_view text);

class SearchGuard
{
public:
    // A guard over the built-in word lists.
    SearchGuard();

    const std::vector<std::string>& blockWords() const { return m_blockWords; }
    const std::vector<std::string>& allowPhrases() const { return m_allowPhrases; }

    SearchVerdict judge(std::string_view text) const;

private:
    std::vector<std::string> m_blockWords;
    std::vector<std::string> m_allowPhrases;
};

// The application's one guard, made on first use.
const SearchGuard& seedSearchGuard();
