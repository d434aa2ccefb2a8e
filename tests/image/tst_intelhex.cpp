// Intel HEX records and the image buffer's HEX file, checked against hand-made fixtures and
// against python3-intelhex.
#include <sys/resource.h>
#include <QBuffer>
#include <QFile>
#include <QtTest>
#include <csignal>
#include <vector>

#include "HEXGeneratorParser/hexbuffer.h"
#include "IntelHexFile/hexfile.h"
#include "tests/image/externalhexreader.h"
#include "tests/support/arearecords.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using HEXGeneratorParser::HEXBuffer;

namespace {

// Reads a file from the fixtures folder of the source tree, as raw bytes.
QByteArray fixture(const QString& name) {
    return TestSupport::readAll(TestSupport::sourcePath("tests/image/fixtures/" + name));
}

// Builds an image of erased words, each four-byte group being three 0xFF data bytes and a zero
// byte, cut to the asked length; erasedWords(6) gives FF FF FF 00 FF FF.
QByteArray erasedWords(int bytes) {
    QByteArray out;
    while (out.size() < bytes) {
        out.append("\xFF\xFF\xFF\x00", 4);
    }
    return out.left(bytes);
}

// A buffer holding a raw image (zero bytes of groups included): its data bytes are appended.
HEXBuffer* bufferWith(const QByteArray& raw) {
    auto* b = new HEXBuffer(2048);
    int i = 0;
    for (char c : raw) {
        // The fourth byte of each raw group is skipped because the buffer adds the zero bytes
        // itself, so an eight-byte image gives six appended bytes.
        if (i % 4 != 3) {
            b->appendByte(static_cast<unsigned char>(c));
        }
        ++i;
    }
    return b;
}

int readHex(const QByteArray& text, std::vector<unsigned char>& flash) {
    // The flash image is zeroed first, so any byte the reader does not store reads back as 0 in
    // the checks.
    flash.assign(IntelHexFile::flashImageSize, 0);
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    // The reader tests treat a non-zero result of readHexFile as success.
    return IntelHexFile::readHexFile(flash.data(), in);
}

}  // namespace

class IntelHexTest : public QObject {
    Q_OBJECT
private slots:
    void writerMatchesWorkedExample() {
        TestSupport::TempWorkDir dir;
        QScopedPointer<HEXBuffer> buffer(bufferWith(fixture("worked_example.bin")));
        QCOMPARE(buffer->size(), 7);  // the last group's zero byte comes with endStruct
        buffer->endStruct();
        QCOMPARE(buffer->size(), 8);
        // Written at 0x9C00, the first byte lands at 0x13800 in the file, twice that address,
        // which is where the external read starts.
        QVERIFY(buffer->writeToHEXFile("out.hex", 0x9C00));
        QCOMPARE(dir.readFile("out.hex"), fixture("worked_example.hex"));

        QByteArray seen;
        QString why;
        QVERIFY2(externalBytes(dir.filePath("out.hex"), 0x13800, 256, &seen, &why),
                 qPrintable(why));
        // Put through flashOrder, the 256 bytes read from 0x13800 are the eight fixture bytes and
        // then erased words up to the end of the 256-byte block.
        QCOMPARE(TestSupport::flashOrder(seen), fixture("worked_example.bin") + erasedWords(248));
    }

