// Bundle selection: which bundle of the working directory gets installed, which boxes the
// user sees on the way, and what "bundle_version" and the installed files say afterwards.
#include <unistd.h>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QWidget>
#include <QtTest>
#include <cstdio>

#include "device_link/core/bundleinfo.h"
#include "device_link/ui/bundleloader.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using TestSupport::ModalBoxRecorder;
using TestSupport::TempWorkDir;

namespace {

const QByteArray previousMaster("previous master\n");
const QString priorVersion("prior");

// A bundle fixture reads "file name|VERSION|MIN_SOFTWARE_VERSION_REQUIRED|flags"; an empty
// field leaves the fact out. Flags: "nodevice" (no overwrite description member).
// The bundle carries a master file naming its own file, so the test can tell which bundle
// was unpacked.
QByteArray bundleBytes(const QString& fixture) {
    // QStringList::value() returns an empty string for a missing field, so "v1.060.vantorel||1.0"
    // yields no VERSION line, and a fixture with no fourth field has no flags.
    const QStringList f = fixture.split(QLatin1Char('|'));
    const QString name = f.value(0);
    QByteArray out("...\n");
    if (!f.value(1).isEmpty()) {
        out += "VERSION = " + f.value(1).toUtf8() + "\n";
    }
    if (!f.value(2).isEmpty()) {
        out += "MIN_SOFTWARE_VERSION_REQUIRED = " + f.value(2).toUtf8() + "\n";
    }
    out += "...\n\n";
    // The whole flags field is searched, so "nodevice" anywhere in it drops the overwrite
    // description member.
    if (!f.value(3).contains(QLatin1String("nodevice"))) {
        out += "////// device_overwrite_profiles.txt //////\n";
        out += "overwrite description of " + name.toUtf8() + "\n";
        out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n\n";
    }
    // The master member is always written, even when the overwrite description member is left out.
    out += "////// master.vx //////\n";
    out += "master of " + name.toUtf8() + "\n";
    out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
    return out;
}

bool writeBundle(const TempWorkDir& dir, const QString& fixture) {
    // section() returns the whole string when there is no '|', so "readme.txt" becomes the file
    // name as it stands.
    const QString name = fixture.section(QLatin1Char('|'), 0, 0);
    if (!fixture.contains(QLatin1Char('|'))) {
        return dir.writeFile(name, "not a bundle\n");  // a plain file
    }
    return dir.writeFile(name, bundleBytes(fixture));
}

// Captures what is written to standard output (file descriptor 1) while it lives.
class StdoutCapture {
public:
    // stdout is flushed before fd 1 is redirected, so text buffered earlier goes to the real
    // output and not into the capture. dup() keeps the original descriptor so that finish() can
    // restore it.
    StdoutCapture() {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(1);
        dup2(m_file.handle(), 1);
    }
    // fd 1 is restored only here, so callers call finish() right after the captured call, before
    // any comparison can return early.
    QByteArray finish() {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        // The redirected descriptor shares its file offset with m_file, which sits at the end
        // after the writes, so it is rewound before reading.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace

class BundleLoaderTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every row; without it the next test would keep a launcher whose captured
    // references point into a finished stack frame.
    void cleanup() { BundleLoader::setUpdateDialogLauncher(nullptr); }

    void selection_data();
    void selection();
    void ownBoxesLook();
    void yesWithoutLauncherEndsTheSearch();
};

// Rows describe the directory contents and the expected user-visible outcome. Answers are consumed
// in order by whichever boxes appear.
void BundleLoaderTest::selection_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("answers");    // "Yes", "No" or "Escape", in order
    QTest::addColumn<QString>("dropOnUpdate");   // bundle the update dialog downloads
    QTest::addColumn<QStringList>("boxes");      // titles, in order
    QTest::addColumn<int>("updateDialogs");      // times the update dialog ran
    QTest::addColumn<bool>("result");            // load()
    QTest::addColumn<QString>("bundleVersion");  // BundleInfo afterwards
    QTest::addColumn<QString>("masterFrom");     // bundle whose master.vx is installed
    QTest::addColumn<bool>("parseFailureLine");  // "Could not parse Vantorel Bundle"

    const QStringList none;
    // An empty masterFrom means master.vx must still hold previousMaster (see the expectedMaster
    // choice in selection()).
    const QString previous;  // master.vx left as it was

