/*
 * Fetches update information and bundles over HTTPS. UpdateServer builds addresses from the
 * build's host or from an address set at run time. FileDownloader runs one GET at a time:
 * download() drops any earlier reply, and chunks then accumulate in data. A single-shot stall
 * timer, restarted by each chunk or progress report, aborts a silent transfer, and onDoneReading
 * decides between finished(data) and error(). NewFirmwareChecker uses it twice: checkForUpdates
 * fetches and parses the XML into two maps, then downloadFirmware rewires the downloader and
 * fetches the announced bundle, which saveBundle checks before writing it.
 */
#include "firmware/newfirmwarechecker.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include "app/common/safefile.h"
#include "app/common/sharednames.h"
#include "device_link/core/bundleinfo.h"
#include "device_link/core/vantorelbundle.h"
#include "device_link/core/versionstring.h"

#ifndef VANTOREL_UPDATE_HOST
#error "VANTOREL_UPDATE_HOST must be defined by the build"
#endif

namespace NewFirmwareChecker {

namespace {

const char userAgent[] = "Kestrom-Vantorel-Profile-Editor";
const char informationPath[] = "/downloads/latest_bundle_info_new.xml";
const char softwarePagePath[] = "/downloads/?file=VantorelProfileEditor_Windows";

// A function-local static shared by every caller; while it is empty, baseAddress() uses the
// built-in host.
QString& overriddenBaseAddress() {
    static QString address;
    return address;
}

// Shared by every FileDownloader. The timer reads it each time it restarts, so a change applies
// from the next restart of any transfer.
int& stallTimeoutValue() {
    static int value = FileDownloader::defaultStallTimeout;
    return value;
}

}  // namespace

namespace UpdateServer {

QString baseAddress() {
    const QString& overridden = overriddenBaseAddress();
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QStringLiteral("https://") + QStringLiteral(VANTOREL_UPDATE_HOST);
}

void setBaseAddress(const QString& address) {
    overriddenBaseAddress() = address;
}

QString informationAddress() {
    return baseAddress() + QLatin1String(informationPath);
}

QString softwarePageAddress() {
    return baseAddress() + QLatin1String(softwarePagePath);
}

}  // namespace UpdateServer

// ---------------------------------------------------------------------------------------------
// FileDownloader

FileDownloader::FileDownloader(QObject* parent)
    : QObject(parent), manager(new QNetworkAccessManager) {
    request.setRawHeader("User-Agent", userAgent);
    // A redirect is reported as it stands and then treated as a failed download.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    data.reserve(reservedBytes);

    stallTimer.setSingleShot(true);
    connect(&stallTimer, &QTimer::timeout, this, &FileDownloader::onStalled);
    refuseTimer.setSingleShot(true);
    // An interval of 0 makes a refused address report error() on the next pass of the event loop,
    // so download() itself never emits error().
    refuseTimer.setInterval(0);
    connect(&refuseTimer, &QTimer::timeout, this, &FileDownloader::onRefused);
}

FileDownloader::~FileDownloader() {
    // The reply is aborted and scheduled for deletion before the manager that created it is
    // deleted.
    dropReply();
    delete manager;
}

int FileDownloader::stallTimeout() {
    return stallTimeoutValue();
}

void FileDownloader::setStallTimeout(int milliseconds) {
    // Zero or a negative value falls back to 30000 ms.
    stallTimeoutValue() = milliseconds > 0 ? milliseconds : defaultStallTimeout;
}

void FileDownloader::dropReply() {
    stallTimer.stop();
    if (!reply) {
        return;
    }
    QNetworkReply* old = reply;
    reply = nullptr;
    // Disconnecting before abort() keeps any finished or error signal from the abort away from
    // onDoneReading and onError for a transfer that has already been given up.
    disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

void FileDownloader::download(const QString& address) {
    dropReply();
    refuseTimer.stop();
    failed = false;
    data.clear();
    data.reserve(reservedBytes);
    url = address;

    const QUrl target(address, QUrl::TolerantMode);
    request.setUrl(target);
    if (!target.isValid() || target.scheme() != QLatin1String("https") || target.host().isEmpty()) {
        // Only encrypted, verified transfers are made; anything else fails like a network
        // error, reported from the event loop as a real reply would be.
        failed = true;
        refuseTimer.start();
        return;
    }

    reply = manager->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FileDownloader::onDoneReading);
    connect(reply, &QNetworkReply::errorOccurred, this, &FileDownloader::onError);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64) { onDownloadProgress(received); });
    // The stall clock starts when the request is sent, so a server that never answers also fails
    // after stallTimeout() milliseconds.
    stallTimer.start(stallTimeout());
}

