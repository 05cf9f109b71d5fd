#pragma once
// The people pages' own copy: a fixed table, language ("en", "bn", "ar") → key → text, with the
// same keys in every language. failureText reads its "profileUnavailable" too.

#include <QString>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The table's text of `key` in `language`; none when the table has no such language or key.
std::optional<QString> peopleCopy(const QString& language, std::string_view key);

// The text of `key` in the interface language, else in English, else the key itself, with every
// "{name}" replaced by the value of that name in a first-strong isolate (values are names and
// places from the service), in the order the values are given. Placeholders without a value stay
// as they are.
QString profileText(
    std::string_view key, const std::vector<std::pair<QString, QString>>& values = {});

// The label of a scholar's expertise key in `language` ("en", "bn", "ar"); the key itself when
// the table has no label for it.
QString expertiseLabel(const QString& language, std::string_view key);
