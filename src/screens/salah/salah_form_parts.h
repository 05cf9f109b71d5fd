#pragma once
// What the Salah forms share: the prayer day of a date, conversions between Qt's dates and the
// worship core's, and the English names of the five prayers.

#include <QDate>
#include <QString>

#include <chrono>
#include <string>

// "yyyy-MM-dd" of the date's own fields.
std::string salahDayText(QDate date);
std::chrono::year_month_day yearMonthDay(QDate date);
QDate qDate(std::chrono::year_month_day date);

// "Fajr" … "Isha" for the five keys (English, shown through tr); any other key unchanged.
QString salahPrayerLabel(const QString& prayer);

#include <exception>

// Whether a failed write leaves its outcome open: no reply, a status of 500 or above, or a failure
// that is not the service's. A refusal (status 1 to 499) is definite, and so is a write that never
// left the device (the connection refused).
bool resultUnconfirmed(const std::exception_ptr& failure);

// "The result could not be confirmed. …", in the interface language.
QString unconfirmedText();

class QLabel;
class QPushButton;
class QWidget;
class SalahFormFrame;

// A wrapped line named `key` in the theme's error colour, for a form's failure.
QLabel* errorLabel(const QString& key, QWidget* parent);
// The filled main button of a form's footer, named `key`.
QPushButton* filledButton(const QString& key, QWidget* parent = nullptr);
// Fills `form` with a Salah panel frame around the body and the footer.
SalahFormFrame* frameForm(QWidget* form, QWidget* body, QWidget* footer);
