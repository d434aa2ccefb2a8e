// The device image: struct elements against hand-made fixtures, the byte-exact round trip of
// full images of every hardware variant, the error codes and the limits of the walk.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

#include "HEXGeneratorParser/hexbuffer.h"
#include "HEXGeneratorParser/hexbufferread.h"
#include "HEXGeneratorParser/hexutility.h"
#include "HEXGeneratorParser/readfromhex.h"
#include "HEXGeneratorParser/writetohex.h"
#include "tests/image/codecfixture.h"
#include "tests/image/externalhexreader.h"
#include "tests/support/arearecords.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"

using HEXGeneratorParser::HEXBuffer;
using HEXGeneratorParser::HexBufferRead;
using HEXGeneratorParser::ReadFromHEX;
using HEXGeneratorParser::WriteToHEX;
using ImportProfiles::ParsedFSElement;

namespace {

QByteArray fixtureBytes(const QString& name) {
    return TestSupport::readAll(CodecFixture::fixturePath(name));
}

QByteArray structBytes(const HParser::StructSettings* s) {
    HEXBuffer buffer(2048);
    WriteToHEX writer;
    if (!writer.writeStruct(buffer, s)) {
        return QByteArray("layout refused");
    }
    return buffer.data();
}

// Reads a raw image (zero bytes of groups included) through a HEX file of its own.
QList<ParsedFSElement*> parseRaw(CodecFixture& f, const QByteArray& image) {
    HEXBuffer buffer(2048);
    for (int i = 0; i < image.size(); ++i) {
        if (i % 4 != 3) {
            buffer.appendByte(static_cast<unsigned char>(image.at(i)));
        }
    }
    if (image.size() % 4) {
        buffer.endStruct();
    }
    if (!buffer.writeToHEXFile("raw.hex", 0x9C00)) {
        return {};
    }
    ReadFromHEX reader;
    if (!reader.readHEXFile("raw.hex", 0x9C00)) {
        return {};
    }
    return reader.parseFSElements(&f.generator());
}

}  // namespace

