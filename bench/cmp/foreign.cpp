// Another device's frame right before a module's reply, on the simulated
// port (the bus's manual clock), run N times each on a paced line handing
// over each frame whole (frames) or in chunks of 1, 4 and 16 ms, checksum
// off and on; counts what the user would have seen and what a click wrote.
// --bridge: the same lines in real time, served on a pseudo-terminal that
// the program's own port opens by a link as a network serial bridge's (no
// simulator's mark names it: the port cannot tell its hand-over); --sim,
// the default: the simulated port.
//
//   state    a 6466 (inputs 0, outputs 0x44): another device's "!02" right
//            before its first two state replies; a click on DO3 as pass 4
//            begins, the loop ended two passes later.  Wrong: lamps other
//            than the module's outputs (before or after the click) or none
//            lit, but for "!02" shown while the state read that met it is
//            still the opening's first (the next one meets the module's own
//            state right behind it); a write other than "@014C".
//   reading  a 6417 (channel k reads (k + 1) * 1.111): another module's
//            ">+07.000" right before channel 1's first two readings; four
//            passes.  Wrong: a box showing a reading not its channel's, but
//            for "+07.000" in AI(1) while the read that met it is still the
//            first of channel 1; AI(1) not its own reading once the loop
//            ended.
// What is shown is looked at as each frame goes out and at each tick of a
// 1 ms timer of the window.  Prints one tab-separated line per case: flow,
// hand-over, checksum, runs, runs with a wrong look, distinct wrong looks
// over the runs, runs with a wrong write (state) or a wrong last reading
// (reading), runs where the allowed value showed for a moment, stuck runs
// (no frame for a minute: the loop was stopped), the first run's writes
// (state) or last AI(1) (reading), and the first wrong look of any run.
//
//   cmp_foreign [--runs N] [--flow state|reading] [--sim|--bridge]
#include "Rig.h"

#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/LineFaults.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <cstdio>

