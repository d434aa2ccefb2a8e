// The update checker against a real HTTPS server on 127.0.0.1 (tests/updates/update_server.py)
// with certificates made for the run: what the dialogs show, which boxes appear, what the
// server is asked for and what ends up in the working directory.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "device_link/core/bundleinfo.h"
#include "device_link/ui/bundleloader.h"
#include "firmware/newfirmwarechecker.h"
#include "firmware/newfirmwarecheckerdialog.h"
#include "firmware/newfirmwarecheckermanager.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using NewFirmwareChecker::FileDownloader;
using NewFirmwareChecker::UpdateCheckerDialog;
using TestSupport::ModalBoxRecorder;
using TestSupport::TempWorkDir;

namespace {

// Every request the server logs must carry this agent; firmwareCheck compares each logged agent
// with it.
const QString userAgent("Kestrom-Vantorel-Profile-Editor");
// The path the checker asks for first; routes are keyed by it, and every expected request list
// starts with it.
const QString infoPath("/downloads/latest_bundle_info_new.xml");
// Download links in infoXml point here through %BASE%, and a successful check is expected to leave
// the bytes as v1.040.vantorel, named after the announced version rather than this path.
const QString bundlePath("/files/v1.040.vantorel");
// Appears only inside the expected status text of softwareCheck; no route serves it, and
// softwareCheck asserts it is never requested.
const QString softwarePage("/downloads/?file=VantorelProfileEditor_Windows");
// Put under v1.040.vantorel before a failing check, so the test can prove the earlier file is left
// byte for byte; the link test also writes it to the link's target.
const QByteArray existingBytes("...\nVERSION = 1.040\n...\nthe bundle that was here before\n");
// Installed on FileDownloader for the whole run so the silent and stall cases end quickly;
// firmwareCheck asserts they finish under 8000 ms, far above this 700 ms limit.
const int stallTimeoutMs = 700;

// Compared verbatim with every box titled "New Firmware!".
const QString newFirmwareText(
    "The latest firmware has been downloaded. Please go to File -->Update Vantorel Firmware... to "
    "flash it.");
// Compared verbatim with every box in firmwareCheck whose title is not "New Firmware!".
const QString checkErrorText(
    "An error occured while checking for firmware updates. Please make sure you are connected to "
    "the internet, "
    "and try again.");

// A bundle as the server hands it out: the fact block, an overwrite description and a master
// file naming the version, and, when padLines > 0, a firmware member of that many lines.
QByteArray servedBundle(const QString& version, int padLines = 0) {
    // For version "1.040" this starts "...\nVERSION = 1.040\nMIN_SOFTWARE_VERSION_REQUIRED =
    // 1.100\n...", followed by a blank line before the first member.
    QByteArray out =
        "...\nVERSION = " + version.toUtf8() + "\nMIN_SOFTWARE_VERSION_REQUIRED = 1.100\n...\n\n";
    // A member header: six slashes, the member name, six slashes.
    out += "////// device_overwrite_profiles.txt //////\n";
    out += "overwrite description " + version.toUtf8() + "\n";
    // Each literal of twelve escaped backslashes yields six backslashes, so the end line reads six
    // backslashes, END FILE, six backslashes.
    out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n\n";
    // outdatedBundleQuestionDownloadsThroughTheDialog reads this member back from the working
    // directory as "master 1.040\n".
    out += "////// master.vx //////\n";
    out += "master " + version.toUtf8() + "\n";
    out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
    // Each padding line is 43 or 44 bytes, so 12000 lines add roughly 527000 bytes; the "large"
    // case asserts the result exceeds FileDownloader::reservedBytes.
    if (padLines > 0) {
        out += "\n////// firmware.hex //////\n";
        for (int i = 0; i < padLines; ++i) {
            // The suffix cycles 0..99, so lines are not all identical; values 0 to 9 give one
            // digit, the rest two.
            out += ":10000000000102030405060708090A0B0C0D0E0F" + QByteArray::number(i % 100) + "\n";
        }
        out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
    }
    return out;
}

// The information file in the layout the server writes, one run of whitespace between
// siblings. An empty current version or link leaves that element out.
QString infoXml(const QString& current, const QString& link, const QString& sw = "1.105") {
    // Only a null QString, as QString() gives, omits an element; an empty but non-null string
    // still writes it with no text.
    QString x = "<updates>\n";
    if (!current.isNull()) {
        x += "\t<current_version>" + current + "</current_version>\n";
    }
    if (!link.isNull()) {
        x += "\t<download_link>" + link + "</download_link>\n";
    }
    // Fixed size, build type and hardware version; no test here varies them.
    x += "\t<download_size>4096</download_size>\n\t<build_type>RELEASE</build_type>\n"
         "\t<hardware_version>7</hardware_version>\n";
    // The software link keeps the %BASE% placeholder, which is only replaced when the caller
    // passes the whole text through expand().
    x += "\t<os name=\"Windows\">\n\t\t<sw_version>" + sw +
         "</sw_version>\n\t\t<sw_link>%BASE%/sw</sw_link>\n\t</os>\n";
    x += "</updates>\n";
    return x;
}

}  // namespace

// One server process, three certificates and the silent listener are set up once for all tests;
// each test gets its own working directory, request log and routes.
class UpdatesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void decisions_data();
    void decisions();
    void firmwareCheck_data();
    void firmwareCheck();
    void softwareCheck_data();
    void softwareCheck();
    void closingDuringDownloadAbandonsIt();
    void downloadIsNotWrittenThroughALink_data();
    void downloadIsNotWrittenThroughALink();
    void managerOpensDialogsOnItsWindow();
    void outdatedBundleQuestionDownloadsThroughTheDialog();

