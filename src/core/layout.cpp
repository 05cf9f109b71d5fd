/*
 * Chooses between phone and desktop layouts from a window's size and the build's platform, and
 * scales text sizes by the user's factor.
 */
#include "core/layout.h"

#include "core/text_scale.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

bool phoneLayout(QSize viewSize, bool phonePlatform)
{
    if (viewSize.width() < 640)
        return true;
    // Catches a phone held sideways: 800 by 390 passes the width test, but its shorter side is
    // under 600.
    return phonePlatform && std::min(viewSize.width(), viewSize.height()) < 600;
}

bool phoneLayout(const QWidget* context)
{
    if (!context)
        return false;
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    constexpr bool phonePlatform = true;
#else
    constexpr bool phonePlatform = false;
#endif
    return phoneLayout(context->window()->size(), phonePlatform);
}

double textScaleFactor()
{
    return TextScale::instance().factor();
}

int scaledTextSize(double size)
{
    return std::max(1, int(std::lround(size * textScaleFactor())));
}
