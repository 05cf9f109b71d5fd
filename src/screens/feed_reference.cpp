/*
 * Lets a writer pick a Qur'an span, a hadith or a dua for a post and packs the choice as a
 * NativeReference. load() fetches either a span, which is chosen at once, or a list whose rows
 * call choose(). From then on m_selected holds the record, m_order the keys of the renditions
 * wanted, in order, and m_lead the one among them that leads; the setters change these and call
 * render(), which draws from them. done() closes the panel with the result as JSON, and open(),
 * which waits for the panel, reads it back.
 */
#include "screens/feed_reference.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/dua_citation.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"
#include "widgets/scripture_citation.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// A span the service holds no text for is no mistake of the writer's: it is said as it is
// rather than as a request to check the details.
std::optional<QString> searchFailureText(const std::exception_ptr& failure)
{
    // The type behind an exception_ptr shows only when it is rethrown. Another code or another
    // type of exception gives nullopt, which render() passes to the message slot along with the
    // failure itself.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& error) {
        if (error.code() == "quran_passage_not_found")
            return ::tr(QStringLiteral("This verse is not in the Qur'an editions available here yet."));
    } catch (...) {
    }
    return std::nullopt;
}

bool contains(const std::vector<std::string>& order, std::string_view key)
{
    return std::find(order.begin(), order.end(), key) != order.end();
}


// A field's digits in any of the scripts people type them in; none unless it is a whole number.
std::optional<int> fieldNumber(const QLineEdit* field)
{
    bool ok = false;
    // An empty field gives no number either, as toInt() fails on an empty string; load() therefore
    // looks for an empty last ayah before it calls this.
    const int value = normalizeQadaDigits(field->text().trimmed()).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString labelText(const Json& item, std::string_view key)
{
    const Json& value = valueAt(item, key);
    return value.is_null() ? QString() : qstr(textOf(value));
}

// Takes every view out of a layout (nested rows too); they go at once from sight and later from
// memory, since one of them may be sending the click that rebuilt them.
void clearLayout(QLayout* layout)
{
    // takeAt() closes the gap it leaves, so taking index 0 until it gives null reaches each item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        // The item of a widget does not own the widget, but a nested layout is its own item and is
        // freed here, which is why it has to be emptied first.
        delete item;
    }
}

// The digits a number field takes.
constexpr int numberDigits = 3;

// A field for a number of a few digits. A line edit asks for room for the widest glyph of its
// font, and an Arabic face has glyphs several letters wide: three such fields side by side are
// wider than a phone's sheet. This one asks for room for its digits, in any script they are
// typed in.
class NumberField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    QSize minimumSizeHint() const override
    {
        const QSize hint = QLineEdit::minimumSizeHint();
        const QFontMetrics metrics = fontMetrics();
        int digits = 0;
        // The zeros of the Latin, Arabic-Indic and Bengali digits. Each is measured as a run of
        // numberDigits, and the widest run counts.
        for (const QChar zero : {QChar(u'0'), QChar(u'\u0660'), QChar(u'\u09E6')})
            digits = std::max(digits, metrics.horizontalAdvance(QString(numberDigits, zero)));
        // Takes the widest glyph out of the line edit's hint and puts the digits in, keeping its
        // margins. With a hint of 60, a widest glyph of 40 and digits of 27, the field asks for 60
        // - 40 + 27 = 47.
        return {hint.width() - metrics.maxWidth() + digits, hint.height()};
    }
};

QLineEdit* numberField(const QString& key, QWidget* parent)
{
    auto* field = new NumberField(parent);
    field->setObjectName(key);
    // Three digits are enough for the 114 surahs and for the 286 ayahs of the longest one.
    limitLine(field, numberDigits);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

} // namespace

Json NativeReference::toJson() const
{
    return {{"reference", reference}, {"source", source}, {"label", utf8(label)}};
}

// The inverse of toJson(), used by open() on the panel's result. A label that cannot be read as a
// string becomes an empty one.
NativeReference NativeReference::fromJson(const Json& value)
{
    NativeReference result;
    result.reference = object(valueAt(value, "reference"));
    result.source = object(valueAt(value, "source"));
    result.label = qstr(stringAt(value, "label").value_or(""));
    return result;
}

