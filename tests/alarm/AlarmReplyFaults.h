#pragma once
// The readers of the dialogs of the alarm design (the 6412, 6414 and 6411
// dialogs and the excitation dialogs built on it) against replies with a
// fault of the line (tests/analog/ReplyFaults.h): each reader as a row of
// a table, run once per fault with the checksum off and on.
#include "tests/alarm/AlarmBench.h"
#include "tests/analog/ReplyFaults.h"

#include <QRadioButton>

#include <functional>

namespace alarmtest {

using namespace faulttest;

struct FaultedReader {
    const char* name;
    QString model;
    QStringList commands;  // the reads whose replies are faulted
    QString foreign;       // another module's reply of the same form; "" when it carries no address
    std::function<void(sim::AlarmModule&)> setUp;
    // Opens the Extend panel of the open dialog; returns the value shown,
    // then the frames of the user's write that depends on it.
    std::function<QString(Bench&, zr::AIOAlarmSetup&, bool checksum)> observe;
    QString unknown;  // what it returns when the value is unknown
    QString known;    // ... when the module's own reply came
};

// A module of the model whose replies can be faulted, with its reading (5)
// and its digital input (off) fixed; selected as its row click would.
inline Faults& addFaultyAlarm(Bench& b, const QString& model, bool checksum, sim::AlarmModule*& module)
{
    if (excitationModel(model)) {
        auto& m = addFaulty<sim::ExcitationModule>(b.sim, model, checksum, model == "6416P" ? 1 : 2);
        m.setChannelReading(1, -7.5);
        module = &m;
    } else {
        module = &addFaulty<sim::AlarmModule>(b.sim, model, checksum, alarmProfileOf(model));
    }
    module->setInput(false);
    module->setReading(5);
    return excitationModel(model) ? static_cast<Faulty<sim::ExcitationModule>*>(module)->faults
                                  : static_cast<Faulty<sim::AlarmModule>*>(module)->faults;
}

// One row under one fault: the dialog of the model against the module, the
// row's reads faulted, and what it then shows and writes.
inline void runFaultedReader(const FaultedReader& r, const FaultCase& c)
{
    Bench b;
    sim::AlarmModule* m = nullptr;
    Faults& faults = addFaultyAlarm(b, r.model, c.checksum, m);
    r.setUp(*m);
    faults = {r.commands, c.fault, r.foreign};
    auto d = openAlarm(b, r.model, true);
    EXPECT_EQ(r.observe(b, *d, c.checksum), ownReplyArrives(c.fault) ? r.known : r.unknown);
}

// The frames of the transcript as texts, the status loop's reads left out.
inline QStringList sentWrites(Bench& b, bool checksum)
{
    return sentTexts(withoutPolls(b.sim.port().transcript()), checksum);
}

// A step of the panel: once the status loop has made its first pass,
// `shown` notes what the panel shows, the transcript is cleared and `write`
// makes the user's write; "shown | frames".
inline QString showAndWrite(Bench& b, zr::AIOAlarmSetup& d, bool checksum, const std::function<QString()>& shown,
                            const std::function<void()>& write = {})
{
    QString seen;
    QStringList sent;
    detectOnce(d, [&] {
        seen = shown();
        if (!write)
            return;
        b.sim.port().clearTranscript();
        write();
        sent = sentWrites(b, checksum);
    });
    return write ? seen + " | " + sent.join(' ') : seen;
}

inline bool isChecked(QObject& d, const QString& name) { return child<QAbstractButton>(d, name)->isChecked(); }

}  // namespace alarmtest
