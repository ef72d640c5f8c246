#pragma once
// A bench for the 6411 dialog: the alarm bench (simulated bus, recorded
// message boxes, routed modal windows, actions inside the status loop) with a
// simulated 6411 and the texts the dialog shows.
#include "dialogs/analog/alarm/ZR6411setup.h"
#include "sim/AlarmModule.h"
#include "tests/alarm/AlarmBench.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <ostream>

// Readable failures (texts print through tests/support's PrintTo).
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{";
    for (const QString& s : l)
        *os << " \"" << s.toStdString() << "\"";
    *os << " }";
}

namespace zr6411test {

using namespace alarmtest;

// The range list, in list order: type code, text, unit.
struct RangeRow {
    QString code;
    QString text;
    QString unit;
};

inline const std::vector<RangeRow>& rangeRows()
{
    static const std::vector<RangeRow> rows = {
        {"00", QStringLiteral("-15mV ~ +15mV"), "mV"},
        {"01", QStringLiteral("-50mV ~ +50mV"), "mV"},
        {"02", QStringLiteral("-100mV ~ +100mV"), "mV"},
        {"03", QStringLiteral("-500mV ~ +500mV"), "mV"},
        {"04", QStringLiteral("-1V ~ +1V"), "V"},
        {"05", QStringLiteral("-2.5V ~ +2.5V"), "V"},
        {"06", QStringLiteral("-20mA ~ +20mA"), "mA"},
        {"0E", QStringLiteral("-210~760\u2103(J type)"), QStringLiteral("\u2103")},
        {"0F", QStringLiteral("-270~1372\u2103(K type)"), QStringLiteral("\u2103")},
        {"10", QStringLiteral("-270~400\u2103(T type)"), QStringLiteral("\u2103")},
        {"11", QStringLiteral("-270~1000\u2103(E type)"), QStringLiteral("\u2103")},
        {"12", QStringLiteral("0~1768\u2103(R type)"), QStringLiteral("\u2103")},
        {"13", QStringLiteral("0~1768\u2103(S type)"), QStringLiteral("\u2103")},
        {"14", QStringLiteral("0~1820\u2103(B type)"), QStringLiteral("\u2103")},
        {"15", QStringLiteral("-270~1300\u2103(N type)"), QStringLiteral("\u2103")},
        {"16", QStringLiteral("0~2320\u2103(C type)"), QStringLiteral("\u2103")},
    };
    return rows;
}

inline QString rangeText(const QString& code)
{
    for (const RangeRow& r : rangeRows())
        if (r.code == code)
            return r.text;
    ADD_FAILURE() << "no row " << code.toStdString();
    return {};
}

// The 6411 as the row click finds it.
inline sim::AlarmModule& add6411(Bench& b, int address = 1, bool checksum = false, int baud = 9600)
{
    return addAlarm(b, "6411", address, checksum, 0, baud);
}

inline std::unique_ptr<zr::ZR6411setup> open6411(Bench& b, bool clearTranscript = false)
{
    return b.open<zr::ZR6411setup>(clearTranscript);
}

// The 6411's own success text (the alarm limits and both Settings).
inline const QString kSuccess6411 = QStringLiteral("You successfully changed the configuration settings!");
inline const QString kRefused = QStringLiteral("The module refused the setting!");

// A 6411 whose replies to the given commands (address included, checksum and
// CR removed: "$012") are scripted; nullopt scripts silence.
using Scripted6411 = simtest::Scripted<sim::AlarmModule>;

inline Scripted6411& addScripted(Bench& b, std::map<QString, std::optional<QString>> replies, bool checksum = false)
{
    auto& m = b.sim.bus.add(
        std::make_unique<Scripted6411>(sim::ModuleSetup{"6411", 1, 9600, checksum, 0}, sim::millivoltAlarmProfile()));
    m.replies = std::move(replies);
    b.sim.select(m);
    return m;
}

}  // namespace zr6411test
