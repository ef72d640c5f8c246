// The user's input acts on the widgets the moment the window system hands it
// over, also while a status loop's pass waits for the line: a box's text,
// selection and cursor, a combo's choice and a scroll bar's position change
// then and there.  Only what sends on the line or opens a modal window (a
// Set, a lamp, a message that a value is out of range) waits its turn: it
// runs right after the exchange under way, once, in the order asked, and a
// Set that runs then writes what its box holds then.
//
// The dialog is the one a row click makes, shown through its real modal
// loop; every key, click and turn of the wheel goes to its window through
// the window system, at moments of the line's time (the bus's manual clock,
// moved by the program's own waits), inside passes that wait for a read that
// is never answered (a pass of about 0.5 s) or that is answered late.
//
// - A value typed over a box's selected text, or after a click into the
//   text, and its Set clicked 60 or 350 ms later (once, or as a double
//   click): the box shows the typed text while the pass still waits, and the
//   Set writes it (6412 limits, 6415 offsets).
// - A combo opened and chosen during a pass, then its Set; the wheel over an
//   offset's scroll bar, then its Set.
// - A value out of range typed and Set during a pass: its message opens once,
//   after the exchange, and nothing is written.
// - Two lamp clicks, the second while the first one's write is under way, on
//   the alarm design (6412) and the counter (6480): each is written, in order.
#include "sim/AlarmModule.h"
#include "sim/CounterModule.h"
#include "sim/LineFaults.h"
#include "sim/OutputModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ModalBench.h"
#include "tests/support/WindowDrag.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>

#include <vector>

namespace inputatonce {

using modalbench::addModule;
using modalbench::Kind;
using modalbench::ModalBench;

// The 6412: the alarm family's module with the voltage ranges.
struct Alarm6412 : sim::AlarmModule {
    explicit Alarm6412(const sim::ModuleSetup& setup) : sim::AlarmModule(setup, sim::voltageAlarmProfile(false)) {}
};

const Kind k6412{"alarm input 6412", "6412", "cmdAILOOPstop", "#01", nullptr, false, &addModule<Alarm6412>};
const Kind k6415{"RTD 6415", "6415", "cmdAILOOPstop", "#010", nullptr, false, &addModule<sim::RtdModule>};
const Kind k6480{"counter 6480", "6480", "cmdAILOOPstop", "#010", nullptr, false, &addModule<sim::CounterModule>};

// The read limit of the dialogs' exchanges.
constexpr int kLimitMs = 500;

const QString kChanged = QStringLiteral("You successfully changed the configuration settings!");

// A moment of the run: the line's time and how many commands the module had
// heard by then.
struct Moment {
    qint64 atMs = -1;
    qsizetype heard = -1;
};

Moment momentOf(const ModalBench& b) { return {b.now(), qsizetype(b.heard.size())}; }

// The commands heard from the `from`-th on that are none of `reads`.
QStringList writesFrom(const ModalBench& b, qsizetype from, const QStringList& reads)
{
    QStringList writes;
    for (std::size_t i = std::size_t(std::max<qsizetype>(from, 0)); i < b.heard.size(); ++i)
        if (!reads.contains(b.heard[i].command))
            writes << b.heard[i].command;
    return writes;
}

// Brings the tab pages that hold `w` to the front, so that it lies on screen
// (done before the input, as the user had left the dialog).
void bringToFront(QWidget* w)
{
    for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
            stack->setCurrentWidget(p);
    }
}

// The keys of a typed line: the words of wintest::keysOf, and "BS"
// (Backspace) and "Del" (Delete).
std::vector<wintest::Key> keysFor(const QString& line)
{
    std::vector<wintest::Key> keys;
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts)) {
        if (word == "BS") {
            keys.push_back({Qt::Key_Backspace, "\b"});
        } else if (word == "Del") {
            keys.push_back({Qt::Key_Delete, "\x7f"});
        } else {
            for (const wintest::Key& k : wintest::keysOf(word))
                keys.push_back(k);
        }
    }
    return keys;
}

