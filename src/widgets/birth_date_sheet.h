#pragma once
// The date-of-birth calendar in a sheet, shared by sign-up and profile completion: from 1 January
// 120 years back to today.
//
//     const std::optional<QDate> born = co_await pickBirthDate(this, m_birthDate, key);

#include <QDate>
#include <QString>

#include <QCoroTask>

#include <optional>

class QWidget;

struct BirthDateOptions
{
    BirthDateOptions() { }
    // Opens on the choice of a year rather than on the days of a month.
    bool openOnYears = false;
    // A line above the calendar; none shows none.
    std::optional<QString> help;
};

// The sheet is named `key` + "-picker", its calendar `key` + "-calendar" and its cancel button
// `key` + "-cancel". It opens at `chosen`, else 1 January 20 years back; completes with the picked
// day, or none when it was closed without one.
QCoro::Task<std::optional<QDate>> pickBirthDate(QWidget* context, std::optional<QDate> chosen,
    QString key, BirthDateOptions options = BirthDateOptions());