// Turns a share, whose texts are grouped by translation, into a preview grouped by ayah. It picks
// the wanted translations, gathers the ayah numbers found in the Arabic or in any of them, then
// writes one entry per number. With Arabic for 1 and 2 and a translation for 2 and 3, the entries
// are 1, 2 and 3: the first has no translation, the last has null Arabic.
Json quranSharePreview(const Json& share, const std::vector<std::string>& order,
    const std::optional<std::string>& lead)
{
    // These keep the share's own order; the writer's order goes out separately as
    // "rendition_order".
    Json chosen = Json::array();
    for (const Json& translation : objects(valueAt(share, "translations"))) {
        const Json& key = valueAt(translation, "translation_key");
        // The string check has to come first, since get_ref() throws on a value of another type.
        // Comparing with true also turns away an "available" that is null or not a boolean.
        if (key.is_string() && contains(order, key.get_ref<const std::string&>())
            && valueAt(translation, "available") == true)
            chosen.push_back(translation);
    }
    const auto rows = [](const Json& translation) {
        const Json& ayahs = valueAt(translation, "ayahs");
        return ayahs.is_array() ? objects(ayahs) : Json::array();
    };

    // A set, so that an ayah present in several texts gets one entry and the entries come out in
    // ascending order, whatever the order of the rows.
    std::set<long long> numbers;
    const Json arabic = objects(valueAt(share, "arabic"));
    for (const Json& row : arabic) {
        if (const auto n = integerOf(valueAt(row, "ayah")))
            numbers.insert(*n);
    }
    for (const Json& translation : chosen) {
        for (const Json& row : rows(translation)) {
            if (const auto n = integerOf(valueAt(row, "ayah")))
                numbers.insert(*n);
        }
    }

    Json ayahs = Json::array();
    for (const long long n : numbers) {
        Json ayah = Json::object();
        ayah["ayah"] = n;
        // Set beforehand, so the key is there even when no Arabic row has this number.
        ayah["arabic"] = nullptr;
        for (const Json& row : arabic) {
            if (integerOf(valueAt(row, "ayah")) == n) {
                ayah["arabic"] = valueAt(row, "arabic");
                break;
            }
        }
        Json translations = Json::array();
        for (const Json& translation : chosen) {
            for (const Json& row : rows(translation)) {
                if (integerOf(valueAt(row, "ayah")) == n) {
                    // The whole translation is copied, so that each text keeps its key and names
                    // beside it in the ayah's entry.
                    Json copy = translation;
                    copy["text"] = valueAt(row, "text");
                    translations.push_back(std::move(copy));
                    // The first row with the number is used; a repeated one adds no second text.
                    break;
                }
            }
        }
        ayah["translations"] = std::move(translations);
        ayahs.push_back(std::move(ayah));
    }

    // Starts from the share, so fields not set below pass through unchanged.
    Json preview = object(share);
    // Whether there is Arabic text at all, as against "arabic_included", which tells whether the
    // writer wants it shown.
    preview["text_available"] = valueAt(share, "arabic_available") == true;
    preview["arabic_included"] = contains(order, "arabic");
    preview["rendition_order"] = order;
    preview["lead_rendition"] = lead ? Json(*lead) : Json(nullptr);
    preview["ayahs"] = std::move(ayahs);
    return preview;
}

// ---------------------------------------------------------------------------------------------