private:
    // Runs a program to completion and reports false on a 30 s timeout, a crash or a non-zero
    // exit, printing its combined output.
    bool run(const QString& program, const QStringList& args);
    // Creates a self-signed certificate and key as name.pem and name.key in m_files for the given
    // subjectAltName.
    bool makeCertificate(const QString& name, const QString& subjectAltName);
    QString filePath(const QString& name) const { return m_files.filePath(name); }
    QString base(const QString& server = "good") const;
    void setRoutes(const QJsonObject& routes);
    // Stores the body in its own file and returns a route object naming that file and the status.
    QJsonObject route(const QByteArray& body, int status = 200);
    // Returns the logged request paths in order, optionally also the user agents, from this test's
    // request log.
    QStringList requestedPaths(QStringList* agents = nullptr) const;
    // Always substitutes the good server's address, whatever server the test points the checker
    // at.
    QString expand(QString text) const { return text.replace("%BASE%", base()); }

    // Holds certificates, keys, routes.json, requests.log and every route body for the whole run.
    QTemporaryDir m_files;
    QProcess m_server;
    // The refused port comes from a listener that is closed again, so connections to it are turned
    // away.
    quint16 m_goodPort = 0, m_wrongHostPort = 0, m_untrustedPort = 0, m_refusedPort = 0;
    // Accepts TCP connections but never writes, so a TLS handshake against it never completes.
    QTcpServer m_silent;
    // Connections accepted by m_silent, kept open until cleanup so the client keeps waiting
    // instead of seeing a close.
    QList<QTcpSocket*> m_held;
    // The tests address its files both through it and by relative names and QDir::current(), so
    // they rely on both naming the same folder.
    std::unique_ptr<TempWorkDir> m_work;
    // Never reset, so body files stay unique across all tests: the first route of the run writes
    // body1.
    int m_bodies = 0;
};

bool UpdatesTest::run(const QString& program, const QStringList& args) {
    QProcess p;
    // Merging the channels puts the program's error output into the warning on failure.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

bool UpdatesTest::makeCertificate(const QString& name, const QString& subjectAltName) {
    const QString cn = subjectAltName.section(':', 1);
    // -nodes leaves the key unencrypted so the server can load it without a passphrase; the
    // certificate is valid for two days.
    return run("openssl",
               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", filePath(name + ".key"), "-out", filePath(name + ".pem"),
                "-days", "2", "-subj", "/CN=" + cn, "-addext", "subjectAltName=" + subjectAltName});
}

void UpdatesTest::initTestCase() {
    QVERIFY(m_files.isValid());
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    // The good and untrusted certificates name the same address; they differ only in whether this
    // process trusts them.
    QVERIFY(makeCertificate("good", "IP:127.0.0.1"));
    QVERIFY(makeCertificate("wronghost", "DNS:wrong.example"));
    QVERIFY(makeCertificate("untrusted", "IP:127.0.0.1"));

    // Trust the good and the wrong-host certificate for this process only; the untrusted
    // one stays unknown. Verification itself stays as the library does it.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Trusting wronghost means its failure can only come from the host name mismatch, not from an
    // unknown issuer.
    for (const QString& name : {QStringLiteral("good"), QStringLiteral("wronghost")}) {
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(filePath(name + ".pem"));
        // Each PEM file must hold exactly one certificate, or the trust set would not be what the
        // cases assume.
        QCOMPARE(certs.size(), 1);
        tls.addCaCertificates(certs);
    }
    QSslConfiguration::setDefaultConfiguration(tls);

    // routes.json must exist before the server starts; an empty object gives no routes.
    setRoutes({});
    // The server's error output goes straight to the test's, while standard output stays readable
    // for the port line.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The three --listen pairs are given in the order good, wronghost, untrusted, which is the
    // order the port line is read in below.
    m_server.start("/usr/bin/python3",
                   {TestSupport::sourcePath("tests/updates/update_server.py"), "--routes",
                    filePath("routes.json"), "--log", filePath("requests.log"), "--listen",
                    filePath("good.pem") + ":" + filePath("good.key"), "--listen",
                    filePath("wronghost.pem") + ":" + filePath("wronghost.key"), "--listen",
                    filePath("untrusted.pem") + ":" + filePath("untrusted.key")});
    QVERIFY(m_server.waitForStarted(10000));
    QByteArray line;
    QElapsedTimer t;
    t.start();
    // Reads in 500 ms slices until a full line has arrived or 15 s have passed.
    while (!line.contains('\n') && t.elapsed() < 15000) {
        m_server.waitForReadyRead(500);
        line += m_server.readAllStandardOutput();
    }
    // The line must read "PORTS <good> <wronghost> <untrusted>"; a word that is no number yields
    // port 0.
    const QList<QByteArray> words = line.trimmed().split(' ');
    QCOMPARE(words.size(), 4);
    QCOMPARE(words.at(0), QByteArray("PORTS"));
    m_goodPort = words.at(1).toUShort();
    m_wrongHostPort = words.at(2).toUShort();
    m_untrustedPort = words.at(3).toUShort();
    // The certificate cases must fail in the handshake, not for want of a listener.
    for (quint16 port : {m_wrongHostPort, m_untrustedPort}) {
        // A plain TCP connect proves a listener is there; the socket closes when the loop body
        // ends.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(probe.waitForConnected(5000));
    }

    {
        // Listening on port 0 picks a free port; the listener closes at the end of the block,
        // leaving that port with nobody behind it.
        QTcpServer probe;  // a port nobody listens on
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_refusedPort = probe.serverPort();
    }
    // Accepts connections and never answers: the TLS handshake stalls.
    QVERIFY(m_silent.listen(QHostAddress::LocalHost));
    // Drains every pending connection on each signal so none is left in the queue.
    connect(&m_silent, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* s = m_silent.nextPendingConnection()) {
            m_held << s;
        }
    });

    // Must be set before any download starts; the value is read by every FileDownloader created
    // afterwards.
    FileDownloader::setStallTimeout(stallTimeoutMs);
}

