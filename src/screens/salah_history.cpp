/*
 * Reads a month of prayer records, the records of the last 90 days, the not-required periods and
 * the Qada counts from the service, and shows them as a calendar, lists and cards. load() fills
 * the members and render() rebuilds header and body from them, so a change of state is a member
 * set and then a render. A closed editor or a sent change leads to a fresh load() instead of a
 * patch to the members. The coroutines can outlive the panel, so they hold a QPointer and test it
 * after a wait before touching members again; m_generation lets the newest load win.
 */
#include "screens/salah_history.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/date_text.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/prayer_timing.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "core/vault.h"
#include "core/zone_db.h"
#include "screens/salah/salah_form_parts.h"
#include "screens/salah_private/not_required_editor.h"
#include "screens/salah_private/qada_editor.h"
#include "widgets/arranged_box.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_controls.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_workspace.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The marks for "All prayed" and "Missed" take their colours from the theme's scheme; this one is
// fixed and stays the same whatever the theme.
const QColor partialColor(176, 120, 36);

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    // A reason the user wrote breaks a word longer than the line rather than lose its end.
    auto* label = new WrappingLabel(parent);
    label->setText(text);
    return label;
}

QPushButton* textButton(const QString& key, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(text), parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

// A weekday over a column of the month grid: the abbreviated names where the longest of the week
// fits the column, the short ones where it does not (some languages abbreviate to the whole
// name). The week decides together, so that no column reads "Mo" beside "Tue".
class WeekdayLabel : public QLabel
{
public:
    // The short name stands until the first resize, when the column's real width is known. The
    // tooltip keeps the abbreviated name for columns that end up showing the short one.
    WeekdayLabel(QString abbreviated, QString shortest, QStringList week)
        : m_abbreviated(std::move(abbreviated))
        , m_shortest(std::move(shortest))
        , m_week(std::move(week))
    {
        setAlignment(Qt::AlignCenter);
        setToolTip(m_abbreviated);
        setText(m_shortest);
    }

    // Half a letter of room on each side keeps a short name apart from its neighbours; seven
    // columns of a whole letter's room more than the name would not fit a phone's 360 in Arabic,
    // whose shortest Thursday is a whole word.
    QSize sizeHint() const override { return minimumSizeHint(); }
    // Measured from the short name whichever name is shown. The setText() in resizeEvent()
    // therefore leaves the hint as it was, and the layout is not drawn into resizing the column
    // again.
    QSize minimumSizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(m_shortest) + fontMetrics().averageCharWidth(),
            fontMetrics().height());
    }

protected:
    // Each label measures the whole week, not just its own name, which is how the seven agree
    // without knowing of each other. With a width of 50 and an average letter of 7 the room is 42:
    // a longest name of 40 shows the abbreviations, one of 43 the short names.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // A name that fills its column to the edge reads as one word with its neighbour; the
        // columns differ by a pixel at most.
        const int room = width() - 1 - fontMetrics().averageCharWidth();
        int longest = 0;
        for (const QString& name : m_week)
            longest = std::max(longest, fontMetrics().horizontalAdvance(name));
        setProperty("abbreviated", longest <= room);
        setText(longest <= room ? m_abbreviated : m_shortest);
    }

private:
    QString m_abbreviated;
    QString m_shortest;
    QStringList m_week;
};

// A day of the month grid, as wide as its number and a little room: an empty push button would
// measure itself by four letters of its font, which at large text made seven of them wider than
// a phone's column.
class DayCell : public QPushButton
{
public:
    // The width comes from the labels laid directly on the button, as the button itself has no
    // text. The widest one counts, with the inset on both sides: a number 16 wide asks for 16 + 2
    // * 6 = 28. The labels must be direct children of the cell, or they are not measured.
    QSize sizeHint() const override
    {
        int number = 0;
        for (const QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            number = std::max(number, label->sizeHint().width());
        return {number + 2 * dayCellInset, QPushButton::sizeHint().height()};
    }
    // The same as the hint, so a layout does not squeeze a cell below the width of its number.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int dayCellInset = 6;
};

QString stateOf(const Json& record)
{
    return qstr(textOf(valueAt(record, "state")));
}

// A missing key gives an empty string, which QDate::fromString() turns into an invalid date;
// callers that parse the result test isValid() for that.
QString dayTextOf(const Json& map, std::string_view key)
{
    return qstr(stringAt(map, key).value_or(""));
}

// A period's own end date, none while it is ongoing.
std::optional<std::string> endOf(const Json& period)
{
    return stringAt(period, "end_date");
}

} // namespace

