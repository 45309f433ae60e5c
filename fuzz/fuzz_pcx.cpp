// fuzz_pcx.cpp -- PCX files through qvtool's reader: every input decodes to exactly its
// pixels, indices within its palette, or fails with a reason.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "art_files.h"
#include "fuzz_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An allocation of exactly the input's size, so that ASan sees any read past it.
    const std::vector<std::uint8_t> file(data, data + size);
    std::vector<quorvel::qvhost::Image> images(1);
    std::string error;
    const bool ok = quorvel::qvtool::decode_pcx(file, images[0], error);
    quorvel::fuzz::check_pictures(ok, images, error);
    return 0;
}
