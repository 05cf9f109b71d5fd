/*
 * Collects reported factors and applies the latest through one queued call on this object's
 * thread; changed is emitted only for a new value.
 */
#include "core/text_scale.h"

#include <cmath>
#include <utility>

TextScale& TextScale::instance()
{
    static TextScale scale;
    return scale;
}

void TextScale::setFactor(double factor)
{
    const bool waiting = m_reported.has_value();
    m_reported = factor;
    if (waiting)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Empty when setFactorNow ran in between, so the report it overrode does not come
            // back.
            if (const std::optional<double> last = std::exchange(m_reported, std::nullopt))
                setFactorNow(*last);
        },
        Qt::QueuedConnection);
}

void TextScale::setFactorNow(double factor)
{
    m_reported.reset();
    if (!std::isfinite(factor) || factor <= 0)
        factor = 1.0;
    if (factor == m_factor)
        return;
    m_factor = factor;
    Q_EMIT changed(factor);
}
