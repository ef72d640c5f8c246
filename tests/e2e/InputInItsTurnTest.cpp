// The user's input acts on the widgets the moment the window system delivers
// it, also while a status loop's pass waits for the line; what needs the
// line, a modal window or the window's closing waits its turn and runs right
// after the pass, with what the window shows then.  The dialog is the one a
// click on its result row opens, shown through its real modal loop; every
// key and click goes to its window through the window system, at moments of
// the line's time (the bus's manual clock, moved by the program's own
// waits), inside passes of about 0.5 s (a read that never answers).
//
// - A value typed over a box's selected text, and its Set clicked within the
//   same pass: the box holds the typed value at once (the selection
//   replaced), and the Set writes it (6412 alarm limits, 6415 offsets).
// - A click into the middle of a box's text, then typing: the typed text
//   lands where the click put the cursor, at once.
// - A value out of range typed and Set during a pass: nothing is sent, and
//   its message opens after the pass, once.
// - A double click on a Set: each click takes its turn, in order.
// - Two lamp clicks during a write on the alarm design (6412) and the 6480:
//   each is written, in order.
#include "sim/Factory.h"
#include "tests/common/RowClickBench.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <vector>

namespace inturn {

// The module of `model` at address 1 on a bus with the manual clock, listed
// in row 1 of the main window's result grid.
struct Bench : rowbench::Bench {
    explicit Bench(const QString& model) : rowbench::Bench(sim::makeModule(sim::ModuleSetup{model, 1, 9600, false, 0}))
    {
    }

    QStringList heardSince(qsizetype from) const { return module->handled().mid(from); }
    qsizetype heardSoFar() const { return module->handled().size(); }
};

// What a run saw.
struct Seen {
    QPointer<zr::ModuleDialog> dlg;
    int finished = 0;
    qsizetype heardAtInput = -1;  // the commands heard when the first input was made
    bool busyAtInput = false;     // the first input came in the middle of a pass
    QString boxAfterKeys;         // the box right after the keys were handed over
    bool done = false;            // the script's input was all made
    QStringList toldDuringPass;   // messages open while a pass still waited
};

// Clicks row 1; once the dialog's activation has ended, shows `page`, clicks
// Extend Control, and at the second send of `silent` (a read that never
// answers, so that each pass waits about 0.5 s) runs `input` `afterMs` of
// the line's time later.  Once `over` holds, a dialog still shown is left
// by Exit.  Returns when the showing has ended.
void runRow(Bench& b, Seen& r, const char* page, const char* silent, int afterMs,
            const std::function<void(zr::ModuleDialog&)>& input, const std::function<bool()>& over)
{
    b.module->addReplyFault(sim::ReplyFault::lose(silent, 0));
    int silentSends = 0;
    bool started = false;
    QObject context;
    rowbench::clickRow(
        b,
        [&](zr::ModuleDialog& d) {
            started = true;
            r.dlg = &d;
            QObject::connect(&d, &QDialog::finished, &context, [&] { ++r.finished; });
            if (*page) {
                for (auto* tabs : d.findChildren<QTabWidget*>())
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->tabText(i) == page)
                            tabs->setCurrentIndex(i);
            }
            b.port->beforeSend = [&, dlg = QPointer<zr::ModuleDialog>(&d)](const QString& command) {
                if (!command.startsWith(silent) || !dlg)
                    return;
                if (r.done && !b.boxes.boxes.empty())
                    r.toldDuringPass << b.boxes.texts();
                if (++silentSends != 2)
                    return;
                b.port->at(b.now() + afterMs, [&, dlg] {
                    if (!dlg || !dlg->isVisible())
                        return;
                    r.heardAtInput = b.heardSoFar();
                    r.busyAtInput = dlg->isBusy();
                    input(*dlg);
                });
            };
            wintest::click(dlgtest::child<QWidget>(d, "cmdControl"));
        },
        [&](zr::ModuleDialog& d) {
            if (d.isClosing() || d.isBusy() || !(over() || silentSends > 40))
                return false;
            wintest::click(dlgtest::child<QWidget>(d, "cmdexit"));
            return true;
        });
    b.port->beforeSend = nullptr;
    EXPECT_TRUE(started) << "the dialog never showed";
}

