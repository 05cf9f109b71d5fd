#pragma once
// What the protection decides for one host name: allow it, block it (and why), or answer it with
// another host that serves the same site with safe search forced.

#include <optional>
#include <string>

enum class BlockReason {
    prayer,   // a prayer-lock window is active
    category, // a category's host list matched
    own,      // one of the user's own sites matched
    bypass,   // an encrypted-DNS host while a managed category is on
};

struct Decision
{
    bool blocked = false;
    std::optional<BlockReason> reason;
    // The window's prayer key, "secure_dns", the category key or the site's host.
    std::optional<std::string> detail;
    // The safe-search host to answer with instead.
    std::optional<std::string> redirect;

    static Decision allow() { return {}; }
    static Decision block(BlockReason reason, std::string detail)
    {
        return {true, reason, std::move(detail), std::nullopt};
    }
    static Decision redirectTo(std::string host) { return {false, std::nullopt, std::nullopt, std::move(host)}; }

    bool operator==(const Decision&) const = default;
};
