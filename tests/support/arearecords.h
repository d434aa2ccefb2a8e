#pragma once

#include <QByteArray>

namespace TestSupport {

// Intel HEX text that puts a profile image (in its own byte order, whole words of three data
// bytes and a zero byte) at the start of the charger's profile area, word address 0x9C00:
// the upper address record 0x0001, 16-byte data records holding every word with its bytes 0
// and 2 exchanged (as the flash holds them), and the end record. Nothing else is written, so
// the rest of the area reads as erased. Written by hand from the format for the tests, apart
// from the suite's own writer.
QByteArray profileAreaHex(const QByteArray& image);

// The bytes of the charger's profile area.
constexpr int kProfileAreaBytes = 2048;

// The image in the flash's byte order: bytes 0 and 2 of every word exchanged; then, up to
// `bytes` bytes (when longer than the image), erased words (FF FF FF 00), as the flash holds
// an image written at the start of an erased area. flashOrder(image, kProfileAreaBytes) is
// the profile area that holds the image.
QByteArray flashOrder(QByteArray image, int bytes = 0);

}  // namespace TestSupport
