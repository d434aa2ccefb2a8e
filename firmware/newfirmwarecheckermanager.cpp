/*
 * Opens a new update-check dialog on the parent widget for each menu request. Only the firmware
 * check passes the dialog's newBundle() on as this object's own signal; the software check
 * connects nothing.
 */
#include "firmware/newfirmwarecheckermanager.h"

#include <QWidget>

#include "firmware/newfirmwarecheckerdialog.h"

namespace NewFirmwareChecker {

NewFirmwareCheckerManager::NewFirmwareCheckerManager(QWidget* parent) : QObject(parent) {}

QWidget* NewFirmwareCheckerManager::parentWidget() const {
    return qobject_cast<QWidget*>(parent());
}

void NewFirmwareCheckerManager::on_checkFirmwareButtonPressed() {
    auto* dialog = new UpdateCheckerDialog(parentWidget());
    connect(dialog, SIGNAL(newBundle()), this, SIGNAL(newBundle()));
    dialog->checkForFirmware();
}

void NewFirmwareCheckerManager::onCheckForSoftwareUpdates() {
    auto* dialog = new UpdateCheckerDialog(parentWidget());
    dialog->checkForSoftware();
}

}  // namespace NewFirmwareChecker
