/*
 * Turns the JSON of a Quran passage or a hadith into a card of labels, quotations and a button
 * that opens the passage in the app. Two JSON values run through it side by side: the passage,
 * which says what text exists and may be shown, and the card, which says which parts, alignment
 * and skin were chosen. renditionOrder settles the sequence of Arabic and translations,
 * citationShows filters it by part, and the builders collect widgets in a list from top to bottom
 * for a ContentPanel. The two constructors at the end set this going; the route functions serve
 * the button.
 */
#include "widgets/scripture_citation.h"

#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/post_record.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "widgets/common.h"
#include "widgets/elided.h"
#include "widgets/governed_text.h"
#include "widgets/theme_follow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tests the type alone: an empty string passes, while a number or null does not.
bool isText(const Json& map, std::string_view key)
{
    return valueAt(map, key).is_string();
}

// For fields that must be strings; where stringAt finds none the result is empty. Use shown
// instead for a field that may also hold a number.
QString text(const Json& map, std::string_view key)
{
    return qstr(stringAt(map, key).value_or(""));
}

// Absent values read as the empty text, present ones in their text form.
QString shown(const Json& map, std::string_view key)
{
    const Json& value = valueAt(map, key);
    return value.is_null() ? QString() : qstr(textOf(value));
}

// A surah or ayah number in the interface's digits; a value that is no such number is shown as
// its text.
QString shownNumber(const Json& map, std::string_view key)
{
    const Json& value = valueAt(map, key);
    if (value.is_number_integer()) {
        // The range is checked on a double, so that an integer too large for std::int64_t is
        // turned away before the cast. 112 is formatted; -3 and 2000000 fall through to their
        // plain text.
        const double number = value.get<double>();
        if (number >= 0 && number <= 1e6)
            return formatInteger(std::int64_t(number), interfaceLanguage());
    }
    return shown(map, key);
}

// A reference ("112:1-4") as the interface writes numbers.
QString shownReference(const Json& map, std::string_view key)
{
    return leftToRightDigits(shown(map, key), interfaceLanguage());
}

// Texts joined on one line, each kept to its own span: a control character in what the service
// wrote reaches neither the next text nor our separator.
QString oneLine(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString& part : parts)
        kept << isolated(part);
    return kept.join(partSeparator());
}

// The result serves both as the quotation's locale and as the key into the card's
// translation_align, so an item without a locale is also aligned as "en".
QString localeOf(const Json& item)
{
    return qstr(stringAt(item, "locale").value_or("en"));
}

// An absent lead_rendition equals no key, so then no rendition leads.
bool leads(const Json& passage, const std::string& key)
{
    return stringAt(passage, "lead_rendition") == key;
}

QLabel* small(const QString& line, PanelTone tone = PanelTone::ink)
{
    return panelText(line, 11, QFont::Normal, tone);
}

// The skin a card is drawn in, none for a plain card.
std::optional<PanelSkin> skinOf(const Json& card)
{
    return PanelSkin::of(qstr(stringAt(card, "skin").value_or("")));
}

// The book icon takes the ink of the card's skin, which stands in every palette; on a plain card,
// the primary colour of the theme the button is shown in, drawn again at each palette change.
QPushButton* openReference(std::function<QString()> route, const Json& card)
{
    constexpr char16_t book = 0xE865;
    constexpr int iconSize = 18;
    // Cut short at its end in the narrow room of a citation inside a card's references at a
    // large text size, rather than widen the card past the page.
    auto* button = new ElidedButton(::tr(QStringLiteral("Open reference")));
    button->setObjectName(QStringLiteral("citation-open-reference"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setIconSize(QSize(iconSize, iconSize));
    if (const std::optional<PanelSkin> skin = skinOf(card))
        button->setIcon(glyphIcon(book, skin->ink, iconSize));
    else
        themedGlyphIcon(button, book, &ColorScheme::primary, iconSize);
    // The route is worked out at the click and not when the card is built, so it carries the
    // interface language of that moment. With the button as context, the connection ends when the
    // button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [button, route] {
        openAppRoute(button, route());
    });
    return button;
}

// AlignAbsolute keeps left and right as written; without it Qt mirrors them in a right-to-left
// layout. Any other word gives nullopt, which lets the caller fall back.
std::optional<Qt::Alignment> alignmentOf(const std::string& value)
{
    if (value == "left")
        return Qt::AlignLeft | Qt::AlignAbsolute;
    if (value == "right")
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (value == "center")
        return Qt::AlignHCenter;
    return std::nullopt;
}

