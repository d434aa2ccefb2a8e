/*
 * Builds struct settings from member text lines for tests, and captures standard output at the
 * file-descriptor level. makeStruct parses lines, such as those numLine produces, into
 * StructSetting objects, then sets the display order and the defaults. StdoutCapture redirects
 * descriptor 1 into a temporary file from construction until text() or destruction.
 */
#pragma once

#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

namespace VxTest {

// A set-up struct made from member lines (no parent; the caller owns it).
inline HParser::StructSettings* makeStruct(const QStringList& lines,
                                           const QString& name = QStringLiteral("Test"),
                                           const QString& kind = QStringLiteral("chemistry")) {
    auto* s = new HParser::StructSettings();
    s->setDescriptiveName(name);
    s->setStructType(kind);
    QList<HParser::StructSetting*> members;
    for (const QString& line : lines) {
        // The StructSetting constructor parses each line; no parent is given, so the list handed
        // on below holds the only pointers to the members.
        members.append(new HParser::StructSetting(line, nullptr));
    }
    s->setSettings(members);
    // The display order is built from the full member list, and defaults are reset only once both
    // the settings and the order are in place.
    s->setOrderedSettings(HParser::StructSettings::buildDisplayOrder(members));
    s->resetToDefaults();
    return s;
}

// A num member line with the given limits and the usual columns.
inline QString numLine(const QString& type, const QString& name, const QString& min,
                       const QString& max, const QString& scale, const QString& decimals,
                       const QString& def, const QString& order = QStringLiteral("0"),
                       const QString& basic = QStringLiteral("basic")) {
    // The multi-argument arg() fills %1 to %9 in one pass, so the name put into %2 three times is
    // not itself rescanned for placeholders.
    return QStringLiteral(
               "%1 %2; // num, auto, %3, %4, *%5, %6, \"%2 shown\", \"\", \"%2\", %7, "
               "%8, %9")
        .arg(type, name, min, max, scale, decimals, def, order, basic);
}

// Collects what the code under test writes to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() {
        // Flushing first keeps output that was buffered before the capture out of the file.
        std::fflush(stdout);
        m_file.open();
        // The original descriptor is kept so that restore() can put it back on stdout.
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    ~StdoutCapture() { restore(); }
    QByteArray text() {
        // Restoring flushes what is still buffered into the file before it is read; setting
        // m_saved to -1 makes the destructor's later call do nothing.
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, fileno(stdout));
            close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace VxTest
