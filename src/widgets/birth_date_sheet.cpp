#include "widgets/birth_date_sheet.h"

#include "core/clock.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_views.h"
#include "widgets/navigator.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Return in the calendar's year field takes the typed year and stays in the calendar. Left to the
// field, the key would travel on past the calendar once the field is gone, and the keyboard would
// land outside the calendar; the day is still to be picked.
class YearReturn : public QObject
{
public:
    YearReturn(QSpinBox* year, QCalendarWidget* calendar)
        : QObject(year)
        , m_year(year)
        , m_calendar(calendar)
    {
        year->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_year || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_year->interpretText();
        // The calendar shows the field's year when its editing finishes; the chosen day follows
        // it, so that Return on the days then picks a day of that year.
        Q_EMIT m_year->editingFinished();
        const QDate page(m_calendar->yearShown(), m_calendar->monthShown(), 1);
        const QDate day
            = page.addDays(std::min(m_calendar->selectedDate().day(), page.daysInMonth()) - 1);
        m_calendar->setSelectedDate(
            std::clamp(day, m_calendar->minimumDate(), m_calendar->maximumDate()));
        m_calendar->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QSpinBox* m_year;
    QCalendarWidget* m_calendar;
};

} // namespace

QCoro::Task<std::optional<QDate>> pickBirthDate(
    QWidget* context, std::optional<QDate> chosen, QString key, BirthDateOptions options)
{
    // Today where the user is, by the application's clock.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        systemClock().now().time_since_epoch());
    const QDate today = QDateTime::fromMSecsSinceEpoch(since.count()).date();
    auto* picker = new QWidget;
    picker->setObjectName(key + QStringLiteral("-picker"));
    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options.help)
        layout->addWidget(plainLine(*options.help, picker, true));
    auto* calendar = new FittingCalendar;
    calendar->setObjectName(key + QStringLiteral("-calendar"));
    calendar->setDateRange(QDate(today.year() - 120, 1, 1), today);
    calendar->setSelectedDate(chosen.value_or(QDate(today.year() - 20, 1, 1)));
    layout->addWidget(calendar);
    auto* cancel = keyedButton(::tr(QStringLiteral("Cancel")), key + QStringLiteral("-cancel"),
        QStringLiteral("text"), picker);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    const auto choose = [picker](const QDate& date) {
        if (Navigator* navigator = Navigator::of(picker))
            navigator->close(picker, utf8(date.toString(Qt::ISODate)));
    };
    QObject::connect(calendar, &QCalendarWidget::clicked, picker, choose);
    QObject::connect(calendar, &QCalendarWidget::activated, picker, choose);
    QObject::connect(cancel, &QPushButton::clicked, picker, [picker] {
        if (Navigator* navigator = Navigator::of(picker))
            navigator->close(picker);
    });
    // Escape cancels the sheet from anywhere in it, the year field too, which would otherwise
    // take the key to drop its own editing.
    auto* escape = new QShortcut(QKeySequence::Cancel, picker);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
    if (auto* year = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit")))
        new YearReturn(year, calendar);
    if (options.openOnYears) {
        // The calendar's own year button turns its header into the year field.
        QTimer::singleShot(0, calendar, [calendar] {
            if (auto* year
                = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")))
                year->click();
        });
    }

    QCoro::Task<Json> opened = sheet(context, picker, datePickerTallest);
    const Json picked = co_await std::move(opened);
    if (!picked.is_string())
        co_return std::nullopt;
    const QDate date = QDate::fromString(qstr(picked.get<std::string>()), Qt::ISODate);
    if (!date.isValid())
        co_return std::nullopt;
    co_return date;
}