// The clock is held by reference, so one that is passed in must outlive the panel. The day only
// chooses the month that opens: it is cut to the first of its month, the form the month arithmetic
// and the grid rely on.
SalahHistory::SalahHistory(
    AppController& controller, Json profile, QDate day, const Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_profile(object(profile))
    , m_clock(clock ? *clock : systemClock())
    , m_month(QDate(day.year(), day.month(), 1))
{
    setObjectName(QStringLiteral("salah-history"));
    SalahFormFrame::Parts parts;
    parts.body = new QWidget;
    // The frame must be filled before the first render(), which sets the title, header and body
    // through m_frame and asks it for its width.
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    // A change reported by the controller redraws what is already held; it sends no new reads.
    connect(&m_controller, &AppController::changed, this, &SalahHistory::render);
    render();
    // Not awaited: the load goes on after the constructor returns and finishes by rendering again.
    load();
}

// Today in the profile's time zone, not the device's. Near midnight the two can differ by a day,
// and this date sets the 90-day window, decides whether a period has begun and is the latest day
// used for ending one.
QDate SalahHistory::today() const
{
    const Zone zone = ZoneDb::zone(textOf(valueAt(m_profile, "timezone")));
    return qDate(zone.toCivil(m_clock.now()).date());
}

// Shows the progress, reads four lists, then renders either all of the new data or the failure. On
// a failure the members keep their previous content, but render() shows the message in place of
// it. Calling it again while a load is running is allowed: the older one drops its replies.
QCoro::Task<void> SalahHistory::load()
{
    QPointer self = this;
    // Each load takes its own number. If the month is changed twice quickly, the first load holds
    // 2 and the second 3; when the first one's replies arrive, 2 no longer equals m_generation and
    // they are dropped, so a late reply cannot put the wrong month under the title.
    const int generation = ++m_generation;
    // The place is taken only while real content is in the body. During a load or after a failure
    // the body holds a progress or a message, and its position would overwrite the place saved
    // before.
    if (!m_loading && !m_failure)
        m_place = m_frame->bodyPlace();
    m_loading = true;
    m_failure = nullptr;
    render();
    std::exception_ptr failure;
    Json replies[4];
    // Working out the dates and starting the reads happen inside the try too, so an exception
    // there ends in the failure message instead of leaving m_loading set and the progress
    // standing.
    try {
        const QDate now = today();
        // The last day of the month whatever its length: 1 February 2024 becomes 1 March, and a
        // day less is 29 February.
        const QDate last = m_month.addMonths(1).addDays(-1);
        // A QCoro task starts when it is made, so the four reads are under way together and the
        // loop below only collects them. The order matters: the replies are taken apart by index
        // further down.
        QCoro::Task<Json> reads[4] = {
            m_controller.get("/worship/salah",
                Json{{"start", salahDayText(m_month)}, {"end", salahDayText(last)}}),
            m_controller.get("/worship/salah",
                Json{{"start", salahDayText(now.addDays(-90))}, {"end", salahDayText(now)}}),
            m_controller.get("/worship/exemptions", Json{{"include_closed", "true"}}),
            m_controller.get("/worship/qada"),
        };
        // Every read is waited for, so none is left running; the first failure is kept.
        for (int i = 0; i < 4; ++i) {
            // The try stands inside the loop so that a failed read does not skip the waiting for
            // those after it.
            try {
                replies[i] = co_await std::move(reads[i]);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before any member is touched. After the waits the panel may be gone, or a newer load
    // may own the members, m_loading included, and will render for itself.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_failure = failure;
    } else {
        // Reached only when the four reads succeeded, so the calendar, the lists and the ledger
        // come from the same load.
        m_monthRecords = objects(replies[0]);
        // Emptied first because the loop appends; without this a reload would list the open
        // prayers twice.
        m_openQada = Json::array();
        for (const Json& record : objects(replies[1])) {
            const QString state = stateOf(record);
            if (state == QLatin1String("missed") || state == QLatin1String("qada_due"))
                m_openQada.push_back(record);
        }
        m_exemptions = objects(replies[2]);
        m_ledger = salahLedger(objects(replies[3]));
    }
    m_loading = false;
    render();
}

// A period that covers prayer comes before the records: a day inside it is "Not required" even if
// a prayer is recorded as missed. After that one missed or due prayer decides the day, so four
// completed and one missed give "Missed". Otherwise completed ones are counted: five give "All
// prayed", one to four "Partial", none "No data".
QString SalahHistory::dayState(const std::string& day) const
{
    for (const Json& period : m_exemptions) {
        const std::optional<std::string> start = stringAt(period, "start_date");
        const std::optional<std::string> end = endOf(period);
        // The dates are compared as text, which gives the order of the calendar because
        // "yyyy-MM-dd" has fixed widths with the year first. Both ends belong to the period, and a
        // period without an end covers the days from its start onwards.
        if (valueAt(period, "covers_salah") == true && start && *start <= day
            && (!end || *end >= day))
            return QStringLiteral("Not required");
    }
    int prayed = 0;
    for (const Json& record : m_monthRecords) {
        // A record without a date compares unequal to the day and is passed over.
        if (stringAt(record, "prayer_date") != day)
            continue;
        const QString state = stateOf(record);
        if (state == QLatin1String("missed") || state == QLatin1String("qada_due"))
            return QStringLiteral("Missed");
        if (state == QLatin1String("completed") || state == QLatin1String("qada_completed"))
            ++prayed;
    }
    // The count is of records, not of distinct prayers, so the result rests on there being one
    // record for each prayer of a day.
    return prayed == 5 ? QStringLiteral("All prayed")
        : prayed == 0  ? QStringLiteral("No data")
                       : QStringLiteral("Partial");
}

// Takes any day of the wanted month and cuts it to the first. The whole load runs again, since the
// month's records are read by range.
void SalahHistory::showMonth(QDate first)
{
    m_month = QDate(first.year(), first.month(), 1);
    load();
}

// Choosing the tab that is already open keeps a saved place. A switch during a load drops it, or
// the new tab would open at a position taken from the old one.
void SalahHistory::setTab(const QString& tab)
{
    // Another tab starts at its top.
    if (tab != m_tab)
        m_place.reset();
    m_tab = tab;
    render();
}

// Renders because the buttons take their enabled state from m_busy when they are built, and the
// frame may not be closed while a write is running.
void SalahHistory::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

// Builds the month afresh for m_month: weekday names in row 0, the days from row 1 on, the legend
// below. The returned block has no parent yet; the layout it is added to takes it over.
QWidget* SalahHistory::calendarBlock()
{
    const QString language = m_controller.languageCode();
    const AppTheme theme = currentTheme(this);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("history-calendar"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    QLabel* title = heading(calendarDateText(yearMonthDay(m_month), "yMMMM", language), std::nullopt, 20);
    title->setObjectName(QStringLiteral("history-month"));
    top->addWidget(title, 1);
    QToolButton* previous = iconButton(
        directed(Icons::arrowBack, layoutDirection()), QStringLiteral("history-previous-month"));
    followDirection(previous, Icons::arrowBack);
    previous->setToolTip(::tr(QStringLiteral("Previous month")));
    connect(previous, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    QToolButton* next = iconButton(
        directed(Icons::arrowForward, layoutDirection()), QStringLiteral("history-next-month"));
    followDirection(next, Icons::arrowForward);
    next->setToolTip(::tr(QStringLiteral("Next month")));
    connect(next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    top->addWidget(previous);
    top->addWidget(next);
    column->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    // The seven names are gathered before the labels are made, since each label needs the whole
    // week to choose its form.
    QStringList week;
    for (int i = 0; i < 7; ++i) {
        // 1 January 2023 was a Sunday.
        week.append(calendarDateText(yearMonthDay(QDate(2023, 1, 1 + i)), "E", language));
    }
    for (int i = 0; i < 7; ++i) {
        const auto weekday = yearMonthDay(QDate(2023, 1, 1 + i));
        auto* name = new WeekdayLabel(
            week[i], calendarDateText(weekday, "EEEEEE", language), week);
        name->setObjectName(QStringLiteral("history-weekday-") + QString::number(i));
        QFont font = name->font();
        font.setPointSize(10);
        name->setFont(font);
        grid->addWidget(name, 0, i);
        grid->setColumnStretch(i, 1);
    }
    // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, matching the
    // Sunday-first header. March 2023 begins on a Wednesday, so three cells stay empty, day 1 has
    // index 3 (row 1, column 3) and day 5 has index 7 (row 2, column 0).
    const int lead = m_month.dayOfWeek() % 7;
    for (int i = 0; i < lead; ++i) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("history-empty-cell"));
        empty->setFixedHeight(48);
        grid->addWidget(empty, 1, i);
    }
    for (int day = 1; day <= m_month.daysInMonth(); ++day) {
        const QDate date(m_month.year(), m_month.month(), day);
        const std::string text = salahDayText(date);
        const QString state = dayState(text);
        auto* cell = new DayCell;
        cell->setObjectName(QStringLiteral("history-day-") + qstr(text));
        cell->setProperty("variant", QStringLiteral("text"));
        // The English state is kept as a property, while the tooltip carries the translated one.
        cell->setProperty("dayState", state);
        cell->setMinimumHeight(48);
        cell->setToolTip(calendarDateText(yearMonthDay(date), "yMMMd", language) + partSeparator()
            + ::tr(state));
        auto* inside = new QVBoxLayout(cell);
        inside->setContentsMargins(0, 4, 0, 4);
        inside->setSpacing(2);
        auto* number = new QLabel(decimalText(day, language), cell);
        number->setAlignment(Qt::AlignCenter);
        // The number and the mark lie on top of the button; letting the mouse through makes the
        // cell act as one surface.
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        // "Not required" falls through to the same disabled text colour as "No data"; the tooltip
        // tells the two apart.
        const QColor dot = state == QLatin1String("All prayed") ? theme.scheme.primary
            : state == QLatin1String("Partial")                 ? partialColor
            : state == QLatin1String("Missed")                  ? theme.scheme.error
                                               : palette().color(QPalette::Disabled, QPalette::Text);
        auto* mark = new QLabel(cell);
        mark->setFixedSize(5, 5);
        mark->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(dot.name()));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(number);
        inside->addWidget(mark, 0, Qt::AlignHCenter);
        // Captures the day as text, not the cell. Outside a navigator there is nothing to close
        // and the press does nothing.
        connect(cell, &QPushButton::clicked, this, [this, text] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, Json{{"prayer_date", text}});
        });
        const int index = lead + day - 1;
        grid->addWidget(cell, 1 + index / 7, index % 7);
    }
    column->addLayout(grid);
    auto* legend = new ChipRow;
    for (const char* text : {"All prayed", "Partial", "Missed", "No data"}) {
        auto* chip = new QPushButton(::tr(QString::fromLatin1(text)));
        chip->setProperty("variant", QStringLiteral("chip"));
        // The chips only explain the colours, so the Tab key passes them by.
        chip->setFocusPolicy(Qt::NoFocus);
        legend->add(chip);
    }
    column->addWidget(legend);
    return block;
}

// On a phone render() leaves the block out when nothing is open, so the sentence for an empty list
// is for the desktop layouts.
QWidget* SalahHistory::openQadaBlock(bool phone)
{
    const QString language = m_controller.languageCode();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(::tr(QStringLiteral("Qada prayers")), std::nullopt, 20));
    int index = 0;
    for (const Json& record : m_openQada) {
        // A date that cannot be read is shown as the service sent it instead of as an invalid
        // date.
        const QDate date = QDate::fromString(dayTextOf(record, "prayer_date"), Qt::ISODate);
        // The chevron stands at the end of the row by layout, pointing the way the reading goes.
        auto* row = new ListRow(QStringLiteral("history-qada-") + QString::number(index++), nullptr,
            ::tr(salahPrayerLabel(qstr(textOf(valueAt(record, "prayer"))))),
            (date.isValid() ? calendarDateText(yearMonthDay(date), "yMMMd", language)
                            : leftToRightDigits(dayTextOf(record, "prayer_date"), language))
                + partSeparator() + ::tr(salahState(stateOf(record))),
            rowChevron());
        // The whole record is captured and handed back as the panel's result. A copy is needed, as
        // a reload replaces m_openQada.
        connect(row, &ListRow::clicked, this, [this, record] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, record);
        });
        column->addWidget(row);
    }
    if (m_openQada.empty() && !phone) {
        auto* none = plainLabel(::tr(QStringLiteral("No Qada records in the last 90 days.")), block);
        none->setObjectName(QStringLiteral("history-no-qada"));
        column->addWidget(none);
    }
    return block;
}