// A box with its whole text selected (as Tab selects it), then `typed` over
// it, and its Set clicked `clickMs` of the line's time after the last key;
// each key 40 ms after the last.  The box's text is noted once the window
// system has handed the keys over, before the click.
void typeOverThenSet(Bench& b, Seen& r, zr::ModuleDialog& d, const char* box, const QString& typed,
                     const char* set, int clickMs, int clicks = 1)
{
    QPointer<zr::ModuleDialog> dlg(&d);
    auto* edit = dlgtest::child<QLineEdit>(d, box);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    const std::vector<wintest::Key> keys = wintest::keysOf(typed);
    const qint64 at = b.now();
    for (std::size_t i = 0; i < keys.size(); ++i)
        b.port->at(at + 40 * qint64(i), [dlg, key = keys[i]] {
            if (dlg && dlg->isVisible())
                wintest::type(dlg, key);
        });
    const qint64 lastKey = at + 40 * qint64(keys.size() - 1);
    b.port->at(lastKey + clickMs / 2, [&r, dlg, box] {
        if (dlg)
            r.boxAfterKeys = dlgtest::textOf(*dlg, box);
    });
    b.port->at(lastKey + clickMs, [&r, dlg, set, clicks] {
        if (!dlg || !dlg->isVisible())
            return;
        wintest::clicks(dlgtest::child<QWidget>(*dlg, set), clicks, 80);
        r.done = true;
    });
}

// What the module heard from the first input on, reads of the pass left out.
QStringList writesSince(const Bench& b, const Seen& r, const QStringList& reads)
{
    QStringList writes;
    for (const QString& command : b.heardSince(r.heardAtInput))
        if (!reads.contains(command) && !command.startsWith("#01"))
            writes << command;
    return writes;
}

const char* const kChanged = "You successfully changed the configuration settings!";
const QStringList kAlarmReads = {"@01RE", "@01DI"};
const QStringList kRtdReads = {};

// ---------------------------------------------------------------------------
// A value typed over a selection, its Set in the same pass.

struct OverSelection {
    const char* what;
    const char* model;
    const char* page;
    const char* silent;
    const char* box;
    const char* typed;
    const char* set;
    const char* written;  // the one write
    const char* told;     // the message it shows ("" none)
};

const OverSelection kOverSelection[] = {
    {"6412 high limit", "6412", "Alarm", "@01RE", "txtHighAlarm", "5", "cmdHighalarmSet", "@01HI+05.000", kChanged},
    {"6412 low limit", "6412", "Alarm", "@01RE", "txtLowAlarm", "2.5", "cmdLowalarmSet", "@01LO-02.500", kChanged},
    {"6415 offset", "6415", "", "#013", "txtOffset(0)", "+0.25", "cmdOffset(0)", "$01D0R+25", ""},
};

TEST(InputInItsTurn, AValueTypedOverASelectionIsWhatItsSetInThatPassWrites)
{
    for (const OverSelection& c : kOverSelection) {
        for (const int clickMs : {60, 350}) {
            SCOPED_TRACE(QString("%1: \"%2\" typed, Set %3 ms later").arg(c.what, c.typed).arg(clickMs).toStdString());
            Bench b(c.model);
            Seen r;
            runRow(
                b, r, c.page, c.silent, 100,
                [&](zr::ModuleDialog& d) { typeOverThenSet(b, r, d, c.box, c.typed, c.set, clickMs); },
                [&] { return r.done && writesSince(b, r, kAlarmReads).size() >= 1 && b.boxes.boxes.size() >= (*c.told ? 1u : 0u); });
            ASSERT_GE(r.heardAtInput, 0) << "the input was never made";
            EXPECT_TRUE(r.busyAtInput) << "the input came between two passes";
            // The keys replaced the selection at once, in the middle of the pass.
            EXPECT_EQ(r.boxAfterKeys, QString(c.typed));
            EXPECT_EQ(writesSince(b, r, kAlarmReads), QStringList{c.written});
            if (*c.told)
                EXPECT_EQ(b.boxes.texts(), QStringList{c.told});
            else
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
            EXPECT_TRUE(r.toldDuringPass.isEmpty()) << r.toldDuringPass.join(" ; ").toStdString();
            EXPECT_EQ(r.finished, 1);
        }
    }
}

// A click into the middle of the box's text, then keys: they land where the
// click put the cursor, at once; the Set then writes the box as it is.
TEST(InputInItsTurn, AClickIntoABoxsTextPutsTheCursorThereAtOnce)
{
    Bench b("6415");
    Seen r;
    runRow(
        b, r, "", "#013", 100,
        [&](zr::ModuleDialog& d) {
            QPointer<zr::ModuleDialog> dlg(&d);
            auto* edit = dlgtest::child<QLineEdit>(d, "txtOffset(0)");
            edit->setText("+0.5");
            // Between "+0." and "5".
            edit->setCursorPosition(3);
            const int x = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            edit->setCursorPosition(0);
            wintest::click(edit);  // the focus first, then a click at the place
            b.port->at(b.now() + 40, [dlg, edit, x] {
                if (!dlg)
                    return;
                wintest::press(edit, QPointF(x, edit->height() / 2.0));
                wintest::release(edit, QPointF(x, edit->height() / 2.0));
            });
            b.port->at(b.now() + 80, [dlg] {
                if (dlg)
                    wintest::type(dlg, Qt::Key_2, "2");
            });
            b.port->at(b.now() + 120, [&r, dlg] {
                if (dlg)
                    r.boxAfterKeys = dlgtest::textOf(*dlg, "txtOffset(0)");
            });
            b.port->at(b.now() + 160, [&r, dlg] {
                if (!dlg)
                    return;
                wintest::click(dlgtest::child<QWidget>(*dlg, "cmdOffset(0)"));
                r.done = true;
            });
        },
        [&] { return r.done && !writesSince(b, r, kRtdReads).isEmpty(); });
    ASSERT_GE(r.heardAtInput, 0);
    EXPECT_TRUE(r.busyAtInput);
    EXPECT_EQ(r.boxAfterKeys, "+0.25");
    EXPECT_EQ(writesSince(b, r, kRtdReads).filter("$01D"), QStringList{"$01D0R+25"});
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
}