void UpdatesTest::cleanupTestCase() {
    // Clears the address pointing at the test server and restores the default stall timeout for
    // anything that runs after this case.
    NewFirmwareChecker::UpdateServer::setBaseAddress(QString());
    FileDownloader::setStallTimeout(FileDownloader::defaultStallTimeout);
    if (m_server.state() != QProcess::NotRunning) {
        // Closes the server's standard input and waits up to 3 s; only a server still running
        // after that is killed.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

void UpdatesTest::init() {
    // A fresh working directory per test, so files left by one case cannot satisfy or break the
    // next.
    m_work = std::make_unique<TempWorkDir>();
    QVERIFY(m_work->isValid());
    // Without this, requests from the previous test would appear in requestedPaths and break the
    // ordered comparisons.
    QFile::remove(filePath("requests.log"));
    setRoutes({});
    // Each test starts against the good server; firmwareCheck redirects the checker per case.
    NewFirmwareChecker::UpdateServer::setBaseAddress(base());
    // Installed firmware 1.039, so the announced 1.040 counts as newer while 1.039 and 1.020 do
    // not.
    BundleInfo::setValue("bundle_version", "1.039");
}

void UpdatesTest::cleanup() {
    // Undoes the launcher that outdatedBundleQuestionDownloadsThroughTheDialog installs.
    BundleLoader::setUpdateDialogLauncher(nullptr);
    m_work.reset();
    // Closes and frees the sockets the silent listener accepted during this test.
    qDeleteAll(m_held);
    m_held.clear();
}

QString UpdatesTest::base(const QString& server) const {
    quint16 port = m_goodPort;
    QString host = "127.0.0.1";
    if (server == "untrusted") {
        port = m_untrustedPort;
    } else if (server == "wronghost") {
        port = m_wrongHostPort;
    } else if (server == "refused") {
        port = m_refusedPort;
    } else if (server == "silent") {
        port = m_silent.serverPort();
    }
    // The host is the IP literal, which the good certificate names as IP:127.0.0.1.
    return "https://" + host + ":" + QString::number(port);
}

// Truncate keeps no tail of a longer earlier file; a failed open is recorded as a failure and
// returns from this helper only.
void UpdatesTest::setRoutes(const QJsonObject& routes) {
    QFile f(filePath("routes.json"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(routes).toJson());
}

QJsonObject UpdatesTest::route(const QByteArray& body, int status) {
    // The counter is incremented before use, so the first route of the run writes body1.
    const QString path = filePath(QString("body%1").arg(++m_bodies));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(body);
    }
    return QJsonObject{{"status", status}, {"body_file", path}};
}

QStringList UpdatesTest::requestedPaths(QStringList* agents) const {
    QStringList paths;
    QFile f(m_files.filePath("requests.log"));
    // No log file means the server saw no request, which the refused and certificate cases expect.
    if (!f.open(QIODevice::ReadOnly)) {
        return paths;
    }
    // The log holds one JSON object per line; blank lines are skipped.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // A line that is not JSON yields an empty object and contributes an empty path.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        paths << o.value("path").toString();
        if (agents) {
            *agents << o.value("user_agent").toString();
        }
    }
    return paths;
}

// ---------------------------------------------------------------------------------------------
// The decisions, from information files handed straight to the reader.

void UpdatesTest::decisions_data() {
    // The reader gets the information file directly through on_InfoDownloaded, with no network
    // involved.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("newFirmware");
    QTest::addColumn<bool>("newSoftware");
    QTest::addColumn<QString>("current");  // "<none>" when the key is absent
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("sw");
    QTest::addColumn<QString>("swLink");

    const QString none("<none>");
    // The same file for the first rows, with only the software version filled in through %1.
    const QString full =
        "<updates>\n\t<current_version>1.040</current_version>\n"
        "\t<download_link>https://h/v1.040.vantorel</download_link>\n"
        "\t<download_size>10</download_size>\n\t<build_type>RELEASE</build_type>\n"
        "\t<hardware_version>7</hardware_version>\n"
        "\t<os "
        "name=\"Windows\">\n\t\t<sw_version>%1</sw_version>\n\t\t<sw_link>L</sw_link>\n\t</os>\n"
        "</updates>\n";

    // Firmware 1.040 is above the installed 1.039; software 1.106 is above 1.105, the version
    // softwareCheck shows as installed.
    QTest::newRow("newer firmware, sw 1.106 is newer")
        << full.arg("1.106") << "1.039" << true << true << "1.040"
        << "https://h/v1.040.vantorel"
        << "1.106"
        << "L";
    // Both sides equal what is installed, so neither counts as new.
    QTest::newRow("equal firmware, sw 1.105 is not newer")
        << full.arg("1.105") << "1.040" << false << false << "1.040"
        << "https://h/v1.040.vantorel"
        << "1.105"
        << "L";
    // Installed 1.100 is above 1.040, and 1.10 is not above 1.105; the maps still report the
    // announced values.
    QTest::newRow("installed newer than announced, sw 1.10 is not newer")
        << full.arg("1.10") << "1.100" << false << false << "1.040"
        << "https://h/v1.040.vantorel"
        << "1.10"
        << "L";
    // An empty installed version counts as older than 1.040, and the third component of 1.105.1
    // puts it above 1.105.
    QTest::newRow("nothing installed yet, sw 1.105.1 is newer")
        << full.arg("1.105.1") << "" << true << true << "1.040"
        << "https://h/v1.040.vantorel"
        << "1.105.1"
        << "L";
    // "v2.0" is passed through into the map but is not compared as a version, so no new software
    // is reported.
    QTest::newRow("sw with a leading v is no version")
        << full.arg("v2.0") << "1.039" << true << false << "1.040"
        << "https://h/v1.040.vantorel"
        << "v2.0"
        << "L";
    // Only an os element named Windows yields software keys; the Linux one leaves the software map
    // empty.
    QTest::newRow("os other than Windows contributes nothing")
        << "<updates>\n\t<current_version>1.039</current_version>\n\t<os "
           "name=\"Linux\">\n\t\t<sw_version>9.0</sw_version>"
           "\n\t\t<sw_link>L</sw_link>\n\t</os>\n</updates>"
        << "1.039" << false << false << "1.039" << none << none << none;
    // With no whitespace between the two siblings, the link is not read while the version still is
    // and counts as newer.
    QTest::newRow("sw_link right after sw_version is not taken")
        << "<updates>\n\t<os "
           "name=\"Windows\">\n\t\t<sw_version>1.200</sw_version><sw_link>L</sw_link>\n\t</os>\n"
           "</updates>"
        << "1.039" << false << true << none << none << "1.200" << none;
    // current_version counts as firmware even inside an os element, and 1.050 is newer than 1.039.
    QTest::newRow("firmware key inside os is a firmware value")
        << "<updates>\n\t<os "
           "name=\"Mac\">\n\t\t<current_version>1.050</current_version>\n\t</os>\n</updates>"
        << "1.039" << true << false << "1.050" << none << none << none;
    // The last occurrence wins: 1.030 replaces 1.050 and is older than the installed 1.039.
    QTest::newRow("later element replaces the earlier")
        << "<updates>\n\t<current_version>1.050</current_version>\n\t<current_version>1.030</"
           "current_version>\n"
           "</updates>"
        << "1.039" << false << false << "1.030" << none << none << none;
    // Values before the mismatched closing tag are kept (1.050 and link x); the Windows software
    // block after it is not read.
    QTest::newRow("malformed: read up to the fault")
        << "<updates>\n\t<current_version>1.050</current_version>\n\t<download_link>x</wrong>\n"
           "\t<os name=\"Windows\">\n\t\t<sw_version>2.0</sw_version>\n\t</os>\n</updates>"
        << "1.039" << true << false << "1.050"
        << "x" << none << none;
    // Even an empty body emits infoDownloaded once, with both maps empty.
    QTest::newRow("empty body") << ""
                                << "1.039" << false << false << none << none << none << none;
    QTest::newRow("not xml") << "<html><body>Service unavailable"
                             << "1.039" << false << false << none << none << none << none;
    // CDATA text is taken verbatim, but "<b>2</b>" is no version and so never counts as newer.
    QTest::newRow("announced version is not a version")
        << "<updates><current_version><![CDATA[<b>2</b>]]></current_version></updates>"
        << "1.039" << false << false << "<b>2</b>" << none << none << none;
}

void UpdatesTest::decisions() {
    QFETCH(QString, xml);
    QFETCH(QString, installed);
    QFETCH(bool, newFirmware);
    QFETCH(bool, newSoftware);
    QFETCH(QString, current);
    QFETCH(QString, link);
    QFETCH(QString, sw);
    QFETCH(QString, swLink);

    BundleInfo::setValue("bundle_version", installed);
    NewFirmwareChecker::NewFirmwareChecker checker;
    QSignalSpy spy(&checker, &NewFirmwareChecker::NewFirmwareChecker::infoDownloaded);
    // spy.count() is checked right after the call with no waiting, so the signal must be emitted
    // before on_InfoDownloaded returns.
    checker.on_InfoDownloaded(xml.toUtf8());
    QCOMPARE(spy.count(), 1);
    // The first signal argument carries the firmware values, the second the software values.
    const auto firmware = spy.at(0).at(0).value<QMap<QString, QString>>();
    const auto software = spy.at(0).at(1).value<QMap<QString, QString>>();
    QCOMPARE(firmware.value("current_version", "<none>"), current);
    QCOMPARE(firmware.value("download_link", "<none>"), link);
    QCOMPARE(software.value("sw_version", "<none>"), sw);
    QCOMPARE(software.value("sw_link", "<none>"), swLink);
    QCOMPARE(checker.isNewFirmwareAvailable(), newFirmware);
    QCOMPARE(checker.isNewSoftwareAvailable(), newSoftware);
}

// ---------------------------------------------------------------------------------------------
// The firmware check in its dialog.

void UpdatesTest::firmwareCheck_data() {
    // Names as resolved by base(): the checker's base address points at this server for the case.
    QTest::addColumn<QString>("server");  // good, untrusted, wronghost, refused, silent
    QTest::addColumn<QString>("info");    // information file; empty: no route (404)
    QTest::addColumn<QString>("served");  // bundle:<v>, large:<v>, html, factsonly, factsjunk,
                                          // refusedonly, redirect, stall; empty: 404
    QTest::addColumn<bool>("existing");   // v1.040.vantorel is there before the check
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("paths");  // as the server saw them, in order
    // Otherwise the file must keep existingBytes when it was there, or be absent.
    QTest::addColumn<bool>("saved");         // v1.040.vantorel holds exactly the served bytes
    // How many times newBundle fires; at most one.
    QTest::addColumn<int>("newBundles");

    // Announces 1.040 with a link to the good server's bundle path once expanded.
    const QString newer = infoXml("1.040", "%BASE%" + bundlePath);
    const QString done("Latest Firmware Downloaded!");
    const QString upToDate("Firmware already up-to-date");
    const QString error("Error!");
    const QStringList both{infoPath, bundlePath};
    const QStringList infoOnly{infoPath};
    const QStringList nothing;

    // 1.040 over the installed 1.039: both paths are requested, the bytes are saved, newBundle
    // fires once and one box appears.
    QTest::newRow("newer firmware")
        << "good" << newer << "bundle:1.040" << false << done << "v1.040"
        << QStringList{"New Firmware!"} << both << true << 1;
    // Same outcome for a body larger than the downloader's reserve.
    QTest::newRow("newer firmware larger than the reserve")
        << "good" << newer << "large:1.040" << false << done << "v1.040"
        << QStringList{"New Firmware!"} << both << true << 1;
    // An existing file of that name is replaced by the served bytes.
    QTest::newRow("newer firmware replaces a file of that name")
        << "good" << newer << "bundle:1.040" << true << done << "v1.040"
        << QStringList{"New Firmware!"} << both << true << 1;
    // The label shows the announced text untouched, "v 1.040 ", while the file name uses the
    // trimmed version.
    QTest::newRow("announced version with blanks names the file by the trimmed version")
        << "good" << infoXml(" 1.040 ", "%BASE%" + bundlePath) << "bundle:1.040" << false << done
        << "v 1.040 " << QStringList{"New Firmware!"} << both << true << 1;
    // Not newer than the installed version: only the information file is requested.
    QTest::newRow("equal version: nothing downloaded")
        << "good" << infoXml("1.039", "%BASE%" + bundlePath) << "bundle:1.039" << false << upToDate
        << "v1.039" << QStringList{} << infoOnly << false << 0;
    QTest::newRow("older version on the server")
        << "good" << infoXml("1.020", "%BASE%" + bundlePath) << "bundle:1.020" << false << upToDate
        << "v1.020" << QStringList{} << infoOnly << false << 0;
    // No route means a 404; the latest label stays "-" because nothing was read.
    QTest::newRow("404 on the information file")
        << "good" << QString() << "bundle:1.040" << false << error << "-" << QStringList{"Error!"}
        << infoOnly << false << 0;
    // The existing file must keep its earlier bytes when the bundle is not found.
    QTest::newRow("404 on the bundle") << "good" << newer << QString() << true << error << "v1.040"
                                       << QStringList{"Error!"} << both << false << 0;
    // No connection reaches the server, so its log stays empty.
    QTest::newRow("refused connection") << "refused" << newer << "bundle:1.040" << false << error
                                        << "-" << QStringList{"Error!"} << nothing << false << 0;
    QTest::newRow("untrusted certificate")
        << "untrusted" << newer << "bundle:1.040" << false << error << "-" << QStringList{"Error!"}
        << nothing << false << 0;
    QTest::newRow("certificate for another host name")
        << "wronghost" << newer << "bundle:1.040" << false << error << "-" << QStringList{"Error!"}
        << nothing << false << 0;
    // The silent listener accepts but never answers; the 700 ms stall timeout must end the check
    // well under 8 s.
    QTest::newRow("handshake that never ends")
        << "silent" << newer << "bundle:1.040" << false << error << "-" << QStringList{"Error!"}
        << nothing << false << 0;
    // The route carries stall_after 20; the check must end in Error! within the time limit and
    // keep the earlier file.
    QTest::newRow("bundle transfer that stalls")
        << "good" << newer << "stall" << true << error << "v1.040" << QStringList{"Error!"} << both
        << false << 0;
    // A truncated file yields no version: the label shows just "v" and no download is tried.
    QTest::newRow("malformed information file")
        << "good"
        << "<updates><current_version"
        << "bundle:1.040" << false << upToDate << "v" << QStringList{} << infoOnly << false << 0;
    // A newer version with no link ends in Error! without a second request.
    QTest::newRow("information file without a link")
        << "good" << infoXml("1.040", QString()) << "bundle:1.040" << false << error << "v1.040"
        << QStringList{"Error!"} << infoOnly << false << 0;
    // Only the original path is logged; the redirect target has its own route, so following the
    // redirect would show up in the log.
    QTest::newRow("redirect is not followed")
        << "good" << newer << "redirect" << true << error << "v1.040" << QStringList{"Error!"}
        << both << false << 0;
    // An http link is refused before any request, even though it names a port.
    QTest::newRow("plain http link is not fetched")
        << "good" << infoXml("1.040", "http://127.0.0.1:1" + bundlePath) << "bundle:1.040" << false
        << error << "v1.040" << QStringList{"Error!"} << infoOnly << false << 0;
    // A body without the bundle layout is rejected and the earlier file stays.
    QTest::newRow("body that is no bundle")
        << "good" << newer << "html" << true << error << "v1.040" << QStringList{"Error!"} << both
        << false << 0;
    QTest::newRow("facts of the announced version but no member")
        << "good" << newer << "factsonly" << true << error << "v1.040" << QStringList{"Error!"}
        << both << false << 0;
    // With no earlier file, nothing at all may be left behind.
    QTest::newRow("facts of the announced version, then junk")
        << "good" << newer << "factsjunk" << false << error << "v1.040" << QStringList{"Error!"}
        << both << false << 0;
    // The only member names a path outside the folder, so the bundle has nothing usable.
    QTest::newRow("facts and only a member that is never unpacked")
        << "good" << newer << "refusedonly" << true << error << "v1.040" << QStringList{"Error!"}
        << both << false << 0;
    // The served facts say 1.039 while 1.040 was announced, so the download is rejected.
    QTest::newRow("bundle of another version than announced")
        << "good" << newer << "bundle:1.039" << true << error << "v1.040" << QStringList{"Error!"}
        << both << false << 0;
    // No bundle route is needed: "<b>2</b>" is no version, and the label must show it as plain
    // text.
    QTest::newRow("server text shown as plain text")
        << "good"
        << "<updates><current_version><![CDATA[<b>2</b>]]></current_version></updates>" << QString()
        << false << upToDate << "v<b>2</b>" << QStringList{} << infoOnly << false << 0;
}

void UpdatesTest::firmwareCheck() {
    QFETCH(QString, server);
    QFETCH(QString, info);
    QFETCH(QString, served);
    QFETCH(bool, existing);
    QFETCH(QString, status);
    QFETCH(QString, latest);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, paths);
    QFETCH(bool, saved);
    QFETCH(int, newBundles);

    // Only the checker's address changes; expand() still writes good-server links into the served
    // files.
    NewFirmwareChecker::UpdateServer::setBaseAddress(base(server));
    QJsonObject routes;
    // A null info column leaves the path without a route, which the server answers with 404.
    if (!info.isNull()) {
        routes[infoPath] = route(expand(info).toUtf8());
    }
    QByteArray servedBytes;
    if (served.startsWith("bundle:")) {
        servedBytes = servedBundle(served.mid(7));
    } else if (served.startsWith("large:")) {
        servedBytes = servedBundle(served.mid(6), 12000);
        // Guards the case's purpose: the padded bundle must really exceed the reserve.
        QVERIFY(servedBytes.size() > FileDownloader::reservedBytes);
    } else if (served == "html") {
        servedBytes = "<html><body>Welcome</body></html>\n";
    } else if (served == "factsonly") {
        servedBytes = "...\nVERSION = 1.040\nMIN_SOFTWARE_VERSION_REQUIRED = 1.100\n...\n";
    } else if (served == "factsjunk") {
        // Lines that look a little like members but are none: no six-slash header line.
        servedBytes =
            "...\nVERSION = 1.040\n...\n<html>\n///// master.vx /////\nmaster\n"
            "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
    } else if (served == "refusedonly") {
        // The one member would never be unpacked: its name leads outside the folder.
        servedBytes =
            "...\nVERSION = 1.040\n...\n////// ../master.vx //////\nmaster\n"
            "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n";
    } else if (served == "redirect") {
        // The 302 carries a Location on the good server; the body text is only what the route file
        // holds.
        QJsonObject r = route("moved");
        r["status"] = 302;
        r["headers"] = QJsonObject{{"Location", base() + "/files/elsewhere.vantorel"}};
        routes[bundlePath] = r;
        routes["/files/elsewhere.vantorel"] = route(servedBundle("1.040"));
    } else if (served == "stall") {
        // This route is placed directly, leaving servedBytes empty, so the saved check never
        // expects these bytes.
        QJsonObject r = route(servedBundle("1.040"));
        r["stall_after"] = 20;
        routes[bundlePath] = r;
    }
    // The redirect, stall and empty cases leave servedBytes empty and set no route here; an empty
    // column thus gives a 404 on the bundle.
    if (!servedBytes.isEmpty()) {
        routes[bundlePath] = route(servedBytes);
    }
    setRoutes(routes);
    if (existing) {
        QVERIFY(m_work->writeFile("v1.040.vantorel", existingBytes));
    }

    QWidget window;
    ModalBoxRecorder recorder;
    // One Ok is queued per box the case expects.
    for (int i = 0; i < boxes.size(); ++i) {
        recorder.answer(QMessageBox::Ok);
    }
    // Parented to the window and watched by guard, so the test can see the dialog destroyed after
    // Close.
    auto* dialog = new UpdateCheckerDialog(&window);
    QPointer<UpdateCheckerDialog> guard(dialog);
    int emitted = 0;
    int boxesBeforeNewBundle = -1;
    // Records how many boxes were already seen when newBundle fired, to check their order.
    connect(dialog, &UpdateCheckerDialog::newBundle, this, [&]() {
        ++emitted;
        boxesBeforeNewBundle = recorder.seen().size();
    });

    auto* statusLabel = dialog->findChild<QLabel*>("status");
    auto* latestLabel = dialog->findChild<QLabel*>("latestVersion");
    auto* installedLabel = dialog->findChild<QLabel*>("installedVersion");
    auto* bar = dialog->findChild<QProgressBar*>("progressBar");
    auto* button = dialog->findChild<QPushButton*>("mainButton");
    // The widgets are found by object name; a renamed one fails here rather than later.
    QVERIFY(statusLabel && latestLabel && installedLabel && bar && button);

    QElapsedTimer clock;
    clock.start();
    // The call returns while the check runs, with the dialog shown and modal.
    dialog->checkForFirmware();
    QCOMPARE(dialog->windowTitle(), QString("Firmware Checker"));
    QCOMPARE(installedLabel->text(), QString("v1.039"));
    QCOMPARE(statusLabel->text(), QString("Checking for Firmware Updates..."));
    // A maximum of 0 makes QProgressBar show a busy indicator while nothing is known.
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(button->text(), QString("Cancel"));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());

    const QStringList endStates{"Latest Firmware Downloaded!", "Firmware already up-to-date",
                                "Error!"};
    // Waits up to 15 s for a final status and for every expected box.
    QTRY_VERIFY_WITH_TIMEOUT(
        endStates.contains(statusLabel->text()) && recorder.seen().size() >= boxes.size(), 15000);
    // The short wait lets any late box, signal or request show up before the counts are compared.
    QTest::qWait(100);  // nothing more may follow
    const qint64 took = clock.elapsed();

    QCOMPARE(statusLabel->text(), status);
    // Plain text keeps server-supplied markup, as in the CDATA case, from being rendered.
    QCOMPARE(statusLabel->textFormat(), Qt::PlainText);
    QCOMPARE(latestLabel->text(), latest);
    QCOMPARE(latestLabel->textFormat(), Qt::PlainText);
    QCOMPARE(button->text(), QString("Close"));
    QCOMPARE(bar->maximum(), 100);
    // A finished check fills the bar; an error leaves it at 0.
    QCOMPARE(bar->value(), status == "Error!" ? 0 : 100);

    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QStringList seen;
    // Box text and icon depend on the title: New Firmware! is informational, every other box a
    // warning.
    for (const ModalBoxRecorder::Box& b : recorder.seen()) {
        seen << b.title;
        if (b.title == "New Firmware!") {
            QCOMPARE(b.text, newFirmwareText);
            QCOMPARE(b.icon, QMessageBox::Information);
        } else {
            QCOMPARE(b.text, checkErrorText);
            QCOMPARE(b.icon, QMessageBox::Warning);
        }
    }
    QCOMPARE(seen, boxes);
    QCOMPARE(emitted, newBundles);
    if (newBundles) {
        // 0 means newBundle fired before the New Firmware! box appeared.
        QCOMPARE(boxesBeforeNewBundle, 0);  // the reload comes before the box
    }

    QStringList agents;
    // Paths are compared in order, so a repeated or extra request also fails.
    QCOMPARE(requestedPaths(&agents), paths);
    for (const QString& agent : agents) {
        QCOMPARE(agent, userAgent);
    }

    if (saved) {
        QCOMPARE(m_work->readFile("v1.040.vantorel"), servedBytes);
    } else if (existing) {
        QCOMPARE(m_work->readFile("v1.040.vantorel"), existingBytes);
    } else {
        QVERIFY(!m_work->exists("v1.040.vantorel"));
    }
    // Nothing else is left behind: no partial download, no file of another version.
    QStringList left = QDir::current().entryList(QDir::Files | QDir::Hidden);
    left.removeAll("v1.040.vantorel");
    QCOMPARE(left, QStringList());
    // Timing is only checked where a hang is the failure being guarded against.
    if (server == "silent" || served == "stall") {
        QVERIFY2(took < 8000, qPrintable(QString::number(took)));
    }

    // Closing must destroy the dialog, which the guard turns null for.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
}

