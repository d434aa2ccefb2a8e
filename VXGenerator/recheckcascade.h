#pragma once

#include <QObject>

namespace HParser {

// The re-checks one value change sets off inside one struct: a member's change re-checks,
// through synchronous signals, every member whose formulas use it, and so on. The struct the
// members belong to owns this record (as a child object); a member without a struct keeps
// its own.
class RecheckCascade : public QObject {
    Q_OBJECT
public:
    // The record owned by owner, made on first use.
    static RecheckCascade* of(QObject* owner);

    // Starts one re-check; false (and the limit marked as hit) when the cascade is already
    // as deep or as long as StructSetting allows. Every true is followed by finish().
    bool begin(int maxDepth, int maxRechecks);
    void finish() { --depth; }

    // Whether a re-check was skipped since the record was made or last cleared.
    bool limitHit() const { return hit; }
    void clearLimitHit() { hit = false; }

private:
    explicit RecheckCascade(QObject* owner) : QObject(owner) {}

    int depth = 0;     // re-checks running now, one inside the other
    int rechecks = 0;  // re-checks since the change that started the cascade
    bool hit = false;
};

}  // namespace HParser
