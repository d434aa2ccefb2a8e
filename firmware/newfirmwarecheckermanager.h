#pragma once

#include <QObject>

class QWidget;

namespace NewFirmwareChecker {

// The main window's entry point for the two update checks of its menu.
class NewFirmwareCheckerManager : public QObject {
    Q_OBJECT
public:
    explicit NewFirmwareCheckerManager(QWidget* parent);

public slots:
    void on_checkFirmwareButtonPressed();
    void onCheckForSoftwareUpdates();

signals:
    void newBundle();

private:
    QWidget* parentWidget() const;
};

}  // namespace NewFirmwareChecker
