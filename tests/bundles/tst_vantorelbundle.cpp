/*
 * Tests VantorelBundle's unpacking, version reading, device.txt installation and member-name
 * checks, plus BundleInfo's value store. Most tests build a Sandbox, a temporary tree whose
 * inner/work folder becomes the process's current directory, so bare names such as "device.txt" in
 * the test bodies refer to that folder. Each test seeds the folder with installation files and a
 * bundle, taken from the fixtures folder or built in place with member(), runs the bundle code,
 * and compares every entry of the tree with what is expected. Standard output is redirected to a
 * temporary file so tests can check the lines reported for skipped members.
 */
#include <unistd.h>
#include <QDirIterator>
#include <QtTest>
#include <cstdio>

#include "device_link/core/bundleinfo.h"
#include "device_link/core/vantorelbundle.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using FileMap = QMap<QString, QByteArray>;
using FactMap = QMap<QString, QString>;
// Registered so that FileMap and FactMap can be columns of the data-driven tests.
Q_DECLARE_METATYPE(FileMap)
Q_DECLARE_METATYPE(FactMap)

namespace {

// Reads a bundle from the fixtures folder of the source tree; readBundle rejects an empty read for
// every fixture except empty.vantorel.
QByteArray fixture(const QString& name) {
    return TestSupport::readAll(TestSupport::sourcePath("tests/bundles/fixtures/" + name));
}

// A temporary tree <root>/inner/work whose "work" folder is the current directory, so that
// a member written outside the working directory still lands inside the tree and is seen.
class Sandbox {
public:
    // m_root is built before this body runs, so its path is ready; m_ok is true only if every step
    // succeeded, and each test checks isValid() before using the sandbox.
    Sandbox() {
        m_work = m_root.filePath("inner/work");
        m_ok = m_root.isValid() && QDir().mkpath(m_work) && QDir::setCurrent(m_work);
    }
    bool isValid() const { return m_ok; }

    void write(const QString& name, const QByteArray& bytes) const {
        // Paths go through m_root, so names with folders such as sub/keep.txt work. A failing
        // QVERIFY returns only from this helper, so the test runs on with the failure recorded.
        QVERIFY(m_root.writeFile("inner/work/" + name, bytes));
    }
    void mkdir(const QString& name) const { QVERIFY(QDir(m_work).mkpath(name)); }

    // Every file below the root, by path relative to the working directory.
    FileMap files() const {
        FileMap out;
        const QDir work(m_work);
        // Walks the whole root, not just the working folder, so a file that escapes upward shows
        // as a ../ key and breaks the key comparison.
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are relative to the working folder, e.g. a file at <root>/inner/x.txt becomes
            // ../x.txt.
            out.insert(work.relativeFilePath(path), TestSupport::readAll(path));
        }
        return out;
    }

private:
    TestSupport::TempWorkDir m_root;
    QString m_work;
    bool m_ok = false;
};

// Files of an installation that no bundle may replace, present before every unpack.
FileMap suiteFiles() {
    // Seeded into the sandbox by readBundle and linksAreNeverFollowed; the refused fixture names
    // several of these, and every one must keep these bytes after the unpack.
    return {
        {"device.txt", "preset device\n"},
        {"config.txt", "automatic_updates true\n"},
        {"fs_to_read.hex", ":00000001FF\n"},
        {"fs_to_write.hex", ":00000001FF\n"},
        {"bootlink.exe", "EXE"},
        {"bootlink.bin", "BIN"},
        {"bootlink.mac", "MAC"},
        {"bootlinkLog.txt", "earlier run\n"},
        {"logs/outputlog-old.txt", "old log\n"},
        {"saved_profiles/mine.xml", "<VantorelProfiles/>"},
        {"sub/keep.txt", "folder used by a refused name\n"},
    };
}

// Every entry below root as it stands, links not followed: a link is recorded by where it
// points, a folder as such, a file by its bytes.
FileMap snapshot(const QString& root) {
    FileMap out;
    const QDir base(root);
    // Unlike Sandbox::files, this lists folders and links too, so a folder or link created by the
    // unpack appears as a new key.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray what;
        if (info.isSymLink()) {
            // Recording the target instead of reading through the link keeps a dangling link
            // listable and shows a link that was changed or replaced.
            what = "link to " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            what = "folder";
        } else {
            what = TestSupport::readAll(path);
        }
        out.insert(base.relativeFilePath(path), what);
    }
    return out;
}