// A point of `box` where a click puts the cursor at `position` of its text:
// the middle of the stretch of the box where it does.
std::optional<QPointF> pointBefore(QLineEdit* box, int position)
{
    const int y = box->height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < box->width(); ++x) {
        if (box->cursorPositionAt(QPoint(x, y)) == position) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    if (first < 0)
        return std::nullopt;
    return QPointF((first + last) / 2.0 + 0.5, y + 0.5);
}

// Runs the dialog's loop (Extend Control clicked at the window) with
// `silent` never answered; as it goes out for the second time `input` runs
// (it sets the test's alarms).  Close extend is clicked at the window as a
// pass begins once `over` holds; a loop that runs on for forty passes fails
// the test.
void runLoop(ModalBench& b, const QString& silent, const std::function<void()>& input,
             const std::function<bool()>& over)
{
    int silentSends = 0;
    bool closing = false;
    b.script = [&](const QString& text) {
        if (text == silent && ++silentSends == 2)
            input();
        if (!closing && silentSends >= 2 && text == b.kind.read && over()) {
            closing = true;
            wintest::click(b.control("cmdextralexit"));
        }
        return text == silent;
    };
    b.run([&] { return silentSends > 40; });
}

// The passes begun (their first read heard) since `from`.
int passesSince(const ModalBench& b, const Moment& from)
{
    int n = 0;
    for (std::size_t i = std::size_t(std::max<qsizetype>(from.heard, 0)); i < b.heard.size(); ++i)
        n += b.heard[i].command == b.kind.read;
    return n;
}

// ---------------------------------------------------------------------------
// A value typed into a box while a pass waits, and its Set.

// How the box is readied for the keys.
enum class Start {
    Selected,     // the focus came by Tab: the whole text is selected
    ClickBefore,  // a click into the text, before the character at `position`
};

struct Typed {
    const char* what;
    const Kind* kind;
    const char* silent;   // the read of each pass that is never answered
    QStringList reads;    // the reads of a pass
    const char* box;
    const char* before;   // the box's text before the input
    Start start;
    int position;         // ClickBefore: where the click puts the cursor
    const char* keys;
    const char* inPass;   // the box's text once the keys acted, the pass still waiting
    const char* set;      // the Set button
    QStringList writes;   // what the Set writes (an empty list: nothing)
    const char* shown;    // the box's text once the Set ran
    const char* told;     // the message the Set shows ("" none)
    bool closes;          // the Set ends the dialog
};

const QStringList kAlarmReads = {"#01", "@01RE", "@01DI"};
const QStringList kRtdReads = {"#010", "#011", "#012", "#013", "#014", "#015"};

const Typed kTyped[] = {
    {"a high limit typed over the selected limit", &k6412, "@01RE", kAlarmReads, "txtHighAlarm", "10.000",
     Start::Selected, 0, "5", "5", "cmdHighalarmSet", {"@01HI+05.000"}, "05.000", "", true},
    {"a low limit typed over the selected limit", &k6412, "@01RE", kAlarmReads, "txtLowAlarm", "10.000",
     Start::Selected, 0, "2.5", "2.5", "cmdLowalarmSet", {"@01LO-02.500"}, "02.500", "", true},
    {"an offset typed over the selected offset", &k6415, "#013", kRtdReads, "txtOffset(0)", "+0.00", Start::Selected,
     0, "+0.25", "+0.25", "cmdOffset(0)", {"$01D0R+25"}, "+0.25", "", false},
    {"a negative offset typed over the selected offset", &k6415, "#013", kRtdReads, "txtOffset(0)", "+0.00",
     Start::Selected, 0, "-0.07", "-0.07", "cmdOffset(0)", {"$01D0R-07"}, "-0.07", "", false},
    {"a click into the middle of the offset, Delete, a digit", &k6415, "#013", kRtdReads, "txtOffset(0)", "+0.00",
     Start::ClickBefore, 3, "Del 5", "+0.50", "cmdOffset(0)", {"$01D0R+50"}, "+0.50", "", false},
    {"a click at the end of the offset, Backspace twice, digits", &k6415, "#013", kRtdReads, "txtOffset(0)",
     "+0.00", Start::ClickBefore, 5, "BS BS 12", "+0.12", "cmdOffset(0)", {"$01D0R+12"}, "+0.12", "", false},
    {"a limit out of range typed over the selected limit", &k6412, "@01RE", kAlarmReads, "txtHighAlarm", "10.000",
     Start::Selected, 0, "99", "99", "cmdHighalarmSet", {}, "10.000",
     "Sorry! The value is out of range, please fix it to -10.000 ~ +10.000", false},
    {"an offset that is no number typed over the selected offset", &k6415, "#013", kRtdReads, "txtOffset(0)",
     "+0.00", Start::Selected, 0, "x", "x", "cmdOffset(0)", {}, "", "Sorry! The offset must be a sign and a number",
     false},
};

