/*
 * Converts profile images into the flash's byte order and into Intel HEX text for the profile
 * area. profileAreaHex uses flashOrder without padding, so its records cover only the image's own
 * words.
 */
#include "tests/support/arearecords.h"

namespace TestSupport {

QByteArray flashOrder(QByteArray image, int bytes) {
    // Swaps bytes 0 and 2 of each whole four-byte word; a trailing partial word stays as it is.
    for (int i = 0; i + 3 < image.size(); i += 4) {
        const char first = image.at(i);
        image[i] = image.at(i + 2);
        image[i + 2] = first;
    }
    while (image.size() < bytes) {
        image += QByteArray::fromHex("FFFFFF00");
    }
    return image;
}

QByteArray profileAreaHex(const QByteArray& image) {
    static const int areaStart = 2 * 0x9C00;  // byte address 0x13800: upper address 0x0001
    const QByteArray held = flashOrder(image);
    QByteArray text = ":020000040001F9\n";
    for (int at = 0; at < held.size(); at += 16) {
        const QByteArray data = held.mid(at, 16);
        // Only the low 16 bits go into a record, because the upper address record sets 0x0001.
        const int address = (areaStart + at) & 0xFFFF;
        QByteArray record;
        record.append(char(data.size()));
        record.append(char(address >> 8));
        record.append(char(address & 0xFF));
        record.append(char(0));
        record.append(data);
        int sum = 0;
        for (const char c : record) {
            sum += uchar(c);
        }
        // Two's complement of the byte sum: 04+38+00+00+FA+02+04+00 = 0x13C gives 0xC4.
        record.append(char(-sum & 0xFF));
        text += ':' + record.toHex().toUpper() + '\n';
    }
    return text + ":00000001FF\n";
}

}  // namespace TestSupport
