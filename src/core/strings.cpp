/*
 * Finds interface texts by their English wording and holds the language of the process. A lookup
 * goes from tr through translate and translateUtf8 to translateIn, which tries the tables in turn.
 * A miss shows in the returned view still pointing at the caller's own bytes, and is noted when
 * recording is on. Counted texts take the same lookup, then a cached message formatter. The
 * language, the missed texts and the formatters each have their own mutex.
 */
#include "core/strings.h"

#include "core/feed_copy.h"
#include "core/missed_texts.h"
#include "core/number_format.h"
#include "core/strings_tables.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct InterfaceLanguage
{
    std::mutex mutex;
    QString code = QStringLiteral("en");
};

InterfaceLanguage& currentLanguage()
{
    // Built at first use, so a caller during static initialisation finds it ready.
    static InterfaceLanguage language;
    return language;
}

// The rendering that `table` holds for `english`, or none.
const TranslationEntry* find(const TranslationTable& table, std::string_view english)
{
    // byKey holds positions, not entries, so the comparison goes through entries. The search gives
    // the first key not less than the wanted one, which may be a different text: hence the
    // equality test below.
    const auto position = std::lower_bound(table.byKey.begin(), table.byKey.end(), english,
        [&](std::uint16_t index, std::string_view key) {
            return table.entries[index].english < key;
        });
    if (position == table.byKey.end() || table.entries[*position].english != english)
        return nullptr;
    return &table.entries[*position];
}

struct MissedRecord
{
    // Atomic, so that a lookup with recording off costs one load and no lock.
    std::atomic<bool> on = false;
    std::mutex mutex;
    QSet<QString> seen;
    std::vector<MissedText> texts;
};

MissedRecord& missedRecord()
{
    static MissedRecord record;
    return record;
}

} // namespace

// Turning it off keeps what was gathered until takeMissedTexts collects it.
void recordMissedTexts(bool on)
{
    missedRecord().on.store(on, std::memory_order_relaxed);
}

void noteMissedText(std::string_view source, std::string_view language, const QString& text)
{
    MissedRecord& record = missedRecord();
    if (!record.on.load(std::memory_order_relaxed))
        return;
    MissedText missed{QString::fromUtf8(source.data(), qsizetype(source.size())),
        QString::fromUtf8(language.data(), qsizetype(language.size())), text};
    // The separator keeps the parts apart: without it "ab" with "c" and "a" with "bc" would count
    // as one.
    const QString identity = missed.source + QChar(0x1F) + missed.language + QChar(0x1F) + text;
    std::lock_guard lock(record.mutex);
    if (record.seen.contains(identity))
        return;
    record.seen.insert(identity);
    record.texts.push_back(std::move(missed));
}

std::vector<MissedText> takeMissedTexts()
{
    MissedRecord& record = missedRecord();
    std::lock_guard lock(record.mutex);
    // Forgotten along with the texts, so a text missed again later is reported again.
    record.seen.clear();
    return std::exchange(record.texts, {});
}

std::string_view translateIn(
    std::span<const TranslationTable> tables, std::string_view english, std::string_view language)
{
    // The column is chosen once, before the tables are searched; any language but these two gets
    // the English back.
    std::string_view TranslationEntry::*column = nullptr;
    if (language == "bn")
        column = &TranslationEntry::bengali;
    else if (language == "ar")
        column = &TranslationEntry::arabic;
    else
        return english;

    for (const TranslationTable& table : tables) {
        const TranslationEntry* entry = find(table, english);
        if (!entry)
            continue;
        const std::string_view rendering = entry->*column;
        // An empty rendering of a non-empty text is one not authored yet: it reads as absent.
        if (!rendering.empty() || english.empty())
            return rendering;
    }
    return english;
}

QString interfaceLanguage()
{
    InterfaceLanguage& language = currentLanguage();
    std::lock_guard lock(language.mutex);
    return language.code;
}

void setInterfaceLanguage(const QString& code)
{
    InterfaceLanguage& language = currentLanguage();
    std::lock_guard lock(language.mutex);
    language.code = code;
}

std::string_view translateUtf8(std::string_view english, std::string_view language)
{
    const std::string_view rendering = translateIn(interfaceTables(), english, language);
    // Compares addresses, not contents: a rendering spelled like the English is still a
    // translation, not a miss.
    if (rendering.data() == english.data() && !english.empty()
        && (language == "bn" || language == "ar"))
        noteMissedText("tr", language, QString::fromUtf8(english.data(), qsizetype(english.size())));
    return rendering;
}

QString translate(const QString& english, const QString& language)
{
    if (language != QLatin1String("bn") && language != QLatin1String("ar"))
        return english;
    // Must live as long as rendering, which points into it after a miss.
    const QByteArray key = english.toUtf8();
    const std::string_view rendering = translateUtf8(
        std::string_view(key.constData(), size_t(key.size())), language.toLatin1().toStdString());
    // On a miss the caller's string goes back as it is, without presentedText.
    if (rendering.data() == key.constData())
        return english;
    return presentedText(QString::fromUtf8(rendering.data(), qsizetype(rendering.size())), language);
}

QString tr(const QString& english)
{
    return translate(english, interfaceLanguage());
}

QString isolated(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

QString translateCount(const QString& english, std::int64_t count, const QString& language)
{
    // Prepared once per language and text, like the catalogue's formatters.
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const MessageFormatter>> formatters;
    const QString identity = language + QChar(0x1F) + english;
    std::shared_ptr<const MessageFormatter> formatter;
    {
        // Held while a formatter is built, so two threads do not build the same one. translate may
        // take the missed-text lock meanwhile, which is harmless because noteMissedText never
        // calls back here.
        std::lock_guard lock(mutex);
        auto& slot = formatters[identity];
        if (!slot)
            slot = std::make_shared<const MessageFormatter>(
                translate(english, language).toStdString(), language.toStdString());
        // The copied pointer lets the formatting run after the lock is released.
        formatter = slot;
    }
    return formatter->format(Json{{"count", count}});
}

QString trCount(const QString& english, std::int64_t count)
{
    return translateCount(english, count, interfaceLanguage());
}
