#pragma once
// One module in row 1 of the main window's result grid, on a bus with the
// manual clock: a click on the row at the window opens its dialog in its
// real modal loop, and the user's choices and clicks reach that dialog
// through the window system.
//
//     rowbench::Bench b(sim::makeModule(sim::ModuleSetup{"6450H", 1, 9600, false, 0}));
//     rowbench::clickRow(b, [&](zr::ModuleDialog& d) {
//         rowbench::pick(d, "cmbBaudrate", "19200");
//         wintest::click(dlgtest::child<QWidget>(d, "cmdset"));
//     }, [](zr::ModuleDialog&) { return false; });
#include "dialogs/common/ModuleDialog.h"
#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/WindowTurn.h"
#include "settings/PortSettingsFile.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QComboBox>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace rowbench {

// Each box as the user saw it: "title|text".
inline QStringList boxTexts(const zr::MessageRecorder& r)
{
    QStringList out;
    for (const auto& b : r.boxes)
        out << b.title + "|" + b.text;
    return out;
}

// A list as a failure message shows it, CR as \r.
inline QString shown(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

// The grid's Address text of an address: 10[A].
inline QString cellOf(int address)
{
    return QString("%1[%2]").arg(address).arg(QString::number(address, 16).toUpper());
}

struct Bench : linealarm::AlarmBus {
    QTemporaryDir folder;
    sim::Module* module = nullptr;
    std::unique_ptr<zr::main> window;

    // The module on the bus, listed in row 1 as the search lists it (ASCII).
    explicit Bench(std::unique_ptr<sim::Module> m)
    {
        module = &bus.add(std::move(m));
        EXPECT_TRUE(dlgtest::writeComset(folder.path(), "20"));
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(folder.path());
        window->show();
        window->activate();
        simtest::selectRow(host, *module, 1, false);
    }
    ~Bench()
    {
        window.reset();
        zr::SetPortSettingsFolder(QString());
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The ASCII command texts written from the `from`-th frame on, CR
    // removed and, where `checksum`, a checksum that holds (the Modbus
    // frame left out).
    QStringList commandsFrom(std::size_t from, bool checksum) const
    {
        QStringList out;
        for (std::size_t i = from; i < port->sent.size(); ++i) {
            QString f = port->sent[i].entry.section('|', 1);
            if (!f.endsWith('\r') || f.size() < 2 || !QString("$~#@%").contains(f[0]))
                continue;
            f.chop(1);
            if (checksum && f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
                f.chop(2);
            out << f;
        }
        return out;
    }
    // The transcript entries written from the `from`-th frame on.
    QStringList entriesFrom(std::size_t from) const
    {
        QStringList out;
        for (std::size_t i = from; i < port->sent.size(); ++i)
            out << port->sent[i].entry;
        return out;
    }
};

// A click on row 1 of the grid, at the window.  Once the dialog it shows
// has ended its activation, `opened` runs (once) with it; then, between
// exchanges and once the user's input has been taken, `tick` runs at each
// tick of the dialog's modal loop until it returns true.  Returns once the
// click's handler has returned; a dialog still open at the guard limit
// fails the test and is closed.
inline void clickRow(Bench& b, const std::function<void(zr::ModuleDialog&)>& opened,
                     const std::function<bool(zr::ModuleDialog&)>& tick)
{
    // A form that an earlier Setting only hid may show again.
    std::map<zr::ModuleDialog*, int> before;
    for (auto* d : b.window->findChildren<zr::ModuleDialog*>())
        before[d] = d->activationCount();
    QPointer<zr::ModuleDialog> shown;
    bool done = false;
    const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!shown) {
            for (auto* d : b.window->findChildren<zr::ModuleDialog*>()) {
                const auto it = before.find(d);
                const int earlier = it == before.end() ? 0 : it->second;
                if (d->isVisible() && d->activationCount() > earlier && !d->isBusy()) {
                    shown = d;
                    opened(*d);
                    return;
                }
            }
            return;
        }
        if (!shown->isVisible())
            return;
        if (zr::tickMs() > guard) {
            ADD_FAILURE() << "the dialog never closed; heard: " << b.module->handled().join(" ").toStdString();
            shown->reject();
            return;
        }
        if (!done && !zr::WindowTurn::handlingAny() && !wintest::inputQueued())
            done = tick(*shown);
    });
    driver.start();
    auto* grid = b.window->findChild<QTableView*>("data");
    ASSERT_NE(grid, nullptr);
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->scrollTo(cell);
    const QPointF at = grid->visualRect(cell).center();
    wintest::press(grid->viewport(), at);
    wintest::release(grid->viewport(), at);
    EXPECT_TRUE(dlgtest::pumpUntil([&] {
        if (wintest::inputQueued())
            return false;
        for (auto* d : b.window->findChildren<zr::ModuleDialog*>())
            if (d->isVisible())
                return false;
        return true;
    })) << "the row click never ended";
    driver.stop();
}

// The user picks `entry` in a list: the focus on it (as Tab puts it), then
// the arrow keys.
inline void pick(QWidget& d, const QString& list, const QString& entry)
{
    auto* c = dlgtest::child<QComboBox>(d, list);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isEnabled() && c->isVisible()) << list.toStdString() << " cannot be chosen";
    const int to = c->findText(entry);
    ASSERT_GE(to, 0) << list.toStdString() << " has no " << entry.toStdString();
    c->setFocus(Qt::TabFocusReason);
    const int steps = to - c->currentIndex();
    for (int k = 0; k < std::abs(steps); ++k)
        wintest::type(&d, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    wintest::takeNow();
    EXPECT_EQ(c->currentText(), entry) << list.toStdString();
}

// A Setting through the row's dialog: `choose` makes the user's choices,
// then Setting is clicked at the window, its boxes alone kept; a dialog
// that the Setting leaves open is left by Exit.  Returns the index of the
// first frame the Setting wrote.
inline std::size_t setting(Bench& b, const std::function<void(zr::ModuleDialog&)>& choose)
{
    std::size_t from = 0;
    bool clicked = false;
    clickRow(
        b,
        [&](zr::ModuleDialog& d) {
            choose(d);
            b.boxes.clear();
            from = b.port->sent.size();
            wintest::click(dlgtest::child<QWidget>(d, "cmdset"));
            clicked = true;
        },
        [&](zr::ModuleDialog& d) {
            if (!clicked || d.isBusy() || b.boxes.boxes.empty() || d.isClosing())
                return false;
            wintest::click(dlgtest::child<QWidget>(d, "cmdexit"));
            return true;
        });
    return from;
}

}  // namespace rowbench
