// The search keeps what it sent and heard in the line's one record, through
// the program's real port layer against the simulator's bus served on a
// pseudo-terminal, on the machine's clock: a modal window or a stalled
// computer never ends a doubt without an ask, one lost answer to the name
// asked again hides no row, a repeated search never lists a late module
// from the last search's late reply, Stop keeps the rows of the probes
// that ended before the click, and a doubted setting is asked at most
// twice.
//
// A pseudo-terminal shows the stop bits the program sets, not the parity:
// where a doubt is to come from the line's own rate, the module hears two
// stop bits only, so that the probe at one stop bit leaves its commands
// unanswered.
#include "catalogue/Catalogue.h"
#include "mainwindow/About.h"
#include "mainwindow/MainWindow.h"
#include "platform/Messages.h"
#include "settings/PortSettingsFile.h"
#include "sim/LineFaults.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace heardpty {

// The program's port, with each frame listed as "<settings>|<text>" (CR
// left out).
class SettingsListingPort : public ptytest::ListingPort {
public:
    using ListingPort::ListingPort;
    QStringList sent;
    void output(const QByteArray& bytes) override
    {
        sent << settings() + "|" + QString::fromLatin1(bytes).trimmed();
        ListingPort::output(bytes);
    }
};

// A 6417 whose receiver hears its rate at the stop bits given only.
class HearsStopBits : public sim::Module {
public:
    HearsStopBits(const sim::ModuleSetup& setup, QList<int> stopBits) : Module(setup), stop_(std::move(stopBits)) {}
    bool listensAt(const zr::LineSettings& line) const override
    {
        return stop_.contains(line.stopBits) && Module::listensAt(line);
    }

private:
    QList<int> stop_;
};

// Where the module is doubted: after the rate before it, or after the stop
// bit before it at its own rate.
struct Where {
    std::string label;
    QList<int> rates;
    QList<int> stopBits;  // heard by the module
    QStringList found;    // its rows' settings
};

const Where kAfterRate{"found at 9600 after 1200", {1200, 9600}, {1, 2}, {"9600,n,8,1", "9600,n,8,2"}};
const Where kAfterStopBit{"found at two stop bits after one", {9600}, {2}, {"9600,n,8,2"}};

QList<QStringList> rowsAt(const QStringList& settings)
{
    QList<QStringList> out;
    for (const QString& s : settings)
        out << QStringList{"1[1]",   "6417", "ASCII", s.section(',', 0, 0), "Disable", s.section(',', 1),
                           zr::ModelDescription("!016417")};
    return out;
}

// The bus served on a pseudo-terminal from a thread of its own, and the main
// window on the program's real port, led to it by COM1, searching with the
// time-out `t`.  Modules go on the bus before start().
struct PtyRec {
    explicit PtyRec(int timeOut) : t(timeOut) {}

    std::atomic<bool> stop{false};
    ptytest::HangingPty pty{"", stop, nullptr};
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder messages;
    std::unique_ptr<zr::main> window;
    const int t;

    ~PtyRec()
    {
        window.reset();
        if (host)
            host->port().close();
        zr::SetPortSettingsFolder(QString());
    }

    // A 6417 at address 1, 9600 baud, hearing the stop bits given, answering
    // each command `ofT` time-outs after it.
    sim::Module& addModule(double ofT, const QList<int>& stopBits = {1, 2})
    {
        sim::Module& m = pty.bus().add(
            std::make_unique<HearsStopBits>(sim::ModuleSetup{"6417", 1, 9600, false, 0}, stopBits));
        m.setLateReply(std::max(1, int(std::lround(ofT * t))));
        return m;
    }

