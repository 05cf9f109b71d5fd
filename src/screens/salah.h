#pragma once
// The Salah workspace page: the day's prayers with their records. The home shell shows it as the
// Salah view, a fresh page at every opening.

#include "widgets/common.h"

#include <QDate>
#include <QString>

#include <optional>

class AppController;

// Made for a day (today when none) and a prayer whose record form opens after the first load.
// The workspace itself is not on the desktop yet: the page says so.
class SalahPage : public PlaceholderView
{
    Q_OBJECT

public:
    SalahPage(AppController& controller, std::optional<QDate> day = std::nullopt,
        std::optional<QString> prayer = std::nullopt, QWidget* parent = nullptr);

    const std::optional<QDate>& day() const { return m_day; }
    const std::optional<QString>& prayer() const { return m_prayer; }

private:
    std::optional<QDate> m_day;
    std::optional<QString> m_prayer;
};