// Runs call with standard output sent to a file; returns the lines written meanwhile.
template <typename Call>
QList<QByteArray> capturedLines(Call call) {
    // stdout is flushed before and after the call so buffered stdio output lands on the right
    // descriptor; the saved duplicate of descriptor 1 restores the original output afterwards.
    QTemporaryFile capture;
    if (!capture.open()) {
        // With no capture file, call never runs and no lines come back, so a line-count check
        // fails.
        return {};
    }
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(capture.handle(), STDOUT_FILENO);
    call();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    capture.seek(0);
    QList<QByteArray> lines = capture.readAll().split('\n');
    // Drops empty entries, including the one after the final newline, so only lines with text are
    // counted.
    lines.removeAll(QByteArray());
    return lines;
}

QByteArray member(const QByteArray& name, const QByteArray& text) {
    // Wraps text between a header of six slashes around the name and an END FILE line framed by
    // six backslashes on each side; text should end in a newline so that the end line stands on
    // its own line.
    return "////// " + name + " //////\n" + text + "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
}

// Content of the description seeded when presetDescription is set; when no description member is
// unpacked, device.txt is expected to become these bytes.
const QByteArray presetOverwrite("preset overwrite\n");

}  // namespace

class TestVantorelBundle : public QObject {
    Q_OBJECT
private slots:
    void readBundle_data();
    void readBundle();
    void bundleVersion_data();
    void bundleVersion();
    void installDeviceFile_data();
    void installDeviceFile();
    void skippedMembersAreReported();
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void memberNames_data();
    void memberNames();
    void bundleInfo();
};

