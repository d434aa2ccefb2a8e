#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class Ui_CommunicationDialog;

namespace UploadDownload {

// The progress dialog of Read Data, Save Data and the settings pane's save: runs the uploader
// steps of its mode in order, shows a busy bar and a status line and reports the outcome.
// Deletes itself when closed; shows itself when constructed.
//
// Both write modes read the profile area first, for the controller's device check (which then
// starts write()), and read it back after the write. A write is done only once the controller
// has found that the charger holds it (writeVerified()); until then the dialog shows no
// success and reports none. A Read Data dialog may be held open after its read
// (holdAfterRead) while the controller checks which charger it read.
//
// Its workers belong to it, so closing it ends a run still going: the uploader is killed
// without the dialog waiting for it, and the port is free again once it has gone. Such a close
// is reported as a failed transfer (settingsWrite(false)), once; a close after the outcome
// reports nothing. A run that hangs is ended by its worker's time limit and reported as a
// failure like any other; its box says that it did not finish in time. A failure once the
// erase has begun shows no box here: the controller says what that means for the charger's
// profiles, in one box of its own.
class CommunicationDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Read = 0, WriteSettings = 1, WriteProfiles = 3 };

    CommunicationDialog(QWidget* parent, int mode);
    ~CommunicationDialog() override;

    // The device path: "\\.\" followed by the port name.
    void setPort(const QString& port);
    // Starts the steps of the mode; false (and nothing done) for an unknown mode.
    bool start();
    // The device check failed: the mismatch look, no box.
    void showMismatch();
    // The read image could not be imported (the controller has said why in its own box): the
    // failed look in place of a success look, no box.
    void showFailure();
    // A read dialog (mode 0) stays open after its read instead of closing itself, until the
    // controller closes it or gives it a look.
    void holdAfterRead() { heldAfterRead = true; }

    // True while an uploader run of this dialog is going.
    bool isRunGoing() const { return runGoing; }
    // True once an erase of the profile area has been started by this dialog and no write has
    // gone through after it: the charger's profiles may be gone.
    bool profilesMayBeErased() const;
    // The image (Intel HEX text) that this dialog's write sends; empty until its erase began.
    QByteArray image() const;
    // True when the failed run was ended because it did not finish in time.
    bool runTimedOut() const;
    // True once the write run has gone through: what failed after it is the read-back.
    bool writeRanThrough() const { return writeRunDone; }
    int getMode() const { return mode; }

    // The box of a failed transfer: what to check, or that the run did not finish in time.
    static void showFailedBox(QWidget* parent, bool timedOut);

signals:
    void settingsRead();
    void settingsWrite(bool ok);

public slots:
    void write();
    void readSuccess();
    // The read failed: its run, or the file it left, which cannot be read. The failure look
    // and box, then settingsWrite(false).
    void readFail();
    void writeSuccess();
    void writeFail();
    // The read-back shows that the charger holds what was written: the success look, then
    // settingsWrite(true).
    void writeVerified();
    // The read-back shows that it does not (or could not be read): a failed write.
    void writeNotVerified();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void read();
    void failed();
    void reportAbortOnce();

    Ui_CommunicationDialog* ui;
    QString port;
    int mode;
    int readsDone = 0;
    bool runGoing = false;
    bool aborted = false;
    bool writeRunDone = false;
    bool written = false;
    bool heldAfterRead = false;
};

}  // namespace UploadDownload