// ---------------------------------------------------------------------------------------------
// The software check in its dialog.

void UpdatesTest::softwareCheck_data() {
    // A null info leaves the information file without a route, giving a 404.
    QTest::addColumn<QString>("info");  // empty: no route (404)
    QTest::addColumn<QString>("status");
    QTest::addColumn<Qt::TextFormat>("format");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QStringList>("boxes");

    // The expected rich-text status, still holding %BASE%; softwareCheck expands it before
    // comparing.
    const QString link = "Update available <a href=\"%BASE%" + softwarePage + "\">here</a>!";
    // Only a newer software version gives a rich-text status with a link and an informational box.
    QTest::newRow("1.106 is newer") << infoXml("1.039", "x", "1.106") << link << Qt::RichText
                                    << "v1.106" << QStringList{"New Software Available!"};
    QTest::newRow("1.105 is not newer")
        << infoXml("1.039", "x", "1.105") << "Software already up-to-date" << Qt::PlainText
        << "v1.105" << QStringList{};
    QTest::newRow("1.10 is not newer")
        << infoXml("1.039", "x", "1.10") << "Software already up-to-date" << Qt::PlainText
        << "v1.10" << QStringList{};
    // With no Windows os element the latest label shows just "v".
    QTest::newRow("only another os")
        << "<updates>\n\t<os name=\"Linux\">\n\t\t<sw_version>9.0</sw_version>\n"
           "\t</os>\n</updates>"
        << "Software already up-to-date" << Qt::PlainText << "v" << QStringList{};
    // A 404 gives a warning box and leaves the latest label at "-".
    QTest::newRow("404 on the information file")
        << QString() << "Error!" << Qt::PlainText << "-" << QStringList{"Error!"};
}

