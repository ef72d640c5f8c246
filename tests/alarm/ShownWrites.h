#pragma once
// Writes whose effect the window shows (stored output values, LED source,
// mapping switch, excitation voltage, channel): a module that refuses one
// ("?") or does not answer leaves the window as it was, and the user is told.
// Serves the dialogs of the alarm design, the excitation dialogs included.
#include "AlarmBench.h"

namespace shownwrites {

using namespace alarmtest;

// A module of `model` whose replies can be scripted (address included,
// checksum and CR removed: "~0150100").
struct ScriptedModule {
    sim::AlarmModule& module;
    Replies& replies;
};

inline ScriptedModule addScripted(Bench& b, const QString& model)
{
    auto& m = addAlarm(b, model);
    return {m, repliesOf(m)};
}

inline std::unique_ptr<zr::AioSetupDialog> openModel(Bench& b, const QString& model)
{
    return openAlarm(b, model, true);
}

// A lamp of a row of the outputs ("imgDO", "imgDO1", "imgDO2"), by the
// dialogs' names for two outputs (imgDO01) and four (imgDO1(0)).
inline QString lampOf(const QString& model, const QString& row, int output)
{
    if (outputCount(model) == 4)
        return QString("%1(%2)").arg(row).arg(output);
    return "imgDO" + QString::number(output) + row.mid(5);
}

inline QString flag(bool on) { return on ? "1" : "0"; }

struct ShownWrite {
    QString what;
    QString model;
    QString command;  // the write as the module receives it
    // The module before the dialog opens (what the panel then reads).
    std::function<void(sim::AlarmModule&)> prepare;
    // The user's action, once the status loop has made a pass.
    std::function<void(zr::AioSetupDialog&)> act;
    // What the window shows of the write's effect.
    std::function<QStringList(zr::AioSetupDialog&)> view;
};

// The write refused, then unanswered: it goes out once, the window shows
// again what it showed before (already when the message appears), and the
// message tells why.  Nothing of the panel's opening told the user anything.
inline void expectNotShown(const ShownWrite& c)
{
    for (const Reply reply : {Reply::Refused, Reply::Silent}) {
        SCOPED_TRACE((c.model + " " + c.what + ", " + (reply == Reply::Refused ? "refused" : "unanswered"))
                         .toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        scriptReply(m, c.command, reply);
        if (c.prepare)
            c.prepare(m);
        auto d = openAlarm(b, c.model, true);
        QStringList before, after, atMessage{"(no message)"}, sent;
        std::size_t boxesBefore = 99;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            atMessage = c.view(*d);
            return QMessageBox::Ok;
        };
        clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
                                                 boxesBefore = b.boxes.boxes.size();
                                                 before = c.view(*d);
                                                 b.sim.port().clearTranscript();
                                                 c.act(*d);
                                                 sent = withoutPolls(b.sim.port().transcript());
                                                 after = c.view(*d);
                                                 dlgtest::click(*d, "cmdextralexit");
                                             }}});
        EXPECT_EQ(boxesBefore, 0u);
        EXPECT_EQ(sent, frames({c.command}));
        EXPECT_EQ(after, before);
        EXPECT_EQ(atMessage, before);
        expectTold(b.boxes, reply);
        EXPECT_FALSE(d->isClosing());
    }
}

}  // namespace shownwrites