    void writerBlocks_data() {
        QTest::addColumn<QByteArray>("image");
        // lines counts the newline-ended records of the file; coveredBytes is how many bytes from
        // 0x13800 the file holds, 0 for none and -1 for the row with a gap.
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("coveredBytes");
        QByteArray counting;
        for (int i = 0; i < 256; ++i) {
            counting.append(i % 4 == 3 ? char(0) : char(i));
        }
        QTest::newRow("empty image") << QByteArray() << 2 << 0;
        // 256 bytes make 16 data records of 16 bytes, plus the address and end records: 18 lines.
        QTest::newRow("exactly one block") << counting << 18 << 256;
        // 260 bytes spill into a second 256-byte block, padded with erased words up to 512 bytes:
        // 32 data records and 2 more lines make 34.
        QTest::newRow("one block and one word")
            << counting + QByteArray("\x01\x02\x03\x00", 4) << 34 << 512;
        QTest::newRow("every word erased") << erasedWords(512) << 2 << 0;
        // Three blocks, but the erased middle one is not written, so again 32 data records and 34
        // lines.
        QTest::newRow("erased block between data")
            << counting + erasedWords(256) + counting << 34 << -1;
    }
    void writerBlocks() {
        QFETCH(QByteArray, image);
        QFETCH(int, lines);
        QFETCH(int, coveredBytes);
        TestSupport::TempWorkDir dir;
        QScopedPointer<HEXBuffer> buffer(bufferWith(image));
        // Only an image that ends in a partial group needs endStruct to close its last group.
        if (image.size() % 4) {
            buffer->endStruct();
        }
        QVERIFY(buffer->writeToHEXFile("out.hex", 0x9C00));
        const QByteArray text = dir.readFile("out.hex");
        QCOMPARE(text.count('\n'), lines);
        // The file opens with a type 04 record setting the upper 16 address bits to 0x0001, so
        // data offsets count from 0x10000.
        QVERIFY(text.startsWith(":020000040001F9\n"));
        QVERIFY(text.endsWith(":00000001FF\n"));
        // With no data records there is nothing for the external reader to compare.
        if (coveredBytes == 0) {
            return;
        }
        const ExternalHexImage ext = readWithExternalReader(dir.filePath("out.hex"));
        QVERIFY2(ext.ok, qPrintable(ext.error));
        QCOMPARE(ext.lowest, qint64(0x13800));
        if (coveredBytes > 0) {
            QCOMPARE(ext.highest, qint64(0x13800 + coveredBytes - 1));
            QCOMPARE(TestSupport::flashOrder(ext.bytes),
                     image + erasedWords(coveredBytes - image.size()));
        } else {
            // The erased block in the middle is left out of the file.
            QCOMPARE(ext.present.mid(256, 256), QByteArray(256, '\0'));
            // The last block, from offset 512, comes back as the image wrote it.
            QCOMPARE(TestSupport::flashOrder(ext.bytes.mid(512)), image.mid(512));
        }
    }

    void writerStartsNewSegmentAcross64K() {
        QByteArray data;
        // 512 bytes at 0xFF00 run to 0x100FF, crossing the 64 KiB line after 256 bytes.
        for (int i = 0; i < 512; ++i) {
            data.append(char(i & 0x7F));
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(
            IntelHexFile::writeHexFile(reinterpret_cast<const unsigned char*>(data.constData()),
                                       data.size(), out, 0xFFFFFF00u, 4, 256, 16, 0xFF00),
            0);
        out.close();
        const QList<QByteArray> lines = out.data().split('\n');
        QCOMPARE(lines.at(0), QByteArray(":020000040000FA"));
        QCOMPARE(lines.at(17), QByteArray(":020000040001F9"));
        QVERIFY(lines.at(18).startsWith(":10000000"));

        TestSupport::TempWorkDir dir;
        // This writer call adds no end record, so one is appended before the external reader
        // parses the file.
        QVERIFY(dir.writeFile("seg.hex", out.data() + ":00000001FF\n"));
        QByteArray seen;
        QString why;
        QVERIFY2(externalBytes(dir.filePath("seg.hex"), 0xFF00, 512, &seen, &why), qPrintable(why));
        QCOMPARE(seen, data);
    }

    void reader_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("expected");
        QByteArray counting;
        for (int i = 0; i < 16; ++i) {
            counting.append(char(i));
        }
        QByteArray counting44;
        for (int i = 0; i < 44; ++i) {
            counting44.append(char(i));
        }
        QTest::newRow("worked example") << "worked_example.hex" << true << 0x13800
                                        << TestSupport::flashOrder(fixture("worked_example.bin"));
        QTest::newRow("lower case, noise between records")
            << "lowercase_and_noise.hex" << true << 0x13800 << counting;
        QTest::newRow("first record checksum")
            << "bad_first_checksum.hex" << false << 0 << QByteArray();
        // A missing end record fails the read, though the records before it are already stored.
        QTest::newRow("no end record") << "no_end_record.hex" << false << 0x13800 << counting;
        QTest::newRow("end record with a bad checksum still ends the file")
            << "bad_end_checksum.hex" << true << 0x13800 << counting;
        QTest::newRow("not a hex digit") << "bad_digit.hex" << false << 0 << QByteArray();
        QTest::newRow("empty first record")
            << "empty_first_record.hex" << false << 0 << QByteArray();
        // A record longer than the record area fails the read, and the 16 bytes at 0x13800 stay
        // zero: nothing of it is stored.
        QTest::newRow("record longer than the record area")
            << "oversized_record.hex" << false << 0x13800 << QByteArray(16, '\0');
        // 44 data bytes is the longest record accepted.
        QTest::newRow("record as long as the record area")
            << "record_of_44.hex" << true << 0x13800 << counting44;
        // Only bytes that fall inside the flash image are kept; the row checks the eight at
        // 0x2FFF8.
        QTest::newRow("data beyond the flash image is dropped")
            << "beyond_flash.hex" << true << 0x2FFF8 << counting.left(8);
        QTest::newRow("other record types are skipped")
            << "other_types.hex" << true << 0x13800 << counting;
    }
    void reader() {
        QFETCH(QString, file);
        QFETCH(bool, ok);
        QFETCH(int, address);
        QFETCH(QByteArray, expected);
        std::vector<unsigned char> flash;
        // Only success or failure is compared; the flash is then checked even after a failure, to
        // see what was stored before it.
        QCOMPARE(readHex(fixture(file), flash) != 0, ok);
        const QByteArray got(reinterpret_cast<const char*>(flash.data()) + address,
                             expected.size());
        QCOMPARE(got, expected);
    }