bool centred(const Json& card)
{
    return stringAt(card, "align") == "center";
}

QList<QWidget*> quranChildren(const Json& quran, const Json& card)
{
    QList<QWidget*> children;
    QLabel* title = panelText(
        oneLine({shown(quran, "surah_name_transliterated"), shownReference(quran, "reference")}),
        std::nullopt, QFont::Bold);
    title->setObjectName(QStringLiteral("quran-citation-title"));
    children << leftToRight(title);
    // Without this flag the notice appears and the Arabic of each ayah is held back in the loop
    // below.
    const bool licensed = flagSet(quran, "text_available");
    if (!licensed)
        children << panelText(ft("common.scriptureNotLicensed"));
    // Compared with an explicit false, so a passage that lacks the field gets no such line.
    if (valueAt(quran, "arabic_included") == Json(false))
        children << small(ft("common.arabicNotIncluded"));

    // The order is taken over the translations of every ayah together.
    Json joined = quran;
    // renditionOrder reads one flat "translations" list, so those of the ayahs are gathered into a
    // copy of the passage. Repeated keys do no harm: two ayahs that each carry keys a and b still
    // give a, b once.
    Json translations = Json::array();
    const Json ayahs = objects(valueAt(quran, "ayahs"));
    for (const Json& ayah : ayahs) {
        for (const Json& item : objects(valueAt(ayah, "translations")))
            translations.push_back(item);
    }
    joined["translations"] = translations;
    const std::vector<std::string> order = renditionOrder(joined);

    const QString surah = shownNumber(quran, "surah_number");
    // Ayahs are the outer loop and renditions the inner one, so the texts of one ayah stay
    // together. With the order arabic, a and two ayahs of surah 112, the card reads Arabic, a,
    // 112:1, a divider, then Arabic, a, 112:2.
    for (size_t index = 0; index < ayahs.size(); ++index) {
        const Json& ayah = ayahs[index];
        for (const std::string& key : order) {
            if (key == "arabic") {
                if (citationShows(card, "arabic") && licensed && isText(ayah, "arabic")) {
                    const Qt::Alignment align = centred(card)
                        ? Qt::Alignment(Qt::AlignHCenter)
                        : Qt::AlignRight | Qt::AlignAbsolute;
                    children << quotation(
                        text(ayah, "arabic"), QStringLiteral("ar"), align, leads(quran, key));
                }
                continue;
            }
            if (!citationShows(card, "translation"))
                continue;
            for (const Json& item : objects(valueAt(ayah, "translations"))) {
                // An item needs both its text and a translator to name; one that lacks either is
                // passed over without a notice, unlike in hadithMain.
                if (stringAt(item, "translation_key") != key || !isText(item, "text")
                    || !isText(item, "translator"))
                    continue;
                const QString locale = localeOf(item);
                children << quotation(text(item, "text"), locale, translationAlign(card, locale),
                    leads(quran, key));
                children << small(oneLine({shown(item, "title"), text(item, "translator")}));
                // The status becomes the last part of the copy key, so each status value needs its
                // own entry under quran.translationStatus.
                if (!valueAt(item, "translation_status").is_null()) {
                    children << small(
                        ft("quran.translationStatus." + textOf(valueAt(item, "translation_status"))));
                }
            }
        }
        QLabel* verse = small(surah + QStringLiteral(":") + shownNumber(ayah, "ayah"));
        verse->setObjectName(QStringLiteral("quran-citation-verse"));
        children << leftToRight(verse);
        if (index + 1 < ayahs.size())
            children << panelDivider();
    }
    // The button outlives this call, so its handler holds a copy of the passage and not the
    // reference passed in.
    const Json passage = quran;
    children << openReference(
        [passage] { return quranRoute(interfaceLanguage(), passage); }, card);
    return children;
}

// Expects a body, an author and a work title, which HadithPostCitation checks before calling; only
// the translator is optional here.
QWidget* sharhPanel(const Json& sharh)
{
    QList<QWidget*> children;
    children << panelText(ft("common.hadithSharh"), std::nullopt, QFont::Bold);
    children << panelText(oneLine(
        {text(sharh, "work_title"), text(sharh, "author"), shownReference(sharh, "reference")}));
    if (isText(sharh, "translator")) {
        children << panelText(
            ft("common.hadithSharhTranslator") + QLatin1Char(' ') + text(sharh, "translator"));
    }
    children << quotation(text(sharh, "body"), localeOf(sharh));
    auto* panel = new ContentPanel(children, false, QStringLiteral("plain"));
    panel->setObjectName(QStringLiteral("hadith-sharh"));
    return panel;
}