// The keys begin 20 ms after the pass's unanswered read went out, 60 ms
// apart; the box is looked at 100 ms after the last key, within the read's
// wait; the Set is clicked `setAfterMs` after the last key, once or as a
// double click.
struct SetClick {
    int afterMs;
    int clicks;
};
const SetClick kSetClicks[] = {{60, 1}, {350, 1}, {60, 2}};

TEST(InputActsAsDelivered, AValueTypedInAPassShowsThereAndThenAndItsSetWritesIt)
{
    for (const Typed& c : kTyped) {
        for (const SetClick& sc : kSetClicks) {
            // A refusal's double click would stack two messages: one click.
            if (*c.told && sc.clicks > 1)
                continue;
            SCOPED_TRACE(QString("%1 %2: \"%3\", the set %4 clicked %5 ms after the last key%6")
                             .arg(c.kind->name, c.what, c.keys, c.set)
                             .arg(sc.afterMs)
                             .arg(sc.clicks == 2 ? ", twice as a double click" : "")
                             .toStdString());
            ModalBench b(*c.kind);
            ASSERT_NE(b.dlg, nullptr);
            auto* box = dlgtest::child<QLineEdit>(*b.dlg, c.box);
            ASSERT_NE(box, nullptr);
            const std::vector<wintest::Key> keys = keysFor(c.keys);
            Moment input, looked, setAt;
            QString before, selected, inPass;
            std::vector<Moment> told;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                told.push_back(momentOf(b));
                return QMessageBox::Ok;
            };
            runLoop(
                b, c.silent,
                [&] {
                    input = momentOf(b);
                    bringToFront(box);
                    before = box->text();
                    if (c.start == Start::Selected) {
                        box->setFocus(Qt::TabFocusReason);
                        selected = box->selectedText();
                    } else {
                        const std::optional<QPointF> at = pointBefore(box, c.position);
                        ASSERT_TRUE(at) << "no point of the box puts the cursor at " << c.position;
                        b.port->at(input.atMs + 10, [&b, box, at] {
                            wintest::press(box, at);
                            wintest::release(box, at);
                        });
                    }
                    for (std::size_t i = 0; i < keys.size(); ++i)
                        b.port->at(input.atMs + 20 + 60 * qint64(i), [&b, k = keys[i]] { wintest::type(b.dlg.get(), k); });
                    const qint64 lastKey = input.atMs + 20 + 60 * qint64(keys.size() - 1);
                    b.port->at(lastKey + 100, [&] {
                        looked = momentOf(b);
                        inPass = box->text();
                    });
                    b.port->at(lastKey + sc.afterMs, [&] {
                        setAt = momentOf(b);
                        if (sc.clicks == 1)
                            wintest::click(b.control(c.set));
                        else
                            wintest::clicks(b.control(c.set), sc.clicks, 150);
                    });
                },
                [&] { return setAt.heard >= 0 && passesSince(b, setAt) >= 3; });

            ASSERT_GE(input.heard, 0) << "the input was never made";
            EXPECT_EQ(before, QString(c.before));
            if (c.start == Start::Selected) {
                EXPECT_EQ(selected, QString(c.before)) << "the box's text was not selected";
            }
            // The keys acted as they came: the box showed them while the
            // read still waited (nothing heard since it went out).
            EXPECT_EQ(looked.heard, input.heard) << "looked at the box after the read's wait";
            EXPECT_EQ(inPass, QString(c.inPass)) << "the box while the pass waited";

            // Each click of the Set asked for a write of what the box held.
            const QStringList writes = writesFrom(b, input.heard, c.reads);
            QStringList expected;
            if (!c.writes.isEmpty())
                for (int i = 0; i < (c.closes ? 1 : sc.clicks); ++i)
                    expected << c.writes;
            EXPECT_EQ(writes, expected) << b.heardFrom(std::size_t(input.heard)).toStdString();
            if (*c.shown) {
                EXPECT_EQ(box->text(), QString(c.shown));
            }

            // The Set ran right after the exchange under way: before the
            // next pass began.
            qsizetype firstWrite = -1;
            for (qsizetype i = input.heard; firstWrite < 0 && i < qsizetype(b.heard.size()); ++i)
                if (!c.reads.contains(b.heard[std::size_t(i)].command))
                    firstWrite = i;
            if (firstWrite >= 0) {
                EXPECT_EQ(passesSince(b, setAt) - passesSince(b, Moment{-1, firstWrite}), 0)
                    << "the Set waited for more than the exchange under way";
                // A Set that ends the dialog ends its loop: no pass after it.
                EXPECT_EQ(passesSince(b, Moment{-1, firstWrite}) == 0, c.closes)
                    << b.heardFrom(std::size_t(input.heard)).toStdString();
            }

            // What the user is told: the limit's own message once it wrote,
            // or the refusal, once.
            QStringList toldTexts;
            if (c.closes)
                toldTexts << kChanged;
            else if (*c.told)
                toldTexts << c.told;
            QStringList shownTexts = b.boxes.texts();
            for (QString& t : shownTexts)
                if (!c.closes && *c.told && t.startsWith(c.told))
                    t = c.told;  // the refusal may go on with an example
            EXPECT_EQ(shownTexts, toldTexts);
            // A message waits for the exchange under way: not while the
            // unanswered read waits, and not after the next pass began.
            for (const Moment& m : told) {
                if (setAt.heard == input.heard) {
                    EXPECT_GE(m.atMs, input.atMs + kLimitMs) << "a message opened while the read waited";
                }
                EXPECT_EQ(passesSince(b, setAt) - passesSince(b, m), 0)
                    << "the message waited for more than the exchange under way";
            }
            if (!c.closes) {
                EXPECT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A combo opened and chosen, and the wheel turned over an offset's scroll
// bar, while a 6415 pass waits for channel 3; then the row's Set.

TEST(InputActsAsDelivered, AComboChosenInAPassThenItsSetWritesTheChoice)
{
    for (const int setAfterMs : {60, 350}) {
        SCOPED_TRACE(QString("the type's Set %1 ms after the choice").arg(setAfterMs).toStdString());
        ModalBench b(k6415);
        ASSERT_NE(b.dlg, nullptr);
        auto* combo = dlgtest::child<QComboBox>(*b.dlg, "cmbRANGE(0)");
        ASSERT_NE(combo, nullptr);
        Moment input, looked, setAt;
        int indexBefore = -1, indexInPass = -1;
        bool popupOpened = false, popupOpenInPass = true;
        runLoop(
            b, "#013",
            [&] {
                input = momentOf(b);
                bringToFront(combo);
                indexBefore = combo->currentIndex();
                // The list opened by a click, two steps down, Return.
                b.port->at(input.atMs + 20, [&] { wintest::click(combo); });
                const char* const steps[] = {"Down", "Down", "Return"};
                for (int i = 0; i < 3; ++i) {
                    b.port->at(input.atMs + 100 + 60 * i, [&, i, steps] {
                        QWidget* popup = combo->view()->window();
                        if (i == 0)
                            popupOpened = popup->isVisible() && popup != b.dlg.get();
                        if (!popupOpened)
                            return;
                        const Qt::Key key = QString(steps[i]) == "Down" ? Qt::Key_Down : Qt::Key_Return;
                        wintest::type(combo->view(), key, key == Qt::Key_Return ? "\r" : QString());
                    });
                }
                b.port->at(input.atMs + 320, [&] {
                    looked = momentOf(b);
                    indexInPass = combo->currentIndex();
                    popupOpenInPass = combo->view()->window()->isVisible();
                });
                b.port->at(input.atMs + 220 + setAfterMs, [&] {
                    setAt = momentOf(b);
                    wintest::click(b.control("cmdTypeSet(0)"));
                });
            },
            [&] { return setAt.heard >= 0 && passesSince(b, setAt) >= 3; });

        ASSERT_GE(input.heard, 0) << "the input was never made";
        EXPECT_EQ(indexBefore, 0);
        EXPECT_TRUE(popupOpened) << "the click did not open the list while the read waited";
        EXPECT_EQ(looked.heard, input.heard) << "looked at the combo after the read's wait";
        EXPECT_EQ(indexInPass, 2) << "the combo while the pass waited";
        EXPECT_FALSE(popupOpenInPass) << "the list stayed open after Return";
        EXPECT_EQ(writesFrom(b, input.heard, kRtdReads), QStringList{"$017C0R22"})
            << b.heardFrom(std::size_t(input.heard)).toStdString();
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        EXPECT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
    }
}

// The offset a scroll bar value stands for, as its box shows it.
QString offsetText(int v)
{
    return QString("%1%2.%3").arg(v < 0 ? '-' : '+').arg(std::abs(v) / 100).arg(std::abs(v) % 100, 2, 10, QChar('0'));
}

TEST(InputActsAsDelivered, TheWheelOverAnOffsetsScrollBarMovesItInAPassAndItsSetWritesTheOffset)
{
    for (const int angle : {120, -120, -240}) {
        SCOPED_TRACE(QString("the wheel turned by %1").arg(angle).toStdString());
        ModalBench b(k6415);
        ASSERT_NE(b.dlg, nullptr);
        auto* bar = dlgtest::child<QScrollBar>(*b.dlg, "VsOffset(0)");
        auto* box = dlgtest::child<QLineEdit>(*b.dlg, "txtOffset(0)");
        ASSERT_TRUE(bar && box);
        Moment input, looked, setAt;
        int valueInPass = 0;
        QString textInPass;
        runLoop(
            b, "#013",
            [&] {
                input = momentOf(b);
                b.port->at(input.atMs + 20, [&] { wintest::wheel(bar, angle); });
                b.port->at(input.atMs + 150, [&] {
                    looked = momentOf(b);
                    valueInPass = bar->value();
                    textInPass = box->text();
                });
                b.port->at(input.atMs + 210, [&] {
                    setAt = momentOf(b);
                    wintest::click(b.control("cmdOffset(0)"));
                });
            },
            [&] { return setAt.heard >= 0 && passesSince(b, setAt) >= 3; });

        ASSERT_GE(input.heard, 0) << "the input was never made";
        // The scroll bar where the wheel left it, and the offset it stands for.
        const int turned = bar->value();
        EXPECT_NE(turned, 0) << "the wheel did not move the scroll bar";
        EXPECT_EQ(looked.heard, input.heard) << "looked at the scroll bar after the read's wait";
        EXPECT_EQ(valueInPass, turned) << "the scroll bar while the pass waited";
        EXPECT_EQ(textInPass, offsetText(turned)) << "the box while the pass waited";
        const QString sent =
            QString("$01D0R%1%2").arg(turned < 0 ? '-' : '+').arg(std::abs(turned), 2, 10, QChar('0'));
        EXPECT_EQ(writesFrom(b, input.heard, kRtdReads), QStringList{sent})
            << b.heardFrom(std::size_t(input.heard)).toStdString();
        EXPECT_EQ(box->text(), offsetText(turned));
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    }
}

// ---------------------------------------------------------------------------
// Two lamp clicks, 180 to 650 ms apart, the first while a pass's read waits
// for its reply (answered 400 ms late), the module answering each output
// write 300 or 450 ms late: the second comes while the read or the first
// one's write is under way.  Each is written once, in order, and the lamps and
// the module end in the last one's state.

struct Lamps {
    const Kind* kind;
    const char* lateRead;  // a read of each pass answered late
    const char* first;
    const char* second;
    QStringList writes;
};

const Lamps kLamps[] = {
    {&k6412, "@01RE", "imgDO0", "imgDO1", {"@01DO01", "@01DO03"}},
    {&k6412, "@01RE", "imgDO1", "imgDO1", {"@01DO02", "@01DO00"}},
    {&k6480, "#010", "imgDO0", "imgDO1", {"@01DO01", "@01DO03"}},
    {&k6480, "#010", "imgDO0", "imgDO0", {"@01DO01", "@01DO00"}},
};

TEST(InputActsAsDelivered, TwoLampClicksDuringAnExchangeAreEachWrittenInOrder)
{
    for (const Lamps& c : kLamps) {
        // -1: the second click made as the first one's write goes out.
        for (const auto& [apartMs, writeLateMs] : {std::pair{180, 300}, std::pair{450, 300}, std::pair{450, 450},
                                                   std::pair{650, 450}, std::pair{-1, 300}}) {
            SCOPED_TRACE(QString("%1: %2 then %3, %4 ms apart, each write answered %5 ms late")
                             .arg(c.kind->name, c.first, c.second)
                             .arg(apartMs)
                             .arg(writeLateMs)
                             .toStdString());
            ModalBench b(*c.kind);
            ASSERT_NE(b.dlg, nullptr);
            b.module->addReplyFault(sim::ReplyFault::late(c.lateRead, 400, 0));
            b.module->addReplyFault(sim::ReplyFault::late("@01DO*", writeLateMs, 0));
            Moment input;
            int lateSends = 0;
            int made = 0;
            bool closing = false;
            b.script = [&](const QString& text) {
                if (text == c.lateRead && ++lateSends == 3) {
                    input = momentOf(b);
                    bringToFront(b.control(c.first));
                    int i = 0;
                    for (const char* lamp : {c.first, c.second}) {
                        if (apartMs < 0 && i > 0)
                            break;
                        b.port->at(input.atMs + 100 + apartMs * i++, [&b, &made, lamp] {
                            ++made;
                            wintest::click(b.control(lamp));
                        });
                    }
                }
                if (apartMs < 0 && made == 1 && text.startsWith("@01DO")) {
                    ++made;
                    wintest::click(b.control(c.second));
                }
                if (!closing && made == 2 && text == b.kind.read && passesSince(b, input) >= 4) {
                    closing = true;
                    wintest::click(b.control("cmdextralexit"));
                }
                return false;
            };
            b.run([&] { return lateSends > 40; });

            ASSERT_GE(input.heard, 0) << "the input was never made; heard: " << b.heardFrom(0).toStdString();
            ASSERT_EQ(made, 2) << "the clicks were not all made";
            QStringList writes;
            for (const QString& w : writesFrom(b, input.heard, {}))
                if (w.startsWith("@01DO"))
                    writes << w;
            EXPECT_EQ(writes, c.writes) << b.heardFrom(std::size_t(input.heard)).toStdString();
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
            EXPECT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
        }
    }
}


// ---------------------------------------------------------------------------
// A 6422's output slider dragged while passes wait for the line: pressed on
// its handle while a pass waits, moved there, and moved once more and let go
// in the next pass.  The slider follows the pointer then and there; each
// position it takes is written once, in order, once the exchange under way
// has ended.

namespace {

// The centre of the slider's handle, and a point `dx` to its right.
QPointF handleOf(QSlider* slider, int dx = 0)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.upsideDown = slider->invertedAppearance();
    opt.tickPosition = slider->tickPosition();
    opt.subControls = QStyle::SC_All;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    return QRectF(handle).center() + QPointF(dx, 0);
}

}  // namespace

const Kind k6422{"analog output 6422", "6422", "cmdAILOOPstop", "$0180", nullptr, false, &addModule<sim::OutputModule>};

TEST(InputActsAsDelivered, ASliderDraggedAcrossPassesFollowsThePointerAndEachPositionIsWrittenInOrder)
{
    ModalBench b(k6422);
    ASSERT_NE(b.dlg, nullptr);
    auto* slider = dlgtest::child<QSlider>(*b.dlg, "Slider1");
    ASSERT_NE(slider, nullptr);
    const QString silent = "$0181";
    Moment input, looked, released;
    int startValue = 0, valueInPass = 0;
    QList<int> taken;  // the positions the slider took, in order
    QObject context;
    QObject::connect(slider, &QSlider::valueChanged, &context, [&](int v) {
        if (input.heard >= 0)
            taken << v;
    });
    int silentSends = 0;
    bool closing = false;
    QPointF grabbed;
    b.script = [&](const QString& text) {
        if (text == silent) {
            ++silentSends;
            if (silentSends == 2) {
                input = momentOf(b);
                startValue = slider->value();
                grabbed = handleOf(slider);
                b.port->at(input.atMs + 20, [&] { wintest::press(slider, grabbed); });
                for (int i = 1; i <= 3; ++i)
                    b.port->at(input.atMs + 20 + 60 * i, [&, i] { wintest::dragTo(slider, grabbed + QPointF(12 * i, 0)); });
                b.port->at(input.atMs + 300, [&] {
                    looked = momentOf(b);
                    valueInPass = slider->value();
                });
            } else if (silentSends == 3) {
                b.port->at(b.now() + 20, [&] { wintest::dragTo(slider, grabbed + QPointF(60, 0)); });
                b.port->at(b.now() + 80, [&] {
                    released = momentOf(b);
                    wintest::release(slider, grabbed + QPointF(60, 0));
                });
            }
        }
        if (!closing && released.heard >= 0 && text == b.kind.read && passesSince(b, released) >= 3) {
            closing = true;
            wintest::click(b.control("cmdextralexit"));
        }
        return text == silent;
    };
    b.run([&] { return silentSends > 40; });

    ASSERT_GE(input.heard, 0) << "the input was never made; heard: " << b.heardFrom(0).toStdString();
    ASSERT_GE(released.heard, 0) << "the slider was never let go";
    EXPECT_EQ(looked.heard, input.heard) << "looked at the slider after the read's wait";
    EXPECT_GT(valueInPass, startValue) << "the slider did not follow the pointer while the pass waited";
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_GT(taken.last(), valueInPass) << "the move in the next pass did not move the slider";
    // Each position written once, in order: the output writes' values.
    static const QRegularExpression kOutputWrite("^#01\\d?([+-]?\\d+\\.\\d+)$");
    QList<int> written;
    QStringList writes;
    for (const QString& w : writesFrom(b, input.heard, {})) {
        const QRegularExpressionMatch m = kOutputWrite.match(w);
        if (m.hasMatch()) {
            written << qRound(m.captured(1).toDouble());
            writes << w;
        }
    }
    EXPECT_EQ(written, taken) << writes.join(' ').toStdString() << "; heard: "
                              << b.heardFrom(std::size_t(input.heard)).toStdString();
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    EXPECT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
}

// ---------------------------------------------------------------------------
// A name typed into a 6415's name box, then a double click on Setting: the
// second click comes while the Setting's exchanges run.  The Setting runs
// once, with the name typed, tells its success once and closes the dialog;
// the second click goes with the window.

TEST(InputActsAsDelivered, ANameThenADoubleClickOnSettingWritesTheNameOnceAndTellsOnce)
{
    for (const int apartMs : {60, 200}) {
        SCOPED_TRACE(QString("the clicks %1 ms apart").arg(apartMs).toStdString());
        ModalBench b(k6415);
        ASSERT_NE(b.dlg, nullptr);
        const zr::ScopedModalHook realLoop({});
        qsizetype from = -1;
        int finished = 0;
        QObject context;
        QObject::connect(b.dlg.get(), &QDialog::finished, &context, [&] { ++finished; });
        const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!b.dlg->isVisible())
                return;
            if (from < 0) {
                if (b.dlg->activationCount() < 1 || b.dlg->isBusy())
                    return;
                from = qsizetype(b.heard.size());
                wintest::click(b.control("txtname(0)"));
                wintest::type(b.dlg.get(), Qt::Key_A, "a", Qt::ControlModifier);
                for (const wintest::Key& k : wintest::keysOf("T1"))
                    wintest::type(b.dlg.get(), k);
                wintest::clicks(b.control("cmdset"), 2, apartMs);
            } else if (zr::tickMs() > guard) {
                ADD_FAILURE() << "the dialog never closed";
                b.dlg->reject();
            }
        });
        watch.start();
        zr::showModal(*b.dlg);
        watch.stop();

        ASSERT_GE(from, 0) << "the activation never ended";
        QStringList heard;
        for (std::size_t i = std::size_t(from); i < b.heard.size(); ++i)
            heard << b.heard[i].command;
        EXPECT_EQ(heard, (QStringList{"~01OT1", "$01P0", "%0101000600"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kChanged});
        EXPECT_EQ(finished, 1);
    }
}

}  // namespace inputatonce
