#pragma once
// The in-window date picker of the Salah screens: a month calendar in a sheet over the page,
// bounded to a first and a last date. Choosing a day closes it with that day; "Cancel", a tap
// outside or the back action close it without one.
//
//     const std::optional<QDate> day = co_await pickDate(this, first, last, shown);

#include <QCalendarWidget>
#include <QDate>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

// The month calendar of every date picker, as wide as the room it is given. The short weekday
// names of some languages are whole words ("الأربعاء"), seven of which do not fit a narrow
// sheet at a large text size: there the columns are headed by the narrow names, so that every
// column, both month arrows and the year stay in sight rather than run past the sheet's edge.
class FittingCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit FittingCalendar(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The width a column needs for the longest weekday name of `format`, or for a day's number.
    int columnWidth(HorizontalHeaderFormat format) const;
    void fitDayNames();
};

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
