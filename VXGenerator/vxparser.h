#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "VXGenerator/vxlines.h"
#include "VXGenerator/vxstructs.h"

namespace HParser {

class StructSettings;

// The model read from one definition file; owns its structs until they are handed on.
struct VXModel : VXStructs {
    std::vector<std::unique_ptr<StructSettings>> all;
};

// Reads the lines of one definition (VX) file into a model: the defines, then every struct
// (header, member lines, closing line), each checked (see vxchecks.h) and set up with its
// defaults; last the structs every file must have.
class VXParser {
public:
    explicit VXParser(const QString& fileName) : file(fileName) {}

    // Fills the model; false with the report ("file:line: fault") in error when the file is
    // refused.
    bool parse(const QList<VXLine>& lines, VXModel* model);
    QString error;

private:
    bool refuse(int line, const QString& what) {
        error = line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what)
                         : QStringLiteral("%1: %2").arg(file, what);
        return false;
    }
    bool readStruct(const QList<VXLine>& lines, int headerIndex, int endIndex, VXModel* model);

    QString file;
};

}  // namespace HParser
