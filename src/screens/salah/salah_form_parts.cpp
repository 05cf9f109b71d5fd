/*
 * Small helpers for the salah forms: they convert between Qt and standard dates, give a prayer its
 * English name, judge whether a failed change may still have happened, and build the error label,
 * the filled button and the frame around a form's body and footer. They keep no state between
 * calls.
 */
#include "screens/salah/salah_form_parts.h"

#include "core/errors.h"
#include "core/prayer_timing.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/salah_workspace.h"
#include "widgets/theme_follow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::string salahDayText(QDate date)
{
    return prayerDate(yearMonthDay(date));
}

std::chrono::year_month_day yearMonthDay(QDate date)
{
    // The standard month and day types are built from unsigned numbers, while QDate gives int,
    // hence the casts.
    return std::chrono::year_month_day(std::chrono::year(date.year()),
        std::chrono::month(unsigned(date.month())), std::chrono::day(unsigned(date.day())));
}

QDate qDate(std::chrono::year_month_day date)
{
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}

QString salahPrayerLabel(const QString& prayer)
{
    static const QStringList keys{QStringLiteral("fajr"), QStringLiteral("dhuhr"),
        QStringLiteral("asr"), QStringLiteral("maghrib"), QStringLiteral("isha")};
    static const QStringList names{QStringLiteral("Fajr"), QStringLiteral("Dhuhr"),
        QStringLiteral("Asr"), QStringLiteral("Maghrib"), QStringLiteral("Isha")};
    // The two lists are matched by position, so they must keep the same order and length. An
    // unknown key is returned as it came.
    const qsizetype index = keys.indexOf(prayer);
    return index < 0 ? prayer : names[index];
}

// No failure gives false. An ApiFailure answers for itself; another kind of exception says nothing
// about the outcome, so it counts as unconfirmed.
bool resultUnconfirmed(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiFailure& apiFailure) {
        return apiFailure.mayHaveTakenEffect();
    } catch (...) {
        return true;
    }
    return false;
}

QString unconfirmedText()
{
    return ::tr(QStringLiteral("The result could not be confirmed. Close and review the refreshed "
                               "information before making another change."));
}

QLabel* errorLabel(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    themedForeground(label, &ColorScheme::error);
    return label;
}

QPushButton* filledButton(const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("filled"));
    return button;
}

SalahFormFrame* frameForm(QWidget* form, QWidget* body, QWidget* footer)
{
    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = footer;
    return SalahFormFrame::fill(form, std::move(parts));
}