    void readerNeverWritesPastTheRecordArea() {
        // A count of 0xFF with as many data bytes: refused before any byte is stored.
        QByteArray text = ":020000040001F9\n:FF380000";
        // A type 00 record of 0xFF bytes at offset 0x3800, whose 255 bytes of AB are followed by a
        // checksum byte.
        for (int i = 0; i < 0xFF; ++i) {
            text += "AB";
        }
        text += "00\n:00000001FF\n";
        std::vector<unsigned char> flash;
        QCOMPARE(readHex(text, flash), 0);
        // Every byte of the flash image is still zero.
        QCOMPARE(std::count(flash.begin(), flash.end(), 0), long(flash.size()));
    }

    void writeFailureLeavesNoCompleteLookingFile_data() {
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("no file before") << false;
        QTest::newRow("an older file stays as it was") << true;
    }
    void writeFailureLeavesNoCompleteLookingFile() {
        QFETCH(bool, oldFile);
        TestSupport::TempWorkDir dir;
        if (oldFile) {
            QVERIFY(dir.writeFile("out.hex", "old\n"));
        }
        QByteArray image;
        for (int i = 0; i < 2048; ++i) {
            // i % 250 never yields 0xFF, so no group of this image is an erased word.
            image.append(i % 4 == 3 ? char(0) : char(i % 250));
        }
        QScopedPointer<HEXBuffer> buffer(bufferWith(image));

        // Let the disk take only 1000 bytes of this file.
        std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored above so that passing the size limit makes the write fail with an
        // error instead of ending the test process.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // 1000 bytes is far less than the records for 2048 image bytes need.
        small.rlim_cur = 1000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = buffer->writeToHEXFile("out.hex", 0x9C00);
        // The old limit comes back before any check, since a failed QVERIFY returns from the test
        // at once and would leave the limit in place.
        setrlimit(RLIMIT_FSIZE, &previous);

        QVERIFY(!written);
        if (oldFile) {
            QCOMPARE(dir.readFile("out.hex"), QByteArray("old\n"));
        } else {
            // A failed write into a new file leaves no file at all.
            QVERIFY(!dir.exists("out.hex"));
        }
        // With room on the disk the same buffer writes the whole file.
        QVERIFY(buffer->writeToHEXFile("out.hex", 0x9C00));
        QVERIFY(dir.readFile("out.hex").endsWith(":00000001FF\n"));
    }

    void writeToMissingFolderFails() {
        TestSupport::TempWorkDir dir;
        HEXBuffer buffer(50);
        buffer.appendByte(3);
        QVERIFY(!buffer.writeToHEXFile("no/such/folder/out.hex", 0x9C00));
        // No part of the missing path is created either.
        QVERIFY(!dir.exists("no"));
    }
};

VANTOREL_TEST_MAIN(IntelHexTest)
#include "tst_intelhex.moc"