void TestVantorelBundle::readBundle_data() {
    QTest::addColumn<QString>("fixtureName");     // empty: no bundle file at all
    QTest::addColumn<QString>("bundleName");      // name in the working directory
    QTest::addColumn<bool>("presetDescription");  // an overwrite description already there
    QTest::addColumn<bool>("result");
    QTest::addColumn<FactMap>("facts");
    QTest::addColumn<FileMap>("written");  // files new or changed afterwards
    QTest::addColumn<QString>("hexPath");

    // Facts of basic.vantorel; the bundle is named v1.040 to match its VERSION fact.
    const FactMap released = {{"VERSION", "1.040"}, {"MIN_SOFTWARE_VERSION_REQUIRED", "1.100"}};
    // With no preset description, device.txt can only come from the bundle's own overwrite member;
    // no member is a firmware image, so the hex path stays empty.
    QTest::newRow("facts, members, overwrite description installed")
        << "basic.vantorel"
        << "v1.040.vantorel" << false << true << released
        << FileMap{{"master.vx", "line one\n  indented line\n"},
                   {"device_overwrite_profiles.txt", "OVERWRITE\t0xA000\n"},
                   {"device_keep_profiles.txt", "KEEP\t0x9C00\n"},
                   {"device.txt", "OVERWRITE\t0xA000\n"}}
        << "";
    // Facts still parse, and members are written with plain line feeds, the blank middle line
    // kept.
    QTest::newRow("CR LF line ends")
        << "crlf.vantorel"
        << "b.vantorel" << false << true
        << FactMap{{"VERSION", "1.041"}, {"MIN_SOFTWARE_VERSION_REQUIRED", "1.100"}}
        << FileMap{{"master.vx", "first\n\nthird\n"},
                   {"device_overwrite_profiles.txt", "OVERWRITE\n"},
                   {"device.txt", "OVERWRITE\n"}}
        << "";
    // An empty key is kept and a repeated key keeps its later value; with no description member in
    // the bundle, device.txt is copied from the preset description.
    QTest::newRow("fact line rules")
        << "facts.vantorel"
        << "b.vantorel" << true << true
        << FactMap{{"VERSION", "1.041"},
                   {"spaced.key", "value.1"},
                   {"", "emptykey"},
                   {"dup", "second"}}
        << FileMap{{"m.txt", "x\n"}, {"device.txt", presetOverwrite}} << "";
    // A blank line before the opening dots means there is no fact block, yet the members after it
    // are still unpacked.
    QTest::newRow("blank before the dots: no facts, members unpacked")
        << "blankfirst.vantorel"
        << "b.vantorel" << true << true << FactMap{}
        << FileMap{{"m.txt", "unpacked\n"}, {"device.txt", presetOverwrite}} << "";
    // A missing closing dots line still yields the VERSION fact and the member.
    QTest::newRow("fact block runs to the end of the file")
        << "unclosedfacts.vantorel"
        << "b.vantorel" << true << true << FactMap{{"VERSION", "1.050"}}
        << FileMap{{"m.txt", "body\n"}, {"device.txt", presetOverwrite}} << "";
    // Only the exact END FILE line ends a member: shorter variants stay as text, an end line right
    // after the header gives an empty file, and a header inside a member is also text, so e.txt is
    // never written.
    QTest::newRow("end lines") << "endlines.vantorel"
                               << "b.vantorel" << true << true << FactMap{}
                               << FileMap{{"a.txt", "text\n"},
                                          {"b.txt", "one\nEND FILE\n\\\\ END FILE \\\\\n"},
                                          {"c.txt", ""},
                                          {"d.txt", "////// e.txt //////\ninner\n"},
                                          {"device.txt", presetOverwrite}}
                               << "";
    // Without an end line the last member takes the rest of the file; an END FILE line with its
    // backslashes on one side only is text.
    QTest::newRow("member without end line runs to the end of the file")
        << "noend.vantorel"
        << "b.vantorel" << true << true << FactMap{}
        << FileMap{{"first.txt", "1\n"},
                   {"last.txt", "alpha\nEND FILE \\\\\\\\\\\\\nomega\n"},
                   {"device.txt", presetOverwrite}}
        << "";
    // A repeated member name leaves the later text on disk; hexFilePath here is fw_new.HEX, not
    // fw_old.hex or fw_mixed.Hex.
    QTest::newRow("later member of the same name, later firmware image")
        << "duplicate.vantorel"
        << "b.vantorel" << true << true << FactMap{}
        << FileMap{{"same.txt", "later\n"},
                   {"fw_old.hex", ":00000001FF\n"},
                   {"fw_new.HEX", ":00000001FF\n"},
                   {"fw_mixed.Hex", "not the image\n"},
                   {"device.txt", presetOverwrite}}
        << "fw_new.HEX";
    // Bytes that are not valid UTF-8 are written as they stand, without text decoding.
    QTest::newRow("bytes that are not UTF-8 are kept")
        << "binary.vantorel"
        << "b.vantorel" << true << true << FactMap{}
        << FileMap{{"bytes.bin",
                    QByteArray::fromHex("fffe80616263c3280a006e756c000a610d620ae974e90a")},
                   {"device.txt", presetOverwrite}}
        << "";
    // Neither "device.txt" nor anything else of the installation changes; no file appears
    // outside the working directory.
    QTest::newRow("refused member names") << "refused.vantorel"
                                          << "refused.vantorel" << false << false << FactMap{}
                                          << FileMap{{"COM10.txt", "good\n"},
                                                     {"console.txt", "good\n"},
                                                     {"LPT.txt", "good\n"},
                                                     {"config.txt.bak", "good\n"},
                                                     {"my.vantorel.txt", "good\n"}}
                                          << "";
    // Same bundle, but the preset description lets device.txt be installed, so the result is true
    // even though the refused members are still skipped.
    QTest::newRow("refused member names, description in the directory")
        << "refused.vantorel"
        << "refused.vantorel" << true << true << FactMap{}
        << FileMap{{"COM10.txt", "good\n"},       {"console.txt", "good\n"},
                   {"LPT.txt", "good\n"},         {"config.txt.bak", "good\n"},
                   {"my.vantorel.txt", "good\n"}, {"device.txt", presetOverwrite}}
        << "";
    // An empty bundle fails and writes nothing.
    QTest::newRow("empty file") << "empty.vantorel"
                                << "b.vantorel" << true << false << FactMap{} << FileMap{} << "";
    // The fact block is read, but without any member the unpack fails.
    QTest::newRow("facts but no member")
        << "nomembers.vantorel"
        << "b.vantorel" << true << false << FactMap{{"VERSION", "1.060"}} << FileMap{} << "";
    // An empty fixture name means no bundle is written, so the tree holds only the suite files.
    QTest::newRow("bundle file missing")
        << ""
        << "v1.070.vantorel" << true << false << FactMap{} << FileMap{} << "";
    // master.vx is still written, but with no overwrite description in the bundle or the folder,
    // device.txt cannot be made and readBundle returns false.
    QTest::newRow("no overwrite description anywhere")
        << "nodescription.vantorel"
        << "b.vantorel" << false << false << FactMap{} << FileMap{{"master.vx", "m\n"}} << "";
    QTest::newRow("overwrite description from the directory")
        << "nodescription.vantorel"
        << "b.vantorel" << true << true << FactMap{}
        << FileMap{{"master.vx", "m\n"}, {"device.txt", presetOverwrite}} << "";
}