    QTest::newRow("single good bundle") << QStringList{"v1.039.vantorel|1.039|1.100"} << none
                                        << QString() << none << 0 << true << "1.039"
                                        << "v1.039.vantorel" << false;
    QTest::newRow("newest of several")
        << QStringList{"v1.039.vantorel|1.039|1.100", "v1.050.vantorel|1.050|1.100",
                       "v1.045.vantorel|1.045|1.0"}
        << none << QString() << none << 0 << true << "1.050"
        << "v1.050.vantorel" << false;
    // Compared as text, "1.9" would sort above "1.10". Compared part by part, 10 > 9, so 1.10
    // wins.
    QTest::newRow("versions compare number by number")
        << QStringList{"v1.10.vantorel|1.10|1.0", "v1.9.vantorel|1.9|1.0"} << none << QString()
        << none << 0 << true << "1.10"
        << "v1.10.vantorel" << false;
    QTest::newRow("no bundle at all")
        << QStringList{} << QStringList{"OK"} << QString() << QStringList{"No Bundles"} << 0
        << false << priorVersion << previous << false;
    // Only names ending exactly in lowercase ".vantorel" count, so all three files here are
    // skipped and the "No Bundles" box appears.
    QTest::newRow("capital extension and other names ignored")
        << QStringList{"v1.200.VANTOREL|1.200|1.0", "v1.200.vantorel.bak|1.200|1.0", "readme.txt"}
        << QStringList{"OK"} << QString() << QStringList{"No Bundles"} << 0 << false << priorVersion
        << previous << false;
    // With equal versions, "a" sorts before "B" and "C" once case is ignored.
    QTest::newRow("same version: first in case-insensitive name order")
        << QStringList{"B.vantorel|1.050|1.0", "a.vantorel|1.050|1.0", "C.vantorel|1.050|1.0"}
        << none << QString() << none << 0 << true << "1.050"
        << "a.vantorel" << false;
    // An invalid VERSION fact excludes the bundle; the 1.300 in its file name is not used as a
    // fallback.
    QTest::newRow("letters as VERSION ignored despite a valid file name")
        << QStringList{"v1.300.vantorel|abc|1.0", "v1.039.vantorel|1.039|1.100"} << none
        << QString() << none << 0 << true << "1.039"
        << "v1.039.vantorel" << false;
    // With no VERSION fact, the name v1.060 supplies 1.060, which beats 1.039.
    QTest::newRow("version taken from the file name when the fact is missing")
        << QStringList{"v1.060.vantorel||1.0", "v1.039.vantorel|1.039|1.100"} << none << QString()
        << none << 0 << true << "1.060"
        << "v1.060.vantorel" << false;
    QTest::newRow("999.999 and above never chosen")
        << QStringList{"v999.999.vantorel|999.999|1.0", "v1000.vantorel|1000|1.0",
                       "v1.039.vantorel|1.039|1.100"}
        << none << QString() << none << 0 << true << "1.039"
        << "v1.039.vantorel" << false;
    QTest::newRow("only a bundle at the limit")
        << QStringList{"v999.999.vantorel|999.999|1.0"} << QStringList{"OK"} << QString()
        << QStringList{"No Bundles"} << 0 << false << priorVersion << previous << false;
    // Together with the next row, this pins the outdated threshold: 1.006 passes, while the
    // three-part 1.005.9 falls below it.
    QTest::newRow("1.006 passes the outdated gate")
        << QStringList{"v1.006.vantorel|1.006|1.0"} << none << QString() << none << 0 << true
        << "1.006"
        << "v1.006.vantorel" << false;
    QTest::newRow("1.005.9 is outdated, No")
        << QStringList{"v1.005.9.vantorel|1.005.9|1.0"} << QStringList{"No"} << QString()
        << QStringList{"Outdated Bundle"} << 0 << false << priorVersion << previous << false;
    // The newest bundle has no minimum and counts as outdated. The question is asked about it, and
    // after No there is no fallback to 1.100.
    QTest::newRow("missing minimum is outdated whatever the version, No")
        << QStringList{"v1.200.vantorel|1.200|", "v1.100.vantorel|1.100|1.0"} << QStringList{"No"}
        << QString() << QStringList{"Outdated Bundle"} << 0 << false << priorVersion << previous
        << false;
    QTest::newRow("outdated, Escape")
        << QStringList{"v1.005.vantorel|1.005|1.0"} << QStringList{"Escape"} << QString()
        << QStringList{"Outdated Bundle"} << 0 << false << priorVersion << previous << false;
    QTest::newRow("minimum 1.105 passes the software gate")
        << QStringList{"v1.200.vantorel|1.200|1.105"} << none << QString() << none << 0 << true
        << "1.200"
        << "v1.200.vantorel" << false;
    // The running suite is reported as v1.105 (see ownBoxesLook), so 1.105.1 is refused. With
    // nothing left, "No Bundles" follows and nothing is installed.
    QTest::newRow("minimum 1.105.1, single bundle: never named as installed")
        << QStringList{"v1.200.vantorel|1.200|1.105.1"} << QStringList{"OK", "OK"} << QString()
        << QStringList{"Software Update Required", "No Bundles"} << 0 << false << priorVersion
        << previous << false;
    QTest::newRow("newest needs a newer suite, older good one installed")
        << QStringList{"v1.200.vantorel|1.200|2.0", "v1.100.vantorel|1.100|1.0"}
        << QStringList{"OK"} << QString() << QStringList{"Software Update Required"} << 0 << true
        << "1.100"
        << "v1.100.vantorel" << false;
    // Only one "Software Update Required" box appears, although two bundles are refused.
    QTest::newRow("two need a newer suite: one box, silent second refusal")
        << QStringList{"v1.300.vantorel|1.300|3.0", "v1.200.vantorel|1.200|2.0",
                       "v1.100.vantorel|1.100|1.0"}
        << QStringList{"OK"} << QString() << QStringList{"Software Update Required"} << 0 << true
        << "1.100"
        << "v1.100.vantorel" << false;
    // After a refusal, an outdated fallback is skipped without the "Outdated Bundle" question and
    // the load fails.
    QTest::newRow("newest needs a newer suite, next older outdated: no question")
        << QStringList{"v1.200.vantorel|1.200|2.0", "v1.005.vantorel|1.005|1.0"}
        << QStringList{"OK"} << QString() << QStringList{"Software Update Required"} << 0 << false
        << priorVersion << previous << false;
    // Yes runs the launcher once. It writes v1.300, and the repeated search installs that bundle.
    QTest::newRow("outdated, Yes: the downloaded bundle is installed")
        << QStringList{"v1.005.vantorel|1.005|1.0"} << QStringList{"Yes"}
        << "v1.300.vantorel|1.300|1.100" << QStringList{"Outdated Bundle"} << 1 << true << "1.300"
        << "v1.300.vantorel" << false;
    // Without a download, the same outdated bundle is found again and the question repeats.
    QTest::newRow("outdated, Yes without a download, asked again, No")
        << QStringList{"v1.005.vantorel|1.005|1.0"} << QStringList{"Yes", "No"} << QString()
        << QStringList{"Outdated Bundle", "Outdated Bundle"} << 1 << false << priorVersion
        << previous << false;
    // The downloaded 1.300 is refused, and the remaining 1.005 is then passed over silently, as in
    // the row above.
    QTest::newRow("outdated, Yes: downloaded bundle needs a newer suite")
        << QStringList{"v1.005.vantorel|1.005|1.0"} << QStringList{"Yes", "OK"}
        << "v1.300.vantorel|1.300|2.0" << QStringList{"Outdated Bundle", "Software Update Required"}
        << 1 << false << priorVersion << previous << false;
    // master.vx is still replaced by this bundle's master, yet load() fails, "bundle_version"
    // keeps its prior value, and the parse failure line is printed.
    QTest::newRow("chosen bundle without overwrite description")
        << QStringList{"v1.039.vantorel|1.039|1.100|nodevice"} << none << QString() << none << 0
        << false << priorVersion << "v1.039.vantorel" << true;
}

void BundleLoaderTest::selection() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, answers);
    QFETCH(QString, dropOnUpdate);
    QFETCH(QStringList, boxes);
    QFETCH(int, updateDialogs);
    QFETCH(bool, result);
    QFETCH(QString, bundleVersion);
    QFETCH(QString, masterFrom);
    QFETCH(bool, parseFailureLine);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    for (const QString& fixture : files) {
        QVERIFY(writeBundle(dir, fixture));
    }
    // Prior contents let each row tell whether installation touched master.vx and
    // "bundle_version".
    QVERIFY(dir.writeFile("master.vx", previousMaster));
    BundleInfo::setValue("bundle_version", priorVersion);

    QWidget window;
    int launches = 0;
    QWidget* launchParent = nullptr;
    BundleLoader::setUpdateDialogLauncher([&](QWidget* parent) {
        ++launches;
        launchParent = parent;
        if (!dropOnUpdate.isEmpty()) {
            // The bundle lands in the same directory that the loader scans, so a repeated search
            // sees it.
            writeBundle(dir, dropOnUpdate);
        }
    });

    ModalBoxRecorder recorder;
    // Any answer other than "Escape", "Yes" or "No" (the rows use "OK") is queued as Ok.
    for (const QString& a : answers) {
        if (a == "Escape") {
            recorder.answerEscape();
        } else if (a == "Yes") {
            recorder.answer(QMessageBox::Yes);
        } else if (a == "No") {
            recorder.answer(QMessageBox::No);
        } else {
            recorder.answer(QMessageBox::Ok);
        }
    }

    BundleLoader loader(&window);
    // Created after the loader is constructed, so only output printed during load() is checked.
    StdoutCapture out;
    const bool loaded = loader.load();
    const QByteArray printed = out.finish();

    QStringList seen;
    for (const ModalBoxRecorder::Box& b : recorder.seen()) {
        seen << b.title;
    }
    // Fails if a queued answer was never consumed, which catches a box that did not appear.
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(seen, boxes);
    QCOMPARE(launches, updateDialogs);
    if (launches) {
        QCOMPARE(launchParent, &window);
    }
    QCOMPARE(loaded, result);
    QCOMPARE(BundleInfo::value("bundle_version"), bundleVersion);
    const QByteArray expectedMaster = masterFrom.isEmpty()
                                          ? previousMaster
                                          : QByteArray("master of " + masterFrom.toUtf8() + "\n");
    QCOMPARE(dir.readFile("master.vx"), expectedMaster);
    // On success, the overwrite description member must be installed as device.txt.
    if (result) {
        QCOMPARE(dir.readFile("device.txt"),
                 QByteArray("overwrite description of " + masterFrom.toUtf8() + "\n"));
    }
    QCOMPARE(printed.contains("Could not parse Vantorel Bundle\n"), parseFailureLine);
}

