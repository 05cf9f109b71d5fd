/*
 * Records one prayer of one day, or edits its record. The constructor takes the starting values,
 * build() makes the lasting widgets, start() notes the account and session and begins the loads,
 * and render() writes texts, ticks, visibility and enabled states from the members. Chip handlers
 * change a member or a field and call render() again. Typed counts stay in their fields until
 * save() has runSave() check them and send one PUT; it then closes the form with true or shows the
 * failure. Code that resumes after a wait tests a QPointer before touching the form, which may be
 * gone by then.
 */
#include "screens/salah/prayer_record_form.h"

#include "core/assets.h"
#include "core/controller.h"
#include "core/date_text.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/prayer_rakat.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/salah/nafl_rakat_form.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_controls.h"
#include "widgets/navigator.h"
#include "widgets/prayer_countdown.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_workspace.h"
#include "widgets/scaled_style.h"
#include "widgets/style_property.h"
#include "widgets/theme_follow.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The keys are what m_state holds and what is sent; the English texts go through ::tr at each
// render. renderChips() lists the keys again for its rows, so a state added here needs a row there
// in both arrangements, or its chip is left without a parent and is not shown.
const std::vector<std::pair<const char*, const char*>> stateLabels{{"completed", "Prayed"},
    {"missed", "Missed"}, {"qada_due", "Qada due"}, {"qada_completed", "Qada completed"},
    {"exempt", "Not required"}, {"not_tracked", "Not tracked"}};

// The order matters: build() makes one box per entry in this order, and render() pairs boxes with
// labels by index. The first of each pair is also the key under the record's details.
const std::vector<std::pair<const char*, const char*>> worshipKeys{
    {"dua", "Dua with this prayer"}, {"quran_before", "Quran before prayer"},
    {"quran_after", "Quran after prayer"}, {"dhikr", "Dhikr / tasbih"}};

// These have their position in the two upper rows. renderPlaces() keeps them out of More places,
// so a named place that is not available does not come back there.
const QStringList namedPlaces{QStringLiteral("home"), QStringLiteral("mosque"),
    QStringLiteral("workplace"), QStringLiteral("school")};

// A completed Qada counts as well as a prayer on time: either one shows the part with time, place
// and counts, and makes runSave() send details.
bool isPerformed(const QString& state)
{
    return state == QLatin1String("completed") || state == QLatin1String("qada_completed");
}

// Null becomes an empty text, so that a number the record does not hold leaves its field blank.
QString textForm(const Json& value)
{
    return value.is_null() ? QString() : qstr(textOf(value));
}

