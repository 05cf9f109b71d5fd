#include "core/text_scale.h"

#include <cmath>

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