void UpdatesTest::softwareCheck() {
    QFETCH(QString, info);
    QFETCH(QString, status);
    QFETCH(Qt::TextFormat, format);
    QFETCH(QString, latest);
    QFETCH(QStringList, boxes);

    QJsonObject routes;
    if (!info.isNull()) {
        routes[infoPath] = route(expand(info).toUtf8());
    }
    setRoutes(routes);

    QWidget window;
    ModalBoxRecorder recorder;
    for (int i = 0; i < boxes.size(); ++i) {
        recorder.answer(QMessageBox::Ok);
    }
    auto* dialog = new UpdateCheckerDialog(&window);
    QPointer<UpdateCheckerDialog> guard(dialog);
    auto* statusLabel = dialog->findChild<QLabel*>("status");
    auto* latestLabel = dialog->findChild<QLabel*>("latestVersion");
    auto* button = dialog->findChild<QPushButton*>("mainButton");
    QVERIFY(statusLabel && latestLabel && button);

    // Software mode retitles the window and the heading and shows the installed software version
    // 1.105.
    dialog->checkForSoftware();
    QCOMPARE(dialog->windowTitle(), QString("Software Updates"));
    QCOMPARE(dialog->findChild<QLabel*>("title")->text(), QString("Software Checker"));
    QCOMPARE(dialog->findChild<QLabel*>("installedVersion")->text(), QString("v1.105"));
    QCOMPARE(statusLabel->text(), QString("Checking for Software Updates..."));

    // Button text "Close" marks the end of the software check; the boxes may lag behind it.
    QTRY_VERIFY_WITH_TIMEOUT(button->text() == "Close" && recorder.seen().size() >= boxes.size(),
                             15000);
    QTest::qWait(100);

    QCOMPARE(statusLabel->text(), expand(status));
    QCOMPARE(statusLabel->textFormat(), format);
    QCOMPARE(latestLabel->text(), latest);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QStringList seen;
    for (const ModalBoxRecorder::Box& b : recorder.seen()) {
        seen << b.title;
        // Error boxes carry a warning icon, all others an informational one.
        QCOMPARE(b.icon, b.title == "Error!" ? QMessageBox::Warning : QMessageBox::Information);
    }
    QCOMPARE(seen, boxes);
    // The download page is only shown, never fetched.
    QCOMPARE(requestedPaths(), QStringList{infoPath});

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
}