QWidget* SalahHistory::periodsBlock()
{
    const QString language = m_controller.languageCode();
    // In the same "yyyy-MM-dd" form as the periods' dates, so that the two can be compared as text
    // below.
    const std::string now = salahDayText(today());
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(::tr(QStringLiteral("Not required")), std::nullopt, 20));
    column->addWidget(plainLabel(::tr(QStringLiteral(
        "Some days prayer or fasting is not required for you. Those days are not counted as "
        "missed, and nothing about them is shared.")), block));
    auto* mark = new QPushButton(::tr(QStringLiteral("Mark days as not required")), block);
    mark->setObjectName(QStringLiteral("history-mark-not-required"));
    mark->setProperty("variant", QStringLiteral("outlined"));
    themedGlyphIcon(mark, char16_t(0xE916), &ColorScheme::primary);
    mark->setEnabled(!m_busy);
    connect(mark, &QPushButton::clicked, this, [this] {
        openEditor(new NotRequiredEditor(m_controller, today()));
    });
    column->addWidget(mark, 0, Qt::AlignLeading);
    int index = 0;
    for (const Json& period : m_exemptions) {
        const QString key = QStringLiteral("history-period-") + QString::number(index++);
        auto* card = new QWidget(block);
        card->setObjectName(key);
        auto* cardColumn = new QVBoxLayout(card);
        const std::optional<std::string> end = endOf(period);
        const std::string start = stringAt(period, "start_date").value_or("");
        cardColumn->addWidget(plainLabel(leftToRightDigits(qstr(start), language)
                + QStringLiteral(" — ")
                + (end ? leftToRightDigits(qstr(*end), language) : ::tr(QStringLiteral("Ongoing"))),
            card));
        cardColumn->addWidget(plainLabel(::tr(QStringLiteral("Only you")), card));
        // Side by side while they fit, else one under the other, as the Qada cards' actions: at
        // a large text size a plain row widened the sheet past the window.
        auto* actions = new ChipRow(card);
        // Ending is offered for an ongoing period that has begun. One that starts tomorrow has no
        // day up to today to end on, and changePeriod() would turn it away; it can still be
        // removed.
        if (!end && start <= now) {
            QPushButton* ended
                = textButton(key + QStringLiteral("-end"), ::tr(QStringLiteral("Mark as ended")), card);
            ended->setEnabled(!m_busy);
            // The period is captured by value and passed by value on to the coroutine. The render
            // at the start of the write replaces this button, so the coroutine needs a copy of its
            // own.
            connect(ended, &QPushButton::clicked, this, [this, period] { changePeriod(period, false); });
            actions->add(ended);
        }
        // Either sign is enough: the flag that a reason exists, or the encrypted text itself in
        // the record.
        if (valueAt(period, "has_encrypted_reason") == true || period.contains("reason_ciphertext")) {
            QPushButton* reveal = textButton(
                key + QStringLiteral("-reason"), ::tr(QStringLiteral("View private reason")), card);
            reveal->setEnabled(!m_busy);
            connect(reveal, &QPushButton::clicked, this, [this, period] { revealReason(period); });
            actions->add(reveal);
        }
        QPushButton* remove
            = textButton(key + QStringLiteral("-remove"), ::tr(QStringLiteral("Remove period")), card);
        remove->setEnabled(!m_busy);
        connect(remove, &QPushButton::clicked, this, [this, period] { changePeriod(period, true); });
        actions->add(remove);
        cardColumn->addWidget(actions);
        column->addWidget(card);
    }
    return block;
}

