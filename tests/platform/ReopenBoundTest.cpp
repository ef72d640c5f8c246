// How far the port is opened again after errors of a device that is still
// there (the serial layer on Windows reads no more after one): a device that
// fails again right after each reopening is given up, never reopened
// forever; a device that works between its errors is always reopened.
#include "platform/DevicePort.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A script of what happens to the port, one step a word, times in ms:
// "E<t>+" an error at t, after which the port may be reopened; "E<t>-" one
// after which it is given up; "R<t>" reopened at t; "H" the device gave
// bytes; "O" opened afresh by its user.
void play(const char* script)
{
    zr::ReopenBound bound;
    for (const QString& step : QString(script).split(' ', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(step.toStdString());
        const QChar what = step[0];
        if (what == u'E') {
            const std::int64_t at = step.mid(1, step.size() - 2).toLongLong();
            EXPECT_EQ(bound.mayReopen(at), step.back() == u'+');
        } else if (what == u'R') {
            bound.reopened(step.mid(1).toLongLong());
        } else if (what == u'H') {
            bound.heard();
        } else if (what == u'O') {
            bound.reset();
        } else {
            ADD_FAILURE() << "no such step";
        }
    }
}

TEST(ReopenBound, GivesUpOnlyADeviceThatFailsAgainRightAfterEachReopening)
{
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"failing right after each reopening", "E0+ R0 E10+ R10 E20+ R20 E30-"},
        {"the first error after long use", "E50000+ R50000 E50010+ R50010 E50020+ R50020 E50030-"},
        {"bytes between the errors", "E0+ R0 H E10+ R10 H E20+ R20 H E30+ R30 H E40+ R40 E50+"},
        {"errors far apart", "E0+ R0 E1000+ R1000 E2000+ R2000 E3000+ R3000 E4000+"},
        {"a late error starts the count afresh",
         "E0+ R0 E10+ R10 E20+ R20 E1020+ R1020 E1030+ R1030 E1040+ R1040 E1050-"},
        {"just within the time, just after it",
         "E0+ R0 E999+ R999 E1998+ R1998 E2998+ R2998 E3997+ R3997 E4996+ R4996 E5995-"},
        {"opened afresh by its user", "E0+ R0 E10+ R10 E20+ R20 O E30+ R30 E40+ R40 E50+ R50 E60-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.script);
    }
}

}  // namespace