QLabel* boldHeading(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// An integer written in ASCII digits with blanks around it; none for anything else.
std::optional<int> integerOf(const QString& text)
{
    // The fields show their numbers in the interface's digits; whatever digits were typed count.
    bool ok = false;
    // For example " 4 " gives 4, while an empty text, "3.5" or a number beyond the range of int
    // leaves ok false.
    const int value = normalizeQadaDigits(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString rakahText(int count, const QString& language)
{
    return translateCount(QStringLiteral("{count} rak’ah"), count, language);
}

} // namespace

// m_clock is a reference taken out of m_inputs, so m_inputs has to be declared before it in the
// class, and a clock passed in has to outlive the form.
PrayerRecordForm::PrayerRecordForm(AppController& controller, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_inputs(std::move(inputs))
    , m_clock(m_inputs.clock ? *m_inputs.clock : systemClock())
{
    setObjectName(QStringLiteral("prayer-record-form"));
    const Json existing = m_inputs.existing.value_or(Json());
    // The caller's initial state wins over the record's own, and with neither the form starts at
    // completed. start() can still replace that last default for a past day.
    m_state = m_inputs.initialState.value_or(
        stringAt(existing, "state") ? qstr(*stringAt(existing, "state")) : QStringLiteral("completed"));
    m_place = existing.contains("context") && !valueAt(existing, "context").is_null()
        ? textForm(valueAt(existing, "context"))
        : QStringLiteral("home");
    // The details are kept whole, including keys the form does not show, because runSave() starts
    // from this copy and sends it back with only its own keys replaced.
    m_details = object(valueAt(existing, "details"));
    m_sunnahRakat = m_inputs.sunnahCount;
    m_methods = object(m_inputs.methods);
    // This has to happen before build(), which already calls window() for the countdown banner,
    // and window() reads m_methods.
    if (m_methods.empty())
        loadMethods();
    // The order is fixed: start() reads the rakah field that build() makes and may still change
    // m_state, which render() then shows.
    build();
    start();
    render();
}

Instant PrayerRecordForm::now() const
{
    return m_clock.now();
}

Zone PrayerRecordForm::zone() const
{
    // The page opens the form only with a profile it computed the day from; a zone the database
    // lacks is read as UTC rather than failing every step of the form.
    return ZoneDb::find(textOf(valueAt(m_inputs.profile, "timezone"))).value_or(ZoneDb::utc());
}

QString PrayerRecordForm::language() const
{
    return m_controller.languageCode();
}

bool PrayerRecordForm::performed() const
{
    return isPerformed(m_state);
}

// Goes by the record as it was handed in, not by the chip chosen since. A prayer that was already
// performed keeps its recorded time: the time button is hidden and runSave() leaves prayed_at as
// it stands in the details.
bool PrayerRecordForm::previouslyPerformed() const
{
    const std::optional<std::string> state
        = m_inputs.existing ? stringAt(*m_inputs.existing, "state") : std::nullopt;
    return state && isPerformed(qstr(*state));
}

// Today is taken in the profile's zone, not the device's, so that the form agrees with the prayer
// times computed in that zone. A past day shows the note and can block the Prayed chip.
bool PrayerRecordForm::pastDay() const
{
    return salahDayText(m_inputs.forDay) < prayerDate(zone().toCivil(now()));
}

// Without a window the callers do no timing: automaticQada() is false, and runSave() sends the
// chosen state unchanged.
std::optional<PrayerWindow> PrayerRecordForm::window() const
{
    if (!m_inputs.forDay.isValid())
        return std::nullopt;
    return prayerWindowForProfile(
        m_inputs.profile, yearMonthDay(m_inputs.forDay), utf8(m_inputs.prayer), m_methods);
}

// Tells whether the notice about saving as Qada is due. With no chosen time the current one is
// judged, so the answer can turn true while the form stays open: a window ending at 15:00 gives no
// notice at 14:50 but gives one in a render at 15:10, unless a time within the window was picked.
bool PrayerRecordForm::automaticQada() const
{
    if (previouslyPerformed() || m_state != QLatin1String("completed"))
        return false;
    const std::optional<PrayerWindow> prayerWindow = window();
    return prayerWindow && prayerWindow->classify(m_prayedAt.value_or(now())) == "after_window";
}

// Both parts have to match. A changed session epoch ends the form's right to write even when the
// same account is signed in.
bool PrayerRecordForm::sameSession() const
{
    return m_controller.accountId() == m_owner
        && m_controller.api().sessionEpoch() == m_sessionEpoch;
}

// The current place is offered even when the list lacks it or has not arrived, so an existing
// record can keep its place. For the others, an entry with the key is needed, and only an
// is_active of false withdraws it.
bool PrayerRecordForm::placeAvailable(const QString& key) const
{
    if (key == m_place)
        return true;
    const std::string wanted = utf8(key);
    return std::any_of(m_places.begin(), m_places.end(), [&](const Json& entry) {
        return textOf(valueAt(entry, "key")) == wanted && valueAt(entry, "is_active") != false;
    });
}

// The label comes from the list's entry in the interface language, then from its English one, and
// last from the built-in name. School is settled before the list is looked at, so the labels of
// the service do not apply to it.
QString PrayerRecordForm::placeLabel(const QString& key) const
{
    if (key == QLatin1String("school"))
        return ::tr(QStringLiteral("Education"));
    const std::string wanted = utf8(key);
    for (const Json& entry : m_places) {
        if (textOf(valueAt(entry, "key")) != wanted)
            continue;
        const Json& labels = valueAt(entry, "labels");
        if (const auto label = stringAt(labels, utf8(language())))
            return qstr(*label);
        if (const auto label = stringAt(labels, "en"))
            return qstr(*label);
        break;
    }
    return ::tr(salahPlace(key));
}

// Shows the time in the zone stored with the record, and in the profile's zone only when the
// record names none. Unlike zone(), an unknown zone name is not read as UTC here: the text becomes
// "Not recorded" rather than a time that may be hours off.
QString PrayerRecordForm::recordedTime() const
{
    const QString none = ::tr(QStringLiteral("Not recorded"));
    const std::optional<std::string> text = stringAt(m_details, "prayed_at");
    const std::optional<Instant> at = text ? parseInstant(*text) : std::nullopt;
    if (!at)
        return none;
    const std::optional<std::string> zoneName = stringAt(m_details, "timezone");
    const std::optional<Zone> recordZone
        = ZoneDb::find(zoneName ? *zoneName : textOf(valueAt(m_inputs.profile, "timezone")));
    if (!recordZone)
        return none;
    return zonedText(*at, {"yMMMd", "jms"}, language(), *recordZone);
}

void PrayerRecordForm::start()
{
    m_owner = m_controller.accountId();
    m_sessionEpoch = m_controller.api().sessionEpoch();
    // A record that was performed but has no count stays blank instead of receiving a default that
    // nobody entered.
    if (!previouslyPerformed() && m_rakah->text().isEmpty())
        fillDefaultRakah();
    // For a past day the Prayed chip is disabled without a completed record, so the default state
    // would be one the user cannot pick. An existing record or a state given by the caller is left
    // alone.
    if (pastDay() && !m_inputs.existing && !m_inputs.initialState)
        m_state = QStringLiteral("not_tracked");
    if (m_inputs.focusPlace) {
        // The zero timer waits for the event loop, as the heading has no settled position while
        // the constructor runs. The heading is hidden for a state that is not performed, and then
        // nothing scrolls. Otherwise it lands 5% below the top edge: at y 400 in a viewport 600
        // high, the bar goes to 400 - 30 = 370.
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (!self || !self->m_placeHeading->isVisible())
                return;
            auto* scroll = self->m_frame->findChild<QScrollArea*>();
            if (!scroll)
                return;
            const int top = self->m_placeHeading->mapTo(scroll->widget(), QPoint(0, 0)).y();
            scroll->verticalScrollBar()->setValue(
                top - int(scroll->viewport()->height() * 0.05));
        });
    }
    loadPlaces();
    loadKinds();
}

QCoro::Task<void> PrayerRecordForm::fillDefaultRakah()
{
    QPointer self = this;
    try {
        QCoro::Task<std::optional<int>> asked = defaultFardRakat(utf8(m_inputs.prayer));
        const std::optional<int> count = co_await std::move(asked);
        // The form's own existence is tested first, since the other conditions read its members. A
        // count typed during the wait wins over the default, and a save that has begun is not
        // disturbed.
        if (!self || !sameSession() || m_saving || !m_rakah->text().isEmpty())
            co_return;
        m_rakah->edit()->setText(count ? formatInteger(*count, language()) : QString());
        render();
    } catch (...) {
        // Best effort: the user types the count.
    }
}

void PrayerRecordForm::loadMethods()
{
    const std::optional<QByteArray> bytes
        = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    m_methods = object(bytes ? parseJson(*bytes).value_or(Json()) : Json());
}

QCoro::Task<void> PrayerRecordForm::loadPlaces()
{
    QPointer self = this;
    try {
        QCoro::Task<Json> reply = m_controller.get("/worship/prayer-places");
        const Json places = co_await std::move(reply);
        if (!self)
            co_return;
        // This render is what brings the new places in: renderPlaces() sees a different key list
        // and rebuilds its chips.
        m_places = objects(places);
        render();
    } catch (...) {
        // Without the service's list only the current place is offered.
    }
}

QCoro::Task<void> PrayerRecordForm::loadKinds()
{
    QPointer self = this;
    try {
        QCoro::Task<Json> reply = m_controller.get("/worship/prayer-kinds");
        const Json kinds = co_await std::move(reply);
        if (!self || !sameSession())
            co_return;
        const Json& options = valueAt(valueAt(kinds, "obligatory_rakat"), utf8(m_inputs.prayer));
        if (!options.is_array())
            co_return;
        // Options that are not integers within the bounds 2 and 20 are skipped. The result
        // replaces the list in one step and serves the phone arrangement only; if the request
        // fails, the count is typed in the field.
        std::vector<int> fard;
        for (const Json& option : options) {
            if (const auto rakat = integerOf(option, 2, 20))
                fard.push_back(int(*rakat));
        }
        m_fardOptions = std::move(fard);
        render();
    } catch (...) {
    }
}

void PrayerRecordForm::build()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // A prayer already performed has nothing left to count down to. The callbacks hold a QPointer,
    // so a call after the form's end does nothing, and the second one renders again so that the
    // Qada notice can follow the clock.
    if (!previouslyPerformed()) {
        QPointer self = this;
        m_banner = new PrayerCountdownBanner(window(),
            textForm(valueAt(m_inputs.profile, "timezone")), m_controller,
            [self] { return self && self->sameSession(); },
            [self] {
                if (self && self->sameSession() && !self->m_saving)
                    self->render();
            },
            &m_clock, nullptr, body);
        column->addWidget(m_banner);
        column->addSpacing(4);
    }

    m_statusHeading = boldHeading(body);
    column->addWidget(m_statusHeading);
    m_primaryChips = new ChipRow(body);
    column->addWidget(m_primaryChips);
    auto* more = new ChipRow;
    m_moreChips = more;
    // The chips are made once and belong to no row yet; renderChips() deals them out for the
    // arrangement in use and sets their texts.
    for (const auto& [key, label] : stateLabels) {
        const QString stateKey = QString::fromLatin1(key);
        QPushButton* chip
            = choiceChip(QStringLiteral("prayer-record-state-") + stateKey, body);
        connect(chip, &QPushButton::clicked, this, [this, stateKey] {
            m_state = stateKey;
            render();
        });
        m_stateChips[stateKey] = chip;
    }
    m_moreStatuses
        = new CollapsibleSection(QStringLiteral("prayer-record-more-statuses"), more, false, body);
    column->addWidget(m_moreStatuses);

    m_pastNote = new QLabel(body);
    m_pastNote->setObjectName(QStringLiteral("prayer-record-past-note"));
    m_pastNote->setWordWrap(true);
    column->addWidget(m_pastNote);

    m_performedPart = new QWidget(body);
    auto* performed = new QVBoxLayout(m_performedPart);
    performed->setContentsMargins(0, 0, 0, 0);
    performed->setSpacing(12);
    column->addWidget(m_performedPart);
    m_performedPart->installEventFilter(this);

    m_optionalWorship = new QWidget(m_performedPart);
    m_optionalLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_optionalWorship);
    m_optionalLayout->setContentsMargins(0, 0, 0, 0);
    m_sunnahButton = new QPushButton(m_optionalWorship);
    m_sunnahButton->setObjectName(QStringLiteral("prayer-record-sunnah"));
    connect(m_sunnahButton, &QPushButton::clicked, this, [this] { runSunnah(); });
    m_naflButton = new QPushButton(m_optionalWorship);
    m_naflButton->setObjectName(QStringLiteral("prayer-record-nafl"));
    connect(m_naflButton, &QPushButton::clicked, this, [this] { chooseNafl(); });
    m_optionalLayout->addWidget(m_sunnahButton, 1);
    m_optionalLayout->addWidget(m_naflButton, 1);
    performed->addWidget(m_optionalWorship);

    m_timeHeading = boldHeading(m_performedPart);
    performed->addWidget(m_timeHeading);
    m_recordedBox = new QWidget(m_performedPart);
    m_recordedBox->setObjectName(QStringLiteral("prayer-record-recorded"));
    m_recordedBox->setAttribute(Qt::WA_StyledBackground);
    themedStyleSheet(m_recordedBox, [](const AppTheme& theme) {
        return QStringLiteral("#prayer-record-recorded { background: %1; border-radius: 12px; }")
            .arg(theme.scheme.surface.darker(104).name());
    });
    auto* recorded = new QVBoxLayout(m_recordedBox);
    recorded->setContentsMargins(12, 10, 12, 10);
    m_recordedText = new QLabel(m_recordedBox);
    m_recordedText->setObjectName(QStringLiteral("prayer-record-recorded-time"));
    m_recordedNote = new QLabel(m_recordedBox);
    setScaledPixelSize(m_recordedNote, 12);
    recorded->addWidget(m_recordedText);
    recorded->addWidget(m_recordedNote);
    performed->addWidget(m_recordedBox);
    auto* timeRow = new QHBoxLayout;
    m_timeButton = new QPushButton(m_performedPart);
    m_timeButton->setObjectName(QStringLiteral("prayer-record-time"));
    m_timeButton->setProperty("variant", QStringLiteral("outlined"));
    themedGlyphIcon(m_timeButton, char16_t(0xE8B5), &ColorScheme::primary);
    connect(m_timeButton, &QPushButton::clicked, this, [this] { pickTime(); });
    m_saveTime = new QPushButton(m_performedPart);
    m_saveTime->setObjectName(QStringLiteral("prayer-record-save-time"));
    m_saveTime->setProperty("variant", QStringLiteral("text"));
    connect(m_saveTime, &QPushButton::clicked, this, [this] {
        // With no chosen time, runSave() takes the moment of saving.
        m_prayedAt.reset();
        render();
    });
    timeRow->addWidget(m_timeButton);
    timeRow->addWidget(m_saveTime);
    timeRow->addStretch();
    performed->addLayout(timeRow);
    m_automaticNotice = new QLabel(m_performedPart);
    m_automaticNotice->setObjectName(QStringLiteral("automatic-qada-notice"));
    m_automaticNotice->setWordWrap(true);
    themedStyleSheet(m_automaticNotice, [](const AppTheme& theme) {
        return QStringLiteral("color: %1; font-weight: 600;").arg(theme.scheme.primary.name());
    });
    performed->addWidget(m_automaticNotice);

    m_placeHeading = boldHeading(m_performedPart);
    m_placeHeading->setObjectName(QStringLiteral("prayer-record-place-heading"));
    performed->addWidget(m_placeHeading);
    auto* placeHolder = new QWidget(m_performedPart);
    m_placeColumn = new QVBoxLayout(placeHolder);
    m_placeColumn->setContentsMargins(0, 0, 0, 0);
    performed->addWidget(placeHolder);

    m_fardHeading = boldHeading(m_performedPart);
    performed->addWidget(m_fardHeading);
    m_fardChipBox = new QWidget(m_performedPart);
    m_fardChipColumn = new QVBoxLayout(m_fardChipBox);
    m_fardChipColumn->setContentsMargins(0, 0, 0, 0);
    performed->addWidget(m_fardChipBox);
    auto* counts = new QWidget(m_performedPart);
    m_countsLayout = new QBoxLayout(QBoxLayout::LeftToRight, counts);
    m_countsLayout->setContentsMargins(0, 0, 0, 0);
    m_countsLayout->setSpacing(12);
    m_rakah = new LabelledField(QStringLiteral("prayer-record-fard"), counts);
    m_rakah->edit()->setText(withLanguageDigits(
        textForm(valueAt(m_inputs.existing.value_or(Json()), "rakat")), language()));
    m_nafl = new LabelledField(QStringLiteral("prayer-record-nafl-field"), counts);
    // A record without a nafl count starts at 0 rather than blank, because runSave() refuses a
    // performed prayer whose nafl field holds no integer.
    m_nafl->edit()->setText(withLanguageDigits(valueAt(m_details, "nafl_rakat").is_null()
            ? QStringLiteral("0")
            : textForm(valueAt(m_details, "nafl_rakat")),
        language()));
    m_countsLayout->addWidget(m_rakah, 1);
    m_countsLayout->addWidget(m_nafl, 1);
    performed->addWidget(counts);

    m_worshipHeading = boldHeading(m_performedPart);
    performed->addWidget(m_worshipHeading);
    auto* boxes = new QWidget;
    auto* boxColumn = new QVBoxLayout(boxes);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    bool anyWorship = false;
    for (const auto& [key, label] : worshipKeys) {
        auto* box = new QCheckBox(boxes);
        box->setObjectName(QStringLiteral("prayer-record-worship-") + QString::fromLatin1(key));
        const std::string name = key;
        // Only a stored true ticks the box. The tick is set before the signal is connected, so
        // opening the form does not write to m_details.
        box->setChecked(valueAt(m_details, name) == true);
        anyWorship = anyWorship || box->isChecked();
        // Unlike the number fields, which runSave() reads at the end, a box writes its key at
        // once. A box that is never touched leaves its key as the record had it, absent or not.
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { m_details[name] = on; });
        boxColumn->addWidget(box);
        m_worshipBoxes.emplace_back(name, box);
    }
    m_worship = new CollapsibleSection(
        QStringLiteral("prayer-record-worship"), boxes, anyWorship, m_performedPart);
    performed->addWidget(m_worship);

    auto* notes = new QWidget;
    auto* notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    m_peopleReminded = new LabelledField(QStringLiteral("prayer-record-people-reminded"), notes);
    m_peopleTogether = new LabelledField(QStringLiteral("prayer-record-people-together"), notes);
    m_peopleReminded->edit()->setText(
        withLanguageDigits(textForm(valueAt(m_details, "people_reminded")), language()));
    m_peopleTogether->edit()->setText(
        withLanguageDigits(textForm(valueAt(m_details, "people_together")), language()));
    notesColumn->addWidget(m_peopleReminded);
    notesColumn->addWidget(m_peopleTogether);
    m_notes = new CollapsibleSection(
        QStringLiteral("prayer-record-notes"), notes, false, m_performedPart);
    performed->addWidget(m_notes);

    m_privacyNote = new QLabel(body);
    m_privacyNote->setWordWrap(true);
    m_privacyNote->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_privacyNote);
    column->addStretch();

    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(8);
    m_failureText = errorLabel(QStringLiteral("prayer-record-failure"), footer);
    footerColumn->addWidget(m_failureText);
    m_saveButton = filledButton(QStringLiteral("prayer-record-save"), footer);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    footerColumn->addWidget(m_saveButton);

    m_frame = frameForm(this, body, footer);
    // A change in the controller, such as another language, only needs a render, because the
    // labels are set there and not in build().
    connect(&m_controller, &AppController::changed, this, &PrayerRecordForm::render);
}

