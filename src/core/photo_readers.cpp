#include "core/photo_readers.h"

#include "core/errors.h"
#include "core/photo.h"

#include <algorithm>
#include <cmath>

namespace PhotoReaders {

void formatFailure()
{
    throw ApiFailure("photo_format", 0);
}

bool withinLimits(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= PhotoLimits::pixels
        && width * height <= PhotoLimits::pixels;
}

int linearToSrgb(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double linear = std::clamp(value, 0.0, 1.0);
    const double shown
        = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(shown * 255));
}

} // namespace PhotoReaders
