#pragma once

#include <QByteArray>
#include <QString>

// Reads a HEX file with an Intel HEX reader that is not ours (python3-intelhex).
struct ExternalHexImage {
    bool ok = false;
    QString error;
    qint64 lowest = 0;
    qint64 highest = -1;
    QByteArray bytes;    // lowest..highest; 0xFF where the file holds nothing
    QByteArray present;  // one byte per address: 1 when the file holds it
};

ExternalHexImage readWithExternalReader(const QString& hexPath);
// The bytes of [address, address + length) as the external reader sees them; false when it
// failed or when a byte of the range is missing from the file.
bool externalBytes(const QString& hexPath, qint64 address, int length, QByteArray* out,
                   QString* why);