void PrayerRecordForm::renderChips()
{
    const bool phone = phoneLayout(this);
    // The chips are dealt out again only when the arrangement changes, so an ordinary render
    // leaves the More statuses section as the user has it.
    if (m_chipsPhone != phone) {
        m_chipsPhone = phone;
        const QStringList primary = phone
            ? QStringList{"completed", "qada_due", "qada_completed", "missed"}
            : QStringList{"completed", "missed", "not_tracked"};
        const QStringList more = phone ? QStringList{"not_tracked", "exempt"}
                                       : QStringList{"qada_due", "qada_completed", "exempt"};
        // Chips move between the rows by being taken out and put back, each row in its own
        // order rather than the labels'.
        for (auto& [key, chip] : m_stateChips)
            chip->setParent(nullptr);
        const auto place = [this](ChipRow* row, const QStringList& keys) {
            for (const QString& key : keys) {
                QPushButton* chip = m_stateChips[key];
                row->add(chip);
                // Qt hides a widget when its parent changes, so each chip has to be shown again
                // after it joins its row.
                chip->show();
            }
        };
        place(m_primaryChips, primary);
        place(m_moreChips, more);
        // Each arrangement opens the section by its own rows: the first one built, before the
        // form is in its window, must not leave it open (or closed) for the next.
        m_moreStatuses->setExpanded(more.contains(m_state));
    }
    const bool past = pastDay();
    const bool existingCompleted = m_inputs.existing
        && stringAt(*m_inputs.existing, "state") == std::optional<std::string>("completed");
    for (const auto& [key, label] : stateLabels) {
        QPushButton* chip = m_stateChips[QString::fromLatin1(key)];
        setChipText(chip, ::tr(QString::fromUtf8(label)));
        chip->setChecked(m_state == QLatin1String(key));
        // On a past day Prayed can be kept but not newly claimed: the chip works only if the
        // record already says completed. Qada completed remains open for a prayer made up later.
        const bool prayedBlocked
            = past && QLatin1String(key) == QLatin1String("completed") && !existingCompleted;
        chip->setEnabled(!m_saving && !prayedBlocked);
    }
}