void TestVantorelBundle::readBundle() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, bundleName);
    QFETCH(bool, presetDescription);
    QFETCH(bool, result);
    QFETCH(FactMap, facts);
    QFETCH(FileMap, written);
    QFETCH(QString, hexPath);

    Sandbox box;
    QVERIFY(box.isValid());
    // expected starts as everything seeded, then the row's written files are laid over it, so a
    // seeded file that should change is replaced rather than listed twice.
    FileMap expected = suiteFiles();
    if (presetDescription) {
        expected.insert("device_overwrite_profiles.txt", presetOverwrite);
    }
    if (!fixtureName.isEmpty()) {
        const QByteArray bytes = fixture(fixtureName);
        // Only the empty-file fixture may read as empty; any other empty read means the fixture is
        // missing.
        QVERIFY(!bytes.isEmpty() || fixtureName == "empty.vantorel");
        // The bundle is seeded under bundleName, which may differ from the fixture's own name,
        // e.g. v1.040.vantorel.
        expected.insert(bundleName, bytes);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        box.write(it.key(), it.value());
    }
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        expected.insert(it.key(), it.value());
    }

    // Built from a bare name, so the bundle is found in the current directory, which the Sandbox
    // set to inner/work.
    VantorelBundle bundle(bundleName);
    QCOMPARE(bundle.readBundle(), result);
    QCOMPARE(bundle.facts(), facts);
    QCOMPARE(bundle.hexFilePath(), hexPath);

    const FileMap after = box.files();
    // Keys are compared first, so an extra file, including one that escaped above the working
    // folder, fails before any content is checked.
    QCOMPARE(after.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

void TestVantorelBundle::bundleVersion_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("version");

    // endlines.vantorel has no fact block, so the rows that use it test the file-name rule alone.
    const QByteArray noFacts = fixture("endlines.vantorel");
    // The VERSION fact, 1.041, wins over the 1.039 in the name.
    QTest::newRow("fact wins over the file name")
        << fixture("facts.vantorel") << true << "v1.039.vantorel"
        << "1.041";
    QTest::newRow("file name without facts")
        << fixture("blankfirst.vantorel") << true << "v1.039.vantorel"
        << "1.039";
    // An empty VERSION value counts as absent, so the name is used instead.
    QTest::newRow("empty VERSION fact falls back to the name")
        << QByteArray("...\nVERSION = \n...\n") << true << "v1.039.vantorel"
        << "1.039";
    // With no digits in the name and no facts the result is "0".
    QTest::newRow("no digits, no facts") << noFacts << true << "bundle.vantorel"
                                         << "0";
    // The first run of digits, 2, is taken rather than the later 1.039.
    QTest::newRow("first run of digits counts") << noFacts << true << "suite 2 v1.039.vantorel"
                                                << "2";
    QTest::newRow("three numbers") << noFacts << true << "v1.2.3.vantorel"
                                   << "1.2.3";
    // With the extension in capitals the name yields no version, and the result is "0".
    QTest::newRow("capital extension") << noFacts << true << "v1.039.VANTOREL"
                                       << "0";
    // The folder r2.5 is ignored; only the file-name part is searched.
    QTest::newRow("only the file-name part") << noFacts << true << "r2.5/v1.039.vantorel"
                                             << "1.039";
    // The file does not exist, so no facts can be read and the name gives 1.050.
    QTest::newRow("unopenable file") << QByteArray() << false << "v1.050.vantorel"
                                     << "1.050";
    QTest::newRow("fact block without end")
        << fixture("unclosedfacts.vantorel") << true << "x.vantorel"
        << "1.050";
    // A VERSION fact need not be numeric; it is returned as written.
    QTest::newRow("fact of letters returned as it stands")
        << QByteArray("...\nVERSION = beta\n...\n") << true << "v1.039.vantorel"
        << "beta";
}

