/*
 * Builds the content of one post as a column of widgets from its JSON record. The constructor
 * first settles the skin, the card settings and who shows the written body, since a milestone
 * picture or a dua artwork can carry it as a caption. It then adds the body, the parts that belong
 * to the post's kind, the attached references and last the source lines. The free functions above
 * it read the record without changing it and give texts, settings or finished panels. Missing
 * values mostly fall back to an empty text, a zero or a general sentence, so an incomplete record
 * still gives a column.
 */
#include "widgets/post_content.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/instant.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/content_panel.h"
#include "widgets/dua_citation.h"
#include "widgets/governed_text.h"
#include "widgets/salah_share_card.h"
#include "widgets/scripture_citation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Post kinds that may show a milestone. shownMilestone also asks for a worship card with something
// in it.
constexpr std::array<std::string_view, 6> milestoneKinds{"salah_milestone", "quran_milestone",
    "ramadan_milestone", "learning_completion", "family_achievement", "hajj_update"};
// Milestones drawn as a picture card when their date can be read; the others are told in a
// sentence on a panel.
constexpr std::array<std::string_view, 7> prayerMilestones{"milestone.prayer_kept",
    "milestone.prayer_in_congregation", "milestone.prayer_at_mosque",
    "milestone.all_five_in_congregation", "milestone.day_in_congregation",
    "milestone.day_prayers_kept", "milestone.voluntary_prayer_kept"};

// N comes from the array itself, so lists of different lengths share this search. No list holds an
// empty entry, so the empty key that stands for a missing value matches nothing.
template <size_t N> bool among(const std::array<std::string_view, N>& list, const std::string& key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

// Gives an empty text where stringAt finds no string, so callers need no check of their own.
QString text(const Json& map, std::string_view key)
{
    return qstr(stringAt(map, key).value_or(""));
}

// A value that is not a whole number from 0 up counts as 0, as a missing one does.
std::int64_t number(const Json& parameters, std::string_view key)
{
    constexpr std::int64_t none = 0;
    return integerAt(parameters, key, none).value_or(0);
}

// Both conditions count: a post of a milestone kind whose worship card is empty shows neither the
// picture nor the sentence panel.
bool shownMilestone(const Json& post)
{
    return among(milestoneKinds, stringAt(post, "kind").value_or(""))
        && !object(valueAt(post, "worship_card")).empty();
}

// Chooses between the two forms of a milestone. When true, the constructor makes a SalahShareCard
// that carries the body as its caption; when false for a shown milestone, the body stands as
// ordinary text above the sentence panel.
bool pictureMilestone(const Json& post)
{
    if (!shownMilestone(post))
        return false;
    const Json card = object(valueAt(post, "worship_card"));
    if (!among(prayerMilestones, textOf(valueAt(card, "milestone_key"))))
        return false;
    // The picture needs a date that parses. Without one the post falls back to the sentence panel,
    // which prints achieved_on as it stands, or leaves it out if it is not a string.
    const std::string day = textOf(valueAt(card, "achieved_on"));
    return parseIsoDateTime(day).has_value();
}

// True when the card asks for a dua artwork and at least one available reference brings one. The
// constructor then keeps the body out of the column, and addReferences hands it to the dua
// citations instead, so both must work from this same answer.
bool captionOnArtwork(const Json& post, const Json& card)
{
    if (stringAt(card, "kind") != "dua_artwork")
        return false;
    const Json references = objects(valueAt(post, "references"));
    return std::any_of(references.begin(), references.end(), [](const Json& reference) {
        return flagSet(reference, "available") && valueAt(reference, "dua_artwork").is_object();
    });
}

QWidget* noticePanel(std::string_view key)
{
    auto* panel = new ContentPanel({panelText(ft(key))}, false, QStringLiteral("plain"));
    panel->setObjectName(QStringLiteral("post-notice"));
    // Every notice has the same object name; this property tells which message it holds, whatever
    // the interface language.
    panel->setProperty("key", qstr(key));
    return panel;
}

// A code other than these three, or none at all, gets the general sentence: an empty optional
// equals no string, so it passes each test.
QString reasonText(const Json& reference)
{
    const std::optional<std::string> reason = stringAt(reference, "reason_code");
    if (reason == "review_revoked")
        return ft("common.referenceWithdrawnReviewRevoked");
    if (reason == "not_found")
        return ft("common.referenceWithdrawnMissing");
    if (reason == "quran_not_imported")
        return ft("common.referenceQuranNotImported");
    return ft("common.referenceWithdrawn");
}

// Absent values as the empty text, others in their text form.
QString shown(const Json& map, std::string_view key)
{
    const Json& value = valueAt(map, key);
    return value.is_null() ? QString() : qstr(textOf(value));
}

QString surahName(std::int64_t surah)
{
    // Surah 2 asks the catalogue for "common.milestone.surah.2"; if the answer is empty, the
    // number "2" stands in for the name.
    const QString name = ft("common.milestone.surah." + std::to_string(surah));
    return name.isEmpty() ? QString::number(surah) : name;
}

} // namespace

