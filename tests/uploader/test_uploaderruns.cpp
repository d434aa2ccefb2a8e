// The uploader runs (read, erase, write) against the simulated charger in a temporary
// working directory: command lines, outcomes, one report per failure, the stale read file,
// one run per port, the uploader log, and runs that hang: ended at the time limit or given
// up, the program gone and the port free for the next run.
#include <signal.h>

#include <QSignalSpy>
#include <QtTest>
#include <cerrno>

#include "device_link/core/downloadprofiles.h"
#include "device_link/core/uploaderruns.h"
#include "device_link/core/uploadprofiles.h"
#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using UploadDownload::DownloadProfiles;
using UploadDownload::UploaderRuns;
using UploadDownload::UploadProfiles;

namespace {
const QString kPort = "\\\\.\\COM12";
const QByteArray kErasedWord = QByteArray::fromHex("FFFFFF00");

// Two profile-area images, written by hand: word 0x9C00 = 11 22 33, 0x9C02 = 44 55 66; and
// word 0x9C00 = F0 0F 00.
const QByteArray kImageA = ":020000040001F9\n:0838000011223300445566005B\n:00000001FF\n";
const QByteArray kImageB = ":020000040001F9\n:04380000F00F0000C5\n:00000001FF\n";

// Waits for the first of the signals and then a little longer, so that a second report
// would be seen too.
void settle(QSignalSpy& a, QSignalSpy& b, int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (a.isEmpty() && b.isEmpty() && clock.elapsed() < timeoutMs) {
        QTest::qWait(10);
    }
    QTest::qWait(300);
}

// True once the process with this id has ended and been reaped (a zombie still counts as
// there). Only ids of runs this test started are asked about.
bool processGone(qint64 pid, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (TestSupport::processGone(pid)) {
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(10);
    }
}

// The id of the owner's uploader run that is going, once it has started (0 if none came).
qint64 runningPid(QObject* owner, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (QProcess* p : owner->findChildren<QProcess*>()) {
            if (p->state() == QProcess::Running && p->processId() > 0) {
                return p->processId();
            }
        }
        QTest::qWait(5);
    }
    return 0;
}

// Sets a short run time limit for one test and restores the default afterwards.
struct ShortRunLimit {
    explicit ShortRunLimit(int ms) { UploaderRuns::setRunTimeLimitMs(ms); }
    ~ShortRunLimit() { UploaderRuns::setRunTimeLimitMs(0); }
    ShortRunLimit(const ShortRunLimit&) = delete;
    ShortRunLimit& operator=(const ShortRunLimit&) = delete;
};

// How one run ended: how often each of its two signals came.
struct Reports {
    int done = 0;
    int failed = 0;
};

// One read of the profile area, waited for until it has settled.
Reports readRun(const QString& port, QObject* owner, int timeoutMs = 15000) {
    DownloadProfiles worker(port, owner);
    QSignalSpy done(&worker, SIGNAL(finished()));
    QSignalSpy failed(&worker, SIGNAL(errorDownloading()));
    worker.downloadHEX();
    settle(done, failed, timeoutMs);
    return {int(done.count()), int(failed.count())};
}

// One erase and write of the profile area, waited for until it has settled.
Reports uploadRun(const QString& port, QObject* owner) {
    UploadProfiles worker(port, owner);
    QSignalSpy done(&worker, SIGNAL(finished()));
    QSignalSpy failed(&worker, SIGNAL(errorUploading()));
    worker.eraseProfiles();
    settle(done, failed);
    return {int(done.count()), int(failed.count())};
}
}  // namespace

class UploaderRunsTest : public QObject {
    Q_OBJECT
    TestSupport::TempWorkDir* work = nullptr;
    QObject* owner = nullptr;

