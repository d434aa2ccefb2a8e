// Intel HEX reader: any text, no crash, no read or write outside the flash image. What it
// reads is written again and must read back to the same flash bytes.
#include <QBuffer>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "IntelHexFile/hexfile.h"

namespace {
void fillErased(std::vector<unsigned char>& image) {
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = (i % 4 == 3) ? 0x00 : 0xFF;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<unsigned char> flash(IntelHexFile::flashImageSize);
    fillErased(flash);
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), int(size));
    in.open(QIODevice::ReadOnly);
    if (IntelHexFile::readHexFile(flash.data(), in) == 0) {
        return 0;
    }
    // Write the first 64 KiB back and read it again.
    constexpr int span = 0x10000;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (IntelHexFile::writeHexFile(flash.data(), span, out, 0xFFFFFF00u, 4, 256, 16, 0) != 0) {
        std::abort();
    }
    out.write(":00000001FF\n");
    out.close();
    static std::vector<unsigned char> again(IntelHexFile::flashImageSize);
    fillErased(again);
    QBuffer back;
    back.setData(out.data());
    back.open(QIODevice::ReadOnly);
    if (IntelHexFile::readHexFile(again.data(), back) == 0 ||
        !std::equal(flash.begin(), flash.begin() + span, again.begin())) {
        std::abort();
    }
    return 0;
}
