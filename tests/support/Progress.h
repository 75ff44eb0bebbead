#pragma once

#include "Patience.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Waits until `done` holds, for as long as the work that leads there goes on: `progress` is a
// figure of that work (requests answered, calls made) that changes while it goes on. On a
// machine busy with other work a long run may take many times the patience; the wait gives up
// only once the figure has stood still for the whole patience.
inline bool WaitWhileProgressing(const std::function<bool()>& done, const std::function<qint64()>& progress,
                                 int patienceMs = kPatienceMs)
{
    qint64 seen = progress();
    QDeadlineTimer still(patienceMs);
    while (!QTest::qWaitFor(done, 100)) {
        if (const qint64 now = progress(); now != seen) {
            seen = now;
            still.setRemainingTime(patienceMs);
        } else if (still.hasExpired()) {
            return done();
        }
    }
    return true;
}
