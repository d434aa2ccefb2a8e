#pragma once

#include <QList>

namespace HParser {

class StructSettings;

// The structs of one definition (VX) file that the rest of the suite looks up by role, and
// what the file says about the profile area.
struct VXStructs {
    StructSettings* globalSettings = nullptr;
    StructSettings* globalStats = nullptr;
    StructSettings* profileStats = nullptr;
    StructSettings* pageCounter = nullptr;
    StructSettings* versionInfo = nullptr;
    StructSettings* hardwareVersion = nullptr;
    StructSettings* barcodeStruct = nullptr;
    QList<StructSettings*> chemistrySettings;
    int profileStartAddress = 0;
    bool masterLoaded = false;
};

}  // namespace HParser