// One card for each row of the ledger, with its counts and two ways into the same editor: setting
// the starting estimate, and recording completed prayers.
QWidget* SalahHistory::ledgerBlock(bool phone)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(::tr(QStringLiteral("Qada")), std::nullopt, 20));
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->addWidget(plainLabel(::tr(QStringLiteral(
        "Your own count of what you intend to make up. Yours to set and yours to change.")), texts));
    textColumn->addWidget(plainLabel(::tr(QStringLiteral(
        "Dated Qada completions already update this count. Use this action only for additional "
        "prayers.")), texts));
    // The explanation folds away on a phone. Whether it is open is kept in m_detailsOpen, because
    // the section is built anew at each render and would otherwise fall back to its first state.
    if (phone) {
        auto* details = new CollapsibleSection(
            QStringLiteral("qada-ledger-details"), texts, m_detailsOpen, block);
        details->setTitle(::tr(QStringLiteral("Details")));
        connect(details, &CollapsibleSection::toggled, this, [this](bool open) { m_detailsOpen = open; });
        column->addWidget(details);
    } else {
        texts->setParent(block);
        column->addWidget(texts);
    }
    for (const Json& row : m_ledger) {
        QString type = qstr(textOf(valueAt(row, "obligation_type")));
        // Drops the six letters of the prefix: "salah_fajr" becomes "fajr", the form
        // salahPrayerLabel() and the object names use. A type without the prefix stays whole.
        if (type.startsWith(QLatin1String("salah_")))
            type = type.mid(6);
        auto* card = new QWidget(block);
        card->setObjectName(QStringLiteral("history-ledger-") + type);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(heading(::tr(salahPrayerLabel(type)), std::nullopt, 18, card));
        auto* counts = plainLabel(qadaCountsText(row, m_controller.languageCode()), card);
        counts->setObjectName(QStringLiteral("history-ledger-") + type + QStringLiteral("-counts"));
        cardColumn->addWidget(counts);
        // The two actions stand side by side while they fit, else one under the other: at a
        // large text size, side by side they widened the sheet past the window.
        auto* actions = new ChipRow(card);
        // The flag picks the button's name and text, and then goes to the editor to say which of
        // the two actions was pressed.
        for (const bool opening : {true, false}) {
            QPushButton* button = textButton(QStringLiteral("history-ledger-") + type
                    + (opening ? QStringLiteral("-opening") : QStringLiteral("-complete")),
                opening ? ::tr(QStringLiteral("Your starting estimate"))
                        : ::tr(QStringLiteral("Record Qada completed")),
                card);
            button->setEnabled(!m_busy);
            connect(button, &QPushButton::clicked, this, [this, row, opening] {
                openEditor(new QadaEditor(m_controller, row, opening));
            });
            actions->add(button);
        }
        cardColumn->addWidget(actions);
        column->addWidget(card);
    }
    return block;
}

