#pragma once
// The message catalogue: texts under dotted keys ("common.post.replyCount") in English, Bengali
// and Arabic, written as message patterns with {name} placeholders and plural and select blocks.
// Texts with counts and choices go through ft(); plain English interface texts go through tr().

#include "core/json.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// One message pattern prepared for one language: formats it with that language's plural rules
// and decimal number format (its digits and grouping). A missing argument renders as
// "Undefined parameter - <name>", a plural argument that is not a number as
// "Invalid parameter - <name>"; the rest of the text is formatted as usual. A pattern that does
// not parse comes back as written.
class MessageFormatter
{
public:
    MessageFormatter(std::string_view pattern, std::string_view language);
    ~MessageFormatter();
    MessageFormatter(const MessageFormatter&) = delete;
    MessageFormatter& operator=(const MessageFormatter&) = delete;

    // `arguments` maps argument names to numbers or texts.
    QString format(const Json& arguments) const;
    bool isValid() const;

private:
    struct Impl;
    std::unique_ptr<const Impl> m_impl;
};

// The text of `key` in `language`, else in English, formatted with `arguments`; the empty text
// when no table holds the key. Formatters are made once per language and key and kept for the
// life of the process (UI thread only).
QString feedCopy(
    std::string_view language, std::string_view key, const Json& arguments = Json::object());

// feedCopy() in the interface language.
QString ft(std::string_view key, const Json& arguments = Json::object());

// The catalogue's keys in their stored order.
const std::vector<std::string_view>& catalogueKeys();

// How many formatters the process has made so far.
std::size_t feedCopyFormatterCount();
