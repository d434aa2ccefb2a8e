/*
 * Three checks run on a struct that has been read from a definition file, and each returns the
 * first refusal it meets (a line and a reason) or nothing. checkStructMembers binds every formula
 * to the struct's own members. It then walks the members in file order, adding up bit runs and
 * byte sizes, and turns the total into an image size that is checked against maxImageBytes.
 * checkDistinctKeys makes sure that no two members carried in files map to the same element name.
 * checkRequiredMembers looks up the member names that each struct type must have.
 */
#include "VXGenerator/vxchecks.h"

#include <QStringList>

#include "VXGenerator/ctypes.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"

namespace HParser {

namespace {

// The largest image a struct can be part of.
constexpr int maxImageBytes = 2048;

// The index follows the order of StructSetting::getFormulas(), so a refusal names the column the
// formula was read from.
const char* formulaColumn(int index) {
    static const char* const names[] = {"minimum",  "maximum", "scale",
                                        "decimals", "default", "order"};
    return index >= 0 && index < 6 ? names[index] : "formula";
}

std::optional<VXRefusal> refusal(int line, const QString& what) {
    return VXRefusal{line, what};
}

}  // namespace

// Formulas that build and name only members of the struct; bit runs that end on a byte
// boundary; an image size the profile area can hold.
std::optional<VXRefusal> checkStructMembers(StructSettings* s,
                                            const QHash<StructSetting*, int>& lineOf,
                                            int headerLine) {
    const QList<StructSetting*> members = s->getSettings();
    for (StructSetting* m : members) {
        const QList<Formula*> formulas = m->getFormulas();
        for (int k = 0; k < formulas.size(); ++k) {
            Formula* f = formulas.at(k);
            // Binding is done against this struct's members only. A formula whose text did not
            // parse has no root afterwards. Only num members have formulas, so the other kinds
            // pass this loop.
            f->bind(members);
            if (!f->getRoot()) {
                return refusal(lineOf.value(m), QStringLiteral("the %1 formula \"%2\" of \"%3\" "
                                                               "is not a valid expression")
                                                    .arg(QLatin1String(formulaColumn(k)),
                                                         f->getFormulaText(), m->getName()));
            }
            const QStringList unbound = f->getUnboundNames();
            if (!unbound.isEmpty()) {
                // Only the first unbound name is reported.
                return refusal(lineOf.value(m),
                               QStringLiteral("the %1 formula \"%2\" of \"%3\" names \"%4\", "
                                              "which struct \"%5\" has no member of")
                                   .arg(QLatin1String(formulaColumn(k)), f->getFormulaText(),
                                        m->getName(), unbound.first(), s->getDescriptiveName()));
            }
        }
    }

    // Bit-sized members are packed from bit 0 upward; a byte-sized member, and the end of the
    // struct, must find the run ending on a byte boundary. Members keyed "calculated" are not
    // in the image.
    qint64 runBits = 0;
    // runBits counts the current run of bit-sized members that are not calculated, while allBits
    // counts every bit-sized member. A size that is not a number adds 0 bits. Example: members of
    // 3 and 5 bits followed by a uint16 make a run of 8, so the run passes and is reset.
    qint64 allBits = 0;
    qint64 bytes = 0;
    StructSetting* lastBitMember = nullptr;
    for (StructSetting* m : members) {
        const bool calculated = m->getKey() == QLatin1String("calculated");
        if (m->getSize() != QLatin1String("auto")) {
            const int bits = m->getSize().toInt();
            allBits += bits;
            if (!calculated) {
                runBits += bits;
                lastBitMember = m;
            }
            continue;
        }
        // An array counts as its length in bytes whatever its C type is. A calculated byte-sized
        // member still adds its bytes, but it does not check or reset the run.
        if (m->getIsArray()) {
            bytes += m->getArrayLength();
        } else {
            bytes += cTypeBytes(m->getCType());
        }
        // With a 3-bit member right before a uint16, the run holds 3 bits and the struct is
        // refused at the uint16's line.
        if (!calculated && runBits % 8 != 0) {
            return refusal(lineOf.value(m),
                           QStringLiteral("the bit-sized members before \"%1\" hold %2 bits, "
                                          "which do not end on a byte boundary")
                               .arg(m->getName())
                               .arg(runBits));
        }
        if (!calculated) {
            runBits = 0;
        }
    }
    // A run that is not a multiple of 8 holds at least one member with a nonzero size, so
    // lastBitMember is set here.
    if (runBits % 8 != 0) {
        return refusal(lineOf.value(lastBitMember),
                       QStringLiteral("the bit-sized members at the end of the struct hold %1 "
                                      "bits, which do not end on a byte boundary")
                           .arg(runBits));
    }
    // Calculated bit members count here but not in the runs, so a struct can pass every run check
    // and still fail this one.
    if (allBits % 8 != 0) {
        return refusal(headerLine, QStringLiteral("the bit-sized members of the struct hold %1 "
                                                  "bits in all, not a whole number of bytes")
                                       .arg(allBits));
    }
    const qint64 total = allBits / 8 + bytes;
    // Four bytes are counted for each started group of three. For example, 10 bytes give (10 + 2)
    // / 3 * 4 = 16, and a struct with 0 bytes gives 0 and is refused below.
    const qint64 flashSize = (total + 2) / 3 * 4;
    if (flashSize == 0) {
        return refusal(
            headerLine,
            QStringLiteral("the struct \"%1\" has a size of 0 bytes").arg(s->getDescriptiveName()));
    }
    // The largest total that fits is 1536 bytes, which needs exactly 2048. A total of 1537 needs
    // 2052 and is refused.
    if (flashSize > maxImageBytes) {
        return refusal(headerLine, QStringLiteral("the struct \"%1\" needs %2 bytes, more than the "
                                                  "%3 bytes of the profile area")
                                       .arg(s->getDescriptiveName())
                                       .arg(flashSize)
                                       .arg(maxImageBytes));
    }
    return std::nullopt;
}

// One element name per member that files carry.
std::optional<VXRefusal> checkDistinctKeys(const StructSettings* s,
                                           const QHash<StructSetting*, int>& lineOf) {
    QHash<QString, StructSetting*> byTag;
    for (StructSetting* m : s->getSettings()) {
        if (m->getKey() == QLatin1String("calculated")) {
            continue;
        }
        // Different keys can map to the same element name. The first member in file order keeps
        // the name, and the later one is refused with both lines given.
        const QString tag = XMLGeneratorParser::toXMLTagName(m->getKey());
        StructSetting* earlier = byTag.value(tag);
        if (earlier == nullptr) {
            byTag.insert(tag, m);
            continue;
        }
        return refusal(
            lineOf.value(m),
            QStringLiteral("the key \"%1\" of \"%2\" gives the element name \"%3\", "
                           "as the key \"%4\" of \"%5\" (line %6) does: files of "
                           "struct \"%7\" could not tell the two apart")
                .arg(m->getKey(), m->getName(), tag, earlier->getKey(), earlier->getName(),
                     QString::number(lineOf.value(earlier)), s->getDescriptiveName()));
    }
    return std::nullopt;
}

// Members the rest of the suite looks up by name.
std::optional<VXRefusal> checkRequiredMembers(const StructSettings* s, int headerLine) {
    // Every struct needs "type". The other names depend on the struct type, and for chemistry also
    // on the descriptive name. Lookups are case-sensitive, and the first missing name in this list
    // is the one reported.
    QStringList names = {QStringLiteral("type")};
    const QString kind = s->getStructType();
    const QString descriptive = s->getDescriptiveName();
    if (kind == QLatin1String("chemistry")) {
        names << QStringLiteral("profile_id") << QStringLiteral("active")
              << QStringLiteral("defaultprofile") << QStringLiteral("modifiable")
              << QStringLiteral("scheduled_for_deletion") << QStringLiteral("title")
              << QStringLiteral("description") << QStringLiteral("bulk_I");
        // A chemistry struct with any other descriptive name needs only the names listed above.
        if (descriptive == QLatin1String("Lead") || descriptive == QLatin1String("Lithium")) {
            names << QStringLiteral("full_V");
        } else if (descriptive == QLatin1String("Nickel")) {
            names << QStringLiteral("nominal_full_V") << QStringLiteral("max_V")
                  << QStringLiteral("external_thermistor");
        }
    } else if (kind == QLatin1String("profile_stats")) {
        names << QStringLiteral("profile_id");
    } else if (kind == QLatin1String("version") || kind == QLatin1String("hw_version")) {
        names << QStringLiteral("version");
    }
    for (const QString& n : names) {
        if (!s->getSetting(n)) {
            return refusal(
                headerLine,
                QStringLiteral("the struct \"%1\" has no member \"%2\"").arg(descriptive, n));
        }
    }
    return std::nullopt;
}

}  // namespace HParser