// The calendar stands beside the lists from a frame width of 800 (800 - 40 = 760) and at a text
// scale below 1.5 (1.5 * 14 = 21). A frame of 820 at scale 1 gives 780 and 14, so side by side;
// the same frame at scale 1.5 is stacked, as is a frame of 799.
SalahHistory::Arrangement SalahHistory::arrangement() const
{
    if (phoneLayout(this))
        return Arrangement::phone;
    const int available = m_frame->width() - 40;
    return available >= 760 && textScaleFactor() * 14 < 21 ? Arrangement::sideBySide
                                                           : Arrangement::stacked;
}

// Rebuilds only when the width leads to another arrangement, so dragging the window's edge does
// not recreate the widgets at each step. Before the first render m_arranged is empty and there is
// nothing to correct.
void SalahHistory::followWidth()
{
    if (m_arranged && *m_arranged != arrangement())
        render();
}

void SalahHistory::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followWidth();
}

// The first render ran in the constructor, before the panel had its final size, so the choice is
// checked again once it is shown.
void SalahHistory::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followWidth();
}

// Rebuilds the header and the body from the members. The body has one of three contents: the
// progress while loading, the failure with a way to load again, or the blocks. Widgets from an
// earlier render do not last, so whatever must survive, such as the tab or the open details, is
// kept in a member.
void SalahHistory::render()
{
    // Set before any widget is built: a resize caused by the rebuilding then compares against the
    // new arrangement and does not start another render.
    m_arranged = arrangement();
    const bool phone = *m_arranged == Arrangement::phone;
    m_frame->setTitle(::tr(QStringLiteral("Calendar & Qada")));
    m_frame->setClosable(!m_busy);

    if (phone) {
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(16, 8, 16, 8);
        for (const auto& [key, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"calendar", "Calendar"}, {"qada", "Qada"}, {"periods", "Not required"}}) {
            const QString tabKey = QString::fromLatin1(key);
            QPushButton* chip = choiceChip(QStringLiteral("history-tab-") + tabKey, header);
            setChipText(chip, ::tr(QString::fromLatin1(label)));
            // The tabs scroll sideways in their strip rather than cut their names short.
            chip->setSizePolicy(QSizePolicy::Minimum, chip->sizePolicy().verticalPolicy());
            chip->setChecked(m_tab == tabKey);
            chip->setEnabled(!m_busy);
            connect(chip, &QPushButton::clicked, this, [this, tabKey] { setTab(tabKey); });
            row->addWidget(chip);
        }
        row->addStretch();
        // The strip is as high as its chips and moves sideways only, so the vertical bar is
        // switched off; it would take width from the tabs.
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("salah-history-tabs"));
        scroller->setWidget(header);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frame->setHeader(scroller);
        // As tall as the chips are once the panel's style has sized them, not before.
        header->ensurePolished();
        scroller->setFixedHeight(header->sizeHint().height());
    } else {
        m_frame->setHeader(nullptr);
    }

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    if (m_loading) {
        column->addWidget(new ProgressIndicator, 0, Qt::AlignCenter);
    } else if (m_failure) {
        auto* message = new StateMessage(m_failure, [this] { load(); });
        message->setObjectName(QStringLiteral("history-failure"));
        column->addWidget(message);
    } else {
        // The closing sentence ends both forms: under the chosen tab on a phone, under the last
        // list on a desktop.
        auto* closing = plainLabel(::tr(QStringLiteral("An empty day is not a missed prayer.")), body);
        if (phone) {
            if (m_tab == QLatin1String("calendar")) {
                column->addWidget(calendarBlock());
            } else if (m_tab == QLatin1String("qada")) {
                if (!m_openQada.empty())
                    column->addWidget(openQadaBlock(true));
                column->addWidget(ledgerBlock(true));
            } else {
                column->addWidget(periodsBlock());
            }
            column->addWidget(closing);
        } else {
            auto* lists = new QWidget;
            auto* listColumn = new QVBoxLayout(lists);
            listColumn->setContentsMargins(0, 0, 0, 0);
            listColumn->setSpacing(24);
            listColumn->addWidget(openQadaBlock(false));
            listColumn->addWidget(periodsBlock());
            listColumn->addWidget(ledgerBlock(false));
            listColumn->addWidget(closing);
            QWidget* calendar = calendarBlock();
            if (*m_arranged == Arrangement::sideBySide) {
                auto* row = new QHBoxLayout;
                row->setSpacing(24);
                row->addWidget(lists, 1, Qt::AlignTop);
                // The calendar keeps a fixed width, about 43 for each of its seven columns, and
                // the lists take the rest through their stretch of 1.
                calendar->setFixedWidth(304);
                row->addWidget(calendar, 0, Qt::AlignTop);
                column->addLayout(row);
            } else {
                column->addWidget(calendar);
                column->addWidget(lists);
            }
        }
    }
    column->addStretch();
    m_frame->setBody(body, QStringLiteral("history-") + m_tab);
    // Put back once the content is there again, since the progress or a failure has no such place.
    // The exchange empties m_place, so later renders that are not reloads do not move the reader.
    if (m_place && !m_loading && !m_failure)
        m_frame->setBodyPlace(*std::exchange(m_place, std::nullopt));
}

