#pragma once

#include <QtGlobal>

// A check that stays in every build type (unlike Q_ASSERT, which vanishes when QT_NO_DEBUG is
// defined). A failed check ends the process through Qt's fatal-message handling with the
// condition as written and the source path given by the caller.
//
//   VANTOREL_FATAL_CHECK(size % 4 == 0, "HEXGeneratorParser/hexutility");
#define VANTOREL_FATAL_CHECK(condition, source)                                         \
    do {                                                                                \
        if (!(condition)) {                                                             \
            qFatal("ASSERT: \"%s\" in file %s, line %d", #condition, source, __LINE__); \
        }                                                                               \
    } while (false)
