#pragma once
// What every photo reader promises of untrusted bytes: a file is refused with "photo_format" or
// read whole, the picture of the size its header gave; nothing else may happen to it.

#include "core/errors.h"
#include "core/photo_readers.h"

#include <cstdint>
#include <cstdlib>

// Pictures of up to a million pixels are decoded: a header may claim the full limit from a few
// bytes, and allocating that much for every such input would leave the fuzzer a few runs a second.
constexpr std::int64_t fuzzedPixels = 1 << 20;

inline int checkPhotoReader(const PhotoReader& reader, const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    if (!reader.recognises(bytes))
        return 0;
    try {
        const QSize shape = reader.size(bytes);
        if (!PhotoReaders::withinLimits(shape.width(), shape.height())
            || std::int64_t(shape.width()) * shape.height() > fuzzedPixels)
            return 0;
        const QImage image = reader.decode(bytes);
        if (image.size() != shape)
            std::abort();
    } catch (const ApiFailure& failure) {
        if (failure.code() != "photo_format")
            std::abort();
    }
    return 0;
}
