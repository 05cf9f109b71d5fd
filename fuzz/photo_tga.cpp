// Reading untrusted TGA files that carry no closing signature as photos (see
// photo_reader_check.h).

#include "photo_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return checkPhotoReader(tgaReader, data, size);
}
