/*
 * Checks the bundle file the build packs, whose path is VANTOREL_BUNDLE_FILE, against the source
 * files it is packed from. initTestCase loads the bundle bytes and sets the member list, and the
 * next three slots use both. memberOrder reads the raw header lines, unpacksToTheSourceFiles
 * unpacks through VantorelBundle into a temporary directory and compares the result byte for byte,
 * and factsPassTheVersionGates checks the fact block against the suite's version limits. The last
 * two slots read source files directly: the two device descriptions must match except in one
 * field, and the firmware image is parsed as Intel HEX record by record.
 */
#include <QRegularExpression>
#include <QtTest>

#include "app/common/sharednames.h"
#include "device_link/core/vantorelbundle.h"
#include "device_link/core/versionstring.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

// The bundle the suite ships, as packed by the build, checked against the source files it
// is packed from.
class TestShippedBundle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void memberOrder();
    void unpacksToTheSourceFiles();
    void factsPassTheVersionGates();
    void deviceDescriptionsDifferOnlyInEraseEnd();
    void firmwareImageIsValidProgramFlash();

private:
    // Member name and source file, in the order of the bundle.
    QList<QPair<QString, QString>> m_members;
    // Whole bundle as read by initTestCase; an empty read fails the run there.
    QByteArray m_bundle;
};

void TestShippedBundle::initTestCase() {
    // Order matters: memberOrder compares headers against this list in sequence, so a bundle that
    // holds every member in another order still fails.
    m_members = {
        {"device_overwrite_profiles.txt", "resources/device/device_overwrite_profiles.txt"},
        {"setting_tooltips.txt", "resources/definitions/setting_tooltips.txt"},
        {"device_keep_profiles.txt", "resources/device/device_keep_profiles.txt"},
        {"24V_rev7.vx", "resources/definitions/24V_rev7.vx"},
        {"48V_FSv1.vx", "resources/definitions/48V_FSv1.vx"},
        {"48V_FSv2.vx", "resources/definitions/48V_FSv2.vx"},
        {"72V_rev7.vx", "resources/definitions/72V_rev7.vx"},
        {"master.vx", "resources/definitions/master.vx"},
        {"vantorel_firmware_1.039.hex", "resources/bundle/vantorel_firmware_1.039.hex"},
        {"checksums", "resources/bundle/checksums"},
    };
    // The file-name check below ties the shipped bundle to version 1.039, the same version its
    // VERSION fact must carry.
    m_bundle = TestSupport::readAll(QStringLiteral(VANTOREL_BUNDLE_FILE));
    QVERIFY2(!m_bundle.isEmpty(), VANTOREL_BUNDLE_FILE);
    QCOMPARE(QFileInfo(QStringLiteral(VANTOREL_BUNDLE_FILE)).fileName(),
             QString("v1.039.vantorel"));
}

void TestShippedBundle::memberOrder() {
    QStringList headers;
    // Any line that starts with six slashes is taken as a header, including one inside a member's
    // text.
    for (const QByteArray& line : m_bundle.split('\n')) {
        if (line.startsWith("//////")) {
            headers << QString::fromLatin1(line);
        }
    }
    QStringList expected;
    for (const auto& member : m_members) {
        expected << "////// " + member.first + " //////";
    }
    QCOMPARE(headers, expected);
    // The fact block must open the bundle exactly, between two three-dot lines, with VERSION
    // before MIN_SOFTWARE_VERSION_REQUIRED.
    QVERIFY(
        m_bundle.startsWith("...\nVERSION = 1.039\nMIN_SOFTWARE_VERSION_REQUIRED = 1.100\n...\n"));
}

void TestShippedBundle::unpacksToTheSourceFiles() {
    TestSupport::TempWorkDir dir;
    QVERIFY(dir.isValid());
    // Written under the same bare name that VantorelBundle is then opened with, so both refer to
    // the file in the temporary directory.
    QVERIFY(dir.writeFile("v1.039.vantorel", m_bundle));
    VantorelBundle bundle("v1.039.vantorel");
    QVERIFY(bundle.readBundle());
    // The firmware image is picked out from among the members and reported by its file name alone,
    // with no folder.
    QCOMPARE(bundle.hexFilePath(), QString("vantorel_firmware_1.039.hex"));
    for (const auto& member : m_members) {
        const QByteArray source = TestSupport::readAll(TestSupport::sourcePath(member.second));
        QVERIFY2(!source.isEmpty(), qPrintable(member.second));
        QVERIFY2(dir.readFile(member.first) == source, qPrintable(member.first));
    }
    // Unpacking also creates device.txt, and it must equal the overwrite description's source, not
    // the keep one.
    QCOMPARE(dir.readFile("device.txt"), TestSupport::readAll(TestSupport::sourcePath(
                                             "resources/device/device_overwrite_profiles.txt")));
    // The loop above already matched checksums against its source; this also fixes that content as
    // nine identical lines.
    QCOMPARE(dir.readFile("checksums"), QByteArray("not implemented\n").repeated(9));
}

