#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "VXGenerator/vxstructs.h"

namespace HParser {

class StructSettings;

// The settings model of one loaded definition (VX) file, plus the tooltips.
//
// A file is read into a new model, which replaces the current one only when the whole file
// is good; a file that breaks the grammar or the rules of the model is refused, the previous
// model stays in use and getLastError() names the file, the line and the fault.
class Generator : public QObject {
    Q_OBJECT
public:
    explicit Generator(QObject* parent = nullptr);
    ~Generator() override;

    void setVXFilePath(const QString& path) { vxFilePath = path; }
    void setTooltipsFilePath(const QString& path) { tooltipsFilePath = path; }
    QString getVXFilePath() const { return vxFilePath; }
    QString getTooltipsFilePath() const { return tooltipsFilePath; }

    // Parses the file at the VX path. False when the path is empty or the file is refused;
    // in both cases the model stays as it was.
    bool parseVXFile();
    bool loadVXFile(const QString& path);
    // parseVXFile(); when it succeeds the tooltip file is read as well (a refused tooltip
    // file keeps the tooltips as they were).
    bool loadVXAndTooltips();
    // The tooltip file's map; empty when the path is empty, the file cannot be opened or the
    // file is refused (see getLastError()).
    QMap<int, QMap<QString, QString>> parseTooltipsFile();
    // The strict file's name for the current version and hardware-version values, or "".
    QString strictVXFileName();
    // The same, from the values that a device image held (setVersionStructsRead): a version or
    // hardware-version struct that the image lacked chooses nothing, whatever its defaults
    // say. This is the file chooseNewVXFile() loads.
    QString strictVXFileNameOfImage();

    StructSettings* getGlobalSettings() const { return current.globalSettings; }
    StructSettings* getGlobalStats() const { return current.globalStats; }
    StructSettings* getProfileStats() const { return current.profileStats; }
    StructSettings* getPageCounter() const { return current.pageCounter; }
    StructSettings* getVersionInfo() const { return current.versionInfo; }
    StructSettings* getHardwareVersion() const { return current.hardwareVersion; }
    StructSettings* getBarcode() const { return current.barcodeStruct; }
    QList<StructSettings*> getChemistrySettings() const { return current.chemistrySettings; }
    QMap<int, QMap<QString, QString>> getTooltips() const { return tooltips; }
    int getProfileStartAddress() const { return current.profileStartAddress; }
    bool isMasterLoaded() const { return current.masterLoaded; }
    bool isGlobalStatsRead() const { return globalStatsRead; }
    void setGlobalStatsRead(bool read) { globalStatsRead = read; }
    // Whether the version and the hardware-version struct hold values read from a device image;
    // both false after every parse until the import sets them.
    void setVersionStructsRead(bool version, bool hardwareVersion) {
        versionRead = version;
        hardwareVersionRead = hardwareVersion;
    }
    bool isVersionRead() const { return versionRead; }
    bool isHardwareVersionRead() const { return hardwareVersionRead; }

    StructSettings* findStructSettings(const QString& descriptiveName) const;
    StructSettings* findDeviceInfoStruct(const QString& descriptiveName) const;
    StructSettings* structSetting(const QString& descriptiveName) const;
    // A fresh definition clone (not set up) of the struct with that name; null when none.
    StructSettings* newChemistrySettings(const QString& descriptiveName) const;
    // 72, 48 or 24 from the "Lithium" "bulk_I" maximum (5, 8, 15); otherwise 0.
    int getHardwareVoltage() const;

    // The report of the last refused definition or tooltip file ("file:line: fault"); empty
    // after a file was read without fault.
    QString getLastError() const { return lastError; }

signals:
    void finished();
    void strictVXFileLoaded();
    void masterVXFileLoaded();
    // A definition or tooltip file was refused; carries the report.
    void vxFileRefused(const QString& report);

public slots:
    void chooseNewVXFile();
    void loadMasterVXFile();

private:
    void refuse(const QString& report);
    // The strict file's name chosen by these structs' "version" values; a null struct chooses
    // nothing.
    static QString strictFileFor(const StructSettings* version, const StructSettings* hardware);

    QString vxFilePath;
    QString tooltipsFilePath;
    VXStructs current;  // the structs of the file in use
    QMap<int, QMap<QString, QString>> tooltips;
    bool globalStatsRead = false;
    bool versionRead = false;
    bool hardwareVersionRead = false;
    QString lastError;
};

}  // namespace HParser