void TestVantorelBundle::bundleVersion() {
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(QString, path);
    QFETCH(QString, version);

    TestSupport::TempWorkDir dir;
    QVERIFY(dir.isValid());
    if (create) {
        QVERIFY(dir.writeFile(path, content));
    }
    // Static call: no VantorelBundle object and no readBundle are needed.
    QCOMPARE(VantorelBundle::bundleVersion(path), version);
}

void TestVantorelBundle::installDeviceFile_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<FileMap>("preset");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("result");
    QTest::addColumn<FileMap>("after");

    // overwrite true copies the overwrite description into device.txt, false copies the keep one;
    // the descriptions themselves stay as they were.
    const FileMap both = {{"device_overwrite_profiles.txt", "O\t0xA000\n"},
                          {"device_keep_profiles.txt", "K\t0x9C00\n"},
                          {"device.txt", "old\n"}};
    FileMap overwritten = both;
    overwritten["device.txt"] = "O\t0xA000\n";
    FileMap kept = both;
    kept["device.txt"] = "K\t0x9C00\n";
    QTest::newRow("overwrite description") << true << both << QStringList() << true << overwritten;
    QTest::newRow("keep description") << false << both << QStringList() << true << kept;

    const FileMap onlyOverwrite = {{"device_overwrite_profiles.txt", "O\n"}};
    QTest::newRow("device.txt created")
        << true << onlyOverwrite << QStringList() << true
        << FileMap{{"device_overwrite_profiles.txt", "O\n"}, {"device.txt", "O\n"}};
    // Raw bytes that must arrive in device.txt unchanged.
    const QByteArray raw = QByteArray::fromHex("ff0d0a00780d");
    QTest::newRow("copied byte for byte")
        << true << FileMap{{"device_overwrite_profiles.txt", raw}} << QStringList() << true
        << FileMap{{"device_overwrite_profiles.txt", raw}, {"device.txt", raw}};
    // An empty description still succeeds and empties device.txt.
    QTest::newRow("empty description")
        << true << FileMap{{"device_overwrite_profiles.txt", ""}, {"device.txt", "old\n"}}
        << QStringList() << true
        << FileMap{{"device_overwrite_profiles.txt", ""}, {"device.txt", ""}};

    // Failures leave "device.txt" as it was.
    const FileMap keepAndOld = {{"device_keep_profiles.txt", "K\n"}, {"device.txt", "old\n"}};
    // A missing source description fails, and device.txt keeps its old text.
    QTest::newRow("overwrite description missing")
        << true << keepAndOld << QStringList() << false << keepAndOld;
    QTest::newRow("keep description missing, no device.txt")
        << false << onlyOverwrite << QStringList() << false << onlyOverwrite;
    // A folder named device.txt is not replaced; the call fails and the folder is checked to
    // survive.
    QTest::newRow("device.txt is a folder")
        << true << onlyOverwrite << QStringList{"device.txt"} << false << onlyOverwrite;
    QTest::newRow("description is a folder")
        << false << FileMap{{"device.txt", "old\n"}} << QStringList{"device_keep_profiles.txt"}
        << false << FileMap{{"device.txt", "old\n"}};
}

void TestVantorelBundle::installDeviceFile() {
    QFETCH(bool, overwrite);
    QFETCH(FileMap, preset);
    QFETCH(QStringList, folders);
    QFETCH(bool, result);
    QFETCH(FileMap, after);

    Sandbox box;
    QVERIFY(box.isValid());
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        box.write(it.key(), it.value());
    }
    for (const QString& folder : folders) {
        box.mkdir(folder);
    }

    // Static, and works on names in the current directory, here the sandbox's inner/work.
    QCOMPARE(VantorelBundle::installDeviceFile(overwrite), result);

    // No temporary file is left behind.
    QCOMPARE(box.files(), after);
    // box.files lists only files, so each folder is checked here to show it survived.
    for (const QString& folder : folders) {
        QVERIFY(QFileInfo(folder).isDir());
    }
}