void TestShippedBundle::factsPassTheVersionGates() {
    TestSupport::TempWorkDir dir;
    QVERIFY(dir.writeFile("v1.039.vantorel", m_bundle));
    VantorelBundle bundle("v1.039.vantorel");
    bundle.readKeyValues();
    QCOMPARE(bundle.facts(), (QMap<QString, QString>{{"VERSION", "1.039"},
                                                     {"MIN_SOFTWARE_VERSION_REQUIRED", "1.100"}}));
    // bundleVersion is static and prefers the VERSION fact over the name when the file has one, so
    // both sources give 1.039 here.
    const VersionString version(VantorelBundle::bundleVersion("v1.039.vantorel"));
    QCOMPARE(version.toString(), QString("1.039"));
    // Not outdated, and usable by this suite.
    QVERIFY(!version.lessThan(VersionString(SharedNames::oldestBundleVersion)));
    const VersionString minimum(bundle.value("MIN_SOFTWARE_VERSION_REQUIRED"));
    QVERIFY(minimum.isValid());
    // mid(1) drops the first character of softwareVersion before parsing; the suite must not be
    // older than the bundle's minimum, e.g. a suite of 1.100 passes against a minimum of 1.100.
    const VersionString suite(QString(SharedLiterals::softwareVersion).mid(1));
    QVERIFY(suite.isValid());
    QVERIFY(!suite.lessThan(minimum));
}

void TestShippedBundle::deviceDescriptionsDifferOnlyInEraseEnd() {
    const QByteArray overwrite = TestSupport::readAll(
        TestSupport::sourcePath("resources/device/device_overwrite_profiles.txt"));
    const QByteArray keep =
        TestSupport::readAll(TestSupport::sourcePath("resources/device/device_keep_profiles.txt"));
    // Both files must end in a newline; trimmed() then strips it so the last field carries no line
    // end into the comparison.
    QVERIFY(overwrite.endsWith('\n') && keep.endsWith('\n'));
    // Fields are tab-separated; index 4, the fifth field, is the only one allowed to differ,
    // holding 0xA000 in one file and 0x9C00 in the other.
    QList<QByteArray> a = overwrite.trimmed().split('\t');
    QList<QByteArray> b = keep.trimmed().split('\t');
    QCOMPARE(a.size(), b.size());
    QVERIFY(a.size() >= 5);
    QCOMPARE(a.at(4), QByteArray("0xA000"));
    QCOMPARE(b.at(4), QByteArray("0x9C00"));
    // With the fifth field removed from both, every remaining field must match in order.
    a.removeAt(4);
    b.removeAt(4);
    QCOMPARE(a, b);
}

// Read record by record, independently of the suite's own Intel HEX code: every record's
// checksum holds, data lie in program flash below the profile area (byte address
// 2 x 0x9C00), in whole 4-byte words whose fourth byte is 0, and the file ends with one
// end-of-file record.
void TestShippedBundle::firmwareImageIsValidProgramFlash() {
    const QByteArray image = TestSupport::readAll(
        TestSupport::sourcePath("resources/bundle/vantorel_firmware_1.039.hex"));
    QVERIFY(image.endsWith('\n'));
    const QList<QByteArray> lines = image.trimmed().split('\n');
    // A colon followed by whole pairs of upper-case hex digits; an odd digit count or lower case
    // fails here, before fromHex is ever reached.
    static const QRegularExpression recordForm(QStringLiteral("^:([0-9A-F]{2})+$"));
    quint32 upper = 0;
    bool upperSet = false;
    int dataRecords = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        QVERIFY2(recordForm.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        // Count, two offset bytes, type and checksum make five bytes even when a record has no
        // data.
        QVERIFY(bytes.size() >= 5);
        const int count = quint8(bytes.at(0));
        // E.g. a count of 16 needs 21 bytes in all.
        QCOMPARE(bytes.size(), count + 5);
        // The byte sum of the record, checksum included, must be 0 modulo 256, as Intel HEX
        // defines the checksum.
        quint8 sum = 0;
        for (char c : bytes) {
            sum += quint8(c);
        }
        QVERIFY2(sum == 0, line.constData());
        const quint32 offset = (quint8(bytes.at(1)) << 8) | quint8(bytes.at(2));
        const int type = quint8(bytes.at(3));
        const QByteArray data = bytes.mid(4, count);
        switch (type) {
            case 0: {
                QVERIFY2(upperSet, "data before an extended linear address record");
                // The address is the upper 16 bits from the last type-4 record joined to this
                // record's 16-bit offset; e.g. an upper value of 0x0001 and an offset of 0x0100
                // give 0x10100.
                const quint32 address = (upper << 16) | offset;
                QCOMPARE(address % 4, 0u);
                QCOMPARE(count % 4, 0);
                // 2 x 0x9C00 = 0x13800: a record that ends exactly at that byte address passes,
                // and one that ends a byte later fails.
                QVERIFY(address + count <= 2u * 0x9C00u);
                // Indices 3, 7, 11 and so on are the fourth byte of each 4-byte word.
                for (int k = 3; k < count; k += 4) {
                    QCOMPARE(data.at(k), '\0');
                }
                ++dataRecords;
                break;
            }
            case 1:
                QCOMPARE(count, 0);
                // The end-of-file record must be the last line, so no record may follow it.
                QCOMPARE(i, lines.size() - 1);
                break;
            case 4:
                QCOMPARE(count, 2);
                // Type-4 records carry the upper address big-endian in their two data bytes, with
                // a zero offset field.
                QCOMPARE(offset, 0u);
                upper = (quint8(data.at(0)) << 8) | quint8(data.at(1));
                upperSet = true;
                break;
            default:
                // Any other record type fails the test, with the offending line as the message.
                QFAIL(line.constData());
        }
    }
    // The loop only checks a type-1 record where one appears; this makes sure the last line is
    // one, so a file without it fails.
    QCOMPARE(quint8(QByteArray::fromHex(lines.last().mid(1)).at(3)), quint8(1));
    QVERIFY(dataRecords > 0);
}

VANTOREL_TEST_MAIN(TestShippedBundle)
#include "tst_shippedbundle.moc"
