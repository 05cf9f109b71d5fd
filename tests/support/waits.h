#pragma once
// How long a test waits for a condition that it expects to come true: as long as an instrumented
// build on a machine running many tests and builds at once may need. A wait ends as soon as its
// condition holds, so a passing test never spends it; only a failing one does.
//
// Every test starts from this header (tests/CMakeLists.txt makes it part of each test's first
// include), so that a QTRY_ without a timeout of its own waits this long instead of Qt Test's five
// seconds, which a slow, busy machine outlasts. A wait for something that must not come (a
// request that is not sent, a view that stays closed) is no QTRY_: it is checked after the events
// that could bring it have run.

#include <QTest>

// In milliseconds, as Qt Test counts them.
inline constexpr int testWait = 30000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testWait)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, testWait)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testWait)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, testWait)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, testWait)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, testWait)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, testWait)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, testWait)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, testWait)