QLabel* writtenBodyText(
    const QString& body, std::optional<int> size, const QString& key, bool centred)
{
    // Lines of written words stand this many times the type size apart.
    constexpr double bodyLineHeight = 1.6;
    auto* label = new SpacedText(bodyLineHeight, true);
    dressPanelText(label, size, QFont::Normal, PanelTone::ink, true);
    // Here `key` is the label's object name, not a catalogue key.
    label->setObjectName(key);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignVCenter);
    // Rich text only for the line height: the words as written stay readable as the label's
    // "plainText". Written words read in their own direction, whatever the interface language,
    // each paragraph in its own.
    label->setWrittenWords(body);
    return label;
}

// Settles the skin from three places in turn: the post's own card, the display template, then
// "plain". A dua artwork never looks at the template: it takes its own skin as given, else
// "emerald".
QString resolvedSkin(const Json& post)
{
    const Json& ayahCard = valueAt(post, "ayah_card");
    const Json& skin = valueAt(ayahCard, "skin");
    if (stringAt(ayahCard, "kind") == "dua_artwork")
        return skin.is_null() ? QStringLiteral("emerald") : qstr(textOf(skin));
    // On other cards "plain" counts as no choice, so the template can still dress them: a card
    // skin of "plain" with a card_skin of "emerald" gives "emerald".
    if (!skin.is_null() && skin != Json("plain"))
        return qstr(textOf(skin));
    const Json& cardSkin = valueAt(valueAt(post, "display_template"), "card_skin");
    return cardSkin.is_null() ? QStringLiteral("plain") : qstr(textOf(cardSkin));
}

// Merges the display template into a copy of the post's card, so that the citations and the
// constructor read one set of settings. The skin is always written, even where the post has no
// card.
Json cardSettings(const Json& post)
{
    Json card = object(valueAt(post, "ayah_card"));
    const Json& design = valueAt(post, "display_template");
    card["skin"] = utf8(resolvedSkin(post));
    // The template's parts replace the card's own, while its centred layout below gives way to an
    // alignment the card already has.
    if (valueAt(design, "parts").is_array())
        card["parts"] = valueAt(design, "parts");
    if (stringAt(design, "layout") == "centered" && valueAt(card, "align").is_null())
        card["align"] = "center";
    return card;
}