    QStringList calls() const {
        return QString::fromUtf8(work->readFile("bootlink_calls.log"))
            .split('\n', Qt::SkipEmptyParts);
    }
    // The switch of each run in the call log (-l, -E, -w).
    QStringList runKinds() const {
        QStringList kinds;
        for (const QString& line : calls()) {
            kinds << line.split('\t').value(5);
        }
        return kinds;
    }
    QByteArray profileArea() const { return work->readFile("COM12.flash").mid(0x13800, 0x800); }
    void queueFaults(const QByteArray& lines) {
        QVERIFY(work->writeFile("COM12.flash.faults", lines));
    }

private slots:
    void init() {
        work = new TestSupport::TempWorkDir;
        QVERIFY(work->isValid());
        QVERIFY(QFile::copy(QStringLiteral(BOOTLINK_SIM), work->filePath("bootlink.exe")));
        QVERIFY(QFile::copy(TestSupport::sourcePath("resources/device/device.txt"),
                            work->filePath("device.txt")));
        QVERIFY(work->writeFile("ports.txt", "COM12\t\tCOM12.flash\nCOM13\t\tCOM13.flash\n"));
        qputenv("VANTOREL_PORTS_FILE", work->filePath("ports.txt").toLocal8Bit());
        qunsetenv("VANTOREL_SIM_CALL_LOG");
        qunsetenv("VANTOREL_SIM_FAULT");
        owner = new QObject;
    }
    void cleanup() {
        delete owner;
        owner = nullptr;
        qunsetenv("VANTOREL_PORTS_FILE");
        qunsetenv("VANTOREL_SIM_FAULT");
        delete work;
        work = nullptr;
    }

    void readSucceeds() {
        const Reports r = readRun(kPort, owner);
        QCOMPARE(r.done, 1);
        QCOMPARE(r.failed, 0);
        QVERIFY(work->readFile("fs_to_read.hex").startsWith(":020000040001F9\n:10380000"));
        QCOMPARE(calls(), QStringList{QDir::currentPath() +
                                      "\t-s\t\\\\.\\COM12\t-h\t-V\t-l\t0x9C00\t0xA000\t"
                                      "fs_to_read.hex"});
        QVERIFY(work->readFile("bootlinkLog.txt").contains("Reading 0x9C00 to 0xA000"));
    }