// Sorts the available places into three groups and rebuilds the chips only when the groups differ
// from the last ones. Texts, ticks and enabled states are refreshed at each call.
void PrayerRecordForm::renderPlaces()
{
    std::vector<QString> first;
    std::vector<QString> second;
    std::vector<QString> more;
    for (const QString& key : {QStringLiteral("workplace"), QStringLiteral("school")}) {
        if (placeAvailable(key))
            first.push_back(key);
    }
    for (const QString& key : {QStringLiteral("home"), QStringLiteral("mosque")}) {
        if (placeAvailable(key))
            second.push_back(key);
    }
    // Named places and repeated keys are dropped, so a key gets no second chip; m_placeChips could
    // hold only one of the two.
    const auto addMore = [&](const QString& key) {
        if (!namedPlaces.contains(key) && std::find(more.begin(), more.end(), key) == more.end())
            more.push_back(key);
    };
    for (const Json& entry : m_places)
        addMore(textForm(valueAt(entry, "key")));
    // A record may name a place that the list does not contain; adding it here keeps it visible
    // and ticked.
    addMore(m_place);

    // The bars mark where one group ends, so that the same keys split differently do not compare
    // as equal. With only home and mosque on offer the list reads bar, home, mosque, bar.
    std::vector<QString> keys = first;
    keys.push_back(QStringLiteral("|"));
    keys.insert(keys.end(), second.begin(), second.end());
    keys.push_back(QStringLiteral("|"));
    keys.insert(keys.end(), more.begin(), more.end());
    // Rebuilding only on a difference keeps More places open across renders. The chip map is
    // cleared together with the box, since its pointers are to children of that box.
    if (keys != m_placeKeys) {
        m_placeKeys = keys;
        delete m_placeBox;
        m_placeChips.clear();
        m_placeBox = new QWidget;
        auto* rows = new QVBoxLayout(m_placeBox);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        const auto chipFor = [this](const QString& key, const QString& name, QWidget* parent) {
            QPushButton* chip = choiceChip(name, parent);
            connect(chip, &QPushButton::clicked, this, [this, key] { choosePlace(key); });
            m_placeChips[key] = chip;
            return chip;
        };
        auto* firstRow = new ChipRow(m_placeBox);
        for (const QString& key : first)
            firstRow->add(chipFor(key, QStringLiteral("primary-place-") + key, firstRow));
        auto* secondRow = new ChipRow(m_placeBox);
        for (const QString& key : second)
            secondRow->add(chipFor(key, QStringLiteral("prayer-record-place-") + key, secondRow));
        firstRow->setVisible(!first.empty());
        secondRow->setVisible(!second.empty());
        rows->addWidget(firstRow);
        rows->addWidget(secondRow);
        auto* moreRow = new ChipRow;
        for (const QString& key : more)
            moreRow->add(chipFor(key, QStringLiteral("prayer-record-place-") + key, moreRow));
        auto* section = new CollapsibleSection(
            QStringLiteral("prayer-record-more-places"), moreRow, false, m_placeBox);
        section->setVisible(!more.empty());
        rows->addWidget(section);
        m_placeColumn->addWidget(m_placeBox);
    }
    if (auto* section = m_placeBox->findChild<CollapsibleSection*>())
        section->setTitle(::tr(QStringLiteral("More places")));
    for (auto& [key, chip] : m_placeChips) {
        setChipText(chip, placeLabel(key));
        chip->setChecked(key == m_place);
        chip->setEnabled(!m_saving);
    }
}

