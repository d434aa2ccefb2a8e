#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace NewFirmwareChecker {

// Where the update server lives. The base address (scheme and host) comes from the build
// setting VANTOREL_UPDATE_HOST; tests point the checker at a server of their own with
// setBaseAddress(). Nothing here is read from the environment.
namespace UpdateServer {
// "https://" + the configured host, or the address given to setBaseAddress().
QString baseAddress();
// Replaces the base address (scheme, host and optional port, no trailing slash); an empty
// text restores the built-in one.
void setBaseAddress(const QString& address);
// base address + "/downloads/latest_bundle_info_new.xml"
QString informationAddress();
// base address + "/downloads/?file=VantorelProfileEditor_Windows"
QString softwarePageAddress();
}  // namespace UpdateServer

// One HTTP GET at a time, collected in memory. Only "https" addresses are fetched,
// redirects are not followed and count as failures, as does any status outside 2xx and a
// transfer that receives nothing for stallTimeout() milliseconds.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    void download(const QString& address);

    // Milliseconds without any received byte after which a transfer is abandoned as failed.
    static int stallTimeout();
    static void setStallTimeout(int milliseconds);
    static constexpr int defaultStallTimeout = 30000;
    static constexpr int reservedBytes = 262144;

public slots:
    void onReadyRead();
    void onDoneReading();
    void onError();
    void onDownloadProgress(qlonglong received);

signals:
    void finished(QByteArray data);
    void error();
    void downloadProgress(qlonglong received);

private slots:
    void onStalled();
    void onRefused();

private:
    void dropReply();

    QString url;
    QNetworkRequest request;
    QNetworkAccessManager* manager;
    QNetworkReply* reply = nullptr;
    bool failed = false;
    QByteArray data;
    QTimer stallTimer;
    QTimer refuseTimer;
};

// Fetches the update information, compares the announced versions with the installed bundle
// and the suite itself, and downloads and stores a newer bundle.
class NewFirmwareChecker : public QObject {
    Q_OBJECT
public:
    explicit NewFirmwareChecker(QObject* parent = nullptr);

    void checkForUpdates();
    bool isNewFirmwareAvailable();
    bool isNewSoftwareAvailable();
    void downloadFirmware();

public slots:
    void on_InfoDownloaded(QByteArray body);
    void on_firmwareInfoDownloadedError();
    void on_firmwareDownloadedError();
    void on_firmwareDownloaded(QByteArray body);

signals:
    void error();
    void infoDownloaded(QMap<QString, QString> firmwareInfo, QMap<QString, QString> softwareInfo);
    void firmwareDownloaded();

private:
    bool saveBundle(const QByteArray& body);

    FileDownloader downloader;
    QMap<QString, QString> firmwareInfo;
    QMap<QString, QString> softwareInfo;
    QString infoUrl;
};

}  // namespace NewFirmwareChecker
