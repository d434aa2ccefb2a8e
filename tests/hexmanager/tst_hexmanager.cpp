// The HEX manager over a profile list: the two-pass device import with its error codes, the
// device check, writing the list, and the HEX export and import commands with their boxes.
#include <QAbstractButton>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "HEXGeneratorParser/hexutility.h"
#include "HEXGeneratorParser/manager/hexmanager.h"
#include "app/common/sharednames.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "tests/image/codecfixture.h"
#include "tests/support/arearecords.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmain.h"

using HEXGeneratorParser::HEXManager;
using TestSupport::ModalBoxRecorder;

namespace {

// What the fixture script puts into the full images (make_fixtures.py).
const QStringList fullTitles{"Nickel",  "Lead",         "Lithium",   "ABCDEFGHIJKL", "Blei-Säure",
                             "",        "NiMH 12 cell", "AGM",       "LiFePO4",      "x",
                             "Gel 24",  "Eneloop",      "LiIon 10S", "Flooded",      "NiCd",
                             "Storage", "Pb Calcium"};
const QStringList chemistries{"Nickel", "Lead", "Lithium"};

// In a table of changed bytes: every byte of the area, each changed in turn (bit 0, bit 7, the
// erased value).
constexpr int everyByte = -2;

const char importTitle[] = "Import from HEX status";
const char importError[] = "An error occured while importing profiles from HEX. Please try again.";

QString fixture(const QString& name) {
    return CodecFixture::fixturePath(name);
}

QString value(const ProfileSettings* p, const char* member) {
    return p->getSettings()->getSetting(QLatin1String(member))->getValueString();
}

QString statsValue(const ProfileSettings* p, const char* member) {
    return p->getProfileStats()->getSettings()->getSetting(QLatin1String(member))->getValueString();
}

// The profile list as the list manager keeps it: imported profiles are appended with their
// active mark, a reference copy and the first default mark; "delete all" takes every row
// out. The profiles are kept here and freed at the end.
class ProfileListStandIn : public QObject {
    Q_OBJECT
public:
    explicit ProfileListStandIn(QWidget* window) : list(window) {
        ProfileNameListWidget::setProfileList(&list);
    }
    ~ProfileListStandIn() override {
        list.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProfileNameListWidget::setProfileList(nullptr);
        qDeleteAll(profiles);
    }

    ProfileName* row(int i) const { return ProfileNameListWidget::rowWidgetAt(&list, i); }
    int count() const { return list.count(); }
    QList<ProfileSettings*> rowProfiles() const {
        QList<ProfileSettings*> out;
        for (int i = 0; i < count(); ++i) {
            out << row(i)->getProfileSettings();
        }
        return out;
    }
    QStringList titleLabels() const {
        QStringList out;
        for (int i = 0; i < count(); ++i) {
            out << row(i)->getTitleText();
        }
        return out;
    }

    // A profile made in the suite (as the wizard makes them): number 255, no statistics.
    ProfileSettings* addNew(HParser::Generator* generator, const QString& chemistry,
                            const QString& title) {
        auto* p = new ProfileSettings;
        if (!p->initialize(chemistry, generator)) {
            delete p;
            return nullptr;
        }
        p->markAsNew();
        p->getSettings()->getSetting("title")->setValue(title);
        profiles << p;
        auto* item = new ProfileNameListWidget(p);
        item->addToList();
        connectMarking(item->getProfileName());
        return p;
    }

    QListWidget list;
    QList<ProfileSettings*> profiles;
    int deleteAllCount = 0;

public slots:
    void onProfileReadyForImport(ProfileSettings* p, bool active, bool isDefault) {
        profiles << p;
        auto* item = new ProfileNameListWidget(p);
        item->addToList();
        ProfileName* r = item->getProfileName();
        r->setActive(active);
        r->takeReferenceCopy();
        if (isDefault && !hasDefault()) {
            r->setDefault(true);
        }
        connectMarking(r);
    }
    void deleteAllProfilesNoConfirmation() {
        ++deleteAllCount;
        const int n = list.count();
        for (int i = 0; i < n; ++i) {
            delete list.takeItem(0);
        }
    }

private:
    bool hasDefault() const {
        for (int i = 0; i < count(); ++i) {
            if (row(i)->isDefault()) {
                return true;
            }
        }
        return false;
    }
    void connectMarking(ProfileName* r) {
        for (HParser::StructSetting* m : r->getProfileSettings()->getSettings()->getSettings()) {
            connect(m, SIGNAL(valueChanged()), r, SLOT(settingValueChanged()));
        }
    }
};

// Records that a receiver connected after the HEX manager still ran: nothing unwound
// through the emission.
class LaterReceiver : public QObject {
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void reached() { ++calls; }
};

// Removes a file when the first pass asks for the strict definitions, so that the second
// pass cannot read the image any more.
class FileRemover : public QObject {
    Q_OBJECT
public:
    QString name;
public slots:
    void remove() { QFile::remove(name); }
};

// The suite around one HEX manager: working directory with the definitions, generator,
// importer, a profile list, and the connections the main window makes.
struct Suite {
    Suite()
        : list(&window),
          manager(&window, &list.list, &f.generator(), &f.importer()),
          deleteSpy(&manager, SIGNAL(deleteAllProfiles())),
          readSpy(&manager, SIGNAL(unitSettingsRead_hex(bool))),
          sortedSpy(&manager, SIGNAL(sortedFSElements())),
          matchSpy(&manager, SIGNAL(vantorelAndVXMatch(bool))) {
        QDir(f.dir().path()).mkpath("saved_profiles");
        QObject::connect(&manager, SIGNAL(deleteAllProfiles()), &list,
                         SLOT(deleteAllProfilesNoConfirmation()));
        QObject::connect(&f.importer(), SIGNAL(profileReadyForImport(ProfileSettings*, bool, bool)),
                         &list, SLOT(onProfileReadyForImport(ProfileSettings*, bool, bool)));
    }
    // The generator's connections come after any test receiver that must run before them.
    void wireGenerator() {
        QObject::connect(&manager, SIGNAL(sortedFSElements()), &f.generator(),
                         SLOT(chooseNewVXFile()));
        QObject::connect(&f.generator(), SIGNAL(strictVXFileLoaded()), &manager,
                         SLOT(importFSElements()));
    }
    bool placeRead(const QString& fixtureName) {
        QFile::remove(SharedNames::fsToReadFile);
        return QFile::copy(fixture(fixtureName), f.dir().filePath(SharedNames::fsToReadFile));
    }
    // importFSElements as the device link calls it: -1 when nothing was thrown.
    int deviceImport() {
        try {
            manager.importFSElements();
        } catch (int code) {
            return code;
        }
        return -1;
    }
    // A connected suite: the device image read and imported with its strict definitions.
    bool connectTo(const QString& fixtureName) {
        return placeRead(fixtureName) && deviceImport() == -1 && !f.generator().isMasterLoaded();
    }