void FileDownloader::onReadyRead() {
    if (!reply) {
        return;
    }
    data.append(reply->readAll());
    stallTimer.start(stallTimeout());
}

void FileDownloader::onDoneReading() {
    if (!reply) {
        return;
    }
    stallTimer.stop();
    QNetworkReply* done = reply;
    reply = nullptr;
    // After an abort the reply may already be closed; data is read only from an open reply.
    if (done->isOpen()) {
        data.append(done->readAll());
    }
    if (done->error() != QNetworkReply::NoError) {
        failed = true;
    }
    // Redirects and any other status outside 2xx are failures, never a downloaded body.
    const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status, such as one that was aborted, reads as 0 and fails. For
    // example, 302 and 404 fail, while 204 succeeds with an empty body.
    const int code = status.isValid() ? status.toInt() : 0;
    if (code < 200 || code > 299) {
        failed = true;
    }
    disconnect(done, nullptr, this, nullptr);
    done->deleteLater();
    // For a reply that reaches this point, exactly one of error() and finished() is emitted.
    if (failed) {
        emit error();
    } else {
        emit finished(data);
    }
}

void FileDownloader::onError() {
    // Only records the failure; the report itself is left to onDoneReading.
    failed = true;
}

void FileDownloader::onDownloadProgress(qlonglong received) {
    stallTimer.start(stallTimeout());
    emit downloadProgress(received);
}

void FileDownloader::onStalled() {
    if (!reply) {
        return;
    }
    failed = true;
    // Aborting finishes the reply, which reports the failure through onDoneReading().
    QNetworkReply* stalled = reply;
    stalled->abort();
    // If abort() already ran onDoneReading, reply has been cleared and nothing more happens;
    // otherwise onDoneReading is called here, so the failure is reported once.
    if (reply == stalled) {
        onDoneReading();
    }
}

void FileDownloader::onRefused() {
    emit error();
}

// ---------------------------------------------------------------------------------------------
// NewFirmwareChecker