FeedReferencePicker::FeedReferencePicker(
    AppController& controller, std::string kind, bool main, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_kind(std::move(kind))
    , m_main(main)
{
    setObjectName(QStringLiteral("reference-picker"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);
    m_hint = plainLine(QString(), body);
    m_hint->setObjectName(QStringLiteral("reference-hint"));
    column->addWidget(m_hint);

    m_kinds = namedDropDown(QStringLiteral("reference-kind"), body);
    // The kind's key is the item's data, and the text stays empty until render() writes it in the
    // interface language.
    for (const char* value : {"quran", "hadith", "dua"})
        m_kinds->addItem(QString(), QString::fromLatin1(value));
    // `activated` comes from the user's choice alone, so setCurrentIndex() in render() does not
    // call setKind().
    connect(m_kinds, &QComboBox::activated, this,
        [this](int index) { setKind(utf8(m_kinds->itemData(index).toString())); });
    column->addWidget(m_kinds);

    m_quranFields = new QWidget(body);
    auto* quran = new QHBoxLayout(m_quranFields);
    quran->setContentsMargins(0, 0, 0, 0);
    // The pointers are taken by reference: the helper fills the members themselves while adding
    // one labelled cell to the row.
    const auto labelled = [this, quran](QLabel*& label, QLineEdit*& field, const QString& key) {
        auto* cell = new QVBoxLayout;
        label = plainLine(QString(), m_quranFields);
        field = numberField(key, m_quranFields);
        connect(field, &QLineEdit::returnPressed, this, [this] { load(); });
        cell->addWidget(label);
        cell->addWidget(field);
        quran->addLayout(cell);
    };
    labelled(m_surahLabel, m_surah, QStringLiteral("reference-surah"));
    labelled(m_firstAyahLabel, m_firstAyah, QStringLiteral("reference-first-ayah"));
    labelled(m_lastAyahLabel, m_lastAyah, QStringLiteral("reference-last-ayah"));
    m_quranSearch = keyedButton(
        QString(), QStringLiteral("reference-quran-search"), QStringLiteral("outlined"), body);
    connect(m_quranSearch, &QPushButton::clicked, this, [this] { load(); });
    quran->addWidget(m_quranSearch, 0, Qt::AlignBottom);
    column->addWidget(m_quranFields);

    m_searchFields = new QWidget(body);
    auto* search = new QHBoxLayout(m_searchFields);
    search->setContentsMargins(0, 0, 0, 0);
    m_query = new QLineEdit(m_searchFields);
    m_query->setObjectName(QStringLiteral("reference-query"));
    // Submitting searches again even while a search runs; the newer one wins.
    connect(m_query, &QLineEdit::returnPressed, this, [this] { load(); });
    // The duas are loaded as a whole and filtered here as the writer types. For hadith the query
    // goes to the service, so typing changes nothing until load() runs.
    connect(m_query, &QLineEdit::textChanged, this, [this] {
        if (m_kind == "dua")
            renderItems();
    });
    search->addWidget(m_query, 1);
    m_search = new QPushButton(m_searchFields);
    m_search->setObjectName(QStringLiteral("reference-search"));
    connect(m_search, &QPushButton::clicked, this, [this] { load(); });
    search->addWidget(m_search);
    column->addWidget(m_searchFields);

    m_progress = thinProgressBar(QStringLiteral("reference-progress"), body);
    column->addWidget(m_progress);
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    m_empty = new MessageSlot(body);
    column->addWidget(m_empty);
    m_itemList = new QVBoxLayout;
    m_itemList->setSpacing(0);
    column->addLayout(m_itemList);
    m_selection = new QWidget(body);
    m_selection->setObjectName(QStringLiteral("reference-selection"));
    new QVBoxLayout(m_selection);
    m_selection->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_selection);

    m_noteLabel = plainLine(QString(), body);
    column->addWidget(m_noteLabel);
    m_note = new TextBox(body);
    followTypedDirection(m_note);
    m_note->setObjectName(QStringLiteral("reference-note"));
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(line + 16);
    // One to three lines of text plus 16 pixels: with a line of 20, the box is between 36 and 76
    // high.
    m_note->setMaximumHeight(line * 3 + 16);
    column->addWidget(m_note);
    auto* counter = plainLine(QString(), body);
    counter->setObjectName(QStringLiteral("reference-note-counter"));
    counter->setAlignment(Qt::AlignTrailing);
    limitText(m_note, counter, noteLimit);
    m_noteHint = plainLine(QString(), body);
    column->addWidget(m_noteHint);
    column->addWidget(counter);
    // Grouped because render() shows these four together, while something is selected.
    m_noteWidgets = {m_noteLabel, m_note, m_noteHint, counter};
    column->addStretch();

    m_add = keyedButton(
        QString(), QStringLiteral("reference-add"), QStringLiteral("filled"), nullptr);
    connect(m_add, &QPushButton::clicked, this, [this] { done(); });
    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_add;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    // render() can be called at any time after construction: it sets all its texts and states anew
    // and starts no request.
    connect(&m_controller, &AppController::changed, this, &FeedReferencePicker::render);
    render();
    // A Qur'an span needs its numbers typed first, while the other two kinds have a list to fetch
    // right away.
    if (m_kind != "quran")
        load();
}

FeedReferencePicker::~FeedReferencePicker() = default;

QCoro::Task<std::optional<NativeReference>> FeedReferencePicker::open(
    QWidget* context, AppController& controller, std::string kind, bool main)
{
    QCoro::Task<Json> shown
        = salahPanel(context, new FeedReferencePicker(controller, std::move(kind), main));
    const Json result = co_await std::move(shown);
    // done() closes the panel with an object, so any other result means that nothing was added.
    if (!result.is_object())
        co_return std::nullopt;
    co_return NativeReference::fromJson(result);
}

// Makes the session at the first request and keeps it for the later ones.
FeedSession& FeedReferencePicker::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

QCoro::Task<void> FeedReferencePicker::load()
{
    // Marks this load as the newest. If a second one starts while the first waits, m_generation
    // goes from 1 to 2, and the first, still holding 1, drops its reply, its failure and its final
    // redraw.
    const int generation = ++m_generation;
    m_loading = true;
    m_error = nullptr;
    // The old choice and list go before the request is sent, so they are not offered beside the
    // progress bar or left standing after a failure.
    m_selected.reset();
    m_items = Json::array();
    m_order.clear();
    m_lead.reset();
    render();

    QPointer<FeedReferencePicker> self(this);
    // The order matters: `self` is tested first, because reading m_generation after the picker is
    // deleted would touch freed memory.
    const auto current = [&] { return self && m_generation == generation; };
    const std::string kind = m_kind;
    // A copy: the request may outlive the picker.
    const FeedSession guard = session();
    try {
        if (kind == "quran") {
            const std::optional<int> surah = fieldNumber(m_surah);
            const std::optional<int> first = fieldNumber(m_firstAyah);
            // An empty last field means a single ayah. One that is filled in but is not a number
            // gives none and fails the check below.
            const std::optional<int> last
                = m_lastAyah->text().trimmed().isEmpty() ? first : fieldNumber(m_lastAyah);
            // The limit is on the count of ayahs, last - first + 1: from 5 to 7 the difference is
            // 2 and the span is 3, so a difference equal to the limit is already one ayah too
            // many.
            if (!surah || !first || !last || *surah < 1 || *surah > 114 || *first < 1
                || *last < *first || *last - *first >= quranSpanLimit)
                throw ApiFailure("quran_ayah_out_of_range", 422);
            // Surah 2 from ayah 255 to 257 is asked for with 2 and 255 in the path and 257 as
            // "ayah_end".
            QCoro::Task<Json> reading = guard.get(
                apiPath({"quran", "share", std::to_string(*surah), std::to_string(*first)}),
                Json{{"ayah_end", *last}});
            const Json reply = co_await std::move(reading);
            // The reply is itself the item, so there is no list to pick from. choose() already
            // redraws here, still as loading; the render() at the end then enables the controls.
            if (current())
                choose(object(reply));
        } else if (kind == "hadith") {
            QCoro::Task<Json> reading = guard.get(
                "/knowledge/hadith", Json{{"q", utf8(m_query->text().trimmed())}, {"limit", 20}});
            const Json reply = co_await std::move(reading);
            if (current())
                m_items = objects(reply);
        } else {
            // The query is not sent: the board is fetched for the interface language, and
            // renderItems() does the filtering.
            QCoro::Task<Json> reading
                = guard.get("/duas/board", Json{{"locale", utf8(m_controller.languageCode())}});
            const Json reply = co_await std::move(reading);
            if (current())
                m_items = objects(valueAt(reply, "duas"));
        }
    } catch (...) {
        if (current())
            m_error = std::current_exception();
    }
    // When a newer load is running, m_loading belongs to it and must stay set.
    if (!current())
        co_return;
    m_loading = false;
    render();
}

// Selects an item and gives it a starting set of renditions: the Arabic first, then the available
// translations in the interface language. With the language "bn" and one such translation keyed k,
// m_order becomes arabic, k and the lead is arabic.
void FeedReferencePicker::choose(const Json& item)
{
    m_selected = item;
    m_order.clear();
    // A Qur'an span gets the Arabic in any case, another item only when it carries an Arabic text.
    if (m_kind == "quran" || valueAt(item, "arabic_text").is_string())
        m_order.emplace_back("arabic");
    const std::string locale = utf8(m_controller.languageCode());
    for (const Json& translation : objects(valueAt(item, "translations"))) {
        // Availability may come under either name, and one of them being true is enough.
        const bool available = valueAt(translation, "available") == true
            || valueAt(translation, "text_available") == true;
        const std::optional<std::string> key = stringAt(translation, "translation_key");
        if (available && key && valueAt(translation, "locale") == locale)
            m_order.push_back(*key);
    }
    m_lead = m_order.empty() ? std::nullopt : std::optional(m_order.front());
    render();
}

void FeedReferencePicker::setKind(const std::string& kind)
{
    // Picking the kind already shown keeps the current choice, and a running load keeps the kind
    // it was started for.
    if (m_loading || kind == m_kind)
        return;
    m_kind = kind;
    m_selected.reset();
    m_items = Json::array();
    m_order.clear();
    m_lead.reset();
    m_error = nullptr;
    render();
    if (m_kind != "quran")
        load();
}

// Keeps m_lead a member of m_order, or none when that is empty. With arabic, k and arabic in the
// lead, unticking arabic makes k the lead; unticking k as well leaves no lead.
void FeedReferencePicker::settleLead()
{
    if (!m_lead || !contains(m_order, *m_lead))
        m_lead = m_order.empty() ? std::nullopt : std::optional(m_order.front());
}

void FeedReferencePicker::setRendition(const std::string& key, bool on)
{
    const auto found = std::find(m_order.begin(), m_order.end(), key);
    // A newly ticked rendition goes last, so unticking one and ticking it again moves it to the
    // end.
    if (on && found == m_order.end())
        m_order.push_back(key);
    else if (!on && found != m_order.end())
        m_order.erase(found);
    settleLead();
    render();
}

void FeedReferencePicker::setLead(const std::string& key)
{
    // Needs no settleLead(): the drop-down that calls this is filled from m_order.
    m_lead = key;
    render();
}

void FeedReferencePicker::moveEarlier(std::size_t index)
{
    // Index 0 has nothing before it, and as the index is unsigned, index - 1 would wrap round to a
    // huge number.
    if (index < 1 || index >= m_order.size())
        return;
    // Moving index 2 of a, b, c gives a, c, b. The lead is held by key, so it stays the same
    // rendition wherever that one moves.
    std::swap(m_order[index - 1], m_order[index]);
    render();
}

// Tells whether the choice can be added. render() enables the button by it, and result() asks it
// again.
bool FeedReferencePicker::ready() const
{
    if (!m_selected)
        return false;
    // A dua needs no rendition, and it is turned down only by an explicit false: a missing
    // "available" lets it through.
    if (m_kind == "dua")
        return valueAt(*m_selected, "available") != false;
    if (m_order.empty())
        return false;
    // A hadith has to be both graded and verified; a missing or non-boolean field counts as no.
    if (m_kind == "hadith")
        return valueAt(*m_selected, "is_graded") == true
            && valueAt(*m_selected, "verified") == true;
    return true;
}

// The translations on offer for the selected item; renderings() below gives the ones the writer
// has chosen.
Json FeedReferencePicker::renditions() const
{
    return m_selected ? objects(valueAt(*m_selected, "translations")) : Json::array();
}

// With m_order as k1, arabic, k2, "translations" holds k1 and k2, "arabic" is true and "order"
// keeps all three, so the place of the Arabic among them is not lost.
Json FeedReferencePicker::renderings() const
{
    Json translations = Json::array();
    for (const std::string& key : m_order) {
        if (key != "arabic")
            translations.push_back(key);
    }
    Json map = Json::object();
    map["arabic"] = contains(m_order, "arabic");
    map["translations"] = std::move(translations);
    map["order"] = m_order;
    map["lead"] = m_lead ? Json(*m_lead) : Json(nullptr);
    return map;
}

// The label with its digits as the service sent them. result() stores this one and the dua filter
// searches it; rows and titles use shownLabel().
QString FeedReferencePicker::label(const Json& item) const
{
    if (m_kind == "quran")
        return labelText(item, "reference");
    if (m_kind == "hadith")
        return labelText(item, "collection_title") + QLatin1Char(' ')
            + labelText(item, "reference");
    // A dua without a source reference is named by its slug.
    return valueAt(item, "source_reference").is_null() ? labelText(item, "slug")
                                                       : labelText(item, "source_reference");
}

QString FeedReferencePicker::shownLabel(const Json& item) const
{
    const QString language = interfaceLanguage();
    if (m_kind == "quran")
        return leftToRightDigits(labelText(item, "reference"), language);
    if (m_kind == "hadith")
        return labelText(item, "collection_title") + QLatin1Char(' ')
            + leftToRightDigits(labelText(item, "reference"), language);
    return label(item);
}

// Falls back from the title to the translator and then to the key itself, so a rendition has some
// name even when the item tells nothing about it.
QString FeedReferencePicker::renditionName(const std::string& key) const
{
    if (key == "arabic")
        return ft("compose.ayah.arabic");
    for (const Json& rendition : renditions()) {
        if (valueAt(rendition, "translation_key") != key)
            continue;
        if (!valueAt(rendition, "title").is_null())
            return labelText(rendition, "title");
        if (!valueAt(rendition, "translator").is_null())
            return labelText(rendition, "translator");
        // The first rendition with the key decides; with neither name in it, the key is returned
        // below.
        break;
    }
    return qstr(key);
}

std::optional<NativeReference> FeedReferencePicker::result() const
{
    if (!ready())
        return std::nullopt;
    const Json& item = *m_selected;
    NativeReference reference;
    Json& map = reference.reference;
    map["kind"] = m_kind;
    // A span is identified by its numbers, a hadith or a dua by the id of its entry.
    if (m_kind == "quran") {
        map["surah"] = valueAt(item, "surah_number");
        map["ayah_start"] = valueAt(item, "ayah_start");
        map["ayah_end"] = valueAt(item, "ayah_end");
    } else if (m_kind == "hadith") {
        map["hadith_entry_id"] = valueAt(item, "id");
    } else {
        map["dua_entry_id"] = valueAt(item, "id");
    }
    // A dua is shown without a choice of renditions, so it sends none.
    if (m_kind != "dua")
        map["renderings"] = renderings();
    const QString note = m_note->toPlainText().trimmed();
    // A note of nothing but spaces is empty once trimmed, and its key is then left out.
    if (!note.isEmpty())
        map["note"] = utf8(note);
    // The whole record goes along beside the short reference, so the receiver has the texts
    // without fetching them again.
    reference.source = item;
    reference.label = label(item);
    return reference;
}

void FeedReferencePicker::done()
{
    const std::optional<NativeReference> reference = result();
    // The same check that disables the button, made again here so that an unfinished choice does
    // not close the panel.
    if (!reference)
        return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this, reference->toJson());
}