    CodecFixture f;
    QWidget window;
    ProfileListStandIn list;
    HEXManager manager;
    QSignalSpy deleteSpy;
    QSignalSpy readSpy;
    QSignalSpy sortedSpy;
    QSignalSpy matchSpy;
};

// Saves a picture of every message box that comes up (when a shots folder is named), then
// clicks its first button.
class BoxPhotographer : public QObject {
    Q_OBJECT
public:
    explicit BoxPhotographer(QStringList names) : names(std::move(names)) {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &BoxPhotographer::poll);
        timer.start();
    }
    // The names of the boxes that came up, in order.
    QStringList seen;

private slots:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible() || box->property("photographed").toBool()) {
                continue;
            }
            box->setProperty("photographed", true);
            const QString name = names.isEmpty() ? QString("box") : names.takeFirst();
            TestSupport::saveShot(box, name);
            seen << name;
            box->buttons().value(0)->click();
        }
    }

private:
    QTimer timer;
    QStringList names;
};

// Two rows that an import must not lose: a wizard profile and an edited one.
QList<ProfileSettings*> addUserRows(Suite& s) {
    ProfileSettings* made = s.list.addNew(&s.f.generator(), "Lead", "Van battery");
    ProfileSettings* edited = s.list.addNew(&s.f.generator(), "Lithium", "E-bike");
    s.list.row(1)->takeReferenceCopy();
    edited->getSettings()->getSetting("bulk_I")->setValue(6.5);
    return {made, edited};
}

void checkUserRowsKept(Suite& s, const QList<ProfileSettings*>& rows) {
    QCOMPARE(s.list.rowProfiles(), rows);
    QCOMPARE(s.list.titleLabels(), QStringList({"Van battery", "E-bike**"}));
    QCOMPARE(value(rows.at(1), "bulk_I"), QString("6.5"));
    QCOMPARE(s.deleteSpy.count(), 0);
}

}  // namespace

class HEXManagerTest : public QObject {
    Q_OBJECT
private slots:
    // -----------------------------------------------------------------------------------
    // Device import