void PrayerRecordForm::choosePlace(const QString& key)
{
    m_place = key;
    render();
}

// Offers the service's fard counts as chips on the phone and shows the field only when it is
// needed. The field stays the one holder of the count: a chip writes into it, and runSave() reads
// it whether or not it is visible.
void PrayerRecordForm::renderFardChips()
{
    const bool phone = phoneLayout(this);
    // Outside the phone the wanted list is empty, which removes the chips through the same
    // comparison that rebuilds them.
    const std::vector<int> wanted = phone ? m_fardOptions : std::vector<int>();
    if (wanted != m_fardKeys) {
        m_fardKeys = wanted;
        qDeleteAll(m_fardChipBox->findChildren<ChipRow*>(Qt::FindDirectChildrenOnly));
        m_fardChips.clear();
        auto* row = new ChipRow(m_fardChipBox);
        for (const int count : wanted) {
            QPushButton* chip
                = choiceChip(QStringLiteral("prayer-record-fard-") + QString::number(count), row);
            connect(chip, &QPushButton::clicked, this, [this, count] {
                m_rakah->edit()->setText(formatInteger(count, language()));
                render();
            });
            m_fardChips[count] = chip;
            row->add(chip);
        }
        m_fardChipColumn->addWidget(row);
    }
    const std::optional<int> rakah = integerOf(m_rakah->text());
    for (auto& [count, chip] : m_fardChips) {
        setChipText(chip, rakahText(count, language()));
        chip->setChecked(rakah == count);
        chip->setEnabled(!m_saving);
    }
    m_fardHeading->setVisible(!m_fardKeys.empty());
    m_fardChipBox->setVisible(!m_fardKeys.empty());
    // With the options 2 and 4, a count of 4 ticks its chip and hides the field. A count of 3, or
    // a blank field, keeps the field in sight, as no chip could show it.
    const bool holdsOption = rakah
        && std::find(m_fardKeys.begin(), m_fardKeys.end(), *rakah) != m_fardKeys.end();
    m_rakah->setVisible(m_fardKeys.empty() || !holdsOption);
}