namespace {

using cmp::Rig;

QString bits(int mask, int count)
{
    QString s;
    for (int k = 0; k < count; ++k)
        s += (mask >> k) & 1 ? '1' : '0';
    return s;
}

// Whether the exchange that met `command`'s first frame is still the last:
// nothing has yet read what came right behind its reply.
bool noExchangeSince(const Rig& r, const QString& command)
{
    const QStringList sent = r.bodies();
    const qsizetype i = sent.indexOf(command);
    return i < 0 || sent.size() <= i + 1;
}

QString textOf(const Rig& r, const QString& name)
{
    auto* box = r.dlg->findChild<QLineEdit*>(name);
    return box ? box->text() : QString();
}

// One run's findings.
struct Run {
    QStringList wrong;   // each wrong look, told once
    bool wrongEnd = false;  // a wrong write, or a wrong last reading
    bool stuck = false;
    bool moment = false;  // the allowed value showed for a moment
    QString end;        // the writes, or the last AI(1)
};

Run stateRun(sim::HandOver h, bool checksum, bool bridged)
{
    Run out;
    Rig r("6466", 9600, h, checksum, [](sim::Module& m) {
        auto& d = dynamic_cast<sim::DigitalModule&>(m);
        d.setInputs(0x00);
        d.setOutputState(0x44);
        m.addReplyFault(sim::ReplyFault::foreignFirst("$016", "!02", 2));
    }, bridged);
    if (!r.open()) {
        out.stuck = true;
        return out;
    }
    const QStringList allowed{bits(0x44, 8), bits(0x4C, 8), bits(0, 8)};
    const auto look = [&](const char* when) {
        QString l;
        for (int k = 0; k < 8; ++k) {
            QWidget* lamp = r.dlg->findChild<QWidget*>(QString("imgDOled(%1)").arg(k));
            l += lamp && lamp->property("lit").toBool() ? '1' : '0';
        }
        const bool forAMoment = l == bits(0x02, 8) && noExchangeSince(r, "$016");
        out.moment = out.moment || forAMoment;
        if (!allowed.contains(l) && !forAMoment) {
            const QString what = QString("lamps %1 (%2)").arg(l, when);
            if (!out.wrong.contains(what))
                out.wrong << what;
        }
    };
    const std::size_t from = r.notes->frames.size();
    const auto passes = [&] { return int(r.bodies(from).count("$016")); };
    bool clickDue = false, clicked = false;
    int clickedAt = 0;
    r.notes->sending = [&](const QByteArray& bytes) {
        look("send");
        if (!clicked && cmp::bodyOf(bytes, checksum) == "$016" && passes() == 3)
            clickDue = true;  // pass 4 begins
    };
    r.runLoop("cmdDILOOPstop", [&] {
        look("tick");
        if (clickDue && !clicked) {
            clicked = true;
            clickedAt = passes();
            QWidget* lamp = r.dlg->findChild<QWidget*>("imgDOled(3)");
            cmp::clickAsUser(lamp);
        }
        return (clicked && passes() >= clickedAt + 2) || passes() > 40;
    });
    r.notes->sending = {};
    QStringList writes;
    for (const QString& b : r.bodies())
        if (b.startsWith("@01"))
            writes << b;
    out.end = writes.isEmpty() ? "nothing" : writes.join(' ');
    for (const auto& box : r.boxes.boxes)
        out.end += " [" + box.text + "]";
    out.wrongEnd = writes != QStringList{"@014C"};
    out.stuck = r.stuck;
    return out;
}

Run readingRun(sim::HandOver h, bool checksum, bool bridged)
{
    Run out;
    Rig r("6417", 9600, h, checksum, [](sim::Module& m) {
        auto& a = dynamic_cast<sim::AnalogModule&>(m);
        for (int k = 0; k < a.channels(); ++k)
            a.setReading(k, (k + 1) * 1.111);
        m.addReplyFault(sim::ReplyFault::foreignFirst("#011", ">+07.000", 2));
    }, bridged);
    if (!r.open()) {
        out.stuck = true;
        return out;
    }
    static const QRegularExpression reading("[+-][0-9]");
    const auto look = [&](const char* when) {
        for (int k = 0; k < 8; ++k) {
            const QString box = textOf(r, QString("AI(%1)").arg(k));
            const QString own = QString::asprintf("%+07.3f", (k + 1) * 1.111);
            const bool forAMoment = k == 1 && box.startsWith("+07.000") && noExchangeSince(r, "#011");
            out.moment = out.moment || forAMoment;
            if (box.contains(reading) && !box.startsWith(own) && !forAMoment) {
                const QString what = QString("AI(%1) %2 (%3)").arg(k).arg(box, when);
                if (!out.wrong.contains(what))
                    out.wrong << what;
            }
        }
    };
    r.notes->sending = [&](const QByteArray&) { look("send"); };
    const std::size_t from = r.notes->frames.size();
    // A pass begins with #010 (a repeat right after it begins none); the
    // loop ends as the fifth begins.
    const auto passes = [&] {
        int n = 0;
        QString last;
        for (const QString& b : r.bodies(from)) {
            n += b == "#010" && last != "#010";
            last = b;
        }
        return n;
    };
    r.runLoop("cmdAILOOPstop", [&] {
        look("tick");
        return passes() > 4;
    });
    r.notes->sending = {};
    out.end = textOf(r, "AI(1)");
    out.wrongEnd = !out.end.startsWith("+02.222");
    out.stuck = r.stuck;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const cmp::OffscreenScreen screen;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 3;
    if (const int given = cmp::argAfter(args, "--runs").toInt(); given > 0)
        runs = given;
    const sim::HandOver lines[] = {sim::HandOver::frames(), sim::HandOver::chunks(1), sim::HandOver::chunks(4),
                                   sim::HandOver::chunks(16)};
    const QString only = cmp::argAfter(args, "--flow");
    const bool bridged = args.contains("--bridge");
    for (const char* flow : {"state", "reading"})
        if (only.isEmpty() || only == flow)
        for (const sim::HandOver h : lines)
            for (const bool checksum : {false, true}) {
                int wrongRuns = 0, endRuns = 0, stuck = 0, moments = 0;
                QStringList seen;
                QString firstEnd, firstWrong;
                for (int n = 0; n < runs; ++n) {
                    const Run run = qstrcmp(flow, "state") == 0 ? stateRun(h, checksum, bridged) : readingRun(h, checksum, bridged);
                    wrongRuns += !run.wrong.isEmpty();
                    endRuns += run.wrongEnd;
                    stuck += run.stuck;
                    moments += run.moment;
                    for (const QString& w : run.wrong)
                        if (!seen.contains(w))
                            seen << w;
                    if (n == 0)
                        firstEnd = run.end;
                    if (firstWrong.isEmpty() && !run.wrong.isEmpty())
                        firstWrong = QString("run %1: %2").arg(n + 1).arg(run.wrong.first());
                }
                std::printf("%s\t%s%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s\n", flow, bridged ? "pty " : "sim ",
                            qPrintable(h.name()),
                            checksum ? "on" : "off", runs, wrongRuns, int(seen.size()), endRuns, moments, stuck,
                            qPrintable(firstEnd), qPrintable(firstWrong.isEmpty() ? "-" : firstWrong));
                std::fflush(stdout);
            }
    return 0;
}