    void deviceImportRunsBothPasses_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("strictFile");
        QTest::addColumn<QString>("bulkMax");
        QTest::newRow("48 V first generation") << "fsv1"
                                               << "48V_FSv1.vx"
                                               << "8";
        QTest::newRow("48 V") << "fsv2"
                              << "48V_FSv2.vx"
                              << "8";
        QTest::newRow("24 V") << "24v"
                              << "24V_rev7.vx"
                              << "15";
        QTest::newRow("72 V") << "72v"
                              << "72V_rev7.vx"
                              << "5";
    }

    void deviceImportRunsBothPasses() {
        QFETCH(QString, variant);
        QFETCH(QString, strictFile);
        QFETCH(QString, bulkMax);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        const QList<ProfileSettings*> before = addUserRows(s);
        ModalBoxRecorder boxes;
        QVERIFY(s.placeRead("full_" + variant + ".hex"));

        QCOMPARE(s.deviceImport(), -1);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(s.f.generator().getVXFilePath(), strictFile);
        QVERIFY(!s.f.generator().isMasterLoaded());
        QCOMPARE(s.sortedSpy.count(), 1);
        QCOMPARE(s.deleteSpy.count(), 1);
        QCOMPARE(s.readSpy.count(), 1);
        QCOMPARE(s.readSpy.at(0).at(0).toBool(), true);

        QCOMPARE(s.list.count(), 17);
        for (const ProfileSettings* old : before) {
            QVERIFY(!s.list.rowProfiles().contains(const_cast<ProfileSettings*>(old)));
        }
        for (int i = 0; i < 17; ++i) {
            const ProfileSettings* p = s.list.row(i)->getProfileSettings();
            QCOMPARE(p->getChemistryName(), chemistries.at(i % 3));
            QCOMPARE(value(p, "title"), fullTitles.at(i));
            QCOMPARE(s.list.row(i)->getTitleText(), fullTitles.at(i));
            QCOMPARE(value(p, "profile_id"), QString::number(i));
            QCOMPARE(s.list.row(i)->isActive(), i % 2 == 0);
            QCOMPARE(s.list.row(i)->isDefault(), i == 3);
            QCOMPARE(p->isModifiable(), i % 4 != 1);
            QVERIFY(p->getProfileStats() != nullptr);
            QCOMPARE(statsValue(p, "profile_id"), QString::number(i));
            if (i > 0) {
                QCOMPARE(statsValue(p, "charge_count"), QString::number(1000 * i + 7));
            }
        }
        // The first profile of each chemistry sits on the variant's bulk current maximum.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(value(s.list.row(i)->getProfileSettings(), "bulk_I"), bulkMax);
        }
    }

    void readBackWhileConnectedIsOnePass() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        s.sortedSpy.clear();
        s.deleteSpy.clear();
        QVERIFY(s.placeRead("demo_fsv2.hex"));
        QCOMPARE(s.deviceImport(), -1);
        QCOMPARE(s.sortedSpy.count(), 0);
        QCOMPARE(s.deleteSpy.count(), 1);
        QCOMPARE(s.list.count(), 4);
        QCOMPARE(s.list.titleLabels(), QStringList({"Nickel", "Lead", "Lithium", "ABCDEFGHIJKL"}));
    }

    void failedDeviceImportKeepsTheList_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("code");
        QTest::newRow("no file") << "" << 0;
        QTest::newRow("not HEX") << "not_hex.hex" << 0;
        QTest::newRow("empty file") << "empty.hex" << 0;
        QTest::newRow("truncated") << "truncated_fsv2.hex" << 0;
        QTest::newRow("checksum") << "bad_checksum.hex" << 1;
        QTest::newRow("unknown type") << "unknown_type.hex" << 2;
        QTest::newRow("no page count") << "no_page_counter.hex" << 3;
        QTest::newRow("type below 3") << "low_type_0.hex" << 4;
    }

    void failedDeviceImportKeepsTheList() {
        QFETCH(QString, image);
        QFETCH(int, code);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        const QList<ProfileSettings*> rows = addUserRows(s);
        if (image.isEmpty()) {
            QFile::remove(SharedNames::fsToReadFile);
        } else {
            QVERIFY(s.placeRead(image));
        }
        ModalBoxRecorder boxes;
        QCOMPARE(s.deviceImport(), code);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        checkUserRowsKept(s, rows);
        QCOMPARE(s.readSpy.count(), 0);
        QVERIFY(s.f.generator().isMasterLoaded());
    }

    // The second pass runs inside the emission of sortedFSElements (through the generator's
    // strictVXFileLoaded). Its code reaches the caller of the first pass, as before, but no
    // longer unwinds through the two emissions: receivers connected after the HEX manager
    // still run, and the list is kept.
    void secondPassFailureIsCarriedAcrossTheEmission_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("removeBeforeSecondPass");
        QTest::addColumn<int>("code");
        QTest::newRow("struct the strict definitions lack")
            << "fsv1_with_hardware_version.hex" << false << 2;
        QTest::newRow("image gone before the second pass") << "full_fsv2.hex" << true << 0;
    }

    void secondPassFailureIsCarriedAcrossTheEmission() {
        QFETCH(QString, image);
        QFETCH(bool, removeBeforeSecondPass);
        QFETCH(int, code);
        Suite s;
        QVERIFY(s.f.ok());
        FileRemover remover;
        remover.name = SharedNames::fsToReadFile;
        if (removeBeforeSecondPass) {
            QObject::connect(&s.manager, SIGNAL(sortedFSElements()), &remover, SLOT(remove()));
        }
        s.wireGenerator();
        LaterReceiver afterStrict;
        LaterReceiver afterSorted;
        QObject::connect(&s.f.generator(), SIGNAL(strictVXFileLoaded()), &afterStrict,
                         SLOT(reached()));
        QObject::connect(&s.manager, SIGNAL(sortedFSElements()), &afterSorted, SLOT(reached()));
        const QList<ProfileSettings*> rows = addUserRows(s);
        QVERIFY(s.placeRead(image));
        ModalBoxRecorder boxes;

        QCOMPARE(s.deviceImport(), code);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(afterStrict.calls, 1);
        QCOMPARE(afterSorted.calls, 1);
        QVERIFY(!s.f.generator().isMasterLoaded());
        checkUserRowsKept(s, rows);
        QCOMPARE(s.readSpy.count(), 0);

        // After the disconnect that follows a failed read, the next import works.
        QObject::disconnect(&s.manager, nullptr, &remover, nullptr);
        s.f.generator().loadMasterVXFile();
        QVERIFY(s.placeRead("demo_fsv2.hex"));
        QCOMPARE(s.deviceImport(), -1);
        QCOMPARE(s.list.count(), 4);
    }

    void strictLoadWithoutAnImportThrowsNothing() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        const int rows = s.list.count();
        QFile::remove(SharedNames::fsToReadFile);
        // A stray strictVXFileLoaded reaches the slot with no import under way: its failure
        // (the image is gone) must not leave through the emission.
        s.f.generator().chooseNewVXFile();
        QCOMPARE(s.list.count(), rows);
    }

    // Nothing is offered when the version values choose no definitions (a hardware version
    // that none fits, or an image without the hardware-version struct: the master file's
    // default of it chooses nothing in its place), or when the image is incomplete: cut off
    // inside a struct, or without the barcode that the definitions it chose hold. The list
    // keeps its rows.
    void chargerWithoutDefinitionsOffersNothing_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("code");  // thrown by the import; -1: none
        QTest::addColumn<bool>("incomplete");
        const auto file = [](const char* name) { return TestSupport::readAll(fixture(name)); };
        const QByteArray full = TestSupport::readAll(fixture("full_fsv2.bin"));
        QTest::newRow("hardware version 3") << file("unsupported_hardware.hex") << -1 << false;
        QTest::newRow("only a page counter") << file("only_page_counter.hex") << -1 << true;
        QTest::newRow("no barcode") << file("fsv2_without_barcode.hex") << -1 << true;
        // Cut 36 bytes into the device settings (8..40): their last word erased.
        QTest::newRow("cut inside the device settings")
            << TestSupport::profileAreaHex(full.left(36)) << 1 << true;
        // A byte of the device statistics (1560..1600) changed; written structs follow.
        QByteArray corrupt = full;
        corrupt[1570] = char(corrupt.at(1570) ^ 0x01);
        QTest::newRow("a corrupt struct") << TestSupport::profileAreaHex(corrupt) << 1 << false;
    }
    void chargerWithoutDefinitionsOffersNothing() {
        QFETCH(QByteArray, image);
        QFETCH(int, code);
        QFETCH(bool, incomplete);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        const QList<ProfileSettings*> rows = addUserRows(s);
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, image));
        ModalBoxRecorder boxes;
        QCOMPARE(s.deviceImport(), code);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(s.readSpy.count(), 0);
        QCOMPARE(s.manager.lastImageIncomplete(), incomplete);
        checkUserRowsKept(s, rows);
        // A whole image afterwards is complete again.
        QVERIFY(s.placeRead("full_fsv2.hex"));
        QCOMPARE(s.deviceImport(), -1);
        QVERIFY(!s.manager.lastImageIncomplete());
    }

    // -----------------------------------------------------------------------------------
    // Device check

    // A file that is no Intel HEX image is a failed read (readFailed), whatever the charger
    // holds; an image that reads is compared, and one that does not parse is refused.
    // An image read from the charger is imported with the definitions its own version
    // values choose, whichever are loaded: another variant's charger loads its own first.
    // The first-generation definitions cannot read the structs of a newer charger (its
    // hardware version and barcode): then the image is read as at Connect, from the master
    // definitions.
    void readOfAnotherVariantLoadsItsDefinitions_data() {
        QTest::addColumn<QString>("connected");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("strictFile");
        QTest::addColumn<int>("voltage");
        // The check of the charger first connected, now with the new definitions: another
        // charger, or (when those definitions cannot read its structs) a failed read.
        QTest::addColumn<int>("firstCharger");
        using C = HEXManager::ChargerCheck;
        QTest::newRow("72 V after 48 V") << "full_fsv2.hex"
                                         << "full_72v.hex"
                                         << "72V_rev7.vx" << 72 << int(C::OtherCharger);
        QTest::newRow("24 V after 72 V") << "full_72v.hex"
                                         << "full_24v.hex"
                                         << "24V_rev7.vx" << 24 << int(C::OtherCharger);
        QTest::newRow("first generation after 24 V") << "full_24v.hex"
                                                     << "full_fsv1.hex"
                                                     << "48V_FSv1.vx" << 48 << int(C::ReadFailed);
        QTest::newRow("24 V after the first generation")
            << "full_fsv1.hex"
            << "full_24v.hex"
            << "24V_rev7.vx" << 24 << int(C::OtherCharger);
    }
    void readOfAnotherVariantLoadsItsDefinitions() {
        QFETCH(QString, connected);
        QFETCH(QString, read);
        QFETCH(QString, strictFile);
        QFETCH(int, voltage);
        QFETCH(int, firstCharger);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo(connected));
        QVERIFY(s.f.generator().getVXFilePath() != strictFile);
        s.readSpy.clear();
        ModalBoxRecorder boxes;
        QVERIFY(s.placeRead(read));
        QCOMPARE(s.deviceImport(), -1);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(s.f.generator().getVXFilePath(), strictFile);
        QCOMPARE(s.f.generator().getHardwareVoltage(), voltage);
        QCOMPARE(s.readSpy.count(), 1);
        QCOMPARE(s.list.count(), 17);
        // The first profile of each chemistry sits on the variant's own maxima: none refused.
        QCOMPARE(s.list.titleLabels().mid(0, 3), QStringList({"Nickel", "Lead", "Lithium"}));
        // The device check now compares with this charger.
        QVERIFY(s.placeRead(read));
        QCOMPARE(s.manager.checkCharger(), HEXManager::ChargerCheck::SameCharger);
        QVERIFY(s.placeRead(connected));
        QCOMPARE(int(s.manager.checkCharger()), firstCharger);
    }

    void deviceCheck_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("match");
        QTest::addColumn<bool>("readFailed");
        QTest::newRow("same charger") << "full_fsv2.hex" << true << false;
        QTest::newRow("same charger, other profiles") << "demo_fsv2.hex" << true << false;
        QTest::newRow("other barcode") << "fsv2_other_barcode.hex" << false << false;
        QTest::newRow("other hardware version") << "fsv2_other_hardware.hex" << false << false;
        QTest::newRow("other version") << "fsv2_other_version.hex" << false << false;
        QTest::newRow("unreadable") << "not_hex.hex" << false << true;
        QTest::newRow("cut off") << "truncated_fsv2.hex" << false << true;
        QTest::newRow("no file") << "" << false << true;
        QTest::newRow("checksum") << "bad_checksum.hex" << false << true;
    }

    void deviceCheck() {
        QFETCH(QString, image);
        QFETCH(bool, match);
        QFETCH(bool, readFailed);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        const QList<ProfileSettings*> rows = s.list.rowProfiles();
        const QStringList labels = s.list.titleLabels();
        if (image.isEmpty()) {
            QFile::remove(SharedNames::fsToReadFile);
        } else {
            QVERIFY(s.placeRead(image));
        }
        s.deleteSpy.clear();
        // What an earlier check found does not carry over: an unreadable read comes first.
        {
            QFile earlier("earlier.hex");
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("not an Intel HEX file\n");
        }
        QVERIFY(QFile::rename(SharedNames::fsToReadFile, "row.hex") || image.isEmpty());
        QVERIFY(QFile::copy("earlier.hex", SharedNames::fsToReadFile));
        QCOMPARE(s.manager.checkCharger(), HEXManager::ChargerCheck::ReadFailed);
        QFile::remove(SharedNames::fsToReadFile);
        QVERIFY(QFile::rename("row.hex", SharedNames::fsToReadFile) || image.isEmpty());
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.count(), 1);
        QCOMPARE(s.matchSpy.at(0).at(0).toBool(), match);
        QCOMPARE(s.manager.lastCheckReadFailed(), readFailed);
        QCOMPARE(s.list.rowProfiles(), rows);
        QCOMPARE(s.list.titleLabels(), labels);
        QCOMPARE(s.deleteSpy.count(), 0);
    }

    // After a write to the connected charger stopped part way, an area passes the check when
    // each of its bytes is erased (FF FF FF 00 per word) or the byte the write was sending:
    // blank, the first words, or all of it. Any other byte, a word's fourth byte included,
    // is another charger's. The image sent: 11 22 33 and 44 55 66 at word 0x9C00, worked out
    // by hand, as are the areas.
    void deviceCheckAfterAnInterruptedWrite_data() {
        QTest::addColumn<QByteArray>("area");  // records of "fs_to_read.hex" between its
                                               // address record and its end record
        QTest::addColumn<bool>("sent");        // the write's image is known
        QTest::addColumn<bool>("match");
        QTest::addColumn<bool>("whole");
        QTest::newRow("blank") << QByteArray() << true << true << false;
        QTest::newRow("the first word")
            << QByteArray(":04380000112233005E\n") << true << true << false;
        QTest::newRow("the first word, the second erased")
            << QByteArray(":0838000011223300FFFFFF005D\n") << true << true << false;
        QTest::newRow("all of it")
            << QByteArray(":0838000011223300445566005B\n") << true << true << true;
        QTest::newRow("a byte of neither")
            << QByteArray(":04380000112234005D\n") << true << false << false;
        QTest::newRow("a fourth byte not zero")
            << QByteArray(":04380000112233015D\n") << true << false << false;
        QTest::newRow("a word beyond the image")
            << QByteArray(":04380000112233005E\n:0438080001020300B6\n") << true << false << false;
        QTest::newRow("blank, no write stopped") << QByteArray() << false << false << false;
    }

    void deviceCheckAfterAnInterruptedWrite() {
        QFETCH(QByteArray, area);
        QFETCH(bool, sent);
        QFETCH(bool, match);
        QFETCH(bool, whole);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        if (sent) {
            s.manager.setInterruptedWrites(
                {QByteArray(":020000040001F9\n:0838000011223300445566005B\n:00000001FF\n")});
        }
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile,
                                    ":020000040001F9\n" + area + ":00000001FF\n"));
        using Left = HEXManager::LeftByFailedWrite;
        QCOMPARE(s.manager.readAreaLeftByFailedWrite(), !match  ? Left::Nothing
                                                        : whole ? Left::WholeImage
                                                                : Left::InterruptedImage);
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.count(), 1);
        QCOMPARE(s.matchSpy.at(0).at(0).toBool(), match);
        // Once the allowance is over, the same area is refused.
        s.manager.setInterruptedWrites({});
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.at(1).at(0).toBool(), false);
    }

