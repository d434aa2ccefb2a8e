#pragma once

#include <QtGlobal>

class QIODevice;

// Record-level Intel HEX reading and writing on open devices.
namespace IntelHexFile {

// Size of the flash image that readHexFile fills.
constexpr int flashImageSize = 0x30000;
// Largest data area of one record that the reader accepts.
constexpr int recordDataAreaSize = 44;

// Writes data records for `length` bytes of `data`, starting at byte address `startAddress`,
// preceded by an extended linear address record. The data is cut into blocks of `blockSize`
// bytes; a block whose every word (of `wordSize` bytes, read big-endian) equals `erasedValue`
// is left out, any other block is written whole as records of `recordSize` bytes. `data` must
// therefore hold `length` rounded up to a whole block. No end-of-file record is written.
// Line ends are "\n", so a device opened in text mode gets the platform's line end.
// Returns 0 when every line reached the device, -1 when a write failed.
int writeHexFile(const unsigned char* data, int length, QIODevice& output, quint32 erasedValue,
                 int wordSize, int blockSize, int recordSize, quint32 startAddress);

// Reads records from `input` into `flashImage` (flashImageSize bytes, prepared by the caller)
// until the end-of-file record. Returns 0 when the file is unusable (first record missing,
// broken or empty; a later record broken before the end record), otherwise not 0. Records
// with more than recordDataAreaSize data bytes count as broken. Data beyond the flash image
// is dropped with a message.
int readHexFile(unsigned char* flashImage, QIODevice& input);

}  // namespace IntelHexFile