ContentPanel* hadithMain(const Json& hadith, const Json& card)
{
    QList<QWidget*> children;
    // Title and reference are isolated one by one, as they are joined by a bare space and not
    // through oneLine.
    QLabel* title = panelText(isolated(shown(hadith, "collection_title")) + QLatin1Char(' ')
            + isolated(shownReference(hadith, "reference")),
        std::nullopt, QFont::Bold);
    title->setObjectName(QStringLiteral("hadith-citation-title"));
    children << title;
    // Says whether the Arabic can be shown at all. Whether the card wants it is asked separately,
    // because the notice further down depends on this value alone.
    const bool arabic = flagSet(hadith, "arabic_included") && flagSet(hadith, "arabic_available")
        && isText(hadith, "arabic_text");
    const Json translations = objects(valueAt(hadith, "translations"));
    for (const std::string& key : renditionOrder(hadith)) {
        if (key == "arabic") {
            if (arabic && citationShows(card, "arabic")) {
                children << quotation(text(hadith, "arabic_text"), QStringLiteral("ar"),
                    std::nullopt, leads(hadith, key));
            }
            continue;
        }
        if (!citationShows(card, "translation"))
            continue;
        for (const Json& item : translations) {
            if (stringAt(item, "translation_key") != key)
                continue;
            // A translation that cannot be shown still leaves a line in its place. It names the
            // translator or, where that is null, the translation key.
            if (!flagSet(item, "text_available") || !isText(item, "text")
                || !isText(item, "translator")) {
                const Json& translator = valueAt(item, "translator");
                QLabel* line = panelText(ft("common.hadithRenditionUnlicensed",
                    {{"translators", textOf(translator.is_null() ? Json(key) : translator)}}));
                line->setObjectName(QStringLiteral("hadith-rendition-unlicensed"));
                children << line;
                continue;
            }
            const QString locale = localeOf(item);
            children << quotation(
                text(item, "text"), locale, translationAlign(card, locale), leads(hadith, key));
            children << small(text(item, "translator"));
            // Either mark is enough, on the item itself or in its provenance; the warning stands
            // directly under the translator's name.
            if (stringAt(item, "status") == "machine_draft"
                || stringAt(object(valueAt(item, "provenance")), "origin") == "machine_draft")
                children << small(ft("hadithStudy.machineDraft"), PanelTone::error);
        }
    }
    // Looks at what the hadith has, not at what the card shows: a card that leaves out
    // translations gets no notice as long as one of them is flagged. With no translations at all
    // this is false, so the missing Arabic decides.
    const bool anyLicensed = std::any_of(translations.begin(), translations.end(),
        [](const Json& item) { return flagSet(item, "text_available"); });
    if (!arabic && !anyLicensed)
        children << panelText(ft("common.hadithTextUnlicensed"));
    QLabel* grading;
    // A grading is shown only together with its authority. If the flag, the grading or the
    // authority is missing, the hadith is marked ungraded in the error tone, so the card has a
    // grading line either way.
    if (flagSet(hadith, "is_graded") && isText(hadith, "grading")
        && isText(hadith, "grading_authority")) {
        grading
            = panelText(oneLine({text(hadith, "grading"),
                            ft("common.accordingTo",
                                {{"authority", textOf(valueAt(hadith, "grading_authority"))}})}),
                std::nullopt, QFont::DemiBold);
    } else {
        grading = panelText(ft("common.hadithUngraded"), std::nullopt, QFont::Normal, PanelTone::error);
    }
    grading->setObjectName(QStringLiteral("hadith-grading"));
    children << grading;
    if (stringAt(hadith, "grading_basis") == "compiler_inclusion")
        children << panelText(ft("common.hadithGradedByCompiler"));
    if (citationShows(card, "context") && isText(hadith, "context_note")) {
        children << panelDivider();
        children << small(ft("common.authorNote"));
        QLabel* note = panelText(text(hadith, "context_note"), std::nullopt, QFont::Normal,
            PanelTone::ink, true);
        note->setObjectName(QStringLiteral("hadith-context-note"));
        children << note;
    }
    children << openReference(
        [hadith] { return hadithRoute(interfaceLanguage(), hadith); }, card);
    return new ContentPanel(
        children, true, qstr(stringAt(card, "skin").value_or("plain")));
}

} // namespace