// Waits for the editor to close and then loads again, whatever the editor answered; a cancelled
// one costs a reload but cannot leave old counts standing.
QCoro::Task<void> SalahHistory::openEditor(QWidget* editor)
{
    QPointer self = this;
    QCoro::Task<Json> opened = salahPanel(this, editor);
    co_await std::move(opened);
    if (self)
        load();
}

// Asks first and sends afterwards. Declining, closing the date picker or a period that has not
// begun ends it without a request or a change to the panel. While a change is being sent, a second
// call returns at once.
QCoro::Task<void> SalahHistory::changePeriod(Json period, bool remove)
{
    if (m_busy)
        co_return;
    QPointer self = this;
    const std::string id = textOf(valueAt(period, "id"));
    std::optional<QDate> end;
    if (remove) {
        QCoro::Task<bool> asking = confirmDialog(this, ::tr(QStringLiteral("Remove period")),
            ::tr(QStringLiteral("Delete this record? The affected days go back to not tracked — "
                                "they will not become missed.")),
            ::tr(QStringLiteral("Cancel")), ::tr(QStringLiteral("Confirm")));
        const bool confirmed = co_await std::move(asking);
        if (!self || !confirmed)
            co_return;
    } else {
        const QDate start = QDate::fromString(dayTextOf(period, "start_date"), Qt::ISODate);
        const QDate now = today();
        // Without a readable start, or with one after today, there is no span of days from which
        // an end could be picked.
        if (!start.isValid() || start > now)
            co_return;
        QCoro::Task<std::optional<QDate>> picking = pickDate(this, start, now, now);
        end = co_await std::move(picking);
        if (!self || !end)
            co_return;
    }
    // Set after the question, so a declined one does not rebuild the panel. From here to
    // setBusy(false) the buttons that follow m_busy are off and the panel cannot be closed.
    setBusy(true);
    std::exception_ptr failure;
    try {
        // The id comes from the service; encoded, it can only ever name a period.
        const std::string path = "/worship/exemptions/" + encodePathSegment(id);
        // Removing deletes the period itself; ending keeps it and sends the picked day as its
        // last. The end is read only in the second case, where the check above has made sure it is
        // set.
        QCoro::Task<Json> sent = remove
            ? m_controller.write("DELETE", path, Json::object())
            : m_controller.write("POST", path + "/close", Json::object(),
                  Json{{"end_date", salahDayText(*end)}});
        co_await std::move(sent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Loads after a failed write too: when the reply was lost the change may still have been made,
    // and the list then shows what the service holds. The message waits until the reload is over.
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return;
    if (failure)
        showSnackBar(this, failureText(failure));
    setBusy(false);
}

// Decrypts the reason on this device and shows it in a dialog of its own; the text is not stored
// in the panel. Without a signed-in account there is no vault to open, and nothing happens.
QCoro::Task<void> SalahHistory::revealReason(Json period)
{
    const std::optional<std::string> owner = m_controller.accountId();
    if (!owner)
        co_return;
    QPointer self = this;
    const DeviceVault vault(m_controller.api().store(), *owner);
    QCoro::Task<std::optional<QString>> opening = vault.decrypt(period);
    const std::optional<QString> reason = co_await std::move(opening);
    // The account may have changed while the vault was working. The reason belongs to the owner
    // noted at the start, so it is not shown under another account.
    if (!self || m_controller.accountId() != owner)
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("history-reason-dialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    column->addWidget(heading(::tr(QStringLiteral("Private reason (optional)")), std::nullopt, 20));
    // What the user wrote is shown as plain text, never read as markup.
    QLabel* text = plainLabel(reason.value_or(::tr(QStringLiteral(
                                  "This reason is locked or was written on another device."))),
        dialog);
    text->setObjectName(QStringLiteral("history-reason-text"));
    column->addWidget(text);
    auto* close = textButton(QStringLiteral("history-reason-close"), ::tr(QStringLiteral("Close")), dialog);
    // Bound to the dialog, not the panel, so the button works for as long as the dialog exists and
    // the connection goes with it.
    connect(close, &QPushButton::clicked, dialog, [dialog] {
        if (Navigator* holder = Navigator::of(dialog))
            holder->close(dialog);
    });
    column->addWidget(close, 0, Qt::AlignTrailing);
    QCoro::Task<Json> shown = navigator->openDialog(dialog);
    // Nothing of the panel is used after this wait, so it needs no further check that the panel is
    // still there.
    co_await std::move(shown);
}