class ImageCodecTest : public QObject {
    Q_OBJECT
private slots:
    void workedExampleStructs_data() {
        QTest::addColumn<QString>("structName");
        QTest::addColumn<QStringList>("values");  // member=value
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("checksum");
        QTest::newRow("global settings") << "Global settings"
                                         << QStringList{"brightness=5",
                                                        "screensaver_delay_m=5",
                                                        "flip_display=false",
                                                        "longpress_time_cs=0.8",
                                                        "shortpress_time_cs=0.02",
                                                        "debounce_time_cs=0.01",
                                                        "cable_resistance_mohm=0.087",
                                                        "splashscreen_time_ds=2",
                                                        "current_tare_period_m=30",
                                                        "current_tweak=0",
                                                        "voltage_tweak=0",
                                                        "temperature_tweak=0",
                                                        "temperature_limit_C=70"}
                                         << "worked_global_settings.bin" << 0xCF;
        // The long press may be this short only with the short press set first.
        QTest::newRow("global settings, quick presses")
            << "Global settings"
            << QStringList{"brightness=5",
                           "screensaver_delay_m=5",
                           "flip_display=false",
                           "shortpress_time_cs=0.01",
                           "longpress_time_cs=0.03",
                           "debounce_time_cs=0.01",
                           "cable_resistance_mohm=0.087",
                           "splashscreen_time_ds=2",
                           "current_tare_period_m=30",
                           "current_tweak=0",
                           "voltage_tweak=0",
                           "temperature_tweak=0",
                           "temperature_limit_C=70"}
            << "worked_quick_presses.bin" << 0x1D;
        QTest::newRow("Lithium")
            << "Lithium" << QStringList{"profile_id=0",       "chemistry=0",
                                        "active=true",        "defaultprofile=false",
                                        "modifiable=true",    "scheduled_for_deletion=false",
                                        "extraneous1=0",      "title=Lithium",
                                        "description=Custom", "full_V=42",
                                        "min_start_V=21",     "bulk_start_V=29.4",
                                        "bulk_I=4",           "start_I=0.2",
                                        "complete_I=0.15"}
            << "worked_lithium.bin" << 0x54;
    }
    void workedExampleStructs() {
        QFETCH(QString, structName);
        QFETCH(QStringList, values);
        QFETCH(QString, fixture);
        QFETCH(int, checksum);
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<HParser::StructSettings> s(f.generator().newChemistrySettings(structName));
        QVERIFY(s);
        s->resetToDefaults();
        for (const QString& v : values) {
            setMember(s.data(), v.section('=', 0, 0), v.section('=', 1));
        }
        QCOMPARE(structBytes(s.data()).toHex(' '), fixtureBytes(fixture).toHex(' '));

        // And back: every member reads as the value it was written from.
        const QList<ParsedFSElement*> elements = parseRaw(f, fixtureBytes(fixture));
        QCOMPARE(elements.size(), 1);
        QScopedPointer<HParser::StructSettings> back(
            elements.at(0)->toStructSettings(&f.generator()));
        QVERIFY(back);
        QStringList differing;
        for (const HParser::StructSetting* m : s->getSettings()) {
            const HParser::StructSetting* o = back->getSetting(m->getName());
            if (!o || o->getValueString() != m->getValueString()) {
                differing << m->getName() + "=" + (o ? o->getValueString() : "<missing>");
            }
        }
        // Only the checksum differs: the struct written from keeps its default, the one read
        // holds the image's checksum (the last word of the fixture).
        const QString readChecksum = "checksum=" + QString::number(checksum);
        QCOMPARE(differing, QStringList{readChecksum});
        QVERIFY(!back->equals(s.data()));
        setMember(s.data(), "checksum", QString::number(checksum));
        QVERIFY(back->equals(s.data()));
        QVERIFY(s->equals(back.data()));
        QCOMPARE(structBytes(back.data()), fixtureBytes(fixture));
        // One member read differently is no longer equal.
        HParser::StructSetting* last = back->getSettings().last();
        setMember(back.data(), last->getName(),
                  last->getKind() == HParser::StructSetting::Bool
                      ? (last->getBoolValue() ? "false" : "true")
                      : QString::number(last->getValue() + 1));
        QVERIFY(!back->equals(s.data()));
        qDeleteAll(elements);
    }

    void pageCounterAndVersionFile() {
        CodecFixture f;
        QVERIFY(f.ok());
        HEXBuffer buffer(2048);
        WriteToHEX writer;
        setMember(f.generator().getVersionInfo(), "version", "1");
        QVERIFY(writer.writeStruct(buffer, f.generator().getPageCounter()));
        QVERIFY(writer.writeStruct(buffer, f.generator().getVersionInfo()));
        QVERIFY(buffer.writeToHEXFile("pv.hex", f.generator().getProfileStartAddress()));
        QCOMPARE(f.dir().readFile("pv.hex"), fixtureBytes("worked_example.hex"));
    }

    // An image file is never written through a link under its name: the write fails and
    // the link's target stays as it was (or missing).
    void imageIsNotWrittenThroughALink_data() {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file outside") << false;
        QTest::newRow("dangling link") << true;
    }
    void imageIsNotWrittenThroughALink() {
        QFETCH(bool, dangling);
        CodecFixture f;
        QVERIFY(f.ok());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath("victim.hex");
        if (!dangling) {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("kept\n");
        }
        QVERIFY(QFile::link(target, f.dir().filePath("fs_to_write.hex")));
        HEXBuffer buffer(2048);
        WriteToHEX writer;
        QVERIFY(writer.writeStruct(buffer, f.generator().getPageCounter()));
        QVERIFY(!buffer.writeToHEXFile(f.dir().filePath("fs_to_write.hex"),
                                       f.generator().getProfileStartAddress()));
        QVERIFY(QFileInfo(f.dir().filePath("fs_to_write.hex")).isSymLink());
        QCOMPARE(QFileInfo::exists(target), !dangling);
        if (!dangling) {
            QCOMPARE(TestSupport::readAll(target), QByteArray("kept\n"));
        }
    }

