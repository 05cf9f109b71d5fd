#include "screens/salah.h"

#include "core/strings.h"

SalahPage::SalahPage(AppController& controller, std::optional<QDate> day,
    std::optional<QString> prayer, QWidget* parent)
    : PlaceholderView(
        controller, Icons::mosque, QStringLiteral("salah-page"),
        [] { return ::tr(QStringLiteral("Salah")); }, parent)
    , m_day(std::move(day))
    , m_prayer(std::move(prayer))
{ }