// ---------------------------------------------------------------------------------------------
// Drawing

void FeedReferencePicker::render()
{
    m_frame->setTitle(ft("compose.reference.heading"));
    m_frame->setClosable(!m_loading);
    m_hint->setText(ft("compose.reference.hint"));

    // A picker made with `main` hides this drop-down and so stays with the kind it was opened for.
    m_kinds->setVisible(!m_main);
    m_kinds->setEnabled(!m_loading);
    for (int index = 0; index < m_kinds->count(); ++index) {
        const QString value = m_kinds->itemData(index).toString();
        m_kinds->setItemText(index,
            ft(value == QLatin1String("quran")         ? "compose.reference.positionQuran"
                    : value == QLatin1String("hadith") ? "compose.reference.positionHadith"
                                                       : "compose.reference.positionDua"));
    }
    m_kinds->setCurrentIndex(m_kinds->findData(qstr(m_kind)));

    const bool quran = m_kind == "quran";
    m_quranFields->setVisible(quran);
    m_surahLabel->setText(::tr(QStringLiteral("Surah number")));
    m_firstAyahLabel->setText(::tr(QStringLiteral("First ayah")));
    m_lastAyahLabel->setText(::tr(QStringLiteral("Last ayah (optional)")));
    const QColor ink = palette().color(QPalette::ButtonText);
    m_quranSearch->setIcon(glyphIcon(glyph(u"search"), ink));
    m_quranSearch->setText(ft("common.search"));
    m_quranSearch->setEnabled(!m_loading);
    m_searchFields->setVisible(!quran);
    m_query->setPlaceholderText(::tr(QStringLiteral("Search")));
    m_search->setIcon(glyphIcon(glyph(u"search"), ink));
    m_search->setToolTip(ft("common.search"));
    m_search->setEnabled(!m_loading);

    m_progress->setVisible(m_loading);
    if (m_error)
        m_message->set(QStringLiteral("reference-error"), m_error, [this] { load(); },
            searchFailureText(m_error));
    else
        m_message->clear();
    // For a Qur'an span, having no items is the normal state before a search, so this message is
    // kept for the two kinds with a list.
    if (!m_loading && !m_selected && m_items.empty() && !quran) {
        m_empty->set(QStringLiteral("reference-empty"), nullptr, {},
            ft(m_kind == "dua" ? "compose.reference.duaNone" : "common.hadithTextUnlicensed"));
    } else {
        m_empty->clear();
    }
    renderItems();
    renderSelection();

    m_noteLabel->setText(ft("compose.reference.note"));
    m_noteHint->setText(ft("compose.reference.notePlaceholder"));
    for (QWidget* widget : m_noteWidgets)
        widget->setVisible(m_selected.has_value());
    m_add->setText(ft("common.add"));
    m_add->setEnabled(!m_loading && ready());
}