private:
    // A read-back found bytes other than those written: while the rewrite is awaited, that
    // area exactly passes the check where it shows this charger (it was read from this
    // charger right after this charger's image was sent to it): wherever its one wrong byte
    // is, identity structs and type bytes included. One byte more changed does not. A
    // read-back that found another charger's area (the cable moved between the write and its
    // read-back) is never taken for this charger, whatever byte of it is wrong: where its
    // version, hardware-version or barcode struct reads whole it names that charger, and
    // where the wrong byte hides them the area shows no charger at all (a failed read).
    //
    // Last in the table, the sweeps: every byte of the area changed, one sweep in each share.
    // The table is dealt out to `shares` test functions, row i to share i % shares, so that each
    // function stays short.
    static void areaReadBackRows(int share, int shares) {
        QTest::addColumn<QString>("readBack");  // what the read-back found: an image fixture
        QTest::addColumn<int>("changed");       // a byte of it changed (-1: none; everyByte)
        QTest::addColumn<int>("check");
        using C = HEXManager::ChargerCheck;
        struct Row {
            const char* tag;
            const char* readBack;
            int changed;
            C check;
        };
        // Offsets in full_fsv2's image (full_fsv2.structs): the device settings at 8, a
        // Nickel at 516, the hardware version at 1600, the barcode at 1604. demo_fsv2's image
        // (fsv2_other_*.hex) holds four profiles: the hardware version at 444, the barcode at
        // 448.
        const QList<Row> table{
            {"this charger, its device settings", "full_fsv2.hex", 20, C::AsReadBack},
            {"this charger, a profile", "full_fsv2.hex", 530, C::AsReadBack},
            {"this charger, its hardware version", "full_fsv2.hex", 1601, C::AsReadBack},
            {"this charger, its barcode", "full_fsv2.hex", 1606, C::AsReadBack},
            // The type byte of the hardware version: the walk through the structs ends there.
            {"this charger, the type byte of its hardware version", "full_fsv2.hex", 1600,
             C::AsReadBack},
            {"another barcode", "fsv2_other_barcode.hex", -1, C::OtherCharger},
            {"another barcode, its device settings", "fsv2_other_barcode.hex", 20, C::OtherCharger},
            // Its barcode unreadable, or never reached: it shows no charger.
            {"another barcode, its barcode", "fsv2_other_barcode.hex", 449, C::ReadFailed},
            {"another barcode, the type byte of its hardware version", "fsv2_other_barcode.hex",
             444, C::ReadFailed},
            {"another hardware version", "fsv2_other_hardware.hex", -1, C::OtherCharger},
            {"another version", "fsv2_other_version.hex", -1, C::OtherCharger},
            {"another variant", "full_72v.hex", -1, C::OtherCharger},
            {"another variant, a profile", "full_72v.hex", 530, C::OtherCharger},
            {"the first generation", "full_fsv1.hex", -1, C::OtherCharger},
            {"this charger, every byte", "full_fsv2.hex", everyByte, C::AsReadBack},
            {"another barcode, every byte", "fsv2_other_barcode.hex", everyByte, C::OtherCharger},
            {"another hardware version, every byte", "fsv2_other_hardware.hex", everyByte,
             C::OtherCharger},
            {"another version, every byte", "fsv2_other_version.hex", everyByte, C::OtherCharger},
        };
        for (int i = share; i < table.size(); i += shares) {
            const Row& row = table.at(i);
            QTest::newRow(row.tag) << QString(row.readBack) << row.changed << int(row.check);
        }
    }
    void deviceCheckOfTheAreaAReadBackFound() {
        QFETCH(QString, readBack);
        QFETCH(int, changed);
        QFETCH(int, check);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        // The failed write sent this charger's image.
        const QByteArray sent = TestSupport::readAll(fixture("full_fsv2.hex"));
        s.manager.setInterruptedWrites({sent});
        // The area as the read-back found it.
        QVERIFY(s.placeRead(readBack));
        QByteArray found;
        s.manager.readBackHolds(QByteArray(), &found);
        QCOMPARE(found.size(), 2048);
        const bool taken = check == int(HEXManager::ChargerCheck::AsReadBack);
        if (changed == everyByte) {
            // Every byte changed three ways: its bit 0, its bit 7, set to the erased value
            // (FF; in the fourth byte of a word also 0, as the image reads erased flash).
            int tried = 0;
            int otherCharger = 0;
            for (int i = 0; i < found.size(); ++i) {
                const uchar was = uchar(found.at(i));
                QList<uchar> changes{uchar(was ^ 0x01), uchar(was ^ 0x80), 0xFF};
                if (i % 4 == 3) {
                    changes << 0x00;
                }
                for (const uchar now : changes) {
                    if (now == was) {
                        continue;
                    }
                    QByteArray area = found;
                    area[i] = char(now);
                    QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile,
                                                TestSupport::profileAreaHex(area)));
                    s.manager.setAreasReadBackAfterWrites({area});
                    int verdict = -1;
                    try {
                        verdict = int(s.manager.checkCharger());
                    } catch (...) {
                        QFAIL(qPrintable(QString("byte %1 as %2: the check threw")
                                             .arg(i)
                                             .arg(now, 2, 16, QChar('0'))));
                    }
                    ++tried;
                    otherCharger += verdict == int(HEXManager::ChargerCheck::OtherCharger) ? 1 : 0;
                    QVERIFY2(taken ? verdict == check
                                   : verdict == int(HEXManager::ChargerCheck::OtherCharger) ||
                                         verdict == int(HEXManager::ChargerCheck::ReadFailed),
                             qPrintable(QString("byte %1 as %2: check %3")
                                            .arg(i)
                                            .arg(now, 2, 16, QChar('0'))
                                            .arg(verdict)));
                }
            }
            qInfo("%d changes, %s; %d of them another charger", tried,
                  taken ? "each taken" : "none taken", otherCharger);
            return;
        }
        if (changed >= 0) {
            found[changed] = char(found.at(changed) ^ 0x01);
        }
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, TestSupport::profileAreaHex(found)));
        QCOMPARE(s.manager.readBackHolds(sent), HEXManager::ReadBack::Differs);
        QByteArray area;
        s.manager.readBackHolds(QByteArray(), &area);
        QCOMPARE(area, found);

        s.manager.setAreasReadBackAfterWrites({area});
        QCOMPARE(int(s.manager.checkCharger()), check);
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.count(), 1);
        QCOMPARE(s.matchSpy.at(0).at(0).toBool(), taken);
        using Left = HEXManager::LeftByFailedWrite;
        QCOMPARE(s.manager.readAreaLeftByFailedWrite(),
                 taken ? Left::AsReadBack
                 : check == int(HEXManager::ChargerCheck::OtherCharger)
                     ? Left::ReadBackOfAnotherCharger
                     : Left::ReadBackOfNoKnownCharger);
        // Another byte changed: no longer the area read back, and its device settings do not
        // parse: a failed read.
        found[24] = char(found.at(24) ^ 0x04);
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, TestSupport::profileAreaHex(found)));
        QCOMPARE(s.manager.checkCharger(), HEXManager::ChargerCheck::ReadFailed);
        // Without the allowance, the area the read-back found is checked as any read.
        s.manager.setAreasReadBackAfterWrites({});
        s.manager.setInterruptedWrites({});
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, TestSupport::profileAreaHex(area)));
        QCOMPARE(int(s.manager.checkCharger()), changed >= 0
                                                    ? int(HEXManager::ChargerCheck::ReadFailed)
                                                    : int(HEXManager::ChargerCheck::OtherCharger));
    }