// Puts each pair side by side or stacked, by the width of the performed part and the text size. At
// 320 pixels and a scale of 1 (14 pixels) both pairs stand side by side. At 1.4 (19.6) the fields
// stack while the buttons stay beside each other, and at 1.6 (22.4) both stack.
void PrayerRecordForm::arrangeCounts()
{
    const int width = m_performedPart->width();
    const bool wide = width >= 300 && textScaleFactor() * 14 < 19;
    m_countsLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_countsLayout->setSpacing(wide ? 12 : 14);
    const bool sideBySide = width >= 280 && textScaleFactor() * 14 < 22;
    m_optionalLayout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_optionalLayout->setSpacing(sideBySide ? 12 : 8);
}

// On the phone the nafl field is hidden but still holds the count: the Nafl button shows it,
// chooseNafl() writes to it and runSave() reads it. The Sunnah total is only shown; it is not part
// of what runSave() sends.
void PrayerRecordForm::renderCounts()
{
    const bool phone = phoneLayout(this);
    m_nafl->setVisible(!phone);
    m_optionalWorship->setVisible(phone);
    arrangeCounts();
    const auto renderButton = [&](QPushButton* button, const QString& title,
                                  std::optional<int> value, bool enabled) {
        // No count and a count of zero are different answers: the first reads "Not recorded", the
        // second "Not prayed". Only a count of 1 or more fills the button.
        const QString line = !value ? ::tr(QStringLiteral("Not recorded"))
            : *value == 0           ? ::tr(QStringLiteral("Not prayed"))
                                    : rakahText(*value, language());
        button->setText(title + QLatin1Char('\n') + line);
        setStyleProperty(button, "variant",
            value && *value >= 1 ? QStringLiteral("filled") : QStringLiteral("outlined"));
        button->setEnabled(enabled);
    };
    renderButton(m_sunnahButton, ::tr(QStringLiteral("Sunnah")), m_sunnahRakat,
        !m_saving && bool(m_inputs.onSunnah));
    renderButton(m_naflButton, ::tr(QStringLiteral("Nafl")), integerOf(m_nafl->text()), !m_saving);
}

void PrayerRecordForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followLayout();
}

void PrayerRecordForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A form is put into another window only while hidden, so it looks for its window here.
    if (m_window != QWidget::window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        // The class name is needed because this class has its own window(), the prayer's time
        // window, which hides the one of QWidget. A form that is itself the window needs no
        // filter, as its own resizeEvent() does the work.
        m_window = QWidget::window();
        if (m_window != this)
            m_window->installEventFilter(this);
    }
    followLayout();
}

bool PrayerRecordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_window)
            followLayout();
        // The counts' part gets its width only once it is laid out: after a resize of the window,
        // and when it is first shown for a performed state.
        else if (watched == m_performedPart)
            arrangeCounts();
    }
    // The events are only observed; passing them on leaves the window and the performed part to
    // handle them as usual.
    return QWidget::eventFilter(watched, event);
}

// Renders only when the arrangement flips between phone and desktop, not at each resize. Before
// the first render m_renderedPhone is empty, so an early event does not reach widgets that are not
// ready.
void PrayerRecordForm::followLayout()
{
    if (m_renderedPhone && *m_renderedPhone != phoneLayout(this))
        render();
}

