/*
 * Builds and runs one form in two modes: a record of a voluntary prayer on a given day, or, in
 * plan mode, a plan with dates, repetition, extra worship and a reminder. The constructor copies
 * an existing entry or defaults into members, build() creates the widgets once, and render() then
 * writes texts, visibility and enabled states from those members. Menus, chips and pickers change
 * a member and call render() again, while the rakat, label and lead fields hold their own text,
 * which render() leaves alone. save() validates, turns the state into JSON through body(), sends
 * it and closes the form, or shows the failure and, if the result is unconfirmed, keeps the form
 * locked.
 */
#include "screens/prayer_extras/extra_prayer_form.h"

#include "core/controller.h"
#include "core/date_text.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_controls.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_limit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const placeKeys[] = {"home", "mosque", "travel", "workplace", "unspecified"};

using Choice = std::pair<const char*, const char*>;
// build() makes one chip for each entry in this order, and render() finds a chip's text and key
// again by the same index. The chips and this table must therefore stay in step.
const Choice activityChoices[] = {{"sunnah", "Sunnah"}, {"nafl", "Nafl"}, {"dua", "Dua"},
    {"dhikr", "Dhikr"}, {"quran_before", "Quran before"}, {"quran_after", "Quran after"}};
const Choice repeatChoices[] = {{"once", "Once"}, {"daily", "Daily"}};
// Each key here needs an entry in prayerAnchorLabel() too, or the menu would offer it as "No time
// selected".
const char* const anchorKeys[] = {"after_sunrise", "before_dhuhr", "after_dhuhr", "before_sleep"};

// The start date may be picked anywhere in this range. The end date shares the upper bound, but
// its lower bound is the chosen start date.
const QDate firstPickable(1900, 1, 1);
const QDate lastPickable(2100, 1, 1);

QString translated(const char* english)
{
    // The source texts are read as UTF-8 because some hold characters outside Latin-1, such as the
    // apostrophe in "Rak’ah" and the ellipsis in "Saving…".
    return ::tr(QString::fromUtf8(english));
}

