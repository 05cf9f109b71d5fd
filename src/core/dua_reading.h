#pragma once
// Which of a cited dua's renderings a reader sees: the Arabic words lead, followed by one
// translation, chosen by the reader, else in the reader's language, else the first one offered.

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct DuaLanePlan
{
    // "arabic", then the chosen language when there is one.
    QStringList lanes;
    // The translation languages that can be chosen, without repeats, in order of appearance.
    QStringList options;
    // The lane shown large.
    QString lead;
    std::optional<QString> chosen;
};

DuaLanePlan duaLanePlan(const QStringList& languages, const QString& viewerLanguage,
    const std::optional<QString>& chosen);

// One translation of a dua that counts: a text locale and a non-empty text.
struct DuaTranslation
{
    QString locale;
    QString text;
    // Drafted by a machine ("machine_draft" or "machine_translated").
    bool machine = false;
};

// The dua's counted translations in order; a later one of the same locale replaces the earlier
// one in its place.
std::vector<DuaTranslation> duaTranslations(const Json& dua);
