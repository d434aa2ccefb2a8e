#pragma once

#include <QDialog>
#include <QString>

class QFile;
class Ui_ConfigFile;

// The one user setting of the suite, whether it checks for updates automatically at
// start-up, kept in "config.txt" in the working directory, and the small dialog in which the
// user makes that choice.
//
// Until a setting line was read or a choice was written, automatic updates are off: nothing
// is fetched from the network before the user has said so.
class ConfigFile : public QDialog {
    Q_OBJECT
public:
    explicit ConfigFile(QWidget* parent = nullptr);
    ~ConfigFile() override;

    bool automaticUpdates() const { return automaticUpdatesOn; }

    // Points file at a new file object for "config.txt" and opens it in text mode: 0
    // read-write, 1 read-only, 2 write-only. Any other mode opens nothing and gives false.
    bool openConfigFile(int mode);
    // Reads the file and emits parsed(); when it cannot be opened, shows the dialog for the
    // first choice, whose "Done" writes the file.
    void readConfigFile();
    // Applies the reading rules to the open file, then emits parsed().
    void parseConfigFile();
    // Writes the dialog's choice; on success emits parsed() and closes the dialog. The file is
    // replaced in one step, so a failed write leaves the previous file as it was. Returns
    // whether the file was written.
    bool writeConfigFile();

    // The exact text written for a setting.
    static QString fileText(bool automaticUpdatesOn);

signals:
    void parsed();

public slots:
    void writeFile();
    void editFile();
    void rewriteFile();

private:
    void showDialog(const char* doneSlot);
    void fitText();
    void showWriteFailure(const QString& title, const QString& text);

    Ui_ConfigFile* ui;
    QFile* file = nullptr;
    bool automaticUpdatesOn = false;
};