// ---------------------------------------------------------------------------------------------

void UpdatesTest::closingDuringDownloadAbandonsIt() {
    // Long enough that only the Cancel click, not the stall timeout, can end the download.
    FileDownloader::setStallTimeout(20000);
    QJsonObject stalled = route(servedBundle("1.040"));
    stalled["stall_after"] = 20;
    setRoutes({{infoPath, route(expand(infoXml("1.040", "%BASE%" + bundlePath)).toUtf8())},
               {bundlePath, stalled}});

    QWidget window;
    ModalBoxRecorder recorder;
    auto* dialog = new UpdateCheckerDialog(&window);
    QPointer<UpdateCheckerDialog> guard(dialog);
    int emitted = 0;
    connect(dialog, &UpdateCheckerDialog::newBundle, this, [&]() { ++emitted; });
    dialog->checkForFirmware();
    auto* statusLabel = dialog->findChild<QLabel*>("status");
    // Both logged requests and the downloading status show the bundle transfer is under way.
    QTRY_VERIFY_WITH_TIMEOUT(
        statusLabel->text() == "Downloading Firmware..." && requestedPaths().size() == 2, 10000);
    auto* button = dialog->findChild<QPushButton*>("mainButton");
    QCOMPARE(button->text(), QString("Cancel"));
    // While a download runs, the main button reads Cancel, and clicking it must destroy the
    // dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    // Gives an abandoned transfer time to emit a late signal or write a file before the checks.
    QTest::qWait(300);
    FileDownloader::setStallTimeout(stallTimeoutMs);

    QCOMPARE(emitted, 0);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().size(), 0);
    // Nothing may be left in the working directory, not even a partial file.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A link standing under the download's name is neither followed nor replaced: the check
