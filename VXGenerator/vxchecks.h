#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace HParser {

class StructSetting;
class StructSettings;

// Why a definition file is refused: the line (0 for the file as a whole) and the fault.
struct VXRefusal {
    int line = 0;
    QString what;
};

// The rules a struct read from a definition file must keep before the rest of the suite
// may use it. Each gives the first broken rule, or nothing when the struct keeps them all.

// Every formula of every member is a valid expression naming only members of the struct;
// bit-sized members end on byte boundaries; the struct's image fits the profile area.
// lineOf gives each member's line, headerLine the struct header's.
std::optional<VXRefusal> checkStructMembers(StructSettings* s,
                                            const QHash<StructSetting*, int>& lineOf,
                                            int headerLine);

// Every member that profile files and device images carry (all but those keyed "calculated")
// has a key of its own in element-name form: two keys that give the same element name ("max
// temp" and "max_temp") would make one member take the other's value on every read.
std::optional<VXRefusal> checkDistinctKeys(const StructSettings* s,
                                           const QHash<StructSetting*, int>& lineOf);

// The members the rest of the suite looks up by name are there ("type" everywhere, the
// chemistry members, "profile_id" of the profile statistics, "version").
std::optional<VXRefusal> checkRequiredMembers(const StructSettings* s, int headerLine);

}  // namespace HParser