private slots:
    void deviceCheckOfTheAreaAReadBackFound_0_data() { areaReadBackRows(0, 4); }
    void deviceCheckOfTheAreaAReadBackFound_0() { deviceCheckOfTheAreaAReadBackFound(); }
    void deviceCheckOfTheAreaAReadBackFound_1_data() { areaReadBackRows(1, 4); }
    void deviceCheckOfTheAreaAReadBackFound_1() { deviceCheckOfTheAreaAReadBackFound(); }
    void deviceCheckOfTheAreaAReadBackFound_2_data() { areaReadBackRows(2, 4); }
    void deviceCheckOfTheAreaAReadBackFound_2() { deviceCheckOfTheAreaAReadBackFound(); }
    void deviceCheckOfTheAreaAReadBackFound_3_data() { areaReadBackRows(3, 4); }
    void deviceCheckOfTheAreaAReadBackFound_3() { deviceCheckOfTheAreaAReadBackFound(); }

    // Whether the charger holds a write: every byte of the area read back is the image's,
    // erased where the image holds nothing.
    void readBackHolds_data() {
        QTest::addColumn<QByteArray>("readBack");  // "fs_to_read.hex"; empty: none
        QTest::addColumn<int>("held");
        const QByteArray sent = TestSupport::readAll(fixture("full_fsv2.bin"));
        QByteArray changed = sent;
        changed[100] = char(changed.at(100) ^ 0x80);
        QTest::newRow("every byte")
            << TestSupport::profileAreaHex(sent) << int(HEXManager::ReadBack::Holds);
        QTest::newRow("one byte changed")
            << TestSupport::profileAreaHex(changed) << int(HEXManager::ReadBack::Differs);
        QTest::newRow("a word after the image written")
            << TestSupport::profileAreaHex(sent + QByteArray::fromHex("01020300"))
            << int(HEXManager::ReadBack::Differs);
        QTest::newRow("the last words missing")
            << TestSupport::profileAreaHex(sent.chopped(8)) << int(HEXManager::ReadBack::Differs);
        QTest::newRow("no Intel HEX file")
            << QByteArray("not a HEX file\n") << int(HEXManager::ReadBack::Unreadable);
        QTest::newRow("no file") << QByteArray() << int(HEXManager::ReadBack::Unreadable);
    }
    void readBackHolds() {
        QFETCH(QByteArray, readBack);
        QFETCH(int, held);
        Suite s;
        QVERIFY(s.f.ok());
        QFile::remove(SharedNames::fsToReadFile);
        if (!readBack.isEmpty()) {
            QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, readBack));
        }
        QCOMPARE(int(s.manager.readBackHolds(TestSupport::readAll(fixture("full_fsv2.hex")))),
                 held);
    }

    // While a failed write awaits its rewrite, a read that does not show which charger it is
    // (its structs do not parse, no page count, an identity struct missing) is a failed read,
    // not another charger; a charger whose identity differs is another charger either way.
    void deviceCheckWhileARewriteIsAwaited_data() {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("awaited");    // the check while the rewrite is awaited
        QTest::addColumn<int>("connected");  // the check without a failed write
        using C = HEXManager::ChargerCheck;
        const auto file = [](const char* name) { return TestSupport::readAll(fixture(name)); };
        const QByteArray full = TestSupport::readAll(fixture("full_fsv2.bin"));
        QTest::newRow("the same charger")
            << file("full_fsv2.hex") << int(C::SameCharger) << int(C::SameCharger);
        QTest::newRow("another barcode")
            << file("fsv2_other_barcode.hex") << int(C::OtherCharger) << int(C::OtherCharger);
        QTest::newRow("a checksum")
            << file("bad_checksum.hex") << int(C::ReadFailed) << int(C::ReadFailed);
        QTest::newRow("no barcode")
            << file("fsv2_without_barcode.hex") << int(C::ReadFailed) << int(C::OtherCharger);
        QTest::newRow("no identity, no page count")
            << file("no_page_counter.hex") << int(C::ReadFailed) << int(C::OtherCharger);
        // The whole image but its page counter, the first word.
        QTest::newRow("every identity struct, no page count")
            << TestSupport::profileAreaHex(full.mid(4)) << int(C::ReadFailed)
            << int(C::SameCharger);
        QTest::newRow("erased") << file("erased_image.hex") << int(C::PartlyWritten)
                                << int(C::OtherCharger);
    }
    void deviceCheckWhileARewriteIsAwaited() {
        QFETCH(QByteArray, read);
        QFETCH(int, awaited);
        QFETCH(int, connected);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        QVERIFY(s.f.dir().writeFile(SharedNames::fsToReadFile, read));
        // A write of one word stopped before it: only the erased area is what it left.
        s.manager.setInterruptedWrites(
            {QByteArray(":020000040001F9\n:04380000112233005E\n:00000001FF\n")});
        QCOMPARE(int(s.manager.checkCharger()), awaited);
        s.manager.setInterruptedWrites({});
        QCOMPARE(int(s.manager.checkCharger()), connected);
    }

    // An image that lacks one of the identity structs the connected charger's image held
    // cannot show that it is that charger: the barcode cut off the end of "full_fsv2.hex".
    void deviceCheckWantsEveryIdentityStructRead() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.at(0).at(0).toBool(), true);
        QVERIFY(s.placeRead("fsv2_without_barcode.hex"));
        s.manager.compareVantorelAndVX();
        QCOMPARE(s.matchSpy.at(1).at(0).toBool(), false);
    }

    // -----------------------------------------------------------------------------------
    // Writing the list

    void writingTheListRenumbersAndClearsEditing() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        for (int i = 0; i < s.list.count(); ++i) {
            s.list.row(i)->setEditing(true);
        }
        s.list.row(5)->setTitleText("shown differently");

        QVERIFY(s.manager.writeProfilesAndSettingsToHEX(QString()));
        // The list as read gives the image as read, byte for byte.
        QCOMPARE(s.f.dir().readFile(SharedNames::fsToWriteFile),
                 TestSupport::readAll(fixture("full_fsv2.hex")));
        for (int i = 0; i < s.list.count(); ++i) {
            QVERIFY(!s.list.row(i)->isEditing());
        }
        // On the way to the charger a title label keeps what it shows (a "**" mark stays until
        // the write has succeeded); an export to a file sets it to the title, below.
        QCOMPARE(s.list.row(5)->getTitleText(), QString("shown differently"));
        QCOMPARE(s.list.row(3)->getTitleText(), fullTitles.at(3));

        // Moved rows and a wizard profile are numbered by row, statistics with them.
        QListWidgetItem* last = s.list.list.takeItem(16);
        ProfileNameListWidget* moved = static_cast<ProfileNameListWidget*>(last)->clone();
        delete last;
        moved->insertIntoList(0);
        ProfileSettings* made = s.list.addNew(&s.f.generator(), "Nickel", "Spare");
        QCOMPARE(value(made, "profile_id"), QString("255"));
        delete s.list.list.takeItem(1);  // 17 rows again
        QVERIFY(s.manager.writeProfilesAndSettingsToHEX("moved.hex"));
        QVERIFY(s.f.dir().exists("moved.hex"));
        QCOMPARE(s.list.row(5)->getTitleText(), fullTitles.at(5));
        QCOMPARE(value(s.list.row(0)->getProfileSettings(), "title"), fullTitles.at(16));
        for (int i = 0; i < s.list.count(); ++i) {
            const ProfileSettings* p = s.list.row(i)->getProfileSettings();
            QCOMPARE(value(p, "profile_id"), QString::number(i));
            if (p->getProfileStats() != nullptr) {
                QCOMPARE(statsValue(p, "profile_id"), QString::number(i));
            }
        }
        QCOMPARE(s.list.row(16)->getProfileSettings(), made);
    }

    void writingMoreRowsThanTheImageHoldsChangesNothing() {
        Suite s;
        QVERIFY(s.f.ok());
        for (int i = 0; i < 18; ++i) {
            s.list.addNew(&s.f.generator(), chemistries.at(i % 3), QString("P%1").arg(i));
        }
        QVERIFY(!s.manager.writeProfilesAndSettingsToHEX(QString()));
        QVERIFY(!s.f.dir().exists(SharedNames::fsToWriteFile));
        for (int i = 0; i < 18; ++i) {
            QCOMPARE(value(s.list.row(i)->getProfileSettings(), "profile_id"), QString("255"));
        }
    }

    void writingGivenProfiles() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("demo_fsv2.hex"));
        QVERIFY(s.manager.writeProfilesToHEX(s.list.rowProfiles()));
        QCOMPARE(s.f.dir().readFile(SharedNames::fsToWriteFile),
                 TestSupport::readAll(fixture("demo_fsv2.hex")));

        // No renumbering: in reverse order the profiles keep their numbers.
        QList<ProfileSettings*> reversed = s.list.rowProfiles();
        std::reverse(reversed.begin(), reversed.end());
        QVERIFY(s.manager.writeProfilesToHEX(reversed));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(value(s.list.row(i)->getProfileSettings(), "profile_id"), QString::number(i));
        }
        QVERIFY(s.f.dir().readFile(SharedNames::fsToWriteFile) !=
                TestSupport::readAll(fixture("demo_fsv2.hex")));
    }

    void profileCounts() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QCOMPARE(s.manager.getNumProfilesAllowed(), 17);
        QCOMPARE(s.manager.getNumProfiles(), 0);
        addUserRows(s);
        QCOMPARE(s.manager.getNumProfiles(), 2);
        for (const QString& v : QStringList{"fsv1", "24v", "72v"}) {
            QVERIFY(s.placeRead("full_" + v + ".hex"));
            s.f.generator().loadVXFile("master.vx");
            QCOMPARE(s.deviceImport(), -1);
            QCOMPARE(s.manager.getNumProfilesAllowed(), 17);
            QCOMPARE(s.manager.getNumProfiles(), 17);
        }
    }

    // -----------------------------------------------------------------------------------
    // Export

    void exportWritesTheList() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QVERIFY(s.connectTo("full_fsv2.hex"));
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        const QString target = s.f.dir().filePath("saved_profiles/exported.hex");
        dialogs.choose(target);
        boxes.answer(QMessageBox::Ok);
        s.manager.on_exportAsHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));

        const TestSupport::FileDialogAnswerer::Dialog d = dialogs.seen().at(0);
        QCOMPARE(d.title, QString("Select HEX File to Export Profiles"));
        QCOMPARE(d.mode, QFileDialog::AcceptSave);
        QCOMPARE(d.parent, &s.window);
        QCOMPARE(d.directory, s.f.dir().filePath("saved_profiles"));
        QCOMPARE(d.nameFilters, QStringList({"HEX files (*.hex)", "Any files (*.*)"}));
        const ModalBoxRecorder::Box b = boxes.seen().at(0);
        QCOMPARE(b.title, QString("Export to HEX status"));
        QCOMPARE(b.text, QString("The profiles have been successfully exported!"));
        QCOMPARE(b.icon, QMessageBox::NoIcon);
        QCOMPARE(b.buttonTexts.size(), 1);
        QCOMPARE(b.standardButtons.at(0), QMessageBox::Ok);
        QCOMPARE(TestSupport::readAll(target), TestSupport::readAll(fixture("full_fsv2.hex")));

        // The next dialog opens in the folder of the file chosen last.
        QVERIFY(QDir().mkpath("elsewhere"));
        dialogs.choose(s.f.dir().filePath("elsewhere/second.hex"));
        boxes.answer(QMessageBox::Ok);
        s.manager.on_exportAsHEXButtonClicked();
        dialogs.cancel();
        s.manager.on_exportAsHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(dialogs.seen().at(1).directory, s.f.dir().filePath("saved_profiles"));
        QCOMPARE(dialogs.seen().at(2).directory, s.f.dir().filePath("elsewhere"));
        QVERIFY(s.f.dir().exists("elsewhere/second.hex"));
    }

    void exportRefusals_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("18 profiles")
            << 18 << "saved_profiles/too_many.hex"
            << "You currently have 18 profiles, but only 17 profiles can be exported to a "
               "single HEX file. Please delete some profiles and try again";
        QTest::newRow("file cannot be written")
            << 2 << "/proc/vantorel_export.hex"
            << "An error occured while exporting profiles to HEX. Please try again.";
    }

    void exportRefusals() {
        QFETCH(int, rows);
        QFETCH(QString, target);
        QFETCH(QString, text);
        Suite s;
        QVERIFY(s.f.ok());
        for (int i = 0; i < rows; ++i) {
            s.list.addNew(&s.f.generator(), chemistries.at(i % 3), QString("P%1").arg(i));
        }
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        const QString path = QDir::isAbsolutePath(target) ? target : s.f.dir().filePath(target);
        dialogs.choose(path);
        boxes.answer(QMessageBox::Ok);
        s.manager.on_exportAsHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Export to HEX status"));
        QCOMPARE(boxes.seen().at(0).text, text);
        QVERIFY(!QFile::exists(path));
    }

    // The export command's boxes in their order, and pictures of them to look at.
    void exportBoxScreenshots() {
        Suite s;
        QVERIFY(s.f.ok());
        for (int i = 0; i < 18; ++i) {
            s.list.addNew(&s.f.generator(), chemistries.at(i % 3), QString("P%1").arg(i));
        }
        BoxPhotographer camera({"export_refused_18", "export_failed", "export_done"});
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(s.f.dir().filePath("saved_profiles/a.hex"));
        s.manager.on_exportAsHEXButtonClicked();
        delete s.list.list.takeItem(0);
        dialogs.choose("/proc/vantorel_export.hex");
        s.manager.on_exportAsHEXButtonClicked();
        dialogs.choose(s.f.dir().filePath("saved_profiles/b.hex"));
        s.manager.on_exportAsHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(camera.seen, QStringList({"export_refused_18", "export_failed", "export_done"}));
    }

    void cancelledExportDoesNothing() {
        Suite s;
        QVERIFY(s.f.ok());
        addUserRows(s);
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.cancel();
        s.manager.on_exportAsHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(value(s.list.row(0)->getProfileSettings(), "profile_id"), QString("255"));
    }

    // -----------------------------------------------------------------------------------
    // Import from a file

    void importIntoAnEmptyListAsksNothing() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(fixture("demo_fsv2.hex"));
        s.manager.on_importFromHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        const TestSupport::FileDialogAnswerer::Dialog d = dialogs.seen().at(0);
        QCOMPARE(d.title, QString("Select HEX File to Import Profiles"));
        QCOMPARE(d.mode, QFileDialog::AcceptOpen);
        QCOMPARE(d.directory, s.f.dir().filePath("saved_profiles"));
        QCOMPARE(d.nameFilters, QStringList({"HEX files (*.hex)", "Any files (*.*)"}));
        QCOMPARE(s.list.count(), 4);
        QCOMPARE(s.deleteSpy.count(), 0);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(value(s.list.row(i)->getProfileSettings(), "profile_id"), QString::number(i));
        }
        // Both passes read the chosen file; "fs_to_read.hex" plays no part.
        QVERIFY(!s.f.dir().exists(SharedNames::fsToReadFile));
        QCOMPARE(s.f.generator().getVXFilePath(), QString("48V_FSv2.vx"));

        // The next dialog starts in the chosen file's folder.
        dialogs.cancel();
        s.manager.on_importFromHEXButtonClicked();
        QCOMPARE(dialogs.seen().at(1).directory,
                 QFileInfo(fixture("demo_fsv2.hex")).absolutePath());
        QCOMPARE(s.list.count(), 4);
    }

    void importAddsOrReplaces_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("ids");
        // The rows hold numbers 0 and 1, the file's profiles 0 to 3. A taken number gives way
        // to the smallest free one, which is then taken too: 0 becomes 2, 1 becomes 3, and so
        // 2 becomes 4 and 3 becomes 5.
        QTest::newRow("add") << "&Add Profiles" << QStringList({"0", "1", "2", "3", "4", "5"});
        QTest::newRow("replace") << "&Replace Profiles" << QStringList({"0", "1", "2", "3"});
        // Neither button: nothing is read and the list keeps its two rows.
        QTest::newRow("escape") << "<Escape>" << QStringList({"0", "1"});
        QTest::newRow("close button") << "<Close>" << QStringList({"0", "1"});
    }

    void importAddsOrReplaces() {
        QFETCH(QString, answer);
        QFETCH(QStringList, ids);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        const QList<ProfileSettings*> rows = addUserRows(s);
        rows.at(0)->setProfileId(0);
        rows.at(1)->setProfileId(1);
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(fixture("demo_fsv2.hex"));
        if (answer == "<Escape>") {
            boxes.answerEscape();
        } else if (answer == "<Close>") {
            boxes.answerClose();
        } else {
            boxes.answerText(answer);
        }
        s.manager.on_importFromHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Add Profiles to List?"));
        if (answer.startsWith("<")) {
            QCOMPARE(s.list.rowProfiles(), rows);
            QCOMPARE(s.deleteSpy.count(), 0);
            return;
        }

        QStringList got;
        for (const ProfileSettings* p : s.list.rowProfiles()) {
            got << value(p, "profile_id");
        }
        QCOMPARE(got, ids);
        const bool added = answer.startsWith("&Add");
        QCOMPARE(s.deleteSpy.count(), added ? 0 : 1);
        QCOMPARE(s.list.rowProfiles().mid(0, 2) == rows, added);
        QCOMPARE(value(s.list.rowProfiles().last(), "title"), fullTitles.at(3));
    }

    void badFileChangesNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("connectedToFirstGeneration");
        QTest::addColumn<QString>("text");
        const QString generic = importError;
        QTest::newRow("not HEX") << "not_hex.hex" << false << generic;
        QTest::newRow("truncated") << "truncated_fsv2.hex" << false << generic;
        QTest::newRow("empty") << "empty.hex" << false << generic;
        QTest::newRow("checksum") << "bad_checksum.hex" << false << generic + " (Checksum)";
        // Cut inside a profile whose erased words give it the right checksum.
        QTest::newRow("cut inside a profile")
            << "fsv1_cut_inside_a_profile.hex" << false << generic + " (Checksum)";
        QTest::newRow("unknown type")
            << "unknown_type.hex" << false << generic + " (Invalid Type Field)";
        QTest::newRow("other variant's image")
            << "full_fsv2.hex" << true << generic + " (Invalid Type Field)";
        QTest::newRow("no page count") << "no_page_counter.hex" << false << generic;
        QTest::newRow("type below 3") << "low_type_1.hex" << false << generic;
        QTest::newRow("hardware without definitions")
            << "unsupported_hardware.hex" << false << generic;
    }

    void badFileChangesNothing() {
        QFETCH(QString, file);
        QFETCH(bool, connectedToFirstGeneration);
        QFETCH(QString, text);
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        QList<ProfileSettings*> rows;
        QStringList labels;
        if (connectedToFirstGeneration) {
            QVERIFY(s.connectTo("full_fsv1.hex"));
            s.list.row(0)->getProfileSettings()->getSettings()->getSetting("title")->setValue(
                QString("Edited"));
        } else {
            addUserRows(s);
        }
        rows = s.list.rowProfiles();
        labels = s.list.titleLabels();
        s.deleteSpy.clear();
        s.readSpy.clear();

        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(fixture(file));
        boxes.answerText("&Replace Profiles");
        boxes.answer(QMessageBox::Ok);
        s.manager.on_importFromHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 2);
        const ModalBoxRecorder::Box b = boxes.seen().at(1);
        QCOMPARE(b.title, QString(importTitle));
        QCOMPARE(b.text, text);
        QCOMPARE(b.icon, QMessageBox::Warning);

        QCOMPARE(s.list.rowProfiles(), rows);
        QCOMPARE(s.list.titleLabels(), labels);
        QCOMPARE(s.deleteSpy.count(), 0);
        QCOMPARE(s.readSpy.count(), 0);
        QVERIFY(!s.f.dir().exists(SharedNames::fsToWriteFile));
    }

    void cancelledImportDoesNothing() {
        Suite s;
        QVERIFY(s.f.ok());
        s.wireGenerator();
        const QList<ProfileSettings*> rows = addUserRows(s);
        ModalBoxRecorder boxes;
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.cancel();
        s.manager.on_importFromHEXButtonClicked();
        QVERIFY(dialogs.allAnswered());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 0);
        checkUserRowsKept(s, rows);
    }
};

VANTOREL_TEST_MAIN(HEXManagerTest)
#include "tst_hexmanager.moc"