    void readFailuresReportOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("uploaderPresent");
        QTest::newRow("non-zero exit") << "exit:3" << kPort << true;
        QTest::newRow("crash") << "crash" << kPort << true;
        QTest::newRow("exit 0 without a file") << "nofile" << kPort << true;
        QTest::newRow("error marker") << "marker:comport" << kPort << true;
        QTest::newRow("unknown port") << ""
                                      << "\\\\.\\COM99" << true;
        QTest::newRow("bare prefix, no port chosen yet") << ""
                                                         << "\\\\.\\" << true;
        QTest::newRow("uploader missing") << "" << kPort << false;
    }
    void readFailuresReportOnce() {
        QFETCH(QString, fault);
        QFETCH(QString, port);
        QFETCH(bool, uploaderPresent);
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        if (!uploaderPresent) {
            QVERIFY(QFile::remove("bootlink.exe"));
        }
        // Data of an earlier read must not pass for this one.
        QVERIFY(work->writeFile("fs_to_read.hex", kImageA));
        const Reports r = readRun(port, owner);
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.done, 0);
        QVERIFY(!work->exists("fs_to_read.hex"));
        QCOMPARE(UploaderRuns::isBusy(port), false);
    }

    // Runs that exit 0 with a file pass; judging the file's content is the image parser's.
    void readsThatExitZero_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("no output") << "silent" << true;
        QTest::newRow("slow output") << "slow:40" << true;
        QTest::newRow("corrupt file") << "corrupt" << false;
        QTest::newRow("truncated file") << "truncated" << false;
    }
    void readsThatExitZero() {
        QFETCH(QString, fault);
        QFETCH(bool, wholeFile);
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        const Reports r = readRun(kPort, owner);
        QCOMPARE(r.done, 1);
        QCOMPARE(r.failed, 0);
        const QByteArray file = work->readFile("fs_to_read.hex");
        QCOMPARE(file.endsWith(":00000001FF\n"), wholeFile || fault == "corrupt");
        QCOMPARE(file.count('\n'), wholeFile || fault == "corrupt" ? 130 : 65);
        QCOMPARE(work->readFile("bootlinkLog.txt").isEmpty(), fault == "silent");
    }

    void judging_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("success");
        QTest::newRow("exit 0, normal, file") << 0 << false << true << true;
        QTest::newRow("exit 0 with a crash status") << 0 << true << true << false;
        QTest::newRow("exit 1") << 1 << false << true << false;
        QTest::newRow("exit 0 but no file") << 0 << false << false << false;
    }
    void judging() {
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(bool, fileThere);
        QFETCH(bool, success);
        if (fileThere) {
            QVERIFY(work->writeFile("fs_to_read.hex", kImageA));
        }
        const auto status = crashed ? QProcess::CrashExit : QProcess::NormalExit;
        DownloadProfiles reader(kPort, owner);
        QSignalSpy readDone(&reader, SIGNAL(finished()));
        QSignalSpy readFailed(&reader, SIGNAL(errorDownloading()));
        reader.downloadHEXFinished(exitCode, status);
        QCOMPARE(readDone.count(), success ? 1 : 0);
        QCOMPARE(readFailed.count(), success ? 0 : 1);

        UploadProfiles writer(kPort, owner);
        QSignalSpy writeDone(&writer, SIGNAL(finished()));
        QSignalSpy writeFailed(&writer, SIGNAL(errorUploading()));
        writer.flashFinished(exitCode, status);
        const bool writeSuccess = exitCode == 0 && !crashed;
        QCOMPARE(writeDone.count(), writeSuccess ? 1 : 0);
        QCOMPARE(writeFailed.count(), writeSuccess ? 0 : 1);
    }

    void staleFileThatCannotBeRemoved() {
        QVERIFY(QDir().mkpath("fs_to_read.hex/inside"));
        const Reports r = readRun(kPort, owner, 2000);
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.done, 0);
        QVERIFY(calls().isEmpty());  // the uploader was not run
    }

    void eraseAndWrite() {
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        {
            const Reports r = uploadRun(kPort, owner);
            QCOMPARE(r.done, 1);
            QCOMPARE(r.failed, 0);
        }
        QCOMPARE(profileArea().left(8), QByteArray::fromHex("1122330044556600"));
        // The second image replaces the first: the erase came before the write.
        QVERIFY(work->writeFile("fs_to_write.hex", kImageB));
        const Reports r = uploadRun(kPort, owner);
        QCOMPARE(r.done, 1);
        QCOMPARE(profileArea(), QByteArray::fromHex("F00F0000") + kErasedWord.repeated(511));
        const QStringList log = calls();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[2].split('\t').mid(1),
                 (QStringList{"-s", kPort, "-h", "-V", "-E", "0x9C00", "0xA000"}));
        QCOMPARE(log[3].split('\t').mid(1),
                 (QStringList{"-s", kPort, "-h", "-V", "-w", "fs_to_write.hex"}));
    }

    void uploadFailuresReportOnce_data() {
        QTest::addColumn<QByteArray>("queued");  // faults of the erase run, then the write run
        QTest::addColumn<bool>("writeFile");
        QTest::addColumn<bool>("uploaderPresent");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<bool>("eraseBegan");  // the profile area may have been erased
        QTest::newRow("erase exits 4")
            << QByteArray("exit:4\n") << true << true << QStringList{"-E"} << true;
        QTest::newRow("erase crashes")
            << QByteArray("crash\n") << true << true << QStringList{"-E"} << true;
        QTest::newRow("write fails")
            << QByteArray("none\nexit:6\n") << true << true << QStringList{"-E", "-w"} << true;
        QTest::newRow("write crashes")
            << QByteArray("none\ncrash\n") << true << true << QStringList{"-E", "-w"} << true;
        QTest::newRow("no image to write")
            << QByteArray() << false << true << QStringList{} << false;
        QTest::newRow("uploader missing")
            << QByteArray() << true << false << QStringList{} << false;
    }
    void uploadFailuresReportOnce() {
        QFETCH(QByteArray, queued);
        QFETCH(bool, writeFile);
        QFETCH(bool, uploaderPresent);
        QFETCH(QStringList, runs);
        QFETCH(bool, eraseBegan);
        // A charger that holds profiles.
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        {
            UploadProfiles first(kPort, owner);
            QSignalSpy done(&first, SIGNAL(finished()));
            first.flashProfiles();
            QVERIFY(done.wait(15000));
        }
        QVERIFY(QFile::remove("bootlink_calls.log"));
        const QByteArray before = profileArea();
        queueFaults(queued);
        if (!writeFile) {
            QVERIFY(QFile::remove("fs_to_write.hex"));
        }
        if (!uploaderPresent) {
            QVERIFY(QFile::remove("bootlink.exe"));
        }
        UploadProfiles worker(kPort, owner);
        QSignalSpy done(&worker, SIGNAL(finished()));
        QSignalSpy failed(&worker, SIGNAL(errorUploading()));
        worker.eraseProfiles();
        settle(done, failed);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        QCOMPARE(worker.eraseBegan(), eraseBegan);
        QCOMPARE(runKinds(), runs);
        if (!runs.contains("-E")) {
            QCOMPARE(profileArea(), before);  // nothing was erased
        }
    }

    // Read, erase, write, read back, with the third run (the write) crashing.
    void thirdRunOfASaveFails() {
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        queueFaults("none\nnone\ncrash\n");
        DownloadProfiles read(kPort, owner);
        QSignalSpy readDone(&read, SIGNAL(finished()));
        read.downloadHEX();
        QVERIFY(readDone.wait(15000));
        UploadProfiles upload(kPort, owner);
        QSignalSpy uploadDone(&upload, SIGNAL(finished()));
        QSignalSpy uploadFailed(&upload, SIGNAL(errorUploading()));
        upload.eraseProfiles();
        settle(uploadDone, uploadFailed);
        QCOMPARE(uploadFailed.count(), 1);
        QCOMPARE(uploadDone.count(), 0);
        QCOMPARE(runKinds(), (QStringList{"-l", "-E", "-w"}));
    }

    void hangingRunEndsWithItsOwner() {
        qputenv("VANTOREL_SIM_FAULT", "hang");
        auto* dialog = new QObject;
        DownloadProfiles* worker = new DownloadProfiles(kPort, dialog);
        QSignalSpy done(worker, SIGNAL(finished()));
        QSignalSpy failed(worker, SIGNAL(errorDownloading()));
        worker->downloadHEX();
        QTest::qWait(1000);
        QCOMPARE(done.count() + failed.count(), 0);
        QVERIFY(UploaderRuns::isBusy(kPort));
        auto* process = dialog->findChild<QProcess*>();
        QVERIFY(process);
        const qint64 pid = process->processId();
        QVERIFY(pid > 0);

        // A read asked for meanwhile waits for the port.
        qunsetenv("VANTOREL_SIM_FAULT");
        DownloadProfiles next(kPort, owner);
        QSignalSpy nextDone(&next, SIGNAL(finished()));
        next.downloadHEX();
        QTest::qWait(300);
        QCOMPARE(calls().size(), 1);

        delete dialog;  // closing the window ends the run without a report
        QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);  // the uploader was ended
        QCOMPARE(errno, ESRCH);
        QVERIFY(nextDone.wait(15000));
        QCOMPARE(calls().size(), 2);
    }

    // A run that does not end is taken for hung at the time limit: one failure, the program
    // killed and reaped, the port free, and the next run on it a fresh one that works.
    void hungRunsEndAtTheTimeLimit_data() {
        QTest::addColumn<QString>("step");       // read, erase or write
        QTest::addColumn<QByteArray>("queued");  // faults of the runs, one line each
        QTest::addColumn<QStringList>("runs");
        const QByteArray kinds[] = {"hang", "silent,hang", "linger"};
        for (const QByteArray& fault : kinds) {
            QTest::newRow(("read, " + fault).constData())
                << "read" << QByteArray(fault + "\n") << QStringList{"-l"};
            QTest::newRow(("erase, " + fault).constData())
                << "erase" << QByteArray(fault + "\n") << QStringList{"-E"};
            QTest::newRow(("write, " + fault).constData())
                << "write" << QByteArray("none\n" + fault + "\n") << QStringList{"-E", "-w"};
        }
    }
    void hungRunsEndAtTheTimeLimit() {
        QFETCH(QString, step);
        QFETCH(QByteArray, queued);
        QFETCH(QStringList, runs);
        const int limit = 1500;
        ShortRunLimit shortLimit(limit);
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        queueFaults(queued);
        DownloadProfiles reader(kPort, owner);
        UploadProfiles writer(kPort, owner);
        QSignalSpy done(step == "read" ? static_cast<QObject*>(&reader) : &writer,
                        SIGNAL(finished()));
        QSignalSpy failed(&reader, SIGNAL(errorDownloading()));
        QSignalSpy writeFailed(&writer, SIGNAL(errorUploading()));
        QElapsedTimer clock;
        clock.start();
        if (step == "read") {
            reader.downloadHEX();
        } else {
            writer.eraseProfiles();
        }
        // The run that hangs (for a write: once the erase has gone through).
        QTRY_COMPARE_WITH_TIMEOUT(runKinds(), runs, 5000);
        const qint64 pid = runningPid(owner);
        QVERIFY(pid > 0);

        QTRY_COMPARE_WITH_TIMEOUT(failed.count() + writeFailed.count(), 1, limit + 5000);
        QVERIFY2(clock.elapsed() >= limit - 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(processGone(pid));
        QTRY_VERIFY_WITH_TIMEOUT(!UploaderRuns::isBusy(kPort), 5000);
        QTest::qWait(300);
        QCOMPARE(failed.count() + writeFailed.count(), 1);
        QCOMPARE(done.count(), 0);
        QCOMPARE(runKinds(), runs);

        // The next run on the port starts afresh.
        const Reports next = readRun(kPort, owner);
        QCOMPARE(next.done, 1);
        QCOMPARE(runKinds(), runs << "-l");
    }

    // Healthy runs end far within the default limit, and a slow one within a short limit.
    void healthyRunsEndWithinTheLimit() {
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(readRun(kPort, owner).done, 1);
        QCOMPARE(uploadRun(kPort, owner).done, 1);
        // Each of the two waits above settles for 300 ms after the outcome.
        const qint64 healthy = clock.elapsed() - 600;
        QVERIFY2(healthy * 20 < UploaderRuns::defaultRunTimeLimitMs,
                 qPrintable(QString::number(healthy)));
        QCOMPARE(UploaderRuns::runTimeLimitMs(), UploaderRuns::defaultRunTimeLimitMs);

        ShortRunLimit shortLimit(1500);
        qputenv("VANTOREL_SIM_FAULT", "slow:100");  // about 600 ms per run
        const Reports slowRead = readRun(kPort, owner);
        QCOMPARE(slowRead.done, 1);
        QCOMPARE(slowRead.failed, 0);
        const Reports slowUpload = uploadRun(kPort, owner);
        QCOMPARE(slowUpload.done, 1);
        QCOMPARE(slowUpload.failed, 0);
    }

    // Giving a run up ends it without a report, also while it still waits for its port.
    void abortEndsTheRun_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QByteArray>("queued");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("read") << "read" << QByteArray("hang\n") << QStringList{"-l"};
        QTest::newRow("erase") << "erase" << QByteArray("hang\n") << QStringList{"-E"};
        QTest::newRow("write") << "write" << QByteArray("none\nhang\n") << QStringList{"-E", "-w"};
    }
    void abortEndsTheRun() {
        QFETCH(QString, step);
        QFETCH(QByteArray, queued);
        QFETCH(QStringList, runs);
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        queueFaults(queued);
        DownloadProfiles reader(kPort, owner);
        UploadProfiles writer(kPort, owner);
        QSignalSpy reports(step == "read" ? static_cast<QObject*>(&reader) : &writer,
                           step == "read" ? SIGNAL(errorDownloading()) : SIGNAL(errorUploading()));
        QSignalSpy done(step == "read" ? static_cast<QObject*>(&reader) : &writer,
                        SIGNAL(finished()));
        if (step == "read") {
            reader.downloadHEX();
        } else {
            writer.eraseProfiles();
        }
        QTRY_COMPARE_WITH_TIMEOUT(runKinds(), runs, 5000);
        const qint64 pid = runningPid(owner);
        QVERIFY(pid > 0);
        // A read waiting for the port meanwhile, given up as well.
        auto* waiting = new DownloadProfiles(kPort, owner);
        QSignalSpy waitingReports(waiting, SIGNAL(errorDownloading()));
        QSignalSpy waitingDone(waiting, SIGNAL(finished()));
        waiting->downloadHEX();
        waiting->abort();

        if (step == "read") {
            reader.abort();
        } else {
            writer.abort();
        }
        // The process no longer belongs to the owner: deleting the owner need not wait.
        for (QProcess* p : owner->findChildren<QProcess*>()) {
            QVERIFY(p->processId() != pid || p->state() == QProcess::NotRunning);
        }
        QVERIFY(processGone(pid));
        QTRY_VERIFY_WITH_TIMEOUT(!UploaderRuns::isBusy(kPort), 5000);
        QTest::qWait(300);
        QCOMPARE(reports.count() + done.count(), 0);
        QCOMPARE(waitingReports.count() + waitingDone.count(), 0);
        QCOMPARE(runKinds(), runs);
        QCOMPARE(writer.eraseBegan(), step != "read");

        const Reports next = readRun(kPort, owner);
        QCOMPARE(next.done, 1);
        QCOMPARE(runKinds(), runs << "-l");
    }

    void runsOnOnePortNeverOverlap() {
        // Each run writes slowly; the simulated charger fails a run that finds its port busy.
        qputenv("VANTOREL_SIM_FAULT", "slow:60");
        QVERIFY(work->writeFile("fs_to_write.hex", kImageA));
        UploadProfiles upload(kPort, owner);
        DownloadProfiles readA(kPort, owner);
        DownloadProfiles readB(kPort, owner);
        DownloadProfiles elsewhere("\\\\.\\COM13", owner);
        QSignalSpy uploadDone(&upload, SIGNAL(finished()));
        QSignalSpy aDone(&readA, SIGNAL(finished()));
        QSignalSpy bDone(&readB, SIGNAL(finished()));
        QSignalSpy elsewhereDone(&elsewhere, SIGNAL(finished()));
        QSignalSpy anyFailure(&upload, SIGNAL(errorUploading()));
        QSignalSpy aFailed(&readA, SIGNAL(errorDownloading()));
        QSignalSpy bFailed(&readB, SIGNAL(errorDownloading()));
        upload.eraseProfiles();
        readA.downloadHEX();
        readB.downloadHEX();
        elsewhere.downloadHEX();
        // The other port's run goes on beside them.
        QVERIFY(UploaderRuns::isBusy(kPort));
        QVERIFY(UploaderRuns::isBusy("\\\\.\\COM13"));
        QTRY_COMPARE_WITH_TIMEOUT(aDone.count() + bDone.count(), 2, 30000);
        QCOMPARE(uploadDone.count(), 1);
        QCOMPARE(elsewhereDone.count(), 1);
        QCOMPARE(anyFailure.count() + aFailed.count() + bFailed.count(), 0);
        // The write followed its erase before the waiting reads.
        QStringList onPort;
        for (const QString& line : calls()) {
            const QStringList f = line.split('\t');
            if (f.value(2) == kPort) {
                onPort << f.value(5);
            }
        }
        QCOMPARE(onPort, (QStringList{"-E", "-w", "-l", "-l"}));
        QVERIFY(!UploaderRuns::isBusy(kPort));
    }

    void portNamesDifferingInCaseAreOnePort() {
        qputenv("VANTOREL_SIM_FAULT", "slow:100");
        DownloadProfiles upper(kPort, owner);
        QSignalSpy upperDone(&upper, SIGNAL(finished()));
        upper.downloadHEX();
        QVERIFY(UploaderRuns::isBusy("\\\\.\\com12"));
        QVERIFY(upperDone.wait(15000));
    }

    void uploaderLogIsAppended() {
        QVERIFY(work->writeFile("bootlinkLog.txt", "earlier output\n"));
        for (int i = 0; i < 2; ++i) {
            DownloadProfiles worker(kPort, owner);
            QSignalSpy done(&worker, SIGNAL(finished()));
            worker.downloadHEX();
            QVERIFY(done.wait(15000));
        }
        const QString log = QString::fromUtf8(work->readFile("bootlinkLog.txt"));
        QVERIFY(log.startsWith("earlier output\n"));
        QCOMPARE(log.count("Reading 0x9C00 to 0xA000 into fs_to_read.hex"), 2);
    }
};

VANTOREL_TEST_MAIN(UploaderRunsTest)
#include "test_uploaderruns.moc"
