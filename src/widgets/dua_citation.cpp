/*
 * Shows a dua that a post cites and works out which of its texts go on an artwork card.
 * selectedDuaLanes turns the author's choice of renderings into an ordered list of lanes, taking
 * the texts from narratedTexts or quranTexts, and gives nothing when a chosen key has no text. The
 * DuaPostCitation constructor runs it before building any part, and the outcome leads to one of
 * three layouts: an unavailable panel, a single plain panel, or the artwork with a panel of notes
 * below it. The source lines and notes are gathered first, because the last two layouts place them
 * differently.
 */
#include "widgets/dua_citation.h"

#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/post_record.h"
#include "core/strings.h"
#include "widgets/content_panel.h"
#include "widgets/dua_artwork.h"
#include "widgets/dua_words.h"
#include "widgets/governed_text.h"
#include "widgets/scripture_citation.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Gives an empty string where stringAt finds none, so a caller that must tell a missing text from
// an empty one has to test for it beforehand.
QString text(const Json& map, std::string_view key)
{
    return qstr(stringAt(map, key).value_or(""));
}

bool nonEmptyText(const Json& map, std::string_view key)
{
    const std::optional<std::string> value = stringAt(map, key);
    return value && !value->empty();
}

// A lane without a status compares unequal to both words and counts as not machine made; the
// Arabic lanes built below carry none.
bool machineStatus(const Json& lane)
{
    const std::optional<std::string> status = stringAt(lane, "status");
    return status == "machine_draft" || status == "machine_translated";
}

// The colour is written alpha first: 66 is 102 of 255, a line at 40 % opacity. It has no parent
// until a layout takes it in.
QWidget* rule()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #66A29476; border: none;"));
    return line;
}

// Adding the views to the layout makes them children of the new widget, which then owns them; the
// result itself still needs a parent.
QWidget* column(const QList<QWidget*>& views, const QString& key)
{
    auto* widget = new QWidget;
    widget->setObjectName(key);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* view : views)
        layout->addWidget(view);
    return widget;
}

// The texts of each lane key, from a dua that is not from the Quran; later translations for the
// same option replace earlier ones.
std::map<std::string, Json> narratedTexts(const Json& dua, const Json& options)
{
    std::map<std::string, Json> texts;
    if (nonEmptyText(dua, "arabic_text"))
        texts["arabic"] = Json{{"locale", "ar"}, {"text", valueAt(dua, "arabic_text")}};
    for (const Json& translation : objects(valueAt(dua, "translations"))) {
        const Json& locale = valueAt(translation, "locale");
        // A translation is matched to the first option of its locale but stored under that
        // option's key, since the author's choice names keys and not locales.
        const auto option = std::find_if(options.begin(), options.end(),
            [&locale](const Json& item) { return valueAt(item, "locale") == locale; });
        // Skipped before the assignment, so an empty later translation does not wipe out an
        // earlier one for the same option.
        if (option == options.end() || !nonEmptyText(translation, "text"))
            continue;
        texts[textOf(valueAt(*option, "key"))] = Json{{"locale", locale},
            {"text", valueAt(translation, "text")}, {"status", valueAt(translation, "status")}};
    }
    return texts;
}

// The same from a dua from the Quran: every ayah must give each lane its text.
std::optional<std::map<std::string, Json>> quranTexts(const Json& quran, const Json& options)
{
    const Json ayahs = objects(valueAt(quran, "ayahs"));
    // None here rejects the whole artwork, whereas a lane merely absent from the returned map
    // matters only if the author chose it.
    if (!flagSet(quran, "text_available") || ayahs.empty())
        return std::nullopt;
    std::map<std::string, Json> texts;
    QStringList arabic;
    for (const Json& ayah : ayahs) {
        if (nonEmptyText(ayah, "arabic"))
            arabic << text(ayah, "arabic");
    }
    // With three ayahs of which two have Arabic, the counts are 2 and 3 and there is no Arabic
    // lane, rather than a passage with a gap in it.
    if (arabic.size() == qsizetype(ayahs.size()))
        texts["arabic"] = Json{{"locale", "ar"}, {"text", utf8(arabic.join(QLatin1Char(' ')))}};
    for (const Json& option : options) {
        QStringList found;
        Json status;
        for (const Json& ayah : ayahs) {
            const Json translations = objects(valueAt(ayah, "translations"));
            const auto match = std::find_if(translations.begin(), translations.end(),
                [&option](const Json& item) {
                    // Matched by key and not by locale, so two options in the same language keep
                    // their own texts.
                    return valueAt(item, "translation_key") == valueAt(option, "key")
                        && nonEmptyText(item, "text");
                });
            // Stopping at the first gap leaves `found` shorter than the ayahs, which makes the
            // count check below drop this option.
            if (match == translations.end())
                break;
            if (found.isEmpty())
                status = valueAt(*match, "translation_status");
            found << text(*match, "text");
        }
        // Text from the Quran must name its translator: an option without one yields no lane, and
        // choosing it therefore makes selectedDuaLanes give none.
        if (found.size() != qsizetype(ayahs.size()) || !valueAt(option, "translator").is_string())
            continue;
        texts[textOf(valueAt(option, "key"))] = Json{{"locale", valueAt(option, "locale")},
            {"text", utf8(found.join(QLatin1Char(' ')))},
            {"credit", valueAt(option, "translator")}, {"status", status}};
    }
    return texts;
}

