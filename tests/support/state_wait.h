#pragma once
// How long a test waits for a state before it calls it missing. A wait that holds returns as soon as it does, so
// the limit only decides how long a loaded machine may take (Qt's own 5 s was exceeded by the first window of a
// test program while every core was busy). Included by the fixtures and the screen harness, so QTRY_* use it too.
#include <QTest>

inline constexpr int stateWaitMs = 20000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, stateWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, stateWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, stateWaitMs)
