#include "core/photo_readers.h"

#include "core/errors.h"
#include "core/photo.h"

#include <algorithm>
#include <array>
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
    // The linear light at which each shown level begins (halfway between two levels): a search
    // of these gives the rounded level without a power function for every sample.
    static const std::array<double, 255> starts = [] {
        std::array<double, 255> levels{};
        for (std::size_t level = 0; level < levels.size(); ++level) {
            const double shown = (double(level) + 0.5) / 255;
            levels[level]
                = shown <= 0.04045 ? shown / 12.92 : std::pow((shown + 0.055) / 1.055, 2.4);
        }
        return levels;
    }();
    if (!std::isfinite(value))
        return 0;
    return int(std::upper_bound(starts.begin(), starts.end(), std::clamp(value, 0.0, 1.0))
        - starts.begin());
}

} // namespace PhotoReaders
