#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "ImportProfiles/parsedfselement.h"

class ProfileSettings;
class QWidget;

namespace HParser {
class Generator;
class StructSettings;
}  // namespace HParser

namespace ImportProfiles {

// Turns parsed elements into the settings model: sorts the elements of a device image into
// the generator's single structs and into per-profile lists, and builds numbered,
// limit-checked profiles with their statistics.
//
// Ownership: the elements handed to importFSElements() belong to this object from then on
// and stay valid until the next clearElements() (or its destruction). Elements handed to
// buildProfileList() and importProfiles() stay with the caller. Profiles emitted by either
// signal belong to the receiver.
class ImportProfilesMain : public QObject {
    Q_OBJECT
public:
    ImportProfilesMain(QWidget* parentWidget, HParser::Generator* generator,
                       QObject* parent = nullptr);
    ~ImportProfilesMain() override;

    // Empties the two element lists and releases every element taken by importFSElements().
    void clearElements();
    // Applies the single structs and collects the chemistry and statistics elements; tells the
    // generator which of the version and hardware-version structs the list held.
    // Throws the integer 3 when the list holds no usable page counter.
    void importFSElements(QList<ParsedFSElement*> elements);
    QList<ParsedFSElement*> getProfileElements() const { return profileElements; }
    QList<ParsedFSElement*> getStatsElements() const { return statsElements; }

    // Resets the target to its defaults, then sets every member whose key the element holds.
    // -1 when the element is null, else 0.
    int applyElementToStruct(ParsedFSElement* element, HParser::StructSettings* target);
    // New profiles (owned by the caller) from chemistry and statistics elements; profiles
    // outside the current limits are refused and named in one box.
    QList<ProfileSettings*> buildProfileList(QList<ParsedFSElement*> profileElements,
                                             QList<ParsedFSElement*> statsElements,
                                             QList<int> usedIds);
    // The profiles an import offers to the list: buildProfileList without the profiles
    // scheduled for deletion. Owned by the caller until offered.
    QList<ProfileSettings*> importableProfiles(QList<ParsedFSElement*> profileElements,
                                               QList<ParsedFSElement*> statsElements,
                                               QList<int> usedIds);
    // profileReadyForImport for each profile, in order, with its active and default marks.
    void offerProfiles(const QList<ProfileSettings*>& profiles);
    // importableProfiles, then offerProfiles.
    void importProfiles(QList<ParsedFSElement*> profileElements,
                        QList<ParsedFSElement*> statsElements, QList<int> usedIds);

    // True when every displayed advanced member of s holds its default.
    static bool advancedAtDefaults(const HParser::StructSettings* s);

signals:
    void profileReadyForImport(ProfileSettings* profile, bool active, bool isDefault);
    void profilesLastImported(QList<ProfileSettings*> profiles);

public slots:
    void sendProfilesToUploader();

private:
    static void collect(QList<ParsedFSElement*>& list, QMap<int, int>& positions,
                        ParsedFSElement* element);

    QWidget* parentWidget;
    HParser::Generator* generator;
    QList<ParsedFSElement*> profileElements;
    QList<ParsedFSElement*> statsElements;
    // Every element taken by importFSElements() since the last clearElements().
    QList<ParsedFSElement*> ownedElements;
};

}  // namespace ImportProfiles
