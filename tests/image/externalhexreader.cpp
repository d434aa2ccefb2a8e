/*
 * Reads a HEX file through an external python3 script that uses intelhex. The script prints the
 * lowest address, the highest address and one line of hex pairs, where ".." marks an address the
 * file does not hold. readWithExternalReader turns that output into parallel byte and presence
 * arrays, and externalBytes cuts a fully present range out of them.
 */
#include "tests/image/externalhexreader.h"

#include <QProcess>

#include "tests/support/tempworkdir.h"

ExternalHexImage readWithExternalReader(const QString& hexPath) {
    ExternalHexImage img;
    QProcess p;
    p.start("/usr/bin/python3",
            {TestSupport::sourcePath("tests/image/read_with_intelhex.py"), hexPath});
    // A failed start, a crash, a nonzero exit or a run longer than 30 seconds all report stderr as
    // the error.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        img.error = "python3-intelhex failed: " + QString::fromUtf8(p.readAllStandardError());
        return img;
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (lines.size() < 3) {
        img.error = "unexpected output of the external reader";
        return img;
    }
    img.lowest = lines.at(0).trimmed().toLongLong();
    img.highest = lines.at(1).trimmed().toLongLong();
    const QByteArray digits = lines.at(2).trimmed();
    // Each pair is one address, and a trailing odd digit is ignored.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const QByteArray pair = digits.mid(i, 2);
        if (pair == "..") {
            img.bytes.append(char(0xFF));
            img.present.append(char(0));
        } else {
            img.bytes.append(char(pair.toInt(nullptr, 16)));
            img.present.append(char(1));
        }
    }
    // The range is inclusive: lowest 0x100 and highest 0x10F need 16 bytes.
    img.ok = img.bytes.size() == img.highest - img.lowest + 1;
    if (!img.ok) {
        img.error = "byte count of the external reader does not match its range";
    }
    return img;
}

bool externalBytes(const QString& hexPath, qint64 address, int length, QByteArray* out,
                   QString* why) {
    const ExternalHexImage img = readWithExternalReader(hexPath);
    if (!img.ok) {
        *why = img.error;
        return false;
    }
    // The last byte is address + length - 1, so 0x104 with length 4 ends at 0x107, which must not
    // pass highest.
    if (address < img.lowest || address + length - 1 > img.highest) {
        *why = QString("range %1+%2 not inside the file's %3..%4")
                   .arg(address)
                   .arg(length)
                   .arg(img.lowest)
                   .arg(img.highest);
        return false;
    }
    const int offset = int(address - img.lowest);
    if (img.present.mid(offset, length).contains(char(0))) {
        *why = "the file does not hold every byte of the range";
        return false;
    }
    *out = img.bytes.mid(offset, length);
    return true;
}