// Brings the widgets in line with the members and the current language, and may be called at any
// time once build() and start() are done. It does not write to the number fields, so what the user
// is typing survives it.
void PrayerRecordForm::render()
{
    m_renderedPhone = phoneLayout(this);
    m_frame->setTitle(::tr(QStringLiteral("Edit")) + partSeparator()
        + ::tr(salahPrayerLabel(m_inputs.prayer)));
    m_frame->setSubtitle(calendarDateText(yearMonthDay(m_inputs.forDay), "yMMMd", language())
        + partSeparator() + textForm(valueAt(m_inputs.profile, "timezone")));

    m_statusHeading->setText(::tr(QStringLiteral("Record status")));
    m_moreStatuses->setTitle(::tr(QStringLiteral("More statuses")));
    // The sections' open-at-start choices are made again for a new arrangement.
    const bool arrangementChanged = m_chipsPhone != phoneLayout(this);
    // This has to come after the comparison above, because renderChips() stores the new
    // arrangement in m_chipsPhone and the change could no longer be seen.
    renderChips();
    m_pastNote->setText(::tr(QStringLiteral("For a past day, use Qada or keep the existing record.")));
    m_pastNote->setVisible(pastDay());

    const bool isPerformedNow = performed();
    m_performedPart->setVisible(isPerformedNow);
    const bool before = previouslyPerformed();
    m_timeHeading->setText(::tr(QStringLiteral("Actual prayer time")));
    m_recordedBox->setVisible(before);
    m_recordedText->setText(recordedTime());
    m_recordedNote->setText(::tr(QStringLiteral("Recorded · Read-only")));
    m_timeButton->setVisible(!before);
    m_timeButton->setText(m_prayedAt
            ? zonedText(*m_prayedAt, {"yMMMd", "jm"}, language(), zone())
            : ::tr(QStringLiteral("At save time · change")));
    m_saveTime->setText(::tr(QStringLiteral("Use save time")));
    m_saveTime->setVisible(!before && m_prayedAt.has_value());
    m_automaticNotice->setText(
        ::tr(QStringLiteral("After prayer window · will save as Qada completed")));
    m_automaticNotice->setVisible(automaticQada());

    m_placeHeading->setText(::tr(QStringLiteral("Where you prayed")));
    renderPlaces();
    m_fardHeading->setText(::tr(QStringLiteral("Fard")));
    m_rakah->setLabel(::tr(QStringLiteral("Fard")));
    m_nafl->setLabel(::tr(QStringLiteral("Nafl")));
    renderFardChips();
    renderCounts();

    const bool phone = phoneLayout(this);
    // Desktop leaves the section open, so a switch to the phone decides again: open if a box is
    // ticked, closed if not. Other renders keep what the user chose.
    if (arrangementChanged && phone) {
        m_worship->setExpanded(std::any_of(m_worshipBoxes.begin(), m_worshipBoxes.end(),
            [](const auto& box) { return box.second->isChecked(); }));
    }
    m_worshipHeading->setText(::tr(QStringLiteral("Additional worship")));
    m_worshipHeading->setVisible(!phone);
    m_worship->setTitle(::tr(QStringLiteral("Additional worship")));
    // On desktop the toggle is hidden, so the section has to be forced open or its boxes would be
    // out of reach.
    m_worship->toggle()->setVisible(phone);
    if (!phone)
        m_worship->setExpanded(true);
    for (std::size_t i = 0; i < worshipKeys.size(); ++i)
        m_worshipBoxes[i].second->setText(::tr(QString::fromUtf8(worshipKeys[i].second)));
    m_notes->setTitle(::tr(QStringLiteral("Personal notes (optional)")));
    m_peopleReminded->setLabel(::tr(QStringLiteral("People reminded")));
    m_peopleTogether->setLabel(::tr(QStringLiteral("People together")));
    m_privacyNote->setText(::tr(QStringLiteral("Private records are never posted automatically.")));

    m_failureText->setText(m_failure ? failureText(m_failure) : QString());
    m_failureText->setVisible(bool(m_failure));
    m_saveButton->setText(
        m_saving ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save my record")));
    m_saveButton->setEnabled(!m_saving);
}

// Asks for a day and then a time, and keeps the result in m_prayedAt only if it is not in the
// future and not before the start of the record's day. A refused choice leaves the earlier
// m_prayedAt in place and shows the reason.
QCoro::Task<void> PrayerRecordForm::pickTime()
{
    QPointer self = this;
    const Zone profileZone = zone();
    const Instant current = now();
    const CivilDateTime nowCivil = profileZone.toCivil(current);
    const QDate today = qDate(nowCivil.date());
    // Nothing before the record's own day can be its prayer time.
    const QDate first = std::min(m_inputs.forDay, today);
    // For a record of two days ago the picker runs from that day to today and starts on that day.
    // For a day still to come, first becomes today and only today can be picked, which also keeps
    // the bounds of the clamp in order.
    QCoro::Task<std::optional<QDate>> pickingDay
        = pickDate(this, first, std::max(today, first), std::clamp(m_inputs.forDay, first, today));
    // A cancelled choice withdraws the refusal of the one before: the time it refused was never
    // taken, and the message would outlive what it was about.
    const auto withdrawn = [this] {
        // Compares the exception objects themselves, so a failure that came from a save in the
        // meantime stays on show.
        if (m_failure && m_failure == m_timeRefusal) {
            m_failure = nullptr;
            render();
        }
        m_timeRefusal = nullptr;
    };
    const std::optional<QDate> day = co_await std::move(pickingDay);
    if (!self)
        co_return;
    if (!day) {
        withdrawn();
        co_return;
    }
    QCoro::Task<std::optional<TimeOfDay>> pickingTime
        = pickTimeOfDay(this, TimeOfDay{nowCivil.hour(), nowCivil.minute()});
    const std::optional<TimeOfDay> time = co_await std::move(pickingTime);
    if (!self)
        co_return;
    if (!time) {
        withdrawn();
        co_return;
    }
    const CivilDateTime wall(yearMonthDay(*day), std::chrono::hours(time->hour) + std::chrono::minutes(time->minute));
    // A wall time may have no instant in the zone, as when the clocks skip an hour; that is
    // refused below as invalid. When there are several, the first is taken.
    const std::vector<Instant> instants = profileZone.instantsOf(wall);
    const Instant dayStart = profileZone.resolve(CivilDateTime(yearMonthDay(m_inputs.forDay)));
    // The clock is read again, since time has passed in the pickers. The only upper limit is now,
    // so a time after midnight is accepted for the day before: 00:30 today lies after that day's
    // start.
    if (!instants.empty() && instants.front() > now()) {
        m_failure = std::make_exception_ptr(ApiFailure("future_prayer_time", 422));
    } else if (instants.empty() || instants.front() < dayStart) {
        m_failure = std::make_exception_ptr(ApiFailure("invalid_prayer_time", 422));
    } else {
        m_prayedAt = instants.front();
        m_failure = nullptr;
    }
    // Remembers which failure came from this choice, so that a later cancelled one can withdraw
    // it; after an accepted time it is null.
    m_timeRefusal = m_failure;
    render();
}

QCoro::Task<void> PrayerRecordForm::runSunnah()
{
    if (!sameSession() || !m_inputs.onSunnah)
        co_return;
    QPointer self = this;
    QCoro::Task<std::optional<int>> asked = m_inputs.onSunnah();
    const std::optional<int> count = co_await std::move(asked);
    if (!self || !sameSession())
        co_return;
    // The answer replaces the total even when it is empty, and the button then reads "Not
    // recorded".
    m_sunnahRakat = count;
    render();
}

QCoro::Task<void> PrayerRecordForm::chooseNafl()
{
    if (m_saving || !sameSession())
        co_return;
    QPointer self = this;
    QCoro::Task<Json> opened = salahPanel(this, new NaflRakatForm(m_nafl->text()));
    const Json count = co_await std::move(opened);
    // The bounds are the whole range of int because the chooser has already checked the count. A
    // panel that closes without an integer gives none, and the field keeps its text.
    const auto rakat = integerOf(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!self || !sameSession() || !rakat)
        co_return;
    m_nafl->edit()->setText(formatInteger(*rakat, language()));
    render();
}

// Guards against a second save, runs runSave() and turns its outcome into a closed form or a
// message. A failure leaves the form open with everything entered, ready for another try.
QCoro::Task<void> PrayerRecordForm::save()
{
    if (m_saving)
        co_return;
    if (!sameSession()) {
        m_failure = std::make_exception_ptr(ApiFailure("session_expired", 401));
        render();
        co_return;
    }
    QPointer self = this;
    // A QCoro task starts running at once, so checks and the Saving state are done before this
    // call returns. An exception thrown in it is kept and comes out at the co_await, inside the
    // try block.
    QCoro::Task<void> saving = runSave();
    try {
        co_await std::move(saving);
        if (self) {
            m_saving = false;
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, true);
        }
    } catch (...) {
        // Refused input and a failed request both arrive here. Clearing m_saving before the render
        // enables the chips and the Save button again.
        if (self) {
            m_failure = std::current_exception();
            m_saving = false;
            render();
        }
    }
}

