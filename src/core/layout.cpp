#include "core/layout.h"

#include "core/text_scale.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

bool phoneLayout(QSize viewSize, bool phonePlatform)
{
    if (viewSize.width() < 640)
        return true;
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

TextScale& TextScale::instance()
{
    static TextScale scale;
    return scale;
}

void TextScale::setFactor(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        factor = 1.0;
    if (factor == m_factor)
        return;
    m_factor = factor;
    Q_EMIT changed(factor);
}

double textScaleFactor()
{
    return TextScale::instance().factor();
}

int scaledTextSize(double size)
{
    return std::max(1, int(std::lround(size * textScaleFactor())));
}