NewFirmwareChecker::NewFirmwareChecker(QObject* parent)
    : QObject(parent), infoUrl(UpdateServer::informationAddress()) {
    // Registers the map type under the name used in the string-based SIGNAL and SLOT connections,
    // so that queued connections can carry it.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

void NewFirmwareChecker::checkForUpdates() {
    connect(&downloader, SIGNAL(finished(QByteArray)), this, SLOT(on_InfoDownloaded(QByteArray)));
    connect(&downloader, SIGNAL(error()), this, SLOT(on_firmwareInfoDownloadedError()));
    // The results arrive through infoDownloaded or error once the downloader finishes.
    downloader.download(infoUrl);
}

bool NewFirmwareChecker::isNewFirmwareAvailable() {
    // operator[] gives an empty string for a missing key, which is then compared like any other
    // version text.
    const VersionString latest(firmwareInfo[QStringLiteral("current_version")]);
    const VersionString installed(BundleInfo::value(QStringLiteral("bundle_version")));
    return latest.greaterThan(installed);
}

bool NewFirmwareChecker::isNewSoftwareAvailable() {
    // Only a release build ever reports new software.
    if (QString::fromLatin1(SharedLiterals::buildType) != QLatin1String("RELEASE")) {
        return false;
    }
    return VersionString(softwareInfo[QStringLiteral("sw_version")])
        .greaterThan(VersionString(SharedLiterals::softwareVersionNumber()));
}

void NewFirmwareChecker::downloadFirmware() {
    // Removes every connection from the downloader, including the information handlers, so the
    // bundle body is never parsed as update XML.
    disconnect(&downloader, nullptr, nullptr, nullptr);
    connect(&downloader, SIGNAL(finished(QByteArray)), this,
            SLOT(on_firmwareDownloaded(QByteArray)));
    connect(&downloader, SIGNAL(error()), this, SLOT(on_firmwareDownloadedError()));
    downloader.download(firmwareInfo[QStringLiteral("download_link")]);
}

void NewFirmwareChecker::on_InfoDownloaded(QByteArray body) {
    static const QStringList firmwareKeys = {
        QStringLiteral("current_version"), QStringLiteral("download_link"),
        QStringLiteral("download_size"), QStringLiteral("build_type"),
        QStringLiteral("hardware_version")};
    static const QStringList softwareKeys = {QStringLiteral("sw_version"),
                                             QStringLiteral("sw_link")};
    const QString osName = QStringLiteral("Windows");

    // Walks the tokens once. A start element named by a firmware key takes its text as the value,
    // and an "os" element named Windows has its software-key children read in turn. A parse error
    // or the end of input emits whatever was gathered, so a truncated file still yields partial
    // maps.
    QXmlStreamReader xml(body);
    // Gives an empty string when the element has no text, as in an empty download_link element.
    auto tokenText = [&xml]() { return xml.isCharacters() ? xml.text().toString() : QString(); };
    for (;;) {
        if (xml.atEnd() || xml.hasError()) {
            emit infoDownloaded(firmwareInfo, softwareInfo);
            return;
        }
        xml.readNext();
        if (!xml.isStartElement() || xml.name() == QLatin1String("updates")) {
            continue;
        }
        if (firmwareKeys.contains(xml.name().toString())) {
            const QString key = xml.name().toString();
            xml.readNext();
            // The maps are members and are never cleared, so a key seen again overwrites the
            // earlier value.
            firmwareInfo[key] = tokenText();
            xml.readNext();
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("os") &&
            xml.attributes().value(QLatin1String("name")) == osName) {
            // On to the first child element of this "os" element.
            do {
                xml.readNext();
            } while (!xml.atEnd() && !xml.hasError() && !xml.isStartElement() &&
                     !xml.isEndElement());
            // Stops at the first child whose name is not a software key; the outer loop then
            // continues from that token.
            while (!xml.atEnd() && !xml.hasError() &&
                   softwareKeys.contains(xml.name().toString())) {
                const QString key = xml.name().toString();
                xml.readNext();
                softwareInfo[key] = tokenText();
                // The end of the element, the whitespace after it, the next element.
                xml.readNext();
                xml.readNext();
                xml.readNext();
            }
        }
    }
}

void NewFirmwareChecker::on_firmwareInfoDownloadedError() {
    emit error();
}

void NewFirmwareChecker::on_firmwareDownloadedError() {
    emit error();
}

void NewFirmwareChecker::on_firmwareDownloaded(QByteArray body) {
    if (saveBundle(body)) {
        emit firmwareDownloaded();
    } else {
        emit error();
    }
}

// Only a body that reads as a bundle by the bundle reader's own rule (facts announcing the
// expected version and at least one member it would unpack) replaces "v<version>.vantorel",
// written to a temporary file first; any other outcome leaves an existing bundle as it was.
bool NewFirmwareChecker::saveBundle(const QByteArray& body) {
    // The version is trimmed first, so surrounding whitespace in the information file never
    // reaches the file name.
    const VersionString version(firmwareInfo[QStringLiteral("current_version")].trimmed());
    if (!version.isValid()) {
        return false;
    }
    const VantorelBundle::Contents received = VantorelBundle::inspect(body);
    const VersionString announced(received.facts.value(SharedNames::bundleVersionKey));
    // Example: information announcing 1.4 with a bundle whose facts say 1.3 is rejected, and so is
    // a 1.4 bundle without members.
    if (!announced.isValid() || !announced.equalTo(version) || received.members.isEmpty()) {
        return false;
    }
    const QString target = QDir::current().absoluteFilePath(
        QStringLiteral("v") + version.toString() + QStringLiteral(".vantorel"));
    // The file name is built from the announced version, e.g. "v1.4.vantorel" in the working
    // directory.
    return SafeFile::writeFile(target, body).ok;
}

}  // namespace NewFirmwareChecker
