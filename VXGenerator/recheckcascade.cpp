/*
 * Finds or makes the cascade record of an owner and gates each re-check. The count of re-checks is
 * reset only when none is running, so a whole cascade shares one budget, while depth counts
 * nesting.
 */
#include "VXGenerator/recheckcascade.h"

namespace HParser {

RecheckCascade* RecheckCascade::of(QObject* owner) {
    auto* found = owner->findChild<RecheckCascade*>(QString(), Qt::FindDirectChildrenOnly);
    return found ? found : new RecheckCascade(owner);
}

bool RecheckCascade::begin(int maxDepth, int maxRechecks) {
    if (depth == 0) {
        rechecks = 0;
    }
    if (depth >= maxDepth || rechecks >= maxRechecks) {
        hit = true;
        return false;
    }
    ++rechecks;
    ++depth;
    return true;
}

}  // namespace HParser
