#include "widgets/date_picker_sheet.h"

#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

FittingCalendar::FittingCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
}

int FittingCalendar::columnWidth(HorizontalHeaderFormat format) const
{
    // The room the view leaves around a cell's text, as the calendar measures it itself.
    QStyleOption option;
    option.initFrom(this);
    const int margin = (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1) * 2;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int day = 1; day <= 31; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(locale().toString(day)));
    const QLocale::FormatType names
        = format == SingleLetterDayNames ? QLocale::NarrowFormat : QLocale::ShortFormat;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(locale().dayName(day, names)));
    return widest + margin;
}

QSize FittingCalendar::minimumSizeHint() const
{
    // Narrow day names and the navigation bar as it stands: the least the calendar can be drawn
    // in whole, whichever names it shows now.
    int width = 7 * columnWidth(SingleLetterDayNames);
    if (const auto* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        width = std::max(width, bar->minimumSizeHint().width());
    return {width, QCalendarWidget::minimumSizeHint().height()};
}

void FittingCalendar::resizeEvent(QResizeEvent* event)
{
    QCalendarWidget::resizeEvent(event);
    fitDayNames();
}

void FittingCalendar::changeEvent(QEvent* event)
{
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange
        || event->type() == QEvent::StyleChange) {
        updateGeometry();
        fitDayNames();
    }
}

void FittingCalendar::fitDayNames()
{
    QTableView* days = findChild<QTableView*>();
    // A column may not go below the widest glyph of the font by default, and an Arabic face has
    // glyphs of several letters' width: seven such columns are wider than the sheet, and the
    // days would scroll sideways out of sight.
    if (days)
        days->horizontalHeader()->setMinimumSectionSize(columnWidth(SingleLetterDayNames));
    const int room = days ? days->viewport()->width() : width();
    const HorizontalHeaderFormat format
        = 7 * columnWidth(ShortDayNames) <= room ? ShortDayNames : SingleLetterDayNames;
    if (format != horizontalHeaderFormat())
        setHorizontalHeaderFormat(format);
}

DatePickerSheet::DatePickerSheet(QDate first, QDate last, QDate initial, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("date-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_title = heading(QString(), std::nullopt, 20);
    m_title->setObjectName(QStringLiteral("date-picker-title"));
    layout->addWidget(m_title);

    m_calendar = new FittingCalendar;
    m_calendar->setObjectName(QStringLiteral("date-picker-calendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(first, last);
    // Opened on a day outside the bounds (a page made for such a day), it shows the nearer bound.
    if (initial.isValid() && first.isValid() && last.isValid() && first <= last)
        m_calendar->setSelectedDate(std::clamp(initial, first, last));
    else if (initial.isValid())
        m_calendar->setSelectedDate(initial);
    layout->addWidget(m_calendar);
    // A click on a day chooses it; clicks outside the range never reach here.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { finish(day); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) { finish(day); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton;
    m_cancel->setObjectName(QStringLiteral("date-picker-cancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    render();
}

void DatePickerSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        render();
    QWidget::changeEvent(event);
}

void DatePickerSheet::render()
{
    m_title->setText(::tr(QStringLiteral("Choose date")));
    m_cancel->setText(::tr(QStringLiteral("Cancel")));
    // Month and weekday names and the digits of the interface language.
    m_calendar->setLocale(QLocale(interfaceLanguage()));
}

void DatePickerSheet::finish(std::optional<QDate> day)
{
    Q_EMIT finished(day);
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this, day ? Json(day->toString(Qt::ISODate).toStdString()) : Json());
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial)
{
    QCoro::Task<Json> opened
        = sheet(context, new DatePickerSheet(first, last, initial), datePickerTallest);
    const Json chosen = co_await std::move(opened);
    if (!chosen.is_string())
        co_return std::nullopt;
    const QDate day
        = QDate::fromString(QString::fromStdString(chosen.get<std::string>()), Qt::ISODate);
    if (!day.isValid())
        co_return std::nullopt;
    co_return day;
}
