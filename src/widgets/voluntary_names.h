#pragma once
// The names of prayer kinds in the interface language.

#include "core/json.h"

#include <QString>

#include <optional>
#include <string_view>

// The display name of a prayer kind ({"key": …, "labels": {language: name}}) in the interface
// language: the five obligatory prayers by their own names, else the kind's label for the
// language or English, else the built-in name, else the key with spaces for underscores.
QString voluntaryName(const Json& kind);

// The built-in name of a voluntary prayer kind in "en", "bn" or "ar"; none for a key or a language
// outside the table.
std::optional<QString> builtInVoluntaryName(const QString& language, std::string_view key);
