// Reading untrusted bytes as a photo, whatever they hold: the sniffing between formats, Qt's
// readers behind our checks, and the limits held before and after decoding. A file is refused
// with "photo_format" or "photo_size", or read whole within the pixel limit.
//
// A forged header must cost a run a refusal, not a 96 MB picture: Qt's readers may allocate at
// most 8 MB, and a file one of our own readers takes is decoded only up to the pixels their own
// targets allow.

#include "photo_reader_check.h"

#include "core/photo.h"

#include <QImageReader>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QImageReader::setAllocationLimit(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const PhotoReader* own : {&psdReader, &exrReader, &pvrReader, &tgaReader}) {
        if (!own->recognises(bytes))
            continue;
        try {
            const QSize shape = own->size(bytes);
            if (std::int64_t(shape.width()) * shape.height() > fuzzedPixels)
                return 0;
        } catch (const ApiFailure&) {
        }
    }
    try {
        const QImage image = decodePhoto(bytes);
        if (image.isNull() || !PhotoReaders::withinLimits(image.width(), image.height()))
            std::abort();
    } catch (const ApiFailure& failure) {
        if (failure.code() != "photo_format" && failure.code() != "photo_size")
            std::abort();
    }
    return 0;
}