// Every skipped member leaves one line on standard output that names it.
void TestVantorelBundle::skippedMembersAreReported() {
    Sandbox box;
    QVERIFY(box.isValid());
    // Reports come in member order: every name from refused.vantorel first, then the one from
    // more.vantorel.
    box.write("refused.vantorel", fixture("refused.vantorel"));
    // Seeds the sub folder, so sub/escape3.txt is expected as skipped even though its folder
    // exists.
    box.write("sub/keep.txt", "x");
    box.mkdir("folder.txt");  // a member of this name cannot be written
    box.write("more.vantorel", QByteArray("////// folder.txt //////\nx\n\\\\\\\\\\\\ END FILE "
                                          "\\\\\\\\\\\\\n"));

    // The same redirection as capturedLines, written out with a check on each descriptor call;
    // both bundles run while output is captured.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    QVERIFY(saved >= 0);
    QVERIFY(dup2(capture.handle(), STDOUT_FILENO) >= 0);
    // Return values are not checked; only the reported lines matter here.
    VantorelBundle refused("refused.vantorel");
    refused.readBundle();
    VantorelBundle unwritable("more.vantorel");
    unwritable.readBundle();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    capture.seek(0);
    const QList<QByteArray> lines = capture.readAll().split('\n');
    QStringList reported;
    for (const QByteArray& line : lines) {
        if (line.startsWith("Skipped bundle member \"")) {
            // Takes the text between the first two double quotes, e.g. Skipped bundle member "CON"
            // gives CON; an empty member name gives an empty entry.
            reported << QString::fromLatin1(line).section('"', 1, 1);
        }
    }
    // Order matters; accepted names in the same fixture, such as COM10.txt or console.txt, must
    // not be reported.
    QCOMPARE(reported, (QStringList{"../escape1.txt",
                                    "../../escape2.txt",
                                    "sub/escape3.txt",
                                    "..\\escape4.txt",
                                    "C:escape5.txt",
                                    "stream.txt:ads",
                                    "",
                                    ".",
                                    "..",
                                    "...",
                                    "tab?name.txt",
                                    "CON",
                                    "con.txt",
                                    "Aux.tar.gz",
                                    "NUL",
                                    "PRN.log",
                                    "COM1",
                                    "com9.txt",
                                    "LPT1",
                                    "lpt9.dat",
                                    "COM3 .log",
                                    "config.txt",
                                    "CONFIG.TXT",
                                    "config.txt.",
                                    "fs_to_read.hex",
                                    "fs_to_write.hex",
                                    "bootlink.exe",
                                    "bootlink.bin",
                                    "bootlink.mac",
                                    "bootlinkLog.txt",
                                    "device.txt",
                                    "v9.999.vantorel",
                                    "refused.vantorel",
                                    "logs",
                                    "saved_profiles",
                                    "folder.txt"}));
}

// A link in the working directory under a member's name (or "device.txt") is never written
// or compared through, whether its target is outside the folder, one of the suite's own
// files or missing. The member is skipped with a line on standard output; nothing outside
// the folder and no suite file changes.
void TestVantorelBundle::linksAreNeverFollowed_data() {
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QString>("pointsAt");        // relative to the working directory
    QTest::addColumn<QByteArray>("targetBytes");  // null: the link dangles
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("installed");  // "device.txt" made from the bundle's description
    QTest::addColumn<QString>("hexPath");
    QTest::addColumn<QByteArray>("reported");

    const QByteArray outside("outside\n");
    // Member links are skipped while the other members unpack and device.txt is installed, so the
    // result stays true.
    QTest::newRow("member link to a file outside")
        << "master.vx"
        << "../victim.txt" << outside << true << true << "" << QByteArray("master.vx");
    QTest::newRow("member link holding the member's bytes")
        << "master.vx"
        << "../victim.txt" << QByteArray("new\n") << true << true << "" << QByteArray("master.vx");
    QTest::newRow("dangling member link")
        << "master.vx"
        << "../created.txt" << QByteArray() << true << true << "" << QByteArray("master.vx");
    QTest::newRow("dangling member link into a missing folder")
        << "48V_FSv1.vx"
        << "../made/created.txt" << QByteArray() << true << true << "" << QByteArray("48V_FSv1.vx");
    // With a null targetBytes, config.txt keeps what suiteFiles wrote, and the link points inside
    // the working folder.
    QTest::newRow("ordinary name linked to the configuration")
        << "notes.txt"
        << "config.txt" << QByteArray() << true << true << "" << QByteArray("notes.txt");
    QTest::newRow("ordinary name linked to the uploader")
        << "24V_rev7.vx"
        << "bootlink.exe" << QByteArray() << true << true << "" << QByteArray("24V_rev7.vx");
    // A linked .hex member is skipped, so it never becomes hexFilePath, which stays empty.
    QTest::newRow("firmware image link is not the image")
        << "fw_1.050.hex"
        << "../victim.hex" << outside << true << true << "" << QByteArray("fw_1.050.hex");
    // When device.txt itself is the link it is not installed, and readBundle returns false
    // although the members still unpack.
    QTest::newRow("device.txt link to a file outside")
        << "device.txt"
        << "../victim.txt" << outside << false << false << "" << QByteArray("device.txt");
    QTest::newRow("dangling device.txt link")
        << "device.txt"
        << "../created.txt" << QByteArray() << false << false << "" << QByteArray("device.txt");
    QTest::newRow("description member link") << "device_overwrite_profiles.txt"
                                             << "../victim.txt" << outside << false << false << ""
                                             << QByteArray("device_overwrite_profiles.txt");
}