QWidget* FeedReferencePicker::itemRow(const Json& item)
{
    std::optional<QString> subtitle;
    const bool unavailable = m_kind == "dua" && valueAt(item, "available") == false;
    if (m_kind == "hadith") {
        subtitle = valueAt(item, "is_graded") == true ? labelText(item, "grading")
                + partSeparator() + labelText(item, "grading_authority")
                                                      : ft("common.hadithUngraded");
    } else if (unavailable) {
        subtitle = ft("duaStudy.unavailableSource");
    }
    // The null check keeps two items without ids from both being marked, since null equals null.
    const bool chosen = m_selected && !valueAt(item, "id").is_null()
        && valueAt(*m_selected, "id") == valueAt(item, "id");
    QLabel* mark = chosen
        ? themedIconLabel(glyph(u"check_circle"), 22, &ColorScheme::primary)
        : nullptr;
    auto* row
        = new ListRow(QStringLiteral("reference-item"), nullptr, shownLabel(item), subtitle, mark);
    row->setObjectName(QStringLiteral("reference-item-") + qstr(textOf(valueAt(item, "id"))));
    row->setProperty("selected", chosen);
    row->setEnabled(!unavailable);
    // The row holds its own copy of the item: m_items may be replaced while the row is still
    // waiting to be deleted.
    connect(row, &QAbstractButton::clicked, this, [this, item] { choose(item); });
    return row;
}

