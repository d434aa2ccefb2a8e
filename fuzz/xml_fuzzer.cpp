// The whole road of an XML profile file: bytes -> parsed elements -> device settings and
// limit-checked profiles in list rows, then the rows written again, which must read back
// with every displayed value as it was written. Runs with the master definitions.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ImportProfiles/importprofilesmain.h"
#include "ImportProfiles/parsedfselement.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "xml_profiles/readfromxml.h"
#include "xml_profiles/writetoxml.h"

namespace {

QApplication* app = nullptr;
HParser::Generator* generator = nullptr;
ImportProfiles::ImportProfilesMain* importer = nullptr;

void checkValues(const HParser::StructSettings* s, const ImportProfiles::ParsedFSElement* e) {
    const QMap<QString, QString> values = e->getValues();
    for (HParser::StructSetting* m : s->getOrderedSettings()) {
        const QString tag = XMLGeneratorParser::toXMLTagName(m->getKey());
        // Exactly: a carriage return too, which the file holds as a character reference.
        if (!values.contains(tag) || values.value(tag) != m->getValueString()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // The definitions beside this source file. A relative source name (a compiler cache may
    // shorten it) is relative to the build folder the target was built in, one of the folders
    // above the target.
    const QString source = QString::fromUtf8(__FILE__);
    QString defs;
    QDir base(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) {
        const QString candidate =
            QFileInfo(base.filePath(source)).absolutePath() + "/../resources/definitions";
        if (QFileInfo::exists(candidate + "/master.vx")) {
            defs = candidate;
            break;
        }
        base.cdUp();
    }
    generator = new HParser::Generator();
    if (!generator->loadVXFile(QDir(defs).filePath("master.vx"))) {
        std::abort();
    }
    importer = new ImportProfiles::ImportProfilesMain(nullptr, generator);
    std::atexit([] {
        delete importer;
        delete generator;
    });
    // Any box (refused profiles) is closed at once.
    auto* closer = new QTimer(app);
    QObject::connect(closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    closer->start(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XMLGeneratorParser::ReadFromXML reader;
    if (!reader.readBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)))) {
        if (!reader.getProfileElements().isEmpty() || reader.getGlobalSettingsElement()) {
            std::abort();  // a refused file leaves nothing behind
        }
        return 0;
    }
    HParser::StructSettings* settings = nullptr;
    if (ImportProfiles::ParsedFSElement* block = reader.getGlobalSettingsElement()) {
        settings = generator->getGlobalSettings();
        importer->applyElementToStruct(block, settings);
    }
    const QList<ProfileSettings*> profiles =
        importer->buildProfileList(reader.getProfileElements(), {}, {});

    QList<ProfileNameListWidget*> items;
    QList<ProfileName*> rows;
    for (ProfileSettings* p : profiles) {
        const bool active =
            HParser::StructSettings::valueText(p->getSettings(), "active") == QLatin1String("true");
        const bool isDefault = HParser::StructSettings::valueText(
                                   p->getSettings(), "defaultprofile") == QLatin1String("true");
        auto* item = new ProfileNameListWidget(p, nullptr, 0);
        item->getProfileName()->setActive(active);
        item->getProfileName()->setDefault(isDefault);
        items.append(item);
        rows.append(item->getProfileName());
    }

    XMLGeneratorParser::WriteToXML writer;
    QString text;
    if (!writer.toText(&text, rows, settings)) {
        std::abort();  // every key of the master definitions gives an element name
    }
    XMLGeneratorParser::ReadFromXML again;
    if (!again.readBytes(text.toUtf8())) {
        std::abort();  // what the suite writes must read again
    }
    const QList<ImportProfiles::ParsedFSElement*> elements = again.getProfileElements();
    if (elements.size() != profiles.size() ||
        (settings != nullptr) != (again.getGlobalSettingsElement() != nullptr)) {
        std::abort();
    }
    for (int i = 0; i < profiles.size(); ++i) {
        checkValues(profiles.at(i)->getSettings(), elements.at(i));
        if (elements.at(i)->getValues().value("name") != profiles.at(i)->getChemistryName()) {
            std::abort();
        }
    }
    if (settings != nullptr) {
        checkValues(settings, again.getGlobalSettingsElement());
    }
    qDeleteAll(items);
    qDeleteAll(profiles);
    return 0;
}