// ends in an error and what the link points at stays as it was (or missing).
void UpdatesTest::downloadIsNotWrittenThroughALink_data() {
    // A null array leaves the link's target missing.
    QTest::addColumn<QByteArray>("outside");  // null: the link dangles
    QTest::newRow("link to a bundle outside") << existingBytes;
    QTest::newRow("dangling link") << QByteArray();
}

void UpdatesTest::downloadIsNotWrittenThroughALink() {
    QFETCH(QByteArray, outside);
    setRoutes({{infoPath, route(expand(infoXml("1.040", "%BASE%" + bundlePath)).toUtf8())},
               {bundlePath, route(servedBundle("1.040"))}});
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath("victim.vantorel");
    if (!outside.isNull()) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(outside);
    }
    // Creates a symbolic link under the download's name in the working directory, pointing at the
    // target.
    QVERIFY(QFile::link(target, "v1.040.vantorel"));

    QWidget window;
    ModalBoxRecorder recorder;
    recorder.answer(QMessageBox::Ok);
    auto* dialog = new UpdateCheckerDialog(&window);
    int emitted = 0;
    connect(dialog, &UpdateCheckerDialog::newBundle, this, [&]() { ++emitted; });
    dialog->checkForFirmware();
    auto* statusLabel = dialog->findChild<QLabel*>("status");
    // No answer beyond the one Ok is queued, so exactly one Error! box is expected.
    QTRY_VERIFY_WITH_TIMEOUT(statusLabel->text() == "Error!" && recorder.seen().size() == 1, 15000);

    QCOMPARE(emitted, 0);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().at(0).title, QString("Error!"));
    QCOMPARE(requestedPaths(), (QStringList{infoPath, bundlePath}));
    // The link itself must still be there, not replaced by a regular file.
    QVERIFY(QFileInfo("v1.040.vantorel").isSymLink());
    // The folder outside holds the original target or nothing; the download must not create it.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             outside.isNull() ? QStringList() : QStringList{"victim.vantorel"});
    if (!outside.isNull()) {
        QCOMPARE(TestSupport::readAll(target), outside);
    }
    // Catches a partial file or a copy under another name beside the link.
    const QStringList bundles = QDir::current().entryList(
        {"*.vantorel*", "*.part"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(bundles, QStringList{"v1.040.vantorel"});
    // The dialog was never closed through its button, so the test frees it here.
    delete dialog;
}

void UpdatesTest::managerOpensDialogsOnItsWindow() {
    setRoutes({{infoPath, route(expand(infoXml("1.040", "%BASE%" + bundlePath, "1.105")).toUtf8())},
               {bundlePath, route(servedBundle("1.040"))}});
    QWidget window;
    // The manager is parented to the window and gives its dialogs that window as parent.
    NewFirmwareChecker::NewFirmwareCheckerManager manager(&window);
    QCOMPARE(manager.parent(), &window);
    // The string-based SIGNAL form means the manager itself emits newBundle.
    QSignalSpy newBundle(&manager, SIGNAL(newBundle()));
    ModalBoxRecorder recorder;
    recorder.answer(QMessageBox::Ok);

    manager.on_checkFirmwareButtonPressed();
    auto* dialog = window.findChild<UpdateCheckerDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), &window);
    // The firmware run of this manager produces exactly one box.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.seen().size() == 1, 15000);
    QCOMPARE(recorder.seen().at(0).title, QString("New Firmware!"));
    QCOMPARE(newBundle.count(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton*>("mainButton"), Qt::LeftButton);
    // The first dialog must be gone before the software check, or findChild could return it again.
    QTRY_VERIFY(window.findChild<UpdateCheckerDialog*>() == nullptr);

    // The served software version 1.105 is not newer, so no box appears and newBundle does not
    // fire again.
    manager.onCheckForSoftwareUpdates();
    dialog = window.findChild<UpdateCheckerDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Software Updates"));
    auto* button = dialog->findChild<QPushButton*>("mainButton");
    QTRY_VERIFY_WITH_TIMEOUT(button->text() == "Close", 15000);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(window.findChild<UpdateCheckerDialog*>() == nullptr);
    QCOMPARE(newBundle.count(), 1);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
}