// One loader is reused across three calls, and the files accumulate in the directory. An answer is
// queued before each call, so boxes 0 to 2 match the calls in order.
void BundleLoaderTest::ownBoxesLook() {
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QWidget window;
    ModalBoxRecorder recorder;
    recorder.answer(QMessageBox::Ok);
    BundleLoader loader(&window);
    // With an empty directory this returns an empty string, and the box recorded first is "No
    // Bundles".
    QCOMPARE(loader.findNewestBundle("999.999"), QString());

    QVERIFY(writeBundle(dir, "v1.005.vantorel|1.005|1.0"));
    recorder.answer(QMessageBox::No);
    QCOMPARE(loader.checkBundles(), nullptr);

    QVERIFY(writeBundle(dir, "v1.200.vantorel|1.200|2.0"));
    recorder.answer(QMessageBox::Ok);
    // The 1.200 bundle is refused with one box, then 1.005 is passed over without asking, so the
    // result is still nullptr.
    QCOMPARE(loader.checkBundles(), nullptr);  // falls back to the outdated 1.005 silently

    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().size(), 3);
    const ModalBoxRecorder::Box none = recorder.seen().at(0);
    QCOMPARE(none.title, QString("No Bundles"));
    QCOMPARE(
        none.text,
        QString("No valid bundles were found! Please reinstall, or contact Kestrom for support."));
    QCOMPARE(none.icon, QMessageBox::NoIcon);
    QCOMPARE(none.standardButtons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});

    const ModalBoxRecorder::Box outdated = recorder.seen().at(1);
    QCOMPARE(outdated.title, QString("Outdated Bundle"));
    QCOMPARE(outdated.text,
             QString("Your bundle is out-of-date and not compatible with this software. Would you "
                     "like to download the latest version?"));
    QCOMPARE(outdated.icon, QMessageBox::NoIcon);
    QCOMPARE(outdated.standardButtons,
             (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QCOMPARE(outdated.buttonTexts, (QStringList{"&Yes", "&No"}));

    const ModalBoxRecorder::Box required = recorder.seen().at(2);
    QCOMPARE(required.title, QString("Software Update Required"));
    // Only the start of the text is compared; it fixes the reported suite version at v1.105.
    QVERIFY2(required.text.startsWith(
                 "Vantorel Bundle v1.200 requires Vantorel Software Suite v2.0 or higher. "
                 "You currently have v1.105."),
             qPrintable(required.text));
}

// cleanup() has cleared the launcher, so answering Yes finds none registered.
void BundleLoaderTest::yesWithoutLauncherEndsTheSearch() {
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBundle(dir, "v1.005.vantorel|1.005|1.0"));
    QWidget window;
    ModalBoxRecorder recorder;
    recorder.answer(QMessageBox::Yes);
    BundleLoader loader(&window);
    // Must be registered before load() so that the warning counts as expected rather than failing
    // the test. A single box shows that no second question follows.
    QTest::ignoreMessage(QtWarningMsg, "BundleLoader: no update dialog launcher registered");
    QCOMPARE(loader.load(), false);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().size(), 1);
}

VANTOREL_TEST_MAIN(BundleLoaderTest)
#include "test_bundleloader.moc"