// Tries the table of simple sentences first, then the milestones that need a choice or a composed
// argument, and ends with a general sentence for a key it does not know.
QString milestoneText(const Json& worshipCard)
{
    const std::string key = textOf(valueAt(worshipCard, "milestone_key"));
    const Json parameters = object(valueAt(worshipCard, "parameters"));
    struct Plain
    {
        std::string_view milestone;
        std::string_view catalogue;
        std::string_view parameter;
    };
    // An empty parameter marks a sentence without a number. Two milestones may share one sentence,
    // as the streak and the consistency days do.
    static constexpr Plain plain[] = {
        {"milestone.tarawih_completed", "common.milestone.tarawihCompleted", ""},
        {"milestone.ramadan_completed", "common.milestone.ramadanCompleted", ""},
        {"milestone.umrah_completed", "common.milestone.umrahCompleted", ""},
        {"milestone.hajj_completed", "common.milestone.hajjCompleted", ""},
        {"milestone.congregation_streak_days", "common.milestone.congregationDays", "days"},
        {"milestone.fajr_streak_days", "common.milestone.fajrStreak", "days"},
        {"milestone.salah_streak_days", "common.milestone.allFiveDays", "days"},
        {"milestone.salah_consistency_days", "common.milestone.allFiveDays", "days"},
        {"milestone.qiyam_nights", "common.milestone.qiyamNights", "count"},
        {"milestone.quran_memorised_juz", "common.milestone.memorisedJuz", "juz"},
        {"milestone.quran_memorised_pages", "common.milestone.memorisedPages", "count"},
        {"milestone.quran_reading_days", "common.milestone.quranReadingDays", "days"},
        {"milestone.fasting_days", "common.milestone.fastingDays", "days"},
        {"milestone.dhikr_days", "common.milestone.dhikrDays", "days"},
    };
    for (const Plain& row : plain) {
        if (row.milestone != key)
            continue;
        Json arguments = Json::object();
        if (!row.parameter.empty()) {
            const std::string name(row.parameter);
            // The argument goes in under the parameter's own name, so the catalogue sentence must
            // use that name too: "days" with 7 is passed on as {"days": 7}. A missing value is
            // passed as 0.
            arguments[name] = number(parameters, name);
        }
        return ft(row.catalogue, arguments);
    }
    if (key == "milestone.khatm_completed") {
        const std::int64_t khatms = number(parameters, "count");
        // A count of 1, and a missing one read as 0, both give the sentence without a number; from
        // 2 on the count is told.
        if (khatms > 1)
            return ft("common.milestone.khatmsCompleted", {{"count", khatms}});
        return ft("common.milestone.khatmCompleted");
    }
    if (key == "milestone.learning_course_completed") {
        const Json& course = valueAt(parameters, "course_name");
        return ft("common.milestone.courseCompleted",
            {{"course", course.is_null() ? std::string() : textOf(course)}});
    }
    if (key == "milestone.sunnah_fast_kept") {
        // The fast's name is itself looked up: a fast_kind of "ashura" asks for
        // "worship.fastType.ashura.name". It goes back to UTF-8 because it becomes a JSON argument
        // of the sentence.
        const std::string fast
            = utf8(ft("worship.fastType." + textOf(valueAt(parameters, "fast_kind")) + ".name"));
        return ft("common.milestone.sunnahFastKept", {{"fast", fast}});
    }
    if (key == "milestone.quran_memorised_surah" || key == "milestone.quran_memorised_ayah") {
        const std::int64_t surah = number(parameters, "surah");
        const std::int64_t start = number(parameters, "ayah_start");
        QString reference = QString::number(surah) + QLatin1Char(':') + QString::number(start);
        const Json& end = valueAt(parameters, "ayah_end");
        // Surah 2 from ayah 255 to 257 reads "2:255-257". With no end, or an end equal to the
        // start, it stays "2:255".
        if (!end.is_null() && number(parameters, "ayah_end") != start)
            reference += QLatin1Char('-') + QString::number(number(parameters, "ayah_end"));
        const Json arguments{{"surah", utf8(surahName(surah))},
            {"reference", utf8(leftToRightDigits(reference, interfaceLanguage()))}};
        // Only the two keys tested above get here, so one that does not end in "_surah" is the
        // ayah milestone.
        return ft(key.ends_with("_surah") ? "common.milestone.memorisedSurah"
                                          : "common.milestone.memorisedAyah",
            arguments);
    }
    return ft("common.milestone.unknown");
}

// Names a reference that can no longer be shown, using only the identifying values left on it. The
// values go in as they stand, and addReferences passes the result through withLanguageDigits. An
// unknown kind gives an empty text.
QString withdrawnIdentity(const Json& reference)
{
    const std::optional<std::string> kind = stringAt(reference, "kind");
    if (kind == "quran") {
        QString identity = shown(reference, "surah_number") + QLatin1Char(':')
            + shown(reference, "ayah_start");
        if (valueAt(reference, "ayah_end") != valueAt(reference, "ayah_start"))
            identity += QLatin1Char('-') + shown(reference, "ayah_end");
        return identity;
    }
    if (kind == "hadith") {
        const Json& title = valueAt(reference, "collection_title");
        // A collection without a title is named by its key.
        const QString collection = title.is_null() ? shown(reference, "collection_key")
                                                   : qstr(textOf(title));
        return collection + QLatin1Char(' ') + shown(reference, "reference");
    }
    if (kind == "dua")
        return shown(reference, "slug");
    return QString();
}

QWidget* prayerTimePanel(const Json& card)
{
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(Icons::mosque, 20));
    row->addWidget(panelText(::tr(QStringLiteral("Salah")), std::nullopt, QFont::Bold), 1);

    // The first of each pair is the value in the record, the second the source text handed to the
    // translation.
    static const std::pair<std::string_view, const char*> names[] = {{"fajr", "Fajr"},
        {"dhuhr", "Dhuhr"}, {"asr", "Asr"}, {"maghrib", "Maghrib"}, {"isha", "Isha"}};
    QString prayer;
    for (const auto& [key, name] : names) {
        if (stringAt(card, "prayer") == key)
            prayer = ::tr(QString::fromLatin1(name));
    }
    QLabel* time
        = panelText(prayer + partSeparator() + text(card, "jamaah_time"), 22, QFont::DemiBold);
    time->setObjectName(QStringLiteral("prayer-time-line"));
    QList<QWidget*> children{heading, leftToRight(time)};
    // The order here is the order on the card; a value that is not a string gets no line.
    for (const char* key : {"masjid_name", "effective_from", "note"}) {
        if (valueAt(card, key).is_string())
            children << panelText(text(card, key));
    }
    auto* panel = new ContentPanel(children, true, QStringLiteral("plain"));
    panel->setObjectName(QStringLiteral("prayer-time-card"));
    return panel;
}