// A value out of range typed and Set in a pass: nothing is sent, and the
// message opens once, after the pass.
TEST(InputInItsTurn, AValueOutOfRangeSetInAPassIsToldOnceAfterThePass)
{
    Bench b("6412");
    Seen r;
    runRow(
        b, r, "Alarm", "@01RE", 100,
        [&](zr::ModuleDialog& d) { typeOverThenSet(b, r, d, "txtHighAlarm", "999", "cmdHighalarmSet", 60); },
        [&] { return r.done && !b.boxes.boxes.empty(); });
    ASSERT_GE(r.heardAtInput, 0);
    EXPECT_TRUE(r.busyAtInput);
    EXPECT_EQ(r.boxAfterKeys, "999");
    EXPECT_TRUE(writesSince(b, r, kAlarmReads).filter("HI").isEmpty());
    EXPECT_EQ(b.boxes.boxes.size(), 1u) << b.boxes.texts().join(" ; ").toStdString();
    EXPECT_TRUE(r.toldDuringPass.isEmpty()) << r.toldDuringPass.join(" ; ").toStdString();
}

// A double click on an RTD offset's Set in a pass: both clicks take their
// turn, each writing the box as it is then (the Set leaves the loop running).
TEST(InputInItsTurn, ADoubleClickOnASetInAPassWritesOncePerClick)
{
    Bench b("6415");
    Seen r;
    runRow(
        b, r, "", "#013", 100,
        [&](zr::ModuleDialog& d) { typeOverThenSet(b, r, d, "txtOffset(0)", "-0.10", "cmdOffset(0)", 60, 2); },
        [&] { return r.done && writesSince(b, r, kRtdReads).filter("$01D").size() >= 2; });
    ASSERT_GE(r.heardAtInput, 0);
    EXPECT_EQ(writesSince(b, r, kRtdReads).filter("$01D"), (QStringList{"$01D0R-10", "$01D0R-10"}));
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
}

// ---------------------------------------------------------------------------
// A lamp clicked twice, 150 ms apart, while a pass's read waits; each output
// write is answered 300 ms late, so that the second click comes while the
// first one's write is under way.  Each is written, in order.

struct LampCase {
    const char* model;
    const char* silent;  // the read of each pass that never answers
    const char* lamp;
    QStringList writes;
};

const LampCase kLampCases[] = {
    {"6412", "@01RE", "imgDO0", {"@01DO01", "@01DO00"}},
    {"6412", "@01RE", "imgDO1", {"@01DO02", "@01DO00"}},
    {"6480", "#010", "imgDO0", {"@01DO01", "@01DO00"}},
};

TEST(InputInItsTurn, ALampClickedTwiceDuringAWriteIsWrittenTwiceInOrder)
{
    for (const LampCase& c : kLampCases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.model, c.lamp).toStdString());
        Bench b(c.model);
        b.module->addReplyFault(sim::ReplyFault::late("@01DO*", 300, 0));
        Seen r;
        runRow(
            b, r, "", c.silent, 100,
            [&](zr::ModuleDialog& d) {
                QPointer<zr::ModuleDialog> dlg(&d);
                QWidget* lamp = dlgtest::child<QWidget>(d, c.lamp);
                // The lamp's page in front.
                for (QWidget* w = lamp; w && w->parentWidget(); w = w->parentWidget())
                    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
                        stack->setCurrentWidget(w);
                wintest::click(lamp);
                b.port->at(b.now() + 150, [&r, dlg, lamp] {
                    if (!dlg)
                        return;
                    wintest::click(lamp);
                    r.done = true;
                });
            },
            [&] { return r.done && writesSince(b, r, {}).filter("@01DO").size() >= 2 && !r.dlg->isBusy(); });
        ASSERT_GE(r.heardAtInput, 0);
        EXPECT_TRUE(r.busyAtInput);
        EXPECT_EQ(writesSince(b, r, {}).filter("@01DO"), c.writes) << b.heardSince(r.heardAtInput).join(" ").toStdString();
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    }
}

}  // namespace inturn
