/*
 * Finds the theme for a widget from the root view around it, else green.
 */
#include "widgets/current_theme.h"

#include "core/theme.h"
#include "widgets/app_root.h"

AppTheme currentTheme(const QWidget* context)
{
    if (const AppRoot* root = AppRoot::of(context))
        return root->screenTheme();
    return AppPalette::from(Json::object(), QStringLiteral("green")).theme();
}