    void fullImageRoundTrip_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("vxFile");
        QTest::newRow("48 V, first generation") << "fsv1"
                                                << "48V_FSv1.vx";
        QTest::newRow("48 V, second generation") << "fsv2"
                                                 << "48V_FSv2.vx";
        QTest::newRow("24 V") << "24v"
                              << "24V_rev7.vx";
        QTest::newRow("72 V") << "72v"
                              << "72V_rev7.vx";
    }
    void fullImageRoundTrip() {
        QFETCH(QString, variant);
        QFETCH(QString, vxFile);
        CodecFixture f;
        QVERIFY(f.ok());
        TestSupport::ModalBoxRecorder boxes;
        QCOMPARE(f.importImage(CodecFixture::fixturePath("full_" + variant + ".hex")), -1);
        QCOMPARE(QFileInfo(f.generator().getVXFilePath()).fileName(), vxFile);
        QVERIFY(!f.generator().isMasterLoaded());
        QVERIFY(f.generator().isGlobalStatsRead());
        const QList<ProfileSettings*> profiles = f.takeProfiles();
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(profiles.size(), 17);
        for (ProfileSettings* p : profiles) {
            QVERIFY(p->getProfileStats() != nullptr);
        }

        QVERIFY(f.writeImage("out.hex", profiles));
        const QByteArray written = f.dir().readFile("out.hex");
        QCOMPARE(written, fixtureBytes("full_" + variant + ".hex"));

        // The other reader sees the very bytes of the hand-made image.
        const QByteArray image = fixtureBytes("full_" + variant + ".bin");
        QByteArray seen;
        QString why;
        QVERIFY2(externalBytes(f.dir().filePath("out.hex"), 2 * 0x9C00, image.size(), &seen, &why),
                 qPrintable(why));
        QCOMPARE(TestSupport::flashOrder(seen).toHex(' '), image.toHex(' '));
        qDeleteAll(profiles);
    }

    void decodedTexts_data() {
        QTest::addColumn<QString>("structName");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("type") << "Global settings" << 0 << "type"
                              << "5";
        QTest::newRow("signed negative") << "Global settings" << 0 << "temperature_tweak"
                                         << "-10";
        QTest::newRow("scaled") << "Global settings" << 0 << "cable_resistance"
                                << "0.999";
        QTest::newRow("bool, one byte") << "Global settings" << 0 << "flip_display"
                                        << "true";
        QTest::newRow("checksum as a number") << "Page counter" << 0 << "checksum"
                                              << "53";
        QTest::newRow("largest count") << "Profile stats" << 0 << "charge_cycles"
                                       << "4294967295";
        QTest::newRow("largest scaled statistic") << "Profile stats" << 0 << "charge_time"
                                                  << "42949672.95";
        QTest::newRow("seven digits kept") << "Profile stats" << 1 << "watt_hours"
                                           << "1234568";
        QTest::newRow("1-bit bool") << "Nickel" << 0 << "active"
                                    << "true";
        QTest::newRow("4-bit number") << "Lithium" << 0 << "extraneous1"
                                      << "2";
        QTest::newRow("full-length title") << "Nickel" << 1 << "title"
                                           << "ABCDEFGHIJKL";
        QTest::newRow("UTF-8 title") << "Lead" << 1 << "title"
                                     << "Blei-Säure";
        QTest::newRow("key with blanks, tag form") << "Barcode" << 0 << "not_displayed"
                                                   << "00000";
        QTest::newRow("subtitle with '&'") << "Lead" << 1 << "subtitle"
                                           << "Slow & gentle";
    }
    void decodedTexts() {
        QFETCH(QString, structName);
        QFETCH(int, occurrence);
        QFETCH(QString, key);
        QFETCH(QString, text);
        CodecFixture f;
        QVERIFY(f.ok());
        ReadFromHEX reader;
        QVERIFY(reader.readHEXFile(CodecFixture::fixturePath("full_fsv2.hex"), 0x9C00));
        const QList<ParsedFSElement*> elements = reader.parseFSElements(&f.generator());
        QCOMPARE(elements.size(), 2 + 1 + 17 + 17 + 1 + 2);
        int seen = 0;
        QString found = "<missing>";
        for (ParsedFSElement* e : elements) {
            if (e->getValues().value("name") == structName && seen++ == occurrence) {
                found = e->getValues().value(key, "<no key>");
            }
        }
        QCOMPARE(found, text);
        qDeleteAll(elements);
    }

    void membersWithBlankKeysAreApplied() {
        CodecFixture f;
        QVERIFY(f.ok());
        QCOMPARE(f.importImage(CodecFixture::fixturePath("full_24v.hex")), -1);
        QCOMPARE(f.generator().getBarcode()->getSetting("barcode")->getValueString(),
                 QString("V24R7"));
    }

    void errorCodes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("startAddress");
        QTest::addColumn<int>("code");
        QTest::newRow("no such file") << "no_such_file.hex" << 0x9C00 << 0;
        QTest::newRow("broken HEX file") << "bad_first_checksum.hex" << 0x9C00 << 0;
        QTest::newRow("profile area beyond the flash image")
            << "worked_example.hex" << 0x17F00 << 0;
        QTest::newRow("checksum") << "bad_checksum.hex" << 0x9C00 << 1;
        QTest::newRow("struct across the end of the area") << "crossing_the_end.hex" << 0x9C00 << 1;
        QTest::newRow("type no struct has") << "unknown_type.hex" << 0x9C00 << 2;
        QTest::newRow("no page counter") << "no_page_counter.hex" << 0x9C00 << 3;
        QTest::newRow("erased area") << "erased_image.hex" << 0x9C00 << 3;
        QTest::newRow("type 0") << "low_type_0.hex" << 0x9C00 << 4;
        QTest::newRow("type 1") << "low_type_1.hex" << 0x9C00 << 4;
        QTest::newRow("type 2") << "low_type_2.hex" << 0x9C00 << 4;
        QTest::newRow("only a page counter") << "only_page_counter.hex" << 0x9C00 << -1;
    }
    void errorCodes() {
        QFETCH(QString, file);
        QFETCH(int, startAddress);
        QFETCH(int, code);
        CodecFixture f;
        QVERIFY(f.ok());
        int got = -1;
        ReadFromHEX reader;
        if (!reader.readHEXFile(CodecFixture::fixturePath(file), startAddress)) {
            got = 0;
        } else {
            try {
                const QList<ParsedFSElement*> elements = reader.parseFSElements(&f.generator());
                f.importer().clearElements();
                f.importer().importFSElements(elements);
            } catch (int c) {
                got = c;
            }
        }
        QCOMPARE(got, code);
    }

    // A parse that stops at a checksum tells whether that struct was never written to its
    // end: its last word (with its checksum) and every byte after it read as erased, as a
    // write cut short leaves it. The cuts keep the first bytes of "full_fsv2.bin": page
    // counter 0..4, version 4..8, device settings 8..40, then statistics of 28 bytes each.
    // A profile cut short may read with the right checksum, for the erased words after the
    // cut count in its sum: it is unwritten when the word before its last reads erased too.
    // A whole profile never holds such a word; one whose checksum is FF ends in a word that
    // reads as erased (as does one cut right before that word: that cut cannot be told).
    void unwrittenStructAtTheFailure_data() {
        QTest::addColumn<QString>("image");  // a .bin cut to `bytes`, a whole .hex fixture, or
                                             // empty: the bytes of `handWorked`
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("changed");  // a byte of the image changed as well (-1: none)
        QTest::addColumn<QByteArray>("handWorked");
        QTest::addColumn<int>("code");  // what the parse throws (-1: nothing)
        QTest::addColumn<bool>("unwritten");
        const QByteArray none;
        QTest::newRow("cut inside the device settings")
            << "full_fsv2.bin" << 32 << -1 << none << 1 << true;
        QTest::newRow("cut after the first word of the device settings")
            << "full_fsv2.bin" << 12 << -1 << none << 1 << true;
        QTest::newRow("cut inside the first statistics")
            << "full_fsv2.bin" << 48 << -1 << none << 1 << true;
        // The page counter's value changed: the struct that fails is whole.
        QTest::newRow("cut inside, an earlier struct changed")
            << "full_fsv2.bin" << 32 << 1 << none << 1 << false;
        // The checksum word of the device settings written, a byte in it changed.
        QTest::newRow("cut after a changed struct")
            << "full_fsv2.bin" << 40 << 20 << none << 1 << false;
        // The last struct of the image is corrupt and erased flash follows it; its checksum
        // was written all the same.
        QTest::newRow("the last struct corrupt")
            << "bad_checksum.hex" << 0 << -1 << none << 1 << false;
        QTest::newRow("a struct across the end of the area")
            << "crossing_the_end.hex" << 0 << -1 << none << 1 << false;

        // A page counter (03 00 FD 00) and a version 1 (04 01 FB 00), then a Lithium (60
        // bytes, 15 words; its checksum is the first byte of word 14) cut after its third
        // word: type 08, profile 27 (1B), chemistry 00, the bit byte 05, title "Lithi"
        // (4C 69 74 68 69). Read with erased words after it, the 42 data bytes before the
        // checksum are those 9 (sum 8+27+5+76+105+116+104+105 = 546) and 33 erased bytes
        // (33 x 255 = 8415): sum 8961 = 0x2301, checksum -0x01 AND FF = FF, which is what the
        // erased word 14 holds. The checksum is right, yet words 3 to 14 read erased.
        const QByteArray head = QByteArray::fromHex("0300FD00 0401FB00");
        const QByteArray cutLithium = QByteArray::fromHex("081B0000 054C6900 74686900");
        QTest::newRow("a profile cut inside its data, with the right checksum")
            << QString() << 0 << -1 << head + cutLithium << 1 << true;
        // The worked Lithium (checksum 54 with profile 0) as profile 85 (55): sum 2220 + 85
        // = 2305 = 0x901, checksum FF. Its last word FF FF FF 00 reads as erased flash, and
        // so does all after it; the word before it (10 96 00 00: the high byte of the full
        // voltage and the end current) does not.
        QByteArray lithiumFF = fixtureBytes("worked_lithium.bin");
        lithiumFF[1] = char(0x55);
        lithiumFF[56] = char(0xFF);
        QTest::newRow("a whole profile whose checksum is FF, the last struct")
            << QString() << 0 << -1 << head + lithiumFF << -1 << false;
        // Its two last words erased: the checksum fails, and the cut is plain.
        QTest::newRow("a profile cut two words before its end")
            << QString() << 0 << -1 << head + lithiumFF.left(52) << 1 << true;
        // The first generation without statistics (fsv1_without_statistics.structs): its
        // third profile, a Lithium at 164..224, cut at 204 reads with the right checksum.
        QTest::newRow("a first-generation image cut inside its third profile")
            << "fsv1_without_statistics.bin" << 204 << -1 << none << 1 << true;
        // Its last profile, a Lithium at 292..352, has the checksum FF.
        QTest::newRow("a whole first-generation image ending in a checksum FF")
            << "fsv1_without_statistics.bin" << 352 << -1 << none << -1 << false;
    }
    void unwrittenStructAtTheFailure() {
        QFETCH(QString, image);
        QFETCH(int, bytes);
        QFETCH(int, changed);
        QFETCH(QByteArray, handWorked);
        QFETCH(int, code);
        QFETCH(bool, unwritten);
        CodecFixture f;
        QVERIFY(f.ok());
        ReadFromHEX reader;
        if (image.isEmpty() || image.endsWith(".bin")) {
            QByteArray held = image.isEmpty() ? handWorked : fixtureBytes(image).left(bytes);
            QCOMPARE(held.size(), image.isEmpty() ? handWorked.size() : bytes);
            if (changed >= 0) {
                held[changed] = char(held.at(changed) ^ 0x01);
            }
            QVERIFY(reader.readHEXData(TestSupport::profileAreaHex(held), 0x9C00));
        } else {
            QVERIFY(reader.readHEXFile(CodecFixture::fixturePath(image), 0x9C00));
        }
        int thrown = -1;
        try {
            qDeleteAll(reader.parseFSElements(&f.generator()));
        } catch (int c) {
            thrown = c;
        }
        QCOMPARE(thrown, code);
        QCOMPARE(reader.stoppedAtUnwrittenStruct(), unwritten);
        // Passing over what it cannot read, the walk throws nothing and leaves out the struct
        // that failed.
        QList<ParsedFSElement*> passed;
        try {
            passed = reader.parseFSElements(&f.generator(), ReadFromHEX::Unreadable::PassOver);
        } catch (...) {
            QFAIL("the walk that passes over what it cannot read threw");
        }
        QStringList types;
        for (const ParsedFSElement* element : passed) {
            types << element->getValues().value("type");
        }
        qDeleteAll(passed);
        if (image.isEmpty()) {
            const QStringList read = code < 0 ? QStringList{"3", "4", "8"} : QStringList{"3", "4"};
            QCOMPARE(types, read);
        }
        // The next parse starts afresh.
        QVERIFY(reader.readHEXFile(CodecFixture::fixturePath("full_fsv2.hex"), 0x9C00));
        qDeleteAll(reader.parseFSElements(&f.generator()));
        QVERIFY(!reader.stoppedAtUnwrittenStruct());
    }

    void walkEndsAtTheEndOfTheArea() {
        CodecFixture f;
        QVERIFY(f.ok());
        ReadFromHEX reader;
        QVERIFY(reader.readHEXFile(CodecFixture::fixturePath("past_the_area.hex"), 0x9C00));
        const QList<ParsedFSElement*> elements = reader.parseFSElements(&f.generator());
        // page counter, version, global settings, then 502 page counters fill the 2048 bytes.
        QCOMPARE(elements.size(), 505);
        QCOMPARE(elements.last()->getValues().value("page_count"), QString("1"));
        qDeleteAll(elements);
    }

    void imageOfWholeBlocksImportsAgain() {
        CodecFixture f;
        QVERIFY(f.ok());
        // The hand-made file ends with the image: no erased word follows it.
        QCOMPARE(f.importImage(CodecFixture::fixturePath("exact_256.hex")), -1);
        const QList<ProfileSettings*> profiles = f.takeProfiles();
        QCOMPARE(profiles.size(), 3);
        QVERIFY(f.writeImage("again.hex", profiles));
        QCOMPARE(f.dir().readFile("again.hex"), fixtureBytes("exact_256.hex"));
        QByteArray seen;
        QString why;
        QVERIFY2(externalBytes(f.dir().filePath("again.hex"), 2 * 0x9C00, 256, &seen, &why),
                 qPrintable(why));
        QCOMPARE(TestSupport::flashOrder(seen).toHex(' '),
                 fixtureBytes("exact_256.bin").toHex(' '));
        qDeleteAll(profiles);
        // The suite's own export of it reads once more.
        CodecFixture g;
        QCOMPARE(g.importImage(f.dir().filePath("again.hex")), -1);
        const QList<ProfileSettings*> again = g.takeProfiles();
        QCOMPARE(again.size(), 3);
        qDeleteAll(again);
    }

    void oversizedImageIsRefused() {
        CodecFixture f;
        QVERIFY(f.ok());
        QList<ProfileSettings*> profiles;
        for (int i = 0; i < 30; ++i) {
            auto* p = new ProfileSettings();
            QVERIFY(p->initialize("Nickel", &f.generator()));
            profiles.append(p);
        }
        QVERIFY(!f.writeImage("big.hex", profiles));
        QVERIFY(!f.dir().exists("big.hex"));
        while (profiles.size() > 17) {
            delete profiles.takeLast();
        }
        QVERIFY(f.writeImage("fits.hex", profiles));
        const ExternalHexImage ext = readWithExternalReader(f.dir().filePath("fits.hex"));
        QVERIFY2(ext.ok, qPrintable(ext.error));
        QCOMPARE(ext.lowest, qint64(2 * 0x9C00));
        QVERIFY(ext.highest < 2 * 0x9C00 + 2048);
        // The page counter leads the image: type 3, count 0, checksum FD (swapped in the file).
        QCOMPARE(ext.bytes.left(4).toHex(), QByteArray("fd000300"));
        qDeleteAll(profiles);
    }

    void numberToBytes_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("largest unsigned long")
            << "unsigned long" << 4294967295.0 << 1.0 << QByteArray::fromHex("FFFFFFFF");
        QTest::newRow("scaled largest unsigned long")
            << "unsigned long" << 42949672.95 << 0.01 << QByteArray::fromHex("FFFFFFFF");
        QTest::newRow("-1 in a signed char")
            << "signed char" << -1.0 << 1.0 << QByteArray::fromHex("FF");
        QTest::newRow("negative signed int")
            << "signed int" << -0.5 << 0.001 << QByteArray::fromHex("0CFE");
        QTest::newRow("half rounds up") << "int" << 2.5 << 1.0 << QByteArray::fromHex("0300");
        QTest::newRow("negative half rounds up")
            << "int" << -2.5 << 1.0 << QByteArray::fromHex("FEFF");
        QTest::newRow("beyond the signed 64-bit range")
            << "unsigned long long" << 1.7e19 << 1.0 << QByteArray::fromHex("0000A41DEE21ECEB");
        QTest::newRow("beyond every 64-bit value")
            << "unsigned long long" << 1e30 << 1.0 << QByteArray::fromHex("FFFFFFFFFFFFFFFF");
        QTest::newRow("far below")
            << "long long" << -1e30 << 1.0 << QByteArray::fromHex("0000000000000080");
        QTest::newRow("not a number")
            << "long" << std::nan("") << 1.0 << QByteArray::fromHex("00000000");
        QTest::newRow("unknown type") << "signed long long" << 5.0 << 1.0 << QByteArray();
    }
    void numberToBytes() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(double, scale);
        QFETCH(QByteArray, bytes);
        QCOMPARE(WriteToHEX::numberToBytes(type, value, scale).toHex(), bytes.toHex());
    }

    void stringToBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text filling the field") << "00000" << 5 << QByteArray("00000");
        QTest::newRow("longer than the field")
            << "ABCDEFGHIJKLM" << 12 << QByteArray("ABCDEFGHIJKL");
        QTest::newRow("no half characters") << QString::fromUtf8("aé") << 2 << QByteArray("a\0", 2);
        QTest::newRow("whole two-byte character")
            << QString::fromUtf8("aé") << 3 << QByteArray("a\xC3\xA9");
        QTest::newRow("no field") << "abc" << 0 << QByteArray();
    }
    void stringToBytes() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QByteArray, bytes);
        QCOMPARE(WriteToHEX::stringToBytes(text, n).toHex(), bytes.toHex());
    }

    void readNumberAtTheEndsOfTheRange_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("image");  // data bytes with the groups' zero bytes
        QTest::addColumn<qint64>("number");
        QTest::addColumn<quint64>("unsignedNumber");
        QTest::newRow("-1 signed char")
            << "signed char" << QByteArray::fromHex("FF") << qint64(-1) << quint64(0xFF);
        QTest::newRow("65535 unsigned int")
            << "unsigned int" << QByteArray::fromHex("FFFF") << qint64(65535) << quint64(65535);
        QTest::newRow("smallest long long")
            << "long long" << QByteArray::fromHex("00000000000000000080")
            << std::numeric_limits<qint64>::min() << (quint64(1) << 63);
        QTest::newRow("largest unsigned long long")
            << "unsigned long long" << QByteArray::fromHex("FFFFFF00FFFFFF00FFFF")
            << std::numeric_limits<qint64>::max() << ~quint64(0);
        QTest::newRow("largest unsigned long")
            << "unsigned long" << QByteArray::fromHex("FFFFFF00FF") << qint64(4294967295LL)
            << quint64(4294967295ULL);
    }
    void readNumberAtTheEndsOfTheRange() {
        QFETCH(QString, type);
        QFETCH(QByteArray, image);
        QFETCH(qint64, number);
        QFETCH(quint64, unsignedNumber);
        const auto* data = reinterpret_cast<const unsigned char*>(image.constData());
        HexBufferRead first(data, image.size());
        QCOMPARE(first.readNumber(type), number);
        QVERIFY(!first.isOverrun());
        HexBufferRead second(data, image.size());
        QCOMPARE(second.readUnsignedNumber(type), unsignedNumber);
        // Past the end the reader sees erased flash and says so.
        HexBufferRead third(data, 1);
        third.readByte();
        QVERIFY(!third.isOverrun());
        QCOMPARE(int(third.readByte()), 0xFF);
        QVERIFY(third.isOverrun());
    }

    void flashSizesAndCapacity_data() {
        QTest::addColumn<QString>("vxFile");
        QTest::addColumn<int>("room");
        QTest::newRow("master") << "master.vx" << 1952;
        QTest::newRow("48V_FSv1") << "48V_FSv1.vx" << 1968;
        QTest::newRow("48V_FSv2") << "48V_FSv2.vx" << 1952;
        QTest::newRow("24V") << "24V_rev7.vx" << 1952;
        QTest::newRow("72V") << "72V_rev7.vx" << 1952;
    }
    void flashSizesAndCapacity() {
        QFETCH(QString, vxFile);
        QFETCH(int, room);
        CodecFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.generator().loadVXFile(vxFile));
        using HEXGeneratorParser::HexUtility::getFlashSize;
        HParser::Generator& g = f.generator();
        QCOMPARE(getFlashSize(g.getGlobalSettings()), 32);
        QCOMPARE(getFlashSize(g.getGlobalStats()), 40);
        QCOMPARE(getFlashSize(g.getProfileStats()), 44);
        QCOMPARE(getFlashSize(g.getPageCounter()), 4);
        QCOMPARE(getFlashSize(g.getVersionInfo()), 4);
        QCOMPARE(getFlashSize(g.getChemistrySettings().at(0)), 68);
        QCOMPARE(getFlashSize(g.getChemistrySettings().at(1)), 56);
        QCOMPARE(getFlashSize(g.getChemistrySettings().at(2)), 60);
        QCOMPARE(2048 - 32 - 40 - 4 - 4 - getFlashSize(g.getHardwareVersion()) -
                     getFlashSize(g.getBarcode()),
                 room);
        QCOMPARE(HEXGeneratorParser::HexUtility::getNumProfilesAllowed(&g), 17);
    }
};

VANTOREL_TEST_MAIN(ImageCodecTest)
#include "tst_imagecodec.moc"
