#pragma once
// The real program against the module simulator, as a user drives a module
// dialog on the X server's screen: the served module, where the program's
// controls stand, and one run of the program that opens a row's dialog.
#include "XDesktop.h"

#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ResultFile.h"
#include "tests/support/SimFixtures.h"

#include <QHash>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace xdesk {
#if ZR_TEST_XCB

// A module at address 1, 9600 baud, no checksum, served by zr6400-sim as
// COM1 of the program's folder, which also gets a result file listing it
// ("rows.txt"); the frames the simulator hears, as it tells them.
class ServedModule {
public:
    // `busLine`: the module's line of the bus file; `row`: its result row.
    ServedModule(QString busLine, zr::ResultRecord row) : busLine_(std::move(busLine)), row_(std::move(row)) {}
    ~ServedModule()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }
    ServedModule(const ServedModule&) = delete;
    ServedModule& operator=(const ServedModule&) = delete;

    // RealProgram's preparation of its folder.
    QString serve(const QString& folder)
    {
        QString error;
        if (!zr::writeResultFile(QDir(folder).filePath("rows.txt"), {row_}, &error))
            return "the result file was not written: " + error;
        QFile bus(QDir(folder).filePath("bus.txt"));
        if (!bus.open(QIODevice::WriteOnly) || bus.write(busLine_.toUtf8() + '\n') < 0)
            return "the bus file was not written";
        bus.close();
        const QString sim = QDir(QCoreApplication::applicationDirPath()).filePath("zr6400-sim");
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(sim, {"--bus", bus.fileName(), "--dir", folder, "--com", "1", "--verbose"});
        if (!process_.waitForStarted(20000))
            return "zr6400-sim did not start";
        if (!waitUntil([&] { return QFileInfo(QDir(folder).filePath("COM1")).isSymLink(); }))
            return "zr6400-sim made no COM1";
        return {};
    }

    // The commands heard so far (checksum off: the frame without its CR).
    QStringList heard()
    {
        process_.waitForReadyRead(1);
        pending_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending_.left(end));
            pending_.remove(0, end + 1);
            const qsizetype bar = line.indexOf('|');
            if (bar >= 0 && !line.startsWith("zr6400-sim"))
                heard_ << line.mid(bar + 1).remove(QLatin1String("\\r"));
        }
        return heard_;
    }
    int count(const QString& command, qsizetype from = 0)
    {
        return int(heard().mid(from).count(command));
    }

private:
    QString busLine_;
    zr::ResultRecord row_;
    QProcess process_;
    QByteArray pending_;
    QStringList heard_;
};

// Where the program's controls stand in their windows (the centre of each),
// from the same windows built here, unshown: the main window's row 1, and a
// module dialog's controls; and the dialog's narrow size.
struct Places {
    QPoint row1;
    QHash<QString, QPoint> controls;
    QSize narrow;
};

inline Places placesFor(const QString& model, const QStringList& controls)
{
    Places p;
    simtest::SimHost sim;
    zr::main w(sim.host);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    if (auto* grid = w.findChild<QTableView*>("data"))
        p.row1 = grid->viewport()->mapTo(&w, grid->visualRect(grid->model()->index(0, 0)).center());
    w.hide();
    const std::unique_ptr<QDialog> d = zr::makeDialog(zr::dispatchFor(model).kind, sim.host, nullptr);
    p.narrow = d->size();
    for (const QString& name : controls)
        if (auto* c = d->findChild<QWidget*>(name))
            p.controls.insert(name, c->mapTo(d.get(), c->rect().center()));
    return p;
}

// The frames of the loop in a list of commands (all but the post-send).
inline int loopFrames(const QStringList& heard)
{
    int n = 0;
    for (const QString& c : heard)
        n += c != "~012X041";
    return n;
}

// One run of the real program against a served module: opens the result
// file, clicks the module's row and drives its dialog.
class Session {
public:
    Session(Screen& screen, Keyboard& input, ServedModule& module, const QString& model, const QStringList& controls)
        : screen_(screen), input_(input), module_(module), title_(model + "  configuration"),
          places_(placesFor(model, controls))
    {
    }

    QString title() const { return title_; }
    xcb_window_t dialog() const { return screen_.shown(title_); }
    QRect dialogPlace() const { return screen_.placeOf(dialog()); }

    // File, Open Search Result, rows.txt.
    ::testing::AssertionResult openRows()
    {
        input_.type("Alt_L+f");
        input_.type("Return");
        if (!waitUntil([&] { return screen_.shown("Open Search Result") != XCB_WINDOW_NONE; }))
            return ::testing::AssertionFailure() << "no file dialog";
        if (!waitUntil([&] { return screen_.hasKeyboard("Open Search Result"); }, 3000))
            screen_.giveKeyboard("Open Search Result");
        QThread::msleep(300);  // typed as a quick typist types, not in the dialog's first millisecond
        input_.typeText("rows.txt");
        input_.type("Return");
        if (!waitUntil([&] { return screen_.shown("Open Search Result") == XCB_WINDOW_NONE; }))
            return ::testing::AssertionFailure() << "the file dialog stayed";
        return ::testing::AssertionSuccess();
    }

