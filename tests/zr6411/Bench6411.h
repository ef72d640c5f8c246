#pragma once
// The 6411 on the alarm design's bench (tests/alarm/AlarmBench.h): its range
// list and the texts its dialog shows.
#include "tests/alarm/AlarmBench.h"

#include <QRadioButton>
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

// A 6411 whose replies to the given commands (address included, checksum and
// CR removed: "$012") are scripted; nullopt scripts silence.
inline sim::AlarmModule& addScripted(Bench& b, const Replies& replies, bool checksum = false)
{
    auto& m = add6411(b, 1, checksum);
    repliesOf(m) = replies;
    return m;
}

}  // namespace zr6411test