// Checks the input, settles time and state, and sends the record. The counts and the moment are
// read before the first wait, so typing during the save does not alter them. Problems are thrown
// for save() to show.
QCoro::Task<void> PrayerRecordForm::runSave()
{
    QPointer self = this;
    const bool isPerformedNow = performed();
    const bool before = previouslyPerformed();
    // Inside this function the name hides the helper rakahText(). The trimmed text is kept because
    // a blank field and one that is not a number are treated differently below.
    const QString rakahText = m_rakah->text().trimmed();
    std::optional<int> fard = integerOf(rakahText);
    const std::optional<int> nafl = integerOf(m_nafl->text());
    std::optional<int> people[2];
    bool peopleValid = true;
    // A blank field is allowed and is sent as null. Anything else has to be an integer from 0 to
    // 10000, so "abc" or 10001 fails the check.
    for (int i = 0; i < 2; ++i) {
        const QString text = (i == 0 ? m_peopleReminded : m_peopleTogether)->text().trimmed();
        if (text.isEmpty())
            continue;
        people[i] = integerOf(text);
        peopleValid = peopleValid && people[i] && *people[i] >= 0 && *people[i] <= 10000;
    }
    // The counts matter only for a performed state; for the others they are not sent, so a bad
    // number left in a hidden field does not stop the save.
    if (isPerformedNow) {
        const bool fardValid = rakahText.isEmpty() || (fard && *fard >= 1 && *fard <= 20);
        const bool naflValid = nafl && *nafl >= 0 && *nafl <= 100;
        if (!fardValid || !naflValid || !peopleValid)
            throw ApiFailure("invalid_rakat", 422);
    }
    std::optional<Instant> prayedAt;
    // Fixed once here, so that the state and the stored prayed_at rest on the same moment even if
    // the requests take a while.
    if (!before)
        prayedAt = m_prayedAt.value_or(now());
    // A chosen time may have become the future only if the clock went back; it is checked again.
    if (prayedAt && *prayedAt > now())
        throw ApiFailure("future_prayer_time", 422);
    // Set before the render, which locks the chips and the Save button through it;
    // fillDefaultRakah() also stops at this flag.
    m_saving = true;
    m_failure = nullptr;
    render();

    // The default that start() asked for may have failed or not arrived, so a blank count is
    // looked up again. Here a failure is not swallowed: it ends the save and is shown.
    if (isPerformedNow && !before && rakahText.isEmpty()) {
        QCoro::Task<std::optional<int>> asked = defaultFardRakat(utf8(m_inputs.prayer));
        fard = co_await std::move(asked);
        if (!self)
            co_return;
    }
    // A second try if the methods could not be read at construction, as the window below is
    // computed from them.
    if (prayedAt && m_methods.empty())
        loadMethods();
    // The account may have changed during the wait above; this keeps the record from being written
    // under another one.
    if (!sameSession())
        throw ApiFailure("session_expired", 401);

    std::string state = utf8(m_state);
    // The state sent can differ from the chosen chip, because the window decides from the state
    // and the moment together. A prayer performed before has no moment here and is sent with the
    // state as chosen.
    if (prayedAt) {
        if (const std::optional<PrayerWindow> prayerWindow = window())
            state = prayerWindow->completionState(state, *prayedAt);
    }
    const Json existing = m_inputs.existing.value_or(Json::object());
    Json body = Json::object();
    body["prayer_date"] = salahDayText(m_inputs.forDay);
    body["prayer"] = utf8(m_inputs.prayer);
    body["state"] = state;
    body["context"] = isPerformedNow ? utf8(m_place) : std::string("unspecified");
    // The form has no control for in_jamaat or the mosque page, so both are carried over from the
    // record. The mosque page is dropped once the prayer is no longer performed or the place is
    // not a mosque.
    body["in_jamaat"] = valueAt(existing, "in_jamaat");
    body["mosque_page_id"] = isPerformedNow && m_place == QLatin1String("mosque")
        ? valueAt(existing, "mosque_page_id")
        : Json();
    if (isPerformedNow) {
        body["rakat"] = fard ? Json(*fard) : Json();
        // Starts from the record's own details with the worship ticks in them. For a prayer
        // performed before, prayed_at is not set again, so the recorded time goes back unchanged.
        Json details = m_details;
        details["nafl_rakat"] = nafl ? Json(*nafl) : Json();
        details["people_reminded"] = people[0] ? Json(*people[0]) : Json();
        details["people_together"] = people[1] ? Json(*people[1]) : Json();
        if (prayedAt)
            details["prayed_at"] = formatInstant(*prayedAt);
        body["details"] = details;
    }
    QCoro::Task<Json> written = m_controller.write("PUT", "/worship/salah", body);
    // Nothing of the form is used after this wait, so it may close while the request runs.
    co_await std::move(written);
}