    // A click on row 1; the dialog shows, its activation has read the
    // module, and it has the keyboard.  A click that came while the main
    // window was still taking the file's rows (the dialog never showed) is
    // made again.
    ::testing::AssertionResult openDialog()
    {
        const qsizetype from = module_.heard().size();
        for (int attempt = 0; attempt < 5 && dialog() == XCB_WINDOW_NONE; ++attempt) {
            const QRect main = screen_.placeOf(screen_.shown(kMain));
            input_.click(main.topLeft() + places_.row1);
            waitUntil([&] { return dialog() != XCB_WINDOW_NONE; }, 5000);
        }
        if (dialog() == XCB_WINDOW_NONE)
            return ::testing::AssertionFailure() << "no dialog " << title_.toStdString() << " after the row click";
        if (dialogPlace().size() != places_.narrow)
            return ::testing::AssertionFailure()
                   << "the dialog is " << dialogPlace().width() << "x" << dialogPlace().height()
                   << " on the screen, " << places_.narrow.width() << "x" << places_.narrow.height()
                   << " here: the windows differ";
        if (!waitUntil([&] { return module_.count("$012", from) >= 1; }))
            return ::testing::AssertionFailure() << "the dialog never read the module";
        // Its activation has ended once the line has stood quiet a while.
        if (!quiet())
            return ::testing::AssertionFailure() << "the dialog's activation never ended";
        if (!waitUntil([&] { return screen_.hasKeyboard(title_); }, 3000))
            screen_.giveKeyboard(title_);
        return ::testing::AssertionSuccess();
    }

    int width() const { return dialogPlace().width(); }
    void click(const QString& control) { input_.click(at(control)); }
    QPoint at(const QString& control) const { return dialogPlace().topLeft() + places_.controls.value(control); }

    // Clicks `button` (Extend Control, Detect) until the loop runs: the
    // panel is open and `silent` has been read twice since.  Clicks made
    // while the activation still reads fall on a disabled button.
    ::testing::AssertionResult startLoop(const QString& button, const QString& silent, bool widens)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const qsizetype from = module_.heard().size();
            click(button);
            const bool started = waitUntil(
                [&] {
                    return (!widens || dialogPlace().width() > places_.narrow.width()) &&
                           module_.count(silent, from) >= 1;
                },
                3000);
            if (started) {
                const qsizetype running = module_.heard().size();
                if (!waitUntil([&] { return module_.count(silent, running) >= 1; }))
                    return ::testing::AssertionFailure() << "the loop read " << silent.toStdString() << " only once";
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << button.toStdString() << " started no loop";
    }

    // Waits until the silent read has just gone out again, so that the
    // input comes while the pass waits for its reply; returns how many
    // commands were heard then.
    qsizetype atTheSilentRead(const QString& silent)
    {
        const qsizetype from = module_.heard().size();
        waitUntil([&] { return module_.count(silent, from) >= 1; });
        return module_.heard().size();
    }

    // Waits until the simulator has heard nothing for a second.
    bool quiet()
    {
        qsizetype seen = module_.heard().size();
        QDeadlineTimer still(1000);
        return waitUntil([&] {
            if (module_.heard().size() != seen) {
                seen = module_.heard().size();
                still.setRemainingTime(1000);
            }
            return still.hasExpired();
        });
    }

    // The commands heard since `from` once `done` holds (or its guard) and
    // the line has had 1.5 s more to carry what the program still sends.
    QStringList heardAfter(qsizetype from, const std::function<bool()>& done = [] { return true; })
    {
        waitUntil(done);
        QThread::msleep(1500);
        return module_.heard().mid(from);
    }

    // A stop made since the `from`-th command heard that ends a dialog of a
    // Modbus row: the dialog goes, the post-send ~012X041 goes out once and
    // at most one frame of the loop after the stop.  A dialog that stayed
    // is left by Exit, and the keyboard goes back to the main window, for
    // the next run.
    void expectExitedOnce(qsizetype from)
    {
        const QStringList after = heardAfter(from, [&] {
            return dialog() == XCB_WINDOW_NONE && module_.count("~012X041", from) >= 1;
        });
        EXPECT_EQ(dialog(), XCB_WINDOW_NONE) << "the dialog stayed";
        EXPECT_EQ(after.count("~012X041"), 1) << after.join(' ').toStdString();
        EXPECT_LE(loopFrames(after), 1) << after.join(' ').toStdString();
        if (dialog() != XCB_WINDOW_NONE) {
            click("cmdexit");
            waitUntil([&] { return dialog() == XCB_WINDOW_NONE; });
        }
        if (!waitUntil([&] { return screen_.hasKeyboard(kMain); }, 3000))
            screen_.giveKeyboard(kMain);
    }

private:
    Screen& screen_;
    Keyboard& input_;
    ServedModule& module_;
    QString title_;
    Places places_;
};

#define SKIP_UNLESS_MANAGED(screen, keys)                                                 \
    do {                                                                                  \
        SKIP_UNLESS_ON_A_SCREEN(screen, keys);                                            \
        if (!(screen).managerRuns())                                                      \
            GTEST_SKIP() << "no window manager: no title bar, and the keyboard follows the pointer"; \
    } while (false)

#endif

}  // namespace xdesk
