#include "core/photo_readers.h"

#include "core/errors.h"
#include "core/photo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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
    // The linear light at which each shown level begins (halfway between two levels), and for
    // each of `slices` equal slices of 0..1 the level its lower edge shows: a level is then
    // found by stepping over the one or two starts within the value's slice, without a power
    // function or a search for every sample.
    constexpr int slices = 4096;
    struct Curve
    {
        std::array<double, 255> starts{};
        std::array<std::uint8_t, slices> firstLevel{};
    };
    static const Curve curve = [] {
        Curve made;
        for (std::size_t level = 0; level < made.starts.size(); ++level) {
            const double shown = (double(level) + 0.5) / 255;
            made.starts[level]
                = shown <= 0.04045 ? shown / 12.92 : std::pow((shown + 0.055) / 1.055, 2.4);
        }
        for (int slice = 0; slice < slices; ++slice) {
            made.firstLevel[std::size_t(slice)] = std::uint8_t(
                std::upper_bound(made.starts.begin(), made.starts.end(), double(slice) / slices)
                - made.starts.begin());
        }
        return made;
    }();
    if (!std::isfinite(value))
        return 0;
    const double linear = std::clamp(value, 0.0, 1.0);
    std::size_t level = curve.firstLevel[std::size_t(std::min(int(linear * slices), slices - 1))];
    while (level < curve.starts.size() && curve.starts[level] <= linear)
        ++level;
    return int(level);
}

} // namespace PhotoReaders