void TestVantorelBundle::linksAreNeverFollowed() {
    QFETCH(QString, linkName);
    QFETCH(QString, pointsAt);
    QFETCH(QByteArray, targetBytes);
    QFETCH(bool, result);
    QFETCH(bool, installed);
    QFETCH(QString, hexPath);
    QFETCH(QByteArray, reported);

    Sandbox box;
    QVERIFY(box.isValid());
    const FileMap installation = suiteFiles();
    for (auto it = installation.cbegin(); it != installation.cend(); ++it) {
        box.write(it.key(), it.value());
    }
    // A null targetBytes leaves the target missing, so the link dangles; ../ targets land in
    // <root>/inner, still inside the snapshot.
    if (!targetBytes.isNull()) {
        box.write(pointsAt, targetBytes);
    }
    // suiteFiles wrote a real device.txt, which has to go before a link can take its name.
    if (linkName == "device.txt") {
        QVERIFY(QFile::remove("device.txt"));
    }
    // pointsAt is stored as given, relative to the link's folder.
    QVERIFY(QFile::link(pointsAt, linkName));

    const QByteArray description("OVERWRITE\t0xA000\n");
    QByteArray bytes = "...\nVERSION = 1.050\n...\n";
    if (linkName != "device.txt") {  // a member of that name is refused by its name alone
        bytes += member(linkName.toLatin1(), "new\n");
    }
    bytes += member("setting_tooltips.txt", "Type 1\n");
    // When the description itself is the link, the bundle carries no description member, so
    // device.txt could only come through the link and must not.
    if (linkName != "device_overwrite_profiles.txt") {
        bytes += member("device_overwrite_profiles.txt", description);
    }
    box.write("v1.050.vantorel", bytes);

    // Two levels above inner/work is the whole sandbox, so files written beside or above the
    // working folder show up.
    const QString root = QDir::cleanPath(QDir::currentPath() + "/../..");
    // Snapshot taken after seeding and before the unpack; the inserts below are the only changes
    // allowed.
    FileMap expected = snapshot(root);
    expected.insert("inner/work/setting_tooltips.txt", "Type 1\n");
    if (linkName != "device_overwrite_profiles.txt") {
        expected.insert("inner/work/device_overwrite_profiles.txt", description);
    }
    if (installed) {
        expected.insert("inner/work/device.txt", description);
    }

    VantorelBundle bundle("v1.050.vantorel");
    bool unpacked = false;
    // Only the unpack's output is captured; readBundle's result leaves the lambda through the
    // reference capture.
    const QList<QByteArray> lines = capturedLines([&] { unpacked = bundle.readBundle(); });
    QCOMPARE(unpacked, result);
    QCOMPARE(bundle.hexFilePath(), hexPath);
    const FileMap after = snapshot(root);
    // A link that was written through or replaced by a file gives a different value here than in
    // the snapshot.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QVERIFY2(expected.value(it.key()) == it.value(), qPrintable(it.key() + ": " + it.value()));
    }
    // Catches extra entries, even empty ones that value() would match, and entries that
    // disappeared.
    QCOMPARE(after.keys(), expected.keys());
    QVERIFY(QFileInfo(linkName).isSymLink());
    // One line for the skipped member or "device.txt", one more when the description that
    // "device.txt" would be copied from is the link.
    QCOMPARE(lines.size(), linkName == "device_overwrite_profiles.txt" ? 2 : 1);
    for (const QByteArray& line : lines) {
        // Each line must name the member in quotes and mention a symbolic link.
        QVERIFY2(line.contains("\"" + reported + "\"") && line.contains("symbolic link"),
                 line.constData());
    }
}