    // Serves the bus and opens the window with the rates given, parity n and
    // both stop bits.
    void start(const QList<int>& rates)
    {
        QString error;
        ASSERT_TRUE(pty.start(&error)) << error.toStdString();
        host = std::make_unique<zr::Host>(std::make_unique<SettingsListingPort>(pty.dir()));
        simtest::SimHost s;
        s.useSettings(t, false, rates);
        s.host.settings.lblStopbit = {"1", "1"};
        ASSERT_TRUE(zr::WritePortSettings(QDir(pty.dir()).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
        window = std::make_unique<zr::main>(*host);
        window->setProgramFolder(pty.dir());
        window->show();
        window->activate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }
    // Searches first..last; returns when the search has ended.
    void search(int first = 1, int last = 1)
    {
        window->findChild<QLineEdit*>("txtStartAddress")->setText(QString::number(first));
        window->findChild<QLineEdit*>("txtEndAddress")->setText(QString::number(last));
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    }
    // Runs `act` once, from the search's event processing, as soon as the
    // last frame sent is `frame` ("9600,n,8,1|$01M").
    void onFrame(const QString& frame, std::function<void()> act)
    {
        auto* watch = new QTimer(window.get());
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, frame, act] {
            if (sent().isEmpty() || sent().last() != frame)
                return;
            watch->stop();
            watch->deleteLater();
            act();
        });
        watch->start();
    }
    QStringList sent() { return static_cast<SettingsListingPort&>(host->port()).sent; }
    // The `text` frames sent at `settings`.
    int sentAt(const QString& settings, const QString& text) { return int(sent().count(settings + "|" + text)); }
    QList<QStringList> rows() { return mwtest::listedRows(host->rows()); }
};

using mwtest::shown;

// ---- A long gap at an address ----

// A 6417 answering at half the time-out (T 100) is listed at its settings
// however long the search stood still at the address before it: Help >
// About opened from the menu during the first probe and closed by its Exit
// three seconds later, or the program stalled for fifteen time-outs there.
TEST(SearchLineRecordPty, ALongGapAtAnAddressNeverDropsADoubtedRow)
{
    for (const Where& where : {kAfterRate, kAfterStopBit}) {
        for (const bool about : {true, false}) {
            const std::string what = where.label + (about ? ", About open for 3 s" : ", a stall of 15 T");
            // On a machine with every core busy the simulator's thread can
            // hold a reply past T, and a module that answers late is rightly
            // not listed: a search that lists nothing is run again (three in
            // all); any other list fails at once.
            for (int run = 1; run <= 3; ++run) {
                PtyRec r(100);
                r.addModule(0.5, where.stopBits);
                r.start(where.rates);
                const QString first = QString("%1,n,8,1|$01P").arg(where.rates.first());
                bool happened = false;
                r.onFrame(first, [&] {
                    happened = true;
                    if (!about) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(15 * r.t));
                        return;
                    }
                    auto* closer = new QTimer(r.window.get());
                    closer->setInterval(10);
                    QObject::connect(closer, &QTimer::timeout, closer, [&r, closer] {
                        auto* box = r.window->findChild<zr::about*>();
                        if (!box || !box->isVisible() || QApplication::activeModalWidget() != box)
                            return;
                        closer->stop();
                        closer->deleteLater();
                        QTimer::singleShot(3000, box, [box] {
                            QTest::mouseClick(box->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
                        });
                    });
                    closer->start();
                    r.window->findChild<QAction*>("mnuHelpAbout")->trigger();
                });
                r.search();

                EXPECT_TRUE(happened) << what;
                if (r.rows().isEmpty() && r.messages.boxes.empty() && run < 3)
                    continue;
                EXPECT_EQ(shown(r.rows()), shown(rowsAt(where.found))) << what;
                EXPECT_EQ(r.window->rowBuffer(), where.found.size()) << what;
                EXPECT_TRUE(r.messages.boxes.empty()) << what << ": " << r.messages.texts().join('\n').toStdString();
                break;
            }
        }
    }
}

// ---- One lost answer to the name asked again ----

// A 6417 at 9600 answering at half the time-out (T 100) or at 0.9 of it
// (T 600: 60 ms to spare; the simulator's thread, on the machine's clock,
// can be held 30 ms on each side of a reply when every core is busy),
// searched at 1200 and 9600 with
// both stop bits: its first two name replies are the probes' own, and one
// of the next three is lost.  Both rows are listed.
TEST(SearchLineRecordPty, OneLostAnswerToTheNameAskedAgainHidesNoRow)
{
    const struct {
        int t;
        double ofT;
    } cases[] = {{100, 0.5}, {600, 0.9}};
    for (const auto& c : cases)
        for (const int lostAfter : {2, 3, 4}) {
            const std::string what = "answering at " + std::to_string(c.ofT) + " T, name reply " +
                                     std::to_string(lostAfter + 1) + " lost, T " + std::to_string(c.t);
            PtyRec r(c.t);
            sim::Module& m = r.addModule(c.ofT);
            sim::ReplyFault lost = sim::ReplyFault::lose("$01M");
            lost.after = lostAfter;
            m.addReplyFault(lost);
            r.start(kAfterRate.rates);
            r.search();

            EXPECT_EQ(shown(r.rows()), shown(rowsAt(kAfterRate.found))) << what;
            EXPECT_EQ(r.window->rowBuffer(), 2) << what;
            EXPECT_TRUE(r.messages.boxes.empty()) << what;
        }
}