void FeedReferencePicker::renderItems()
{
    clearLayout(m_itemList);
    const QString filter = m_query->text().trimmed().toLower();
    for (const Json& item : m_items) {
        // Both sides are in lower case, so the match ignores case, and it may be anywhere in the
        // label.
        if (m_kind == "dua" && !filter.isEmpty() && !label(item).toLower().contains(filter))
            continue;
        QWidget* row = itemRow(item);
        m_itemList->addWidget(row);
        row->show();
    }
}

void FeedReferencePicker::renderSelection()
{
    clearLayout(m_selection->layout());
    m_selection->setVisible(m_selected.has_value());
    if (!m_selected)
        return;
    // Built whole and then shown, so that it is on screen as soon as the click that chose it ends.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_selection->layout()->addWidget(content);
    // The function returns from three places, for a dua, for a Qur'an span and at its end; the
    // guard shows the content at each of them.
    const auto shown = qScopeGuard([content] { content->show(); });
    const Json& item = *m_selected;
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    QLabel* title = plainLine(shownLabel(item), content, true);
    title->setObjectName(QStringLiteral("reference-selected-label"));
    layout->addWidget(title);

    if (m_kind == "dua") {
        layout->addWidget(new DuaPostCitation(
            item, Json::object(), m_controller.languageCode(), QString(), std::nullopt));
        return;
    }

    auto* arabic = new QCheckBox(ft("compose.ayah.arabic"), content);
    arabic->setObjectName(QStringLiteral("reference-rendition-arabic"));
    arabic->setChecked(contains(m_order, "arabic"));
    // The click leads through setRendition() to a redraw that replaces this very box, which works
    // because clearLayout() deletes it later and not at once.
    connect(arabic, &QCheckBox::clicked, this, [this](bool on) { setRendition("arabic", on); });
    layout->addWidget(arabic);
    for (const Json& rendition : renditions()) {
        const std::optional<std::string> key = stringAt(rendition, "translation_key");
        if (!key)
            continue;
        const QString name = valueAt(rendition, "title").is_null()
            ? labelText(rendition, "translator")
            : labelText(rendition, "title");
        auto* box = new QCheckBox(buttonText(name), content);
        box->setObjectName(QStringLiteral("reference-rendition-") + qstr(*key));
        box->setToolTip(plainToolTip(labelText(rendition, "translator")));
        box->setChecked(contains(m_order, *key));
        // A translation without text stays in the list but cannot be ticked.
        box->setEnabled(valueAt(rendition, "available") == true
            || valueAt(rendition, "text_available") == true);
        connect(
            box, &QCheckBox::clicked, this, [this, key = *key](bool on) { setRendition(key, on); });
        layout->addWidget(box);
        if (!valueAt(rendition, "translator").is_null()) {
            QLabel* translator = plainLine(labelText(rendition, "translator"), content);
            translator->setContentsMargins(24, 0, 0, 0);
            layout->addWidget(translator);
        }
    }

    if (!m_order.empty()) {
        auto* leadRow = new QHBoxLayout;
        leadRow->addWidget(plainLine(ft("worship.dua.reading.large"), content));
        DropDown* leads = namedDropDown(QStringLiteral("reference-lead"), content);
        for (const std::string& key : m_order)
            leads->addItem(renditionName(key), qstr(key));
        // An index of -1 leaves the drop-down with nothing chosen.
        leads->setCurrentIndex(m_lead ? leads->findData(qstr(*m_lead)) : -1);
        connect(leads, &QComboBox::activated, this,
            [this, leads](int index) { setLead(utf8(leads->itemData(index).toString())); });
        leadRow->addWidget(leads, 1);
        layout->addLayout(leadRow);
        for (std::size_t index = 0; index < m_order.size(); ++index) {
            auto* entry = new QHBoxLayout;
            entry->addWidget(plainLine(renditionName(m_order[index]), content), 1);
            QToolButton* up = iconButton(glyph(u"arrow_upward"),
                QStringLiteral("reference-move-up-%1").arg(index), content, 20);
            up->setToolTip(ft("worship.dua.reading.moveUp"));
            up->setEnabled(index > 0);
            // The captured index stays right because each move redraws the list, giving the new
            // buttons new indexes.
            connect(up, &QToolButton::clicked, this, [this, index] { moveEarlier(index); });
            entry->addWidget(up);
            layout->addLayout(entry);
        }
    }

    if (m_kind == "quran") {
        // The preview is built again from the current order and lead, so each tick or move shows
        // at once as it would in the post.
        layout->addWidget(
            new QuranPostCitation(quranSharePreview(item, m_order, m_lead), Json::object()));
        return;
    }
    // A copy, so that the four fields added for drawing do not get into m_selected, which result()
    // sends as the source.
    Json hadith = item;
    hadith["arabic_included"] = contains(m_order, "arabic");
    hadith["arabic_available"] = valueAt(item, "arabic_text").is_string();
    hadith["rendition_order"] = m_order;
    hadith["lead_rendition"] = m_lead ? Json(*m_lead) : Json(nullptr);
    layout->addWidget(new HadithPostCitation(hadith, Json::object()));
    if (!ready()) {
        QLabel* review = plainLine(ft("compose.error.hadithUnreviewed"), content);
        review->setObjectName(QStringLiteral("reference-unreviewed"));
        layout->addWidget(review);
    }
}