// `post` must point to a record, as it is dereferenced without a check. Widgets stand in the
// column in the order of the branches below, so moving a branch moves its part of the post.
PostContent::PostContent(AppController& controller, PostMap post, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("post-content"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    const Json& record = *post;
    const std::string kind = stringAt(record, "kind").value_or("");
    const QString body = qstr(stringAt(record, "body").value_or(""));
    const QString skin = resolvedSkin(record);
    const Json card = cardSettings(record);
    const bool onArtwork = captionOnArtwork(record, card);
    const bool picture = pictureMilestone(record);
    const bool plainSkin = skin == QLatin1String("plain");

    // This branch and the next exclude each other. A text post with a skin goes on a themed panel
    // here; a text post with the plain skin, and a post of another kind, takes the ordinary label
    // below.
    if (kind == "text" && !body.isEmpty() && !plainSkin && !onArtwork) {
        QLabel* themed = writtenBodyText(
            body, 23, QStringLiteral("post-body"), stringAt(card, "align") == "center");
        auto* panel = new ContentPanel({themed}, false, skin);
        panel->setObjectName(QStringLiteral("post-themed-body"));
        m_column->addWidget(panel);
    }
    // A picture milestone and a dua artwork show the body themselves, so it is left out here
    // rather than said twice.
    if (!body.isEmpty() && !picture && !onArtwork && (kind != "text" || plainSkin)) {
        // The heading tells the author's own words from the scripture that follows them.
        if (kind == "quran_ayah" || kind == "hadith") {
            QLabel* note = panelLabel(ft("common.authorNote"));
            note->setObjectName(QStringLiteral("post-author-note"));
            m_column->addWidget(note);
        }
        m_column->addWidget(writtenBodyText(body, 15, QStringLiteral("post-body")));
    }
    const Json worshipCard = object(valueAt(record, "worship_card"));
    if (picture) {
        Json selection = worshipCard;
        const Json parameters = object(valueAt(worshipCard, "parameters"));
        // The share card is given the mosque's name at the top level of its selection, while the
        // record keeps it among the parameters; the copy above leaves worshipCard unchanged.
        if (valueAt(parameters, "mosque_name").is_string())
            selection["display_mosque_name"] = valueAt(parameters, "mosque_name");
        SalahShareLook look;
        look.format = QStringLiteral("card");
        look.locale = controller.languageCode();
        look.caption = body;
        look.captionPlacement = qstr(stringAt(card, "caption_placement").value_or("above"));
        look.captionAlign = qstr(stringAt(card, "caption_align").value_or("left"));
        // Stored as a percent; the card takes a fraction.
        const std::optional<double> opacity = numberAt(card, "panel_opacity");
        // A missing value counts as 85 and gives 0.85. Values outside the range are pulled to its
        // ends: 50 gives 0.65 and 100 gives 0.95.
        look.panelOpacity = std::clamp(opacity.value_or(85) / 100, 0.65, 0.95);
        look.skin = skin;
        look.background = qstr(stringAt(card, "background").value_or("scene"));
        m_column->addWidget(new SalahShareCard(std::move(selection), std::move(look)));
    } else if (shownMilestone(record)) {
        QList<QWidget*> children;
        QLabel* sentence = panelText(milestoneText(worshipCard), 20, QFont::Bold);
        sentence->setObjectName(QStringLiteral("milestone-text"));
        children << sentence;
        if (valueAt(worshipCard, "achieved_on").is_string())
            children << panelText(text(worshipCard, "achieved_on"));
        children << panelLabel(ft("common.milestone.sharedNote"));
        auto* panel = new ContentPanel(children, false, QStringLiteral("plain"));
        panel->setObjectName(QStringLiteral("milestone-panel"));
        m_column->addWidget(panel);
    }
    if (kind == "quran_ayah") {
        const Json& quran = valueAt(record, "quran");
        // The kind alone does not promise the scripture: where the record holds no quran object, a
        // notice takes its place so that the post does not look empty.
        m_column->addWidget(quran.is_object() ? new QuranPostCitation(quran, card)
                                              : noticePanel("common.scriptureNotLicensed"));
    }
    if (kind == "hadith") {
        const Json& hadith = valueAt(record, "hadith");
        m_column->addWidget(hadith.is_object() ? new HadithPostCitation(hadith, card)
                                               : noticePanel("common.referenceWithdrawn"));
    }
    // Unlike the two kinds above, a prayer time post without its object gets no notice.
    if (kind == "prayer_time_card" && valueAt(record, "prayer_time_card").is_object())
        m_column->addWidget(prayerTimePanel(valueAt(record, "prayer_time_card")));
    if (kind == "charity_impact" && flagSet(record, "amount_hidden"))
        m_column->addWidget(noticePanel("common.post.amountHidden"));
    addReferences(record, card, onArtwork);
    for (const Json& source : objects(valueAt(record, "source_references"))) {
        const Json& label = valueAt(source, "label");
        const Json& title = valueAt(source, "title");
        // A source needs at least one of the two as a string to get a line. The title is used only
        // where the label is null.
        if (!label.is_string() && !title.is_string())
            continue;
        QLabel* line = panelText(qstr(textOf(label.is_null() ? title : label)));
        line->setObjectName(QStringLiteral("post-source-reference"));
        line->setContentsMargins(18, 8, 18, 8);
        m_column->addWidget(line);
    }
}

// Puts all references on one panel, each below a divider. An available one becomes a citation of
// its kind; another is shown by its identity and the reason it is gone. Without references no
// panel is added.
void PostContent::addReferences(const Json& post, const Json& card, bool onArtwork)
{
    const Json references = objects(valueAt(post, "references"));
    if (references.empty())
        return;
    QList<QWidget*> children;
    children << panelText(ft("common.referenceAttached"), std::nullopt, QFont::Bold);
    // Empty unless the artwork carries the body, because otherwise the constructor has already
    // placed it.
    const QString body = onArtwork ? qstr(stringAt(post, "body").value_or("")) : QString();
    for (const Json& reference : references) {
        children << panelDivider();
        if (flagSet(reference, "available")) {
            const std::string kind = stringAt(reference, "kind").value_or("");
            // The item lies under a key equal to its kind, so a "hadith" reference is read from
            // its "hadith" value. The "-" only avoids a lookup with an empty key; the check below
            // turns away a reference without a kind.
            const Json& item = valueAt(reference, kind.empty() ? "-" : kind);
            // Leaves the whole turn, so the note of such a reference is not shown either.
            if (!item.is_object() || (kind != "quran" && kind != "hadith" && kind != "dua"))
                continue;
            if (kind == "quran") {
                // Attached verses and hadiths get empty settings: the post's card dresses its own
                // citation, and among the references only a dua takes it.
                children << new QuranPostCitation(item, Json::object());
            } else if (kind == "hadith") {
                children << new HadithPostCitation(item, Json::object());
            } else if (kind == "dua") {
                // Decided for each reference, since one post may attach duas with and without an
                // artwork. It stays unset unless the card asks for one and this reference has it.
                std::optional<Json> artwork;
                if (stringAt(card, "kind") == "dua_artwork"
                    && valueAt(reference, "dua_artwork").is_object())
                    artwork = valueAt(reference, "dua_artwork");
                children << new DuaPostCitation(
                    item, card, m_controller.languageCode(), body, artwork);
            }
        } else {
            QLabel* identity = leftToRight(
                panelText(withLanguageDigits(withdrawnIdentity(reference), interfaceLanguage())));
            identity->setObjectName(QStringLiteral("reference-identity"));
            QLabel* reason = panelText(reasonText(reference));
            reason->setObjectName(QStringLiteral("reference-reason"));
            children << identity << reason;
        }
        // Reached for withdrawn references as well, so the reason for attaching one stays readable
        // after its content is gone.
        const std::optional<std::string> note = stringAt(reference, "note");
        if (note && !note->empty()) {
            children << panelLabel(ft("common.referenceWhyAttached"));
            QLabel* why = panelText(qstr(*note), std::nullopt, QFont::Normal, PanelTone::ink, true);
            why->setObjectName(QStringLiteral("reference-why-note"));
            children << why;
        }
    }
    auto* panel = new ContentPanel(children, true, QStringLiteral("plain"));
    panel->setObjectName(QStringLiteral("post-references"));
    m_column->addWidget(panel);
}