// ---- The last search's late replies ----

// A 6417 at 9600 answering everything late (T 600), searched twice in a
// row: at 9600 alone, 3.75 or 5.75 time-outs late, a name reply to the
// first search comes within the time-out of the second search's first name
// command; at 1200 and 9600, 10 time-outs late, within that of its first
// at 9600.  Neither search lists it.
TEST(SearchLineRecordPty, ARepeatedSearchNeverListsALateModule)
{
    const struct {
        QList<int> rates;
        double lateT;
    } cases[] = {{{9600}, 3.75}, {{9600}, 5.75}, {{1200, 9600}, 10.0}};
    for (const auto& c : cases) {
        const std::string what = "late by " + std::to_string(c.lateT) + " T" +
                                 (c.rates.size() > 1 ? ", 1200 and 9600" : ", 9600 alone");
        PtyRec r(600);
        r.addModule(c.lateT);
        r.start(c.rates);
        for (const int nth : {1, 2}) {
            r.search();
            EXPECT_EQ(shown(r.rows()), "") << what << ", search " << nth;
            EXPECT_EQ(r.window->rowBuffer(), 0) << what << ", search " << nth;
        }
        EXPECT_TRUE(r.messages.boxes.empty()) << what;
    }
}

// ---- Stop ----

// The module answers both its 9600 probes in time (at half of T 200: time
// to spare for a simulator thread held on a busy machine); Stop search is
// clicked once the first name command at 19200 has gone out.  The rows of
// the probes before the click are written, and no probe follows the
// running one.
TEST(SearchLineRecordPty, StopKeepsTheRowsOfTheProbesDoneBeforeTheClick)
{
    PtyRec r(200);
    r.addModule(0.5);
    r.start({1200, 9600, 19200});
    r.onFrame("19200,n,8,1|$01M",
              [&r] { QTest::mouseClick(r.window->findChild<QPushButton*>("cmdSTOP"), Qt::LeftButton); });
    r.search();

    EXPECT_EQ(shown(r.rows()), shown(rowsAt(kAfterRate.found)));
    EXPECT_EQ(r.window->rowBuffer(), 2);
    EXPECT_EQ(r.sentAt("19200,n,8,1", "$01P"), 1);
    EXPECT_EQ(r.sentAt("19200,n,8,2", "$01M"), 0);
    EXPECT_TRUE(r.messages.boxes.empty());
}

// ---- At most two asks a doubted setting ----

// One module 1.2 time-outs late (T 100) over addresses 1 to 4 (it is at 1)
// at four rates and both stop bits, and a module in time hearing two stop
// bits only after the probe at one (T 300, answering at 60 ms: read in time
// on a busy machine too): no row of the late one, the in-time one's row, and
// at most two asks of the name at any setting.
TEST(SearchLineRecordPty, ADoubtedSettingIsAskedAtMostTwice)
{
    const struct {
        std::string label;
        int t;
        double ofT;
        QList<int> stopBits;
        QList<int> rates;
        QStringList found;
    } cases[] = {
        {"a module 1.2 T late, addresses 1-4", 100, 1.2, {1, 2}, {1200, 9600, 19200, 38400}, {}},
        {"a module in time at two stop bits only", 300, 0.2, {2}, {9600}, {"9600,n,8,2"}},
    };
    for (const auto& c : cases) {
        PtyRec r(c.t);
        r.addModule(c.ofT, c.stopBits);
        r.start(c.rates);
        r.search(1, c.found.isEmpty() ? 4 : 1);

        EXPECT_EQ(shown(r.rows()), shown(rowsAt(c.found))) << c.label;
        for (const int rate : c.rates)
            for (const int stop : {1, 2}) {
                const QString setting = QString("%1,n,8,%2").arg(rate).arg(stop);
                EXPECT_LE(r.sentAt(setting, "$01M"), 3) << c.label << ": the probe's name and two asks at "
                                                        << setting.toStdString();
            }
        EXPECT_TRUE(r.messages.boxes.empty()) << c.label;
    }
}

}  // namespace heardpty
