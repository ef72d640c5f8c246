#pragma once
// A bench for the isolated-input digital dialog: one simulated 6451/6455
// module (replies scriptable), the message boxes recorded, the watchdog
// windows routed by the test, and a script run from inside the DI status loop.
#include "dialogs/digital/ZR645155setup.h"
#include "platform/WindowTurn.h"
#include "sim/DigitalLogicModule.h"
#include "tests/digital/DigitalBench.h"

namespace logictest {

using digitaltest::child;
using digitaltest::line;
using digitaltest::lines;

using ScriptedLogic = simtest::Scripted<sim::DigitalLogicModule>;

struct LogicBench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // msgForm and Watchdogform: closed at once unless routed
    std::unique_ptr<zr::ZR645155setup> dlg;
    ScriptedLogic* module = nullptr;

    // Puts the module on the bus with its data-format byte and selects it (row 1).
    ScriptedLogic& add(const QString& model, int ff = 0x00, int address = 1, bool checksum = false)
    {
        module = &sim.bus.add(std::make_unique<ScriptedLogic>(sim::ModuleSetup{model, address, 9600, checksum, 0}));
        module->setDataFormat(ff | (checksum ? 0x40 : 0));
        sim.select(*module);
        return *module;
    }

    // Shows the dialog and waits for its first activation; the transcript is
    // cleared unless kept.
    zr::ZR645155setup& open(bool keepTranscript = false)
    {
        dlg = std::make_unique<zr::ZR645155setup>(sim.host);
        dlg->show();
        EXPECT_TRUE(dlgtest::waitActivations(*dlg, 1));
        if (!keepTranscript)
            sim.port().clearTranscript();
        return *dlg;
    }

    QStringList transcript() { return sim.port().transcript(); }
    QString text(const QString& name) { return dlgtest::textOf(*dlg, name); }
    bool checked(const QString& name) { return child<QAbstractButton>(*dlg, name)->isChecked(); }
    // The options that are selected, of those named.
    QStringList selected(const QStringList& names)
    {
        QStringList out;
        for (const QString& n : names)
            if (checked(n))
                out << n;
        return out;
    }
    // A user's click on an option (on its round mark).
    void pick(const QString& name)
    {
        auto* o = child<QAbstractButton>(*dlg, name);
        ASSERT_TRUE(o->isVisible()) << name.toStdString();
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
    }

    // Clicks Extend Control and, from the DI status loop's event processing,
    // runs each action once the module has answered `passes` more state
    // reads ($AA6, $AAL1, $AAL0) than when the action before it ran.  The
    // last action must end the loop.
    void extend(std::vector<std::pair<int, std::function<void()>>> script)
    {
        static const QRegularExpression stateRead("\\|\\$[0-9A-F]{2}(6|L1|L0)");
        auto reads = [this] { return int(transcript().filter(stateRead).size()); };
        std::size_t next = 0;
        int mark = -1;
        qint64 cap = zr::tickMs() + dlgtest::kGuardMs;  // a broken script must not hang
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next >= script.size())
                return;
            // The actions are the user's: never in the middle of a wait for
            // the line, where a click waits for the exchange's end.
            if (zr::WindowTurn::handlingAny()) {
                cap = std::max<qint64>(cap, zr::tickMs() + dlgtest::kGuardMs);
                return;
            }
            if (mark < 0)
                mark = reads();
            if (zr::tickMs() > cap) {
                ADD_FAILURE() << "action " << next << " never ran";
                next = script.size();
                dlgtest::click(*dlg, "cmdextralexit");
                return;
            }
            if (reads() < mark + script[next].first)
                return;
            timer.stop();
            script[next++].second();
            mark = -1;
            timer.start(1);
        });
        timer.start(1);
        child<QPushButton>(*dlg, "cmdControl")->click();
        timer.stop();
        EXPECT_EQ(next, script.size()) << "the loop ended before its script";
    }

    // Lamp states of a row, lamp 0 first ("1" lit), `count` lamps.
    QString lamps(const QString& row, int count = 16)
    {
        QString s;
        for (int k = 0; k < count; ++k)
            s += child<zr::Lamp>(*dlg, QString("%1(%2)").arg(row).arg(k))->isLit() ? '1' : '0';
        return s;
    }

    // How many elements of a control array are shown.
    int shown(const QString& name)
    {
        int n = 0;
        for (int k = 0; k < 16; ++k)
            n += child<QWidget>(*dlg, QString("%1(%2)").arg(name).arg(k))->isHidden() ? 0 : 1;
        return n;
    }
};

}  // namespace logictest