// A whole number typed in any of the interface's digit systems, from 0 to `max`.
std::optional<int> wholeNumber(const QString& text, int max)
{
    const QString digits = normalizeQadaDigits(text).trimmed();
    // With six digits at most the value cannot exceed 999999, so toInt() below cannot overflow.
    // Blank text gives no number rather than 0, which lets validate() tell an empty field from a
    // typed zero.
    if (digits.isEmpty() || digits.size() > 6)
        return std::nullopt;
    // Signs, decimal points and inner spaces are refused here, so a negative number never reaches
    // the comparison with `max`. With a `max` of 120, "120" gives 120, while "121", "-5" and "1 0"
    // give none.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = digits.toInt();
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

// Gives none for anything but a string that parses as an ISO date, so "2024-02-30" gives none just
// as null does. The callers then fall back to their own default.
std::optional<QDate> storedDate(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QDate date = QDate::fromString(qstr(value.get<std::string>()), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The value as text, none for null or a missing key.
std::optional<QString> storedText(const Json& value)
{
    return value.is_null() ? std::nullopt : std::optional<QString>(qstr(textOf(value)));
}

QLabel* caption(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

QString dayLabel(QDate date, const QString& language)
{
    return calendarDateText(yearMonthDay(date), "yMMMd", language);
}

} // namespace

// Returns the English text, which the menu passes through tr itself. No anchor and an unknown
// anchor both give "No time selected".
QString prayerAnchorLabel(const std::optional<QString>& anchor)
{
    static const std::pair<const char*, const char*> labels[]
        = {{"after_sunrise", "After sunrise"}, {"before_dhuhr", "Before Dhuhr"},
            {"after_dhuhr", "After Dhuhr"}, {"before_sleep", "Before sleep"}};
    for (const auto& [key, label] : labels) {
        if (anchor && *anchor == QLatin1String(key))
            return QString::fromLatin1(label);
    }
    return QStringLiteral("No time selected");
}

// The order matters: the members are filled first, build() creates the widgets, the text fields
// are filled, and only then are the signals connected and render() called, since render() uses
// both the widgets and the members.
ExtraPrayerForm::ExtraPrayerForm(AppController& controller, Json choices, QDate date,
    QString timezone, bool planMode, std::optional<Json> existing, std::optional<QString> prayer,
    QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_choices(objects(choices))
    , m_date(date)
    , m_timezone(std::move(timezone))
    , m_planMode(planMode)
    , m_existing(existing ? std::optional<Json>(object(*existing)) : std::nullopt)
{
    setObjectName(QStringLiteral("extra-prayer-form"));
    const Json given = m_existing.value_or(Json::object());
    // The prayer comes from the existing entry if it names one, then from the `prayer` argument,
    // then from the first choice. With none of these, m_prayer stays as it was constructed.
    if (m_existing && given.contains("prayer_key"))
        m_prayer = qstr(textOf(given["prayer_key"]));
    else if (prayer)
        m_prayer = *prayer;
    else if (!m_choices.empty())
        m_prayer = qstr(textOf(valueAt(m_choices[0], "key")));
    m_place = storedText(valueAt(given, "context")).value_or(QStringLiteral("home"));
    // Keys without a chip are kept in the list as well, so body() sends them back even though the
    // form cannot show them.
    for (const Json& activity :
        valueAt(given, "activities").is_array() ? given["activities"] : Json::array())
        m_activities.append(qstr(textOf(activity)));
    m_recurrence = storedText(valueAt(given, "recurrence")).value_or(QStringLiteral("once"));
    m_start = storedDate(valueAt(given, "start_date")).value_or(m_date);
    m_end = storedDate(valueAt(given, "end_date")).value_or(QDate());
    m_time = time(valueAt(given, "local_time"));
    m_anchor = storedText(valueAt(given, "anchor"));
    build();

    QString rakat;
    if (m_existing) {
        // An existing entry without a rakat count shows an empty field instead of a suggested
        // number. Only a new entry takes the count of its chosen prayer, or 2 if the choice has
        // none or the prayer is not among the choices.
        rakat = storedText(valueAt(given, "rakat")).value_or(QString());
    } else {
        rakat = QStringLiteral("2");
        for (const Json& choice : m_choices) {
            if (qstr(textOf(valueAt(choice, "key"))) == m_prayer) {
                rakat = storedText(valueAt(choice, "rakat")).value_or(QStringLiteral("2"));
                break;
            }
        }
    }
    m_rakat->edit()->setText(withLanguageDigits(rakat, interfaceLanguage()));
    m_label->edit()->setText(storedText(valueAt(given, "label")).value_or(QString()));
    m_lead->edit()->setText(withLanguageDigits(
        storedText(valueAt(given, "reminder_lead_minutes")).value_or(QStringLiteral("0")),
        interfaceLanguage()));
    // The section opens when it holds something worth seeing: an anchor or a lead other than 0. A
    // lead that cannot be read compares unequal to 0 as well, so it also opens the section.
    m_reminder->setExpanded(m_anchor || wholeNumber(m_lead->text(), 120) != 0);
    m_activitiesSection->setExpanded(!m_activities.isEmpty());

    connect(&m_controller, &AppController::changed, this, &ExtraPrayerForm::render);
    // Across the phone's width the form is arranged again; the phone's folded section opens as
    // it does for a form opened there, on the chips chosen.
    connect(m_frame, &SalahFormFrame::phoneChanged, this, [this](bool phone) {
        if (phone)
            m_activitiesSection->setExpanded(!m_activities.isEmpty());
        render();
    });
    render();
}

ExtraPrayerForm::~ExtraPrayerForm() = default;

// Accepts exactly two numeric parts within a day's range. "05:07" gives hour 5 and minute 7, while
// "24:00", "12:60" and "05:07:00" give none.
std::optional<TimeOfDay> ExtraPrayerForm::time(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QStringList parts = qstr(value.get<std::string>()).split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hourRead = false;
    bool minuteRead = false;
    const int hour = parts[0].toInt(&hourRead);
    const int minute = parts[1].toInt(&minuteRead);
    if (!hourRead || !minuteRead || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return TimeOfDay{hour, minute};
}

// Creates the widgets once and connects them; most texts are left to render(), so that a change of
// language needs no rebuilding. The plan's fields are built in record mode too, inside m_plan,
// which render() then hides as a whole.
void ExtraPrayerForm::build()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_kindLabel = caption(body);
    column->addWidget(m_kindLabel);
    m_kind = namedDropDown(QStringLiteral("extra-prayer-kind"), body);
    connect(m_kind, &QComboBox::activated, this, &ExtraPrayerForm::choosePrayer);
    column->addWidget(m_kind);
    m_rakat = new LabelledField(QStringLiteral("extra-prayer-rakat"), body);
    m_rakat->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_rakat);
    m_placeLabel = caption(body);
    column->addWidget(m_placeLabel);
    m_placeMenu = namedDropDown(QStringLiteral("extra-prayer-place"), body);
    connect(m_placeMenu, &QComboBox::activated, this, [this](int index) {
        m_place = m_placeMenu->itemData(index).toString();
        render();
    });
    column->addWidget(m_placeMenu);

    m_plan = new QWidget(body);
    auto* plan = new QVBoxLayout(m_plan);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(12);
    m_label = new LabelledField(QStringLiteral("extra-prayer-label"), m_plan);
    limitLine(m_label->edit(), 80);
    plan->addWidget(m_label);

    auto* chips = new ChipRow;
    for (const auto& [key, english] : activityChoices) {
        QPushButton* chip = choiceChip(QStringLiteral("extra-prayer-activity-") + key, chips);
        const QString activity = QString::fromLatin1(key);
        // The key is captured by value, since the handler runs long after the loop variable is
        // gone. A click toggles the key in m_activities, and render() then sets the chip's checked
        // state from that list, so the list and not the button is what counts.
        connect(chip, &QPushButton::clicked, this, [this, activity] {
            if (m_activities.contains(activity))
                m_activities.removeAll(activity);
            else
                m_activities.append(activity);
            render();
        });
        chips->add(chip);
        m_activityChips.append(chip);
    }
    m_activitiesTitle = caption(m_plan);
    plan->addWidget(m_activitiesTitle);
    m_activitiesSection
        = new CollapsibleSection(QStringLiteral("extra-prayer-activities"), chips, false, m_plan);
    plan->addWidget(m_activitiesSection);

    m_repeatLabel = caption(m_plan);
    plan->addWidget(m_repeatLabel);
    m_repeat = namedDropDown(QStringLiteral("extra-prayer-repeat"), m_plan);
    connect(m_repeat, &QComboBox::activated, this, [this](int index) {
        m_recurrence = m_repeat->itemData(index).toString();
        render();
    });
    plan->addWidget(m_repeat);
    const auto button = [this](const QString& key, const char* variant) {
        auto* made = new QPushButton(m_plan);
        made->setObjectName(key);
        made->setProperty("variant", QString::fromLatin1(variant));
        return made;
    };
    m_startButton = button(QStringLiteral("extra-prayer-start"), "outlined");
    connect(m_startButton, &QPushButton::clicked, this, [this] { chooseStart(); });
    plan->addWidget(m_startButton, 0, Qt::AlignLeading);
    m_endButton = button(QStringLiteral("extra-prayer-end"), "outlined");
    connect(m_endButton, &QPushButton::clicked, this, [this] { chooseEnd(); });
    plan->addWidget(m_endButton, 0, Qt::AlignLeading);
    m_timeButton = button(QStringLiteral("extra-prayer-time"), "outlined");
    connect(m_timeButton, &QPushButton::clicked, this, [this] { chooseTime(); });
    plan->addWidget(m_timeButton, 0, Qt::AlignLeading);
    m_removeTime = button(QStringLiteral("extra-prayer-remove-time"), "text");
    connect(m_removeTime, &QPushButton::clicked, this, [this] {
        m_time.reset();
        render();
    });
    plan->addWidget(m_removeTime, 0, Qt::AlignLeading);

    auto* reminder = new QWidget;
    auto* reminderColumn = new QVBoxLayout(reminder);
    reminderColumn->setContentsMargins(0, 0, 0, 0);
    reminderColumn->setSpacing(8);
    m_anchorLabel = caption(reminder);
    reminderColumn->addWidget(m_anchorLabel);
    m_anchorMenu = namedDropDown(QStringLiteral("extra-prayer-anchor"), reminder);
    connect(m_anchorMenu, &QComboBox::activated, this, [this](int index) {
        const QString key = m_anchorMenu->itemData(index).toString();
        // The first entry of the menu carries no key and clears the anchor only. Choosing a real
        // anchor also drops the clock time, because a plan is sent with one or the other;
        // chooseTime() does the reverse.
        if (key.isEmpty()) {
            m_anchor.reset();
        } else {
            m_anchor = key;
            m_time.reset();
        }
        render();
    });
    reminderColumn->addWidget(m_anchorMenu);
    m_lead = new LabelledField(QStringLiteral("extra-prayer-lead"), reminder);
    m_lead->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    reminderColumn->addWidget(m_lead);
    m_leadExplanation = caption(reminder);
    reminderColumn->addWidget(m_leadExplanation);
    m_reminderNote = plainNote(QStringLiteral("extra-prayer-reminder-note"), reminder);
    reminderColumn->addWidget(m_reminderNote);
    m_reminder
        = new CollapsibleSection(QStringLiteral("extra-prayer-reminder"), reminder, false, m_plan);
    plan->addWidget(m_reminder);
    m_planNote = plainNote(QStringLiteral("extra-prayer-plan-note"), m_plan);
    plan->addWidget(m_planNote);
    column->addWidget(m_plan);

    m_failureSlot = new MessageSlot(body);
    column->addWidget(m_failureSlot);
    m_unconfirmedText = plainNote(QStringLiteral("extra-prayer-unconfirmed"), body);
    column->addWidget(m_unconfirmedText);
    column->addStretch();

    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(QStringLiteral("extra-prayer-save"));
    m_saveButton->setProperty("variant", QStringLiteral("filled"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_saveButton;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
}

// Refills the four menus in the current language and selects the entries that match the members.
// It runs on each render(), so the signals are blocked while a menu is emptied and filled, to keep
// the refill from being announced as a change.
void ExtraPrayerForm::fillChoices()
{
    {
        const QSignalBlocker quiet(m_kind);
        m_kind->clear();
        for (const Json& choice : m_choices)
            m_kind->addItem(voluntaryName(choice), qstr(textOf(valueAt(choice, "key"))));
        // A prayer missing from the choices gives index -1, which leaves the menu without a
        // selection while m_prayer keeps its key.
        m_kind->setCurrentIndex(m_kind->findData(m_prayer));
    }
    {
        const QSignalBlocker quiet(m_placeMenu);
        m_placeMenu->clear();
        QStringList places;
        for (const char* key : placeKeys)
            places.append(QString::fromLatin1(key));
        // A stored place outside the usual list gets an entry of its own, so that it can be shown
        // as selected and is still there to go back to after another place was tried.
        if (!places.contains(m_place))
            places.append(m_place);
        for (const QString& place : places)
            m_placeMenu->addItem(::tr(salahPlace(place)), place);
        m_placeMenu->setCurrentIndex(m_placeMenu->findData(m_place));
    }
    {
        const QSignalBlocker quiet(m_repeat);
        m_repeat->clear();
        for (const auto& [key, english] : repeatChoices)
            m_repeat->addItem(translated(english), QString::fromLatin1(key));
        m_repeat->setCurrentIndex(std::max(0, m_repeat->findData(m_recurrence)));
    }
    {
        const QSignalBlocker quiet(m_anchorMenu);
        m_anchorMenu->clear();
        m_anchorMenu->addItem(::tr(prayerAnchorLabel(std::nullopt)), QString());
        for (const char* key : anchorKeys) {
            const QString anchor = QString::fromLatin1(key);
            m_anchorMenu->addItem(::tr(prayerAnchorLabel(anchor)), anchor);
        }
        m_anchorMenu->setCurrentIndex(std::max(0, m_anchorMenu->findData(m_anchor.value_or(""))));
    }
}

// The index can be used for m_choices directly because fillChoices() adds one item for each choice
// in the same order. Changing the prayer replaces whatever rakat count was typed with that of the
// new choice, or with 2 if it has none.
void ExtraPrayerForm::choosePrayer(int index)
{
    m_prayer = m_kind->itemData(index).toString();
    QString rakat = QStringLiteral("2");
    if (index >= 0 && size_t(index) < m_choices.size()) {
        rakat
            = storedText(valueAt(m_choices[size_t(index)], "rakat")).value_or(QStringLiteral("2"));
    }
    m_rakat->edit()->setText(withLanguageDigits(rakat, interfaceLanguage()));
    render();
}

// Can be called at any time after build(): it derives what is shown from the members and does not
// overwrite what was typed in the rakat, label and lead fields.
void ExtraPrayerForm::render()
{
    const QString language = m_controller.languageCode();
    // Fields and the save button are locked while a save runs, and also after one whose result is
    // unconfirmed, so the same entry is not changed or sent again from this form. Closing is
    // blocked only while the save runs.
    const bool editable = !m_saving && !m_unconfirmed;
    m_frame->setTitle(m_planMode ? translated("Plan") : translated("Record other Salah"));
    // An existing plan's own time zone goes before the one passed in, the same precedence body()
    // uses when it sends the plan.
    m_frame->setSubtitle(
        storedText(valueAt(m_existing.value_or(Json::object()), "timezone")).value_or(m_timezone));
    m_frame->setClosable(!m_saving);
    fillChoices();

    m_kindLabel->setText(translated("Salah"));
    // The prayer of an existing entry cannot be changed; only a new one has a choice.
    m_kind->setEnabled(editable && !m_existing);
    m_rakat->setLabel(translated("Rak’ah"));
    m_rakat->edit()->setEnabled(editable);
    m_placeLabel->setText(translated("Place"));
    m_placeMenu->setEnabled(editable);

    m_plan->setVisible(m_planMode);
    m_label->setLabel(translated("Label (optional)"));
    m_label->edit()->setEnabled(editable);
    // On a phone the chips fold away under their title; on the desktop they stand open.
    const bool phone = phoneLayout(this);
    m_activitiesTitle->setText(translated("Additional worship"));
    m_activitiesTitle->setVisible(!phone);
    m_activitiesSection->setTitle(translated("Additional worship"));
    m_activitiesSection->toggle()->setVisible(phone);
    // Without the toggle nobody could reopen a folded section, so it is forced open here. On a
    // phone render() leaves the fold as the user set it.
    if (!phone)
        m_activitiesSection->setExpanded(true);
    for (int i = 0; i < m_activityChips.size(); ++i) {
        QPushButton* chip = m_activityChips[i];
        setChipText(chip, translated(activityChoices[i].second));
        chip->setChecked(m_activities.contains(QString::fromLatin1(activityChoices[i].first)));
        chip->setEnabled(editable);
    }
    m_repeatLabel->setText(translated("Repeat"));
    m_repeat->setEnabled(editable);
    m_startButton->setText(
        translated("Start date") + QStringLiteral(": ") + dayLabel(m_start, language));
    m_startButton->setEnabled(editable);
    // The end date is hidden for a plan that is not daily but m_end is kept, so switching to
    // "once" and back to "daily" brings it back.
    const bool daily = m_recurrence == QLatin1String("daily");
    m_endButton->setVisible(daily);
    m_endButton->setText(translated("End date (optional)") + QStringLiteral(": ")
        + (m_end.isValid() ? dayLabel(m_end, language) : QStringLiteral("—")));
    m_endButton->setEnabled(editable);
    m_timeButton->setIcon(glyphIcon(glyph(u"schedule"), palette().color(QPalette::ButtonText)));
    // The time is placed on an arbitrary day in UTC and formatted in UTC too, so no zone offset
    // can shift it: 18:05 stays five past six in the evening, written the way the language writes
    // it. The day itself is not shown.
    m_timeButton->setText(m_time
            ? zonedText(
                Instant(std::chrono::sys_days(std::chrono::year(2000) / 1 / 1)
                    + std::chrono::hours(m_time->hour) + std::chrono::minutes(m_time->minute)),
                {"jm"}, language, ZoneDb::utc())
            : translated("Choose time"));
    m_timeButton->setEnabled(editable);
    m_removeTime->setVisible(m_time.has_value());
    m_removeTime->setText(translated("Remove time"));
    m_removeTime->setEnabled(editable);
    m_reminder->setTitle(translated("Time & reminder"));
    m_anchorLabel->setText(translated("Relative time"));
    m_anchorMenu->setEnabled(editable);
    m_lead->setLabel(translated("Minutes before prayer"));
    m_lead->edit()->setAccessibleName(translated("Minutes before prayer"));
    m_lead->edit()->setEnabled(editable);
    m_leadExplanation->setText(translated("0 means at prayer time · maximum 120 minutes"));
    m_reminderNote->setText(
        translated("Each plan needs a separate choice on this device. Relative plans "
                   "have no executable alarm time."));
    m_planNote->setText(translated("Plans are intentions, not completed prayers."));

    if (StateMessage* shown = m_failureSlot->message())
        shown->render();
    m_unconfirmedText->setText(unconfirmedText());
    m_unconfirmedText->setVisible(m_unconfirmed);
    m_saveButton->setText(m_saving ? translated("Saving…") : translated("Save"));
    m_saveButton->setEnabled(editable);
}

void ExtraPrayerForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
}

// Marks both fields before returning, so that two mistakes appear together. A rakat count must be
// from 0 to 100; it may be left blank only in a record, where body() then sends null. The lead is
// checked only in plan mode, since a record hides that field and does not send it.
bool ExtraPrayerForm::validate()
{
    const QString rakat = m_rakat->text();
    const bool rakatValid
        = wholeNumber(rakat, 100).has_value() || (!m_planMode && rakat.trimmed().isEmpty());
    m_rakat->setError(rakatValid
            ? std::nullopt
            : std::optional<QString>(translated("Please check your details and try again.")));
    bool leadValid = true;
    if (m_planMode) {
        leadValid = wholeNumber(m_lead->text(), 120).has_value();
        m_lead->setError(
            leadValid ? std::nullopt : std::optional<QString>(translated("Enter 0 to 120")));
        // The minutes sit in a section that may be closed: open it so the message is seen.
        if (!leadValid)
            m_reminder->setExpanded(true);
    }
    return rakatValid && leadValid;
}

// Builds what save() sends, in one of two shapes. It expects validate() to have passed, because a
// number that cannot be read would silently become null for the rakat and 0 for the lead.
Json ExtraPrayerForm::body() const
{
    const Json given = m_existing.value_or(Json::object());
    const std::optional<int> rakat = wholeNumber(m_rakat->text(), 100);
    const Json rakatValue = rakat ? Json(*rakat) : Json();
    if (!m_planMode) {
        // The form has no controls for the congregation, intention and details values, so they are
        // carried over from the existing entry; otherwise saving an edit would lose them. The day
        // is the one the form was opened with.
        Json record = {{"prayer_key", utf8(m_prayer)}, {"rakat", rakatValue},
            {"prayer_date", salahDayText(m_date)}, {"context", utf8(m_place)},
            {"in_jamaat", valueAt(given, "in_jamaat")},
            {"niyyah_declared",
                given.contains("niyyah_declared") ? given["niyyah_declared"] : Json(false)}};
        if (!valueAt(given, "details").is_null())
            record["details"] = given["details"];
        return record;
    }
    Json plan = {{"prayer_key", utf8(m_prayer)}, {"rakat", rakatValue}};
    // Only an existing plan carries an id; a new one is sent without that key.
    if (m_existing)
        plan["id"] = valueAt(given, "id");
    plan["start_date"] = salahDayText(m_start);
    // A one-time plan is sent without an end date, even if m_end still holds one from when "daily"
    // was selected.
    plan["end_date"] = m_recurrence == QLatin1String("once") || !m_end.isValid()
        ? Json()
        : Json(salahDayText(m_end));
    plan["recurrence"] = utf8(m_recurrence);
    plan["timezone"] = utf8(storedText(valueAt(given, "timezone")).value_or(m_timezone));
    plan["context"] = utf8(m_place);
    // The mosque belongs to the place: it is carried over only while the place is still "mosque"
    // and sent as null once another is chosen.
    plan["mosque_page_id"]
        = m_place == QLatin1String("mosque") ? valueAt(given, "mosque_page_id") : Json();
    Json activities = Json::array();
    for (const QString& activity : m_activities)
        activities.push_back(utf8(activity));
    plan["activities"] = activities;
    const QString label = m_label->text().trimmed();
    plan["label"] = label.isEmpty() ? Json() : Json(utf8(label));
    // The clock time wins if a stored plan came with both a time and an anchor, so at most one of
    // the two is sent. The time is padded to two digits, hour 5 and minute 7 giving "05:07", a
    // form that time() can read back.
    plan["anchor"] = !m_time && m_anchor ? Json(utf8(*m_anchor)) : Json();
    plan["local_time"] = m_time ? Json(utf8(QStringLiteral("%1:%2")
                                                .arg(m_time->hour, 2, 10, QLatin1Char('0'))
                                                .arg(m_time->minute, 2, 10, QLatin1Char('0'))))
                                : Json();
    plan["reminder_lead_minutes"] = wholeNumber(m_lead->text(), 120).value_or(0);
    return plan;
}

// The lock is checked before the fields are, so a second click during a save does nothing.
// m_saving is set and rendered before the first wait, which leaves no moment in which the fields
// could be edited while the request is under way.
QCoro::Task<void> ExtraPrayerForm::save()
{
    if (m_saving || m_unconfirmed || !validate())
        co_return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_saving = true;
    render();
    // The session is created at the first attempt and kept, so a retry after a failure goes
    // through the same one.
    if (!m_session)
        m_session.emplace(m_controller);
    const Json sent = body();
    const std::string path = m_planMode ? "/worship/prayer-plans" : "/worship/voluntary-prayer";
    // The form can be destroyed while the request runs. After the wait, on success and on failure
    // alike, `self` is checked before any member is touched.
    QPointer self = this;
    try {
        QCoro::Task<Json> written = m_session->write("PUT", path, sent);
        co_await std::move(written);
        if (!self)
            co_return;
        m_saving = false;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        // The exception is kept so that it can be handled after the catch block, once to decide
        // whether the result is unconfirmed and once for the message shown.
        m_failure = std::current_exception();
    }
    // This decides what the user can do next. After a plain failure the form unlocks and can be
    // saved again; after an unconfirmed one it stays locked, with the explanation visible, and can
    // only be closed.
    m_unconfirmed = resultUnconfirmed(m_failure);
    m_failureSlot->set(QStringLiteral("extra-prayer-failure"), m_failure);
    m_saving = false;
    render();
}

QCoro::Task<void> ExtraPrayerForm::chooseStart()
{
    QPointer self = this;
    QCoro::Task<std::optional<QDate>> picked = pickDate(this, firstPickable, lastPickable, m_start);
    const std::optional<QDate> day = co_await std::move(picked);
    if (!self || !day)
        co_return;
    m_start = *day;
    // Keeps the end from falling before the start. With an end of 10 May, moving the start to 12
    // May clears the end, while moving it to 10 May keeps it, as a plan may start and end on the
    // same day.
    if (m_end.isValid() && m_end < m_start)
        m_end = QDate();
    render();
}

// The picker starts at m_start, so an earlier end cannot be chosen. It opens on the current end,
// or on the start date if there is none.
QCoro::Task<void> ExtraPrayerForm::chooseEnd()
{
    QPointer self = this;
    QCoro::Task<std::optional<QDate>> picked
        = pickDate(this, m_start, lastPickable, m_end.isValid() ? m_end : m_start);
    const std::optional<QDate> day = co_await std::move(picked);
    if (!self || !day)
        co_return;
    m_end = *day;
    render();
}

// The picker opens at the current time, or at 12:00 if none is set. Without a choice both the time
// and the anchor stay as they were; a chosen time replaces the anchor.
QCoro::Task<void> ExtraPrayerForm::chooseTime()
{
    QPointer self = this;
    const TimeOfDay initial = m_time.value_or(TimeOfDay{12, 0});
    QCoro::Task<std::optional<TimeOfDay>> picked = pickTimeOfDay(this, initial);
    const std::optional<TimeOfDay> chosen = co_await std::move(picked);
    if (!self || !chosen)
        co_return;
    m_time = TimeOfDay{chosen->hour, chosen->minute};
    m_anchor.reset();
    render();
}