void TestVantorelBundle::memberNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("check");
    // Enum values are kept as ints so they fit an int column.
    const int ok = int(VantorelBundle::NameCheck::Accepted);
    const int path = int(VantorelBundle::NameCheck::NotPlainFileName);
    const int own = int(VantorelBundle::NameCheck::SuiteFile);

    QTest::newRow("definition file") << "master.vx" << ok;
    QTest::newRow("firmware image") << "fw_1.039.hex" << ok;
    // COM10 and COM0 are accepted, unlike COM1 and COM9 in the skipped list.
    QTest::newRow("COM10 is no device") << "COM10.txt" << ok;
    QTest::newRow("COM0 is no device") << "COM0" << ok;
    QTest::newRow("name starting with CON") << "console.txt" << ok;
    QTest::newRow("dots inside") << "a..b.txt" << ok;
    QTest::newRow("parent step") << ".." << path;
    QTest::newRow("parent step and separator") << "../x" << path;
    QTest::newRow("backslash") << "..\\x" << path;
    QTest::newRow("drive") << "C:x" << path;
    // The length 6 keeps the embedded NUL, where the C-string literal alone would end the name.
    QTest::newRow("NUL character") << QString::fromLatin1("x\0.txt", 6) << path;
    QTest::newRow("only dots") << "..." << path;
    // A reserved device name is refused even with an extension.
    QTest::newRow("device with extension") << "lpt5.txt" << path;
    QTest::newRow("device with blank before extension") << "NUL .txt" << path;
    // Trailing dots and letter case are ignored when matching the suite's own files.
    QTest::newRow("own file with trailing dot") << "device.txt." << own;
    QTest::newRow("own file in capitals") << "BOOTLINKLOG.TXT" << own;
    // A name ending in .vantorel, in either case, counts as a suite file.
    QTest::newRow("bundle file") << "v1.039.vantorel" << own;
    QTest::newRow("bundle file in capitals") << "V1.039.VANTOREL" << own;
    // Superscript one to three after COM or LPT are refused as devices; superscript four is
    // accepted.
    QTest::newRow("COM with superscript one") << QString::fromUtf8("COM\u00b9") << path;
    QTest::newRow("LPT with superscript two, extension")
        << QString::fromUtf8("lpt\u00b2.txt") << path;
    QTest::newRow("COM with superscript three") << QString::fromUtf8("Com\u00b3.log") << path;
    QTest::newRow("superscript four is no device") << QString::fromUtf8("COM\u2074") << ok;
    QTest::newRow("console input") << "CONIN$" << path;
    QTest::newRow("console output with extension") << "conout$.txt" << path;
    QTest::newRow("console input with blank") << "CONIN$ .txt" << path;
    QTest::newRow("CONIN without dollar") << "CONIN" << ok;
    // A tilde followed by a digit before the last dot, or at the end, is refused; a tilde with no
    // digit after it, or one only in the extension, passes.
    QTest::newRow("short name of the uploader") << "BOOTLI~1.EXE" << path;
    QTest::newRow("short name of the configuration") << "CONFIG~1.TXT" << path;
    QTest::newRow("short name of a folder") << "SAVED_~1" << path;
    QTest::newRow("short name with trailing dot") << "MASTER~2.VX." << path;
    QTest::newRow("tilde and digit before the last dot") << "a.b~3.txt" << path;
    QTest::newRow("tilde without digit") << "notes~old.txt" << ok;
    QTest::newRow("tilde and digit in the extension") << "notes.~1" << ok;
    QTest::newRow("trailing tilde") << "backup~" << ok;
}

void TestVantorelBundle::memberNames() {
    QFETCH(QString, name);
    QFETCH(int, check);
    QCOMPARE(int(VantorelBundle::checkMemberName(name)), check);
}

void TestVantorelBundle::bundleInfo() {
    // Unset keys read as an empty string, and a second setValue replaces the first; the first
    // check needs bundle_version still unset when this slot runs.
    QCOMPARE(BundleInfo::value("bundle_version"), QString());
    BundleInfo::setValue("bundle_version", "1.039");
    QCOMPARE(BundleInfo::value("bundle_version"), QString("1.039"));
    BundleInfo::setValue("bundle_version", "1.040");
    QCOMPARE(BundleInfo::value("bundle_version"), QString("1.040"));
    QCOMPARE(BundleInfo::value("other"), QString());
}

VANTOREL_TEST_MAIN(TestVantorelBundle)
#include "tst_vantorelbundle.moc"