// Only Bangla lanes follow the card's setting, and they stand at the right when it is missing or
// unknown; other locales are centred. AlignAbsolute keeps left and right from being swapped in a
// right-to-left layout.
Qt::Alignment laneAlignment(const Json& lane, const Json& card)
{
    if (stringAt(lane, "locale") != "bn")
        return Qt::AlignHCenter;
    const std::optional<std::string> align = stringAt(card, "bangla_align");
    if (align == "left")
        return Qt::AlignLeft | Qt::AlignAbsolute;
    if (align == "center")
        return Qt::AlignHCenter;
    return Qt::AlignRight | Qt::AlignAbsolute;
}

} // namespace

// All or nothing: the choice is checked for shape, repeats and order before any text is looked up,
// and a single failure gives none, so the artwork is not drawn with part of what the author chose.
std::optional<Json> selectedDuaLanes(const Json& artwork)
{
    const Json dua = object(valueAt(artwork, "dua"));
    const Json renderings = object(valueAt(artwork, "renderings"));
    const Json options = objects(valueAt(artwork, "options"));
    if (dua.empty() || valueAt(dua, "available") == Json(false))
        return std::nullopt;
    const Json& arabic = valueAt(renderings, "arabic");
    const Json& translations = valueAt(renderings, "translations");
    // Both settings must be present with the right type; a missing "arabic" is not read as a no.
    if (!arabic.is_boolean() || !translations.is_array())
        return std::nullopt;
    std::vector<std::string> chosen;
    if (arabic.get<bool>())
        chosen.push_back("arabic");
    for (const Json& item : translations) {
        if (!item.is_string())
            return std::nullopt;
        chosen.push_back(item.get<std::string>());
    }
    // The set drops repeats, so a smaller size betrays one. "arabic" listed among the translations
    // while the flag is on counts as a repeat too: two keys, a set of one.
    if (chosen.empty() || std::set<std::string>(chosen.begin(), chosen.end()).size() != chosen.size())
        return std::nullopt;

    const Json& given = valueAt(renderings, "order");
    std::vector<std::string> order;
    // A missing, null or empty order falls back to the Arabic first and then the translations as
    // listed; a value of another type is an error.
    if (given.is_array()) {
        for (const Json& item : given) {
            if (!item.is_string())
                return std::nullopt;
            order.push_back(item.get<std::string>());
        }
    } else if (!given.is_null()) {
        return std::nullopt;
    }
    if (order.empty())
        order = chosen;
    // Sorted copies are compared because `order` must keep the author's sequence for building the
    // lanes. With arabic, a and b chosen, the order b, arabic, a passes and arabic, a, a does not.
    std::vector<std::string> sortedOrder = order;
    std::vector<std::string> sortedChosen = chosen;
    std::sort(sortedOrder.begin(), sortedOrder.end());
    std::sort(sortedChosen.begin(), sortedChosen.end());
    // A rearrangement of the chosen keys: same length, no repeats, every chosen key present.
    if (sortedOrder != sortedChosen)
        return std::nullopt;

    const Json quran = object(valueAt(dua, "quran"));
    std::map<std::string, Json> texts;
    if (quran.empty()) {
        texts = narratedTexts(dua, options);
    } else {
        std::optional<std::map<std::string, Json>> fromQuran = quranTexts(quran, options);
        if (!fromQuran)
            return std::nullopt;
        texts = std::move(*fromQuran);
    }
    Json lanes = Json::array();
    for (const std::string& key : order) {
        // The keys come from the author's choice, so one may well have no text; that ends the
        // search instead of leaving the lane out.
        const auto found = texts.find(key);
        if (found == texts.end())
            return std::nullopt;
        Json lane = Json{{"key", key}};
        for (const auto& [name, value] : found->second.items())
            lane[name] = value;
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

// The members are set first because sourceLabel() and words() read them while the layout is being
// built. Each of the three layouts ends the constructor's work, two of them by returning early.
DuaPostCitation::DuaPostCitation(const Json& dua, const Json& card, const QString& locale,
    const QString& body, std::optional<Json> artwork, QWidget* parent)
    : QWidget(parent)
    , m_dua(object(dua))
    , m_card(object(card))
    , m_locale(locale)
    , m_body(body)
{
    setObjectName(QStringLiteral("dua-citation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    std::optional<Json> lanes;
    // Artwork that belongs to another dua is not even examined: `lanes` stays empty and the next
    // check treats the dua as unavailable.
    if (artwork && valueAt(object(valueAt(*artwork, "dua")), "id") == valueAt(m_dua, "id"))
        lanes = selectedDuaLanes(*artwork);

    // Past this point empty `lanes` can only mean that no artwork was given, which the choice of
    // layout further down relies on.
    if (valueAt(m_dua, "available") == Json(false) || (artwork && !lanes)) {
        QList<QWidget*> children{panelText(text(m_dua, "slug")),
            panelText(ft("duaStudy.unavailableSource"))};
        // The author's caption is kept even though the dua itself cannot be shown.
        if (!m_body.isEmpty())
            children << words();
        auto* panel = new ContentPanel(children, false, QStringLiteral("plain"));
        panel->setObjectName(QStringLiteral("dua-citation-unavailable"));
        layout->addWidget(panel);
        return;
    }

    // Where the dua comes from and how it was graded.
    QList<QWidget*> sources;
    // Added for artwork alone, as the plain layout hands the whole Quran map to QuranPostCitation
    // instead.
    if (artwork && valueAt(object(valueAt(m_dua, "quran")), "reference").is_string())
        sources << leftToRight(panelText(leftToRightDigits(
            text(object(valueAt(m_dua, "quran")), "reference"), interfaceLanguage())));
    if (valueAt(m_dua, "source_collection").is_string()
        || valueAt(m_dua, "source_reference").is_string()) {
        // Joining only the parts that have text keeps a stray separator away when one of the two
        // is missing.
        QStringList parts;
        for (const char* key : {"source_collection", "source_reference"}) {
            if (nonEmptyText(m_dua, key))
                parts << text(m_dua, key);
        }
        sources << panelText(parts.join(partSeparator()));
    }
    if (flagSet(m_dua, "grading_applies")) {
        QLabel* grading;
        // A grade is shown only together with the authority that gave it; lacking either, the dua
        // reads as ungraded. Where grading does not apply there is no line at all.
        if (flagSet(m_dua, "is_graded") && valueAt(m_dua, "grading").is_string()
            && valueAt(m_dua, "grading_authority").is_string()) {
            grading = panelText(text(m_dua, "grading") + partSeparator()
                + ft("worship.dua.gradingBy") + QLatin1Char(' ') + text(m_dua, "grading_authority"));
        } else {
            grading = panelText(ft("worship.dua.ungraded"));
        }
        grading->setObjectName(QStringLiteral("dua-grading"));
        sources << grading;
    }

    // What a reader should know about it.
    QList<QWidget*> notes;
    if (stringAt(m_dua, "source_kind") == "unattributed")
        notes << panelText(ft("worship.dua.sourceUnattributedNote"));
    if (valueAt(m_dua, "context").is_string()) {
        notes << panelDivider();
        QLabel* context
            = panelText(text(m_dua, "context"), std::nullopt, QFont::Normal, PanelTone::ink, true);
        context->setObjectName(QStringLiteral("dua-context"));
        notes << context;
    }
    QLabel* verified = panelText(
        ft(flagSet(m_dua, "verified") ? "worship.dua.verified" : "worship.dua.notVerified"));
    verified->setObjectName(QStringLiteral("dua-verified"));
    notes << verified;
    notes << panelText(ft("worship.dua.occasionsHeading"), std::nullopt, QFont::DemiBold);
    const Json occasions = objects(valueAt(m_dua, "occasions"));
    if (occasions.empty()) {
        QLabel* none = panelText(ft("worship.dua.occasionNone"));
        none->setObjectName(QStringLiteral("dua-occasion-none"));
        notes << none;
    }
    for (const Json& occasion : occasions) {
        const Json labels = object(valueAt(occasion, "labels"));
        // Falls back from the reader's locale to English, and then to an empty label.
        const QString label = qstr(stringAt(labels, utf8(m_locale))
                                       .value_or(stringAt(labels, "en").value_or("")));
        // Each text of the service keeps to its own span on the shared line.
        QLabel* line = panelText(isolated(label) + partSeparator()
            + isolated(text(occasion, "source_collection")) + QLatin1Char(' ')
            + isolated(text(occasion, "source_reference")));
        line->setObjectName(QStringLiteral("dua-occasion"));
        notes << line;
    }

    // No artwork: words, sources and notes share one panel. A dua without a Quran map gets
    // DuaWords, where the reader can switch translation.
    if (!lanes) {
        QList<QWidget*> children{sourceLabel()};
        const Json& quran = valueAt(m_dua, "quran");
        if (quran.is_object())
            children << new QuranPostCitation(quran, Json::object());
        else
            children << new DuaWords(m_dua, m_locale);
        children << sources << notes;
        layout->addWidget(new ContentPanel(children, true, QStringLiteral("plain")));
        return;
    }

    QList<QWidget*> art{sourceLabel(true)};
    // Any value but "top", or none, puts the caption at the foot, so the two tests of this flag
    // place it exactly once.
    const bool captionOnTop = stringAt(m_card, "caption_position") == "top";
    if (!m_body.isEmpty() && captionOnTop)
        art << words();
    for (const Json& lane : *lanes) {
        Quotation* quoted = quotation(text(lane, "text"), text(lane, "locale"),
            laneAlignment(lane, m_card));
        quoted->setProperty("lane", text(lane, "key"));
        art << quoted;
        // Only translations from the Quran carry a credit; quranTexts sets it and narratedTexts
        // does not.
        if (valueAt(lane, "credit").is_string())
            art << panelText(text(lane, "credit"), 11);
        if (machineStatus(lane))
            art << panelText(ft("duaStudy.machineDraft"), 11);
    }
    art << panelDivider() << sources;
    if (!m_body.isEmpty() && !captionOnTop)
        art << words();
    // The surface takes ownership of the gathered widgets and reads its family and skin from the
    // card. The notes stay off the artwork, in a panel below.
    layout->addWidget(new DuaArtworkSurface(m_card, art));
    layout->addWidget(new ContentPanel(notes, true, QStringLiteral("plain")));
}

// An unknown or missing kind gets the same label as an unattributed dua, so the line is never left
// out. Artwork uses its own set of wordings.
QWidget* DuaPostCitation::sourceLabel(bool art) const
{
    const std::optional<std::string> kind = stringAt(m_dua, "source_kind");
    std::string key;
    if (kind == "quran")
        key = art ? "duaStudy.quranSource" : "worship.dua.sourceQuran";
    else if (kind == "narration")
        key = art ? "duaStudy.narrationSource" : "worship.dua.sourceNarration";
    else
        key = art ? "duaStudy.personalSource" : "worship.dua.sourceUnattributed";
    QLabel* label = panelText(ft(key), std::nullopt, QFont::Bold);
    label->setObjectName(QStringLiteral("dua-source-label"));
    if (art)
        label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Builds new widgets at each call, so a caller places the result once. It does not check for an
// empty caption; the constructor does that before calling. The note and the caption share one
// alignment, centred unless the card says left or right.
QWidget* DuaPostCitation::words() const
{
    QLabel* note = panelText(ft("common.authorNote"), 11);
    QLabel* caption = panelText(m_body, std::nullopt, QFont::Normal, PanelTone::ink, true);
    caption->setObjectName(QStringLiteral("dua-caption-text"));
    const std::optional<std::string> align = stringAt(m_card, "caption_align");
    const Qt::Alignment alignment = align == "right" ? Qt::AlignRight | Qt::AlignAbsolute
        : align == "left"                            ? Qt::AlignLeft | Qt::AlignAbsolute
                                                     : Qt::AlignHCenter;
    note->setAlignment(alignment);
    caption->setAlignment(alignment);
    return column({rule(), note, caption, rule()}, QStringLiteral("dua-caption"));
}