// Without a rendition_order array, the result is Arabic first, if included, then the translation
// keys as first met. With one, the array both sorts and selects: where arabic, a and b are
// available, the order b, arabic, b, x gives b, arabic. The repeat and the unknown x fall out, and
// a is not shown because it is not listed. An empty array therefore yields no renditions.
std::vector<std::string> renditionOrder(const Json& passage)
{
    std::vector<std::string> available;
    const auto add = [&available](const std::string& key) {
        if (std::find(available.begin(), available.end(), key) == available.end())
            available.push_back(key);
    };
    if (flagSet(passage, "arabic_included"))
        add("arabic");
    for (const Json& item : objects(valueAt(passage, "translations"))) {
        if (const std::optional<std::string> key = stringAt(item, "translation_key"))
            add(*key);
    }
    const Json& order = valueAt(passage, "rendition_order");
    if (!order.is_array())
        return available;
    std::vector<std::string> chosen;
    for (const Json& item : order) {
        if (!item.is_string())
            continue;
        const std::string key = item.get<std::string>();
        if (std::find(available.begin(), available.end(), key) != available.end()
            && std::find(chosen.begin(), chosen.end(), key) == chosen.end())
            chosen.push_back(key);
    }
    return chosen;
}

// A card without a parts array shows everything, while an empty array hides every part asked about
// here. The callers ask for "arabic", "translation" and "context".
bool citationShows(const Json& card, std::string_view part)
{
    const Json& parts = valueAt(card, "parts");
    if (!parts.is_array())
        return true;
    return std::any_of(parts.begin(), parts.end(),
        [part](const Json& item) { return item.is_string() && item.get<std::string>() == part; });
}

// The entry for the language wins, then the card's own centring; nullopt means the card settles
// nothing. With "ur" set to "right" on a centred card, Urdu goes right and English is centred. An
// unknown word for a language counts as no entry.
std::optional<Qt::Alignment> translationAlign(const Json& card, const QString& language)
{
    const Json& aligns = valueAt(card, "translation_align");
    if (const std::optional<std::string> value = stringAt(aligns, utf8(language))) {
        if (std::optional<Qt::Alignment> align = alignmentOf(*value))
            return align;
    }
    if (centred(card))
        return Qt::AlignHCenter;
    return std::nullopt;
}

// Takes the raw values and not those of shownNumber, whose digits follow the interface language.
// Surah 112 from ayah 1 in "en" gives /en/deen/quran/112?ayah=1. The surah is encoded as a path
// segment, the ayah as a query value.
QString quranRoute(const QString& language, const Json& passage)
{
    return QStringLiteral("/") + language + QStringLiteral("/deen/quran/")
        + qstr(encodePathSegment(textOf(valueAt(passage, "surah_number"))))
        + QStringLiteral("?ayah=")
        + qstr(encodeQueryComponent(textOf(valueAt(passage, "ayah_start"))));
}

// Collection key and reference are encoded separately before the slashes are put between them, so
// the separators themselves stay unencoded.
QString hadithRoute(const QString& language, const Json& hadith)
{
    return QStringLiteral("/") + language + QStringLiteral("/deen/hadith/")
        + qstr(encodePathSegment(textOf(valueAt(hadith, "collection_key")))) + QStringLiteral("/")
        + qstr(encodePathSegment(textOf(valueAt(hadith, "reference"))));
}

// The contents are built before the base class they are handed to, which works because
// quranChildren is a free function and needs nothing of this object.
QuranPostCitation::QuranPostCitation(const Json& quran, const Json& card, QWidget* parent)
    : ContentPanel(quranChildren(quran, card), true,
        qstr(stringAt(card, "skin").value_or("plain")), parent)
    , m_quran(quran)
{
    setObjectName(QStringLiteral("quran-citation"));
}

// A plain widget around a column, since a hadith may need several panels: the main one, then one
// for each sharh. Without margins or spacing they adjoin.
HadithPostCitation::HadithPostCitation(const Json& hadith, const Json& card, QWidget* parent)
    : QWidget(parent)
    , m_hadith(hadith)
{
    setObjectName(QStringLiteral("hadith-citation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ContentPanel* main = hadithMain(hadith, card);
    main->setObjectName(QStringLiteral("hadith-citation-main"));
    column->addWidget(main);
    for (const Json& sharh : objects(valueAt(hadith, "sharh"))) {
        // A sharh is shown only with its text, author and work title; one that lacks any of them
        // is left out without a notice.
        if (isText(sharh, "body") && isText(sharh, "author") && isText(sharh, "work_title"))
            column->addWidget(sharhPanel(sharh));
    }
}
