/*
 * Translates the feature's copy through ::tr and pushes a placeholder page for it; without a
 * Navigator for the context nothing opens.
 */
#include "screens/salah/prayer_focus_stand_in.h"

#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

QString focusCopy(const QString& english)
{
    return ::tr(english);
}

void openPrayerFocus(QWidget* context, AppController&)
{
    if (Navigator* navigator = Navigator::of(context)) {
        navigator->push(new PlaceholderPage(
            char16_t(0xF6DF), QStringLiteral("prayer-focus"), focusCopy(QStringLiteral("Prayer focus"))));
    }
}
