#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class Ui_NewFirmwareCheckerDialog;

namespace NewFirmwareChecker {

class NewFirmwareChecker;

// The window of an update check started by the user: shows the installed and the latest
// version and the progress of the check, and downloads a newer bundle without asking.
class UpdateCheckerDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateCheckerDialog(QWidget* parent = nullptr);
    ~UpdateCheckerDialog() override;

    void checkForFirmware();
    void checkForSoftware();

    // Opens a dialog on parent, starts its firmware check and runs it modally until the
    // user closes it. Meant as the bundle loader's update dialog launcher.
    static void runFirmwareCheck(QWidget* parent);

public slots:
    void onFirmwareInfoDownloaded(QMap<QString, QString> firmwareInfo);
    void onSoftwareInfoDownloaded(QMap<QString, QString> firmwareInfo,
                                  QMap<QString, QString> softwareInfo);
    void onFirmwareDownloaded();
    void onError();
    void onMainButtonPressed();

signals:
    void newBundle();

private:
    void showStatus(const QString& text);
    void setBusy();
    void setFinished(int value);

    Ui_NewFirmwareCheckerDialog* form;
    NewFirmwareChecker* checker = nullptr;
};

}  // namespace NewFirmwareChecker