// The start-up question about an out-of-date bundle, answered Yes, runs the real dialog: it
// downloads the newer bundle, the user closes it, and the new search installs that bundle.
void UpdatesTest::outdatedBundleQuestionDownloadsThroughTheDialog() {
    setRoutes({{infoPath, route(expand(infoXml("1.040", "%BASE%" + bundlePath)).toUtf8())},
               {bundlePath, route(servedBundle("1.040"))}});
    // An older bundle sits in the working directory while no version is recorded as installed.
    QVERIFY(m_work->writeFile("v1.005.vantorel", servedBundle("1.005")));
    BundleInfo::setValue("bundle_version", QString());
    // Answering Yes then runs the real firmware dialog instead of a replacement.
    BundleLoader::setUpdateDialogLauncher(&UpdateCheckerDialog::runFirmwareCheck);

    QWidget window;
    ModalBoxRecorder recorder;
    // Answers are used in order: Yes to the outdated question, then Ok to the download's box.
    recorder.answer(QMessageBox::Yes);  // Outdated Bundle
    recorder.answer(QMessageBox::Ok);   // New Firmware!
    int closed = 0;
    QTimer closer;
    closer.setInterval(20);
    // The closer runs from the event loops that load() spins while its boxes and the dialog are
    // open.
    connect(&closer, &QTimer::timeout, this, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<UpdateCheckerDialog*>(w);
            // Clicks only the dialog that is active, modal and finished, so it cannot close it
            // during the download.
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog &&
                dialog->findChild<QLabel*>("status")->text() == "Latest Firmware Downloaded!") {
                ++closed;
                QTest::mouseClick(dialog->findChild<QPushButton*>("mainButton"), Qt::LeftButton);
            }
        }
    });
    closer.start();

    BundleLoader loader(&window);
    // The bundle that the dialog downloaded is expected to be the one load() installs.
    QVERIFY(loader.load());
    closer.stop();

    // Exactly one click: the dialog closed once and did not come back.
    QCOMPARE(closed, 1);
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().size(), 2);
    QCOMPARE(recorder.seen().at(0).title, QString("Outdated Bundle"));
    QCOMPARE(recorder.seen().at(1).title, QString("New Firmware!"));
    // The installed version is now the downloaded 1.040, not the 1.005 that was there before.
    QCOMPARE(BundleInfo::value("bundle_version"), QString("1.040"));
    QCOMPARE(m_work->readFile("master.vx"), QByteArray("master 1.040\n"));
    // The overwrite description member's text ends up in device.txt.
    QCOMPARE(m_work->readFile("device.txt"), QByteArray("overwrite description 1.040\n"));
    // The bundle is fetched exactly once, through the dialog.
    QCOMPARE(requestedPaths(), (QStringList{infoPath, bundlePath}));
}

VANTOREL_TEST_MAIN(UpdatesTest)
#include "test_updates.moc"
