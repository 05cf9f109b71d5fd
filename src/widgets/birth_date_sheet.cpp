#include "widgets/birth_date_sheet.h"

#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/form_views.h"
#include "widgets/navigator.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QCoro::Task<std::optional<QDate>> pickBirthDate(
    QWidget* context, std::optional<QDate> chosen, QString key, BirthDateOptions options)
{
    const QDate today = QDate::currentDate();
    auto* picker = new QWidget;
    picker->setObjectName(key + QStringLiteral("-picker"));
    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options.help)
        layout->addWidget(plainLine(*options.help, picker, true));
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(key + QStringLiteral("-calendar"));
    calendar->setDateRange(QDate(today.year() - 120, 1, 1), today);
    calendar->setSelectedDate(chosen.value_or(QDate(today.year() - 20, 1, 1)));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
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
    if (options.openOnYears) {
        // The calendar's own year button turns its header into the year field.
        QTimer::singleShot(0, calendar, [calendar] {
            if (auto* year
                = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")))
                year->click();
        });
    }

    QCoro::Task<Json> opened = sheet(context, picker);
    const Json picked = co_await std::move(opened);
    if (!picked.is_string())
        co_return std::nullopt;
    const QDate date = QDate::fromString(qstr(picked.get<std::string>()), Qt::ISODate);
    if (!date.isValid())
        co_return std::nullopt;
    co_return date;
}
