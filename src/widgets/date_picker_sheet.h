#pragma once
// The in-window date picker of the Salah screens: a month calendar in a sheet over the page,
// bounded to a first and a last date. Choosing a day closes it with that day; "Cancel", a tap
// outside or the back action close it without one.
//
//     const std::optional<QDate> day = co_await pickDate(this, first, last, shown);

#include <QDate>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// What the sheet holds: "Choose date" over the calendar ("date-picker-calendar") and "Cancel"
// ("date-picker-cancel"). An initial date outside the bounds opens at the nearer bound.
class DatePickerSheet : public QWidget
{
    Q_OBJECT

public:
    DatePickerSheet(QDate first, QDate last, QDate initial, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }

Q_SIGNALS:
    // A day was chosen, or the picker was cancelled (none).
    void finished(std::optional<QDate> day);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void finish(std::optional<QDate> day);

    QLabel* m_title;
    QCalendarWidget* m_calendar;
    QPushButton* m_cancel;
};

// Opens the picker over the page of `context`; completes with the chosen day, or none when it was
// closed without one (or outside a navigator).
QCoro::Task<std::optional<QDate>> pickDate(
    QWidget* context, QDate first, QDate last, QDate initial);
