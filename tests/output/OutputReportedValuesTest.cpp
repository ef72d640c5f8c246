// The analog output dialogs write only what the module reported in this
// opening: a type, slew, output value or status read that went unanswered,
// was refused or came back unusable leaves its control without a value that
// any write or step could carry; what the user picks himself is written.
// And a held key's queued repeats, while a write waits for its reply, end in
// one write of the value shown.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"
#include "tests/support/WindowInput.h"

#include <QWheelEvent>

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;

// The frames of the transcript (settings and CR removed) that begin with one
// of `prefixes`.
QStringList reportedFramesStarting(const QStringList& transcript, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1).chopped(1);
        for (const QString& p : prefixes)
            if (f.startsWith(p)) {
                out << f;
                break;
            }
    }
    return out;
}

void settle(zr::AnalogOutputDialog& d) { settleWrites(d); }

// The user's own pick in a list: the entry chosen as the popup chooses it.
void pick(QWidget& d, const QString& list, const QString& entry)
{
    auto* c = child<QComboBox>(d, list);
    const int i = c->findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

const QString kChooseHM = "Sorry! Please choose the output range and slew rate of every channel first!";

// ---------------------------------------------------------------------------
// A type read of the 6424H/6424HM that gives no range of the table

struct TypeCase {
    const char* what;
    std::optional<QString> reply;  // to $0190 (checksum off)
};

const TypeCase kTypeReads[] = {
    {"unanswered", std::nullopt},
    {"refused", QString("?01")},
    {"garbled to type 25", QString("!012500")},
    {"garbled to type 15", QString("!011505")},
    {"garbled to type 05", QString("!010500")},
    {"garbled, one character", QString("!013")},
};

// One model a test: each case opens the panel twice, and a type read of
// another form waits out its read's limit.
class OutputReportedTypeRead : public ::testing::TestWithParam<const char*> {};

TEST_P(OutputReportedTypeRead, HTypeCodeOutsideTheTableLeavesTheOutputUnknown)
{
    const QString model = GetParam();
    for (const TypeCase& c : kTypeReads) {
        SCOPED_TRACE(QString("%1, type read %2").arg(model, c.what).toStdString());
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, model);
        // Output 0 at -5 ~ +5 V, slew 3, standing at 2 V: a first panel
        // opening reads it all.
        m.setRange(0, 5), m.setSlew(0, 3), m.setOutput(0, 2.0);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QString firstRange, firstSlew;
        whileDetecting(b, *d, [&] {
            firstRange = dlgtest::textOf(*d, "cmbRANGE(0)");
            firstSlew = dlgtest::textOf(*d, "cmbSlew(0)");
        });
        EXPECT_EQ(firstRange, "-5 ~ +5V");
        EXPECT_EQ(firstSlew, "0.25V/sec");

        // The next activation (the one the watchdog dialog's closing
        // brings) loses output 0's type; the panel opens again.
        m.replies["$0190"] = c.reply;
        const int activations = d->activationCount();
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->pollPasses() >= 1; }, [&] { dlgtest::click(*d, "Command1"); }},
                        {[&] { return d->activationCount() > activations && !d->isBusy(); },
                         [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        ASSERT_EQ(b.modals.opened, QStringList{"Watchdogform"});
        b.boxes.boxes.clear();
        QSlider* s = child<QSlider>(*d, "Slider(0)");
        QStringList shown, sent;
        bool enabled = true;
        whileDetecting(b, *d, [&] {
            shown = {dlgtest::textOf(*d, "cmbRANGE(0)"), dlgtest::textOf(*d, "cmbSlew(0)"),
                     child<QComboBox>(*d, "cmbSlew(0)")->count() ? "slew entries" : "no slew entries"};
            enabled = s->isEnabled();
            b.sim.port().clearTranscript();
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Right);
            QTest::keyClick(s, Qt::Key_End);
            settle(*d);
            pressTimedSetting(*d);
            sent = reportedFramesStarting(b.sim.port().transcript(), {"#010", "$019"});
        }, d->pollPasses() + 1);
        EXPECT_EQ(shown, (QStringList{"", "", "no slew entries"})) << "no choice of the earlier opening";
        EXPECT_FALSE(enabled);
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(b.boxes.texts(), QStringList{kChooseHM});
        EXPECT_EQ(m.range(0), 5);
        EXPECT_EQ(m.slew(0), 3);
        EXPECT_DOUBLE_EQ(m.output(0), 2.0);
        EXPECT_FALSE(d->isClosing());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OutputReportedTypeRead, ::testing::Values("6424H", "6424HM"));

TEST(OutputReportedValues, HRangeThatTheUserPicksIsWritten)
{
    // Output 0's type read lost: the user picks its range (the slew list
    // starts at "Immediate") and the timed Setting writes his pick.
    Bench b;
    Module& m = replytest::addScripted<sim::OutputModule>(b.sim, "6424HM");
    m.setRange(0, 5), m.setSlew(0, 3);
    m.replies["$0190"] = QString("?01");
    auto d = openFor(b);
    ASSERT_TRUE(d);
    QStringList sent;
    whileDetecting(b, *d, [&] {
        pick(*d, "cmbRANGE(0)", "0 ~ 10V");
        b.sim.port().clearTranscript();
        pressTimedSetting(*d);
        sent = reportedFramesStarting(b.sim.port().transcript(), {"$019"});
    });
    EXPECT_EQ(sent, (QStringList{"$01903200", "$01913000", "$01923000", "$01933000"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_EQ(m.range(0), 2);
}

// ---------------------------------------------------------------------------
// A slew digit that was not read

struct SlewCase {
    const char* what;
    QString model;
    QString reply;   // to $0191: output 1's type
    QString pickRate;  // the rate the user then picks
    QString written;   // and its SetOutputType
    // Whether the reply is of its form, so that its range digit counts; a
    // reply of another form tells no range either, and the user picks both.
    bool rangeRead;
};

const SlewCase kSlewReads[] = {
    {"6422, slew digit garbled", "6422", "!011Z", "2.0mA/sec", "$019115", false},
    {"6422, slew digit missing", "6422", "!011", "2.0mA/sec", "$019115", false},
    {"6422, slew digit F past the list", "6422", "!011F", "Immediate", "$019110", true},
    {"6424HM, slew digit garbled", "6424HM", "!01310Z", "2.0mA/sec", "$01913105", false},
    {"6424HM, slew code missing", "6424HM", "!0131", "Immediate", "$01913100", false},
};

TEST(OutputReportedValues, SlewDigitNotReadLeavesTheListWithoutChoice)
{
    for (const SlewCase& c : kSlewReads) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model);
        m.setRange(1, 1), m.setSlew(1, 5);
        m.replies["$0191"] = c.reply;
        const bool hm = c.model == "6424HM";
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QString rangeShown, slewShown;
        QStringList refusedSent, boxesRefused, pickedSent;
        whileDetecting(b, *d, [&] {
            rangeShown = dlgtest::textOf(*d, "cmbRANGE(1)");
            slewShown = dlgtest::textOf(*d, "cmbSlew(1)");
            b.sim.port().clearTranscript();
            if (hm) {
                pressTimedSetting(*d);
            } else {
                dlgtest::click(*d, "cmdExtSet");
            }
            refusedSent = reportedFramesStarting(b.sim.port().transcript(), {"$019", "%01"});
            boxesRefused = b.boxes.texts();
            b.boxes.boxes.clear();
            // The user's own pick is written.
            if (!c.rangeRead)
                pick(*d, "cmbRANGE(1)", hm ? "4 ~ 20mA" : "4-20mA");
            pick(*d, "cmbSlew(1)", c.pickRate);
            b.sim.port().clearTranscript();
            if (hm) {
                pressTimedSetting(*d);
            } else {
                dlgtest::click(*d, "cmdExtSet");
            }
            pickedSent = reportedFramesStarting(b.sim.port().transcript(), {"$0191"});
        });
        EXPECT_EQ(rangeShown, c.rangeRead ? (hm ? "4 ~ 20mA" : "4-20mA") : "");
        EXPECT_EQ(slewShown, "");
        EXPECT_EQ(refusedSent, QStringList{});
        EXPECT_EQ(boxesRefused,
                  QStringList{hm ? kChooseHM : "Sorry! Please choose the output range, slew rate and data format first!"});
        EXPECT_EQ(pickedSent, QStringList{c.written});
        EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    }
}

// ---------------------------------------------------------------------------
// An output value that was not read, or lies outside the output's range

struct ReportedValueCase {
    const char* what;
    QString model;
    QString slider;
    QString read;                   // output 0's ReadOutputValue
    std::optional<QString> reply;   // its reply
    QString writePrefix;            // output 0's SetAnalogOutput
};

const ReportedValueCase kValueReads[] = {
    {"6422, unanswered", "6422", "Slider1", "$0160", std::nullopt, "#010"},
    {"6422, refused", "6422", "Slider1", "$0160", QString("?01"), "#010"},
    {"6422, garbled", "6422", "Slider1", "$0160", QString("!01Z"), "#010"},
    {"6422, 25 mA on 0-20mA", "6422", "Slider1", "$0160", QString("!0125.000"), "#010"},
    {"6421, unanswered", "6421", "Slider(0)", "$016", std::nullopt, "#01"},
    {"6424, refused", "6424", "Slider(0)", "$0160", QString("?01"), "#010"},
    {"6424, -3 mA on 0 ~ 20mA", "6424", "Slider(0)", "$0160", QString("!01-03.000"), "#010"},
    {"6424HM, unanswered", "6424HM", "Slider(0)", "$0160", std::nullopt, "#010"},
    {"6424HM, garbled", "6424HM", "Slider(0)", "$0160", QString("!01+1Z"), "#010"},
    {"6424H, 21 mA on 0 ~ 20mA", "6424H", "Slider(0)", "$0160", QString("!01+21.000"), "#010"},
    // A value field that is not whole: "+10.000" (four outputs) or "10.000".
    {"6424, a digit lost", "6424", "Slider(0)", "$0160", QString("!01+1.000"), "#010"},
    {"6424M, cut short", "6424M", "Slider(0)", "$0160", QString("!01+1"), "#010"},
    {"6424H, a digit too many", "6424H", "Slider(0)", "$0160", QString("!01+010.000"), "#010"},
    {"6424HM, a blank for a digit", "6424HM", "Slider(0)", "$0160", QString("!01+1 .000"), "#010"},
    {"6422, a digit lost", "6422", "Slider1", "$0160", QString("!011.000"), "#010"},
    {"6422, signed", "6422", "Slider1", "$0160", QString("!01+1.000"), "#010"},
    {"6421, a digit lost", "6421", "Slider(0)", "$016", QString("!011.000"), "#01"},
    {"6421, a blank after it", "6421", "Slider(0)", "$016", QString("!011.000 "), "#01"},
};

TEST(OutputReportedValues, OutputValueNotReadIsNeitherSteppedFromNorWritten)
{
    for (const ReportedValueCase& c : kValueReads) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model);
        m.setOutput(0, 7.0);
        m.replies[c.read] = c.reply;
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QSlider* s = child<QSlider>(*d, c.slider);
        bool enabled = true;
        int value = -1;
        QStringList sent, codeMoveBoxes;
        whileDetecting(b, *d, [&] {
            enabled = s->isEnabled();
            b.sim.port().clearTranscript();
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Left);
            QTest::keyClick(s, Qt::Key_PageUp);
            const QPointF at = s->rect().center();
            QWheelEvent wheel(at, s->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(s, &wheel);
            value = s->value();
            // A move made by code is refused too.
            s->setValue(s->value() + 1);
            settle(*d);
            codeMoveBoxes = b.boxes.texts();
            sent = reportedFramesStarting(b.sim.port().transcript(), {c.writePrefix});
        });
        EXPECT_FALSE(enabled);
        EXPECT_NE(value, s->maximum()) << "not put at the end of its range";
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(codeMoveBoxes, QStringList{"Sorry! The output value of CH:0 is unknown, nothing was sent!"});
        EXPECT_DOUBLE_EQ(m.output(0), 7.0);
    }
}

// ---------------------------------------------------------------------------
// The emergency options after a status read that failed

TEST(OutputReportedValues, EmergencyOptionsAfterAnUnreadStatusShowNeither)
{
    const std::pair<const char*, std::optional<QString>> kStatusReads[] = {
        {"unanswered", std::nullopt},
        {"refused", QString("?01")},
        {"garbled", QString("!0Z")},
    };
    for (const QString model : {"6424H", "6424HM"}) {
        for (const auto& [what, reply] : kStatusReads) {
            SCOPED_TRACE(QString("%1, status read %2").arg(model, what).toStdString());
            Bench b;
            Module& m = replytest::addScripted<sim::OutputModule>(b.sim, model);
            m.setEmergency(0, true), m.setEmergency(1, true);
            m.replies["~010"] = reply;
            auto d = openFor(b);
            ASSERT_TRUE(d);
            QStringList shown, afterPick;
            QStringList sent;
            whileDetecting(b, *d, [&] {
                for (int j = 0; j < 4; ++j) {
                    const bool en = child<QRadioButton>(*d, QString("optInputEnable(%1)").arg(j))->isChecked();
                    const bool dis = child<QRadioButton>(*d, QString("optInputDisable(%1)").arg(j))->isChecked();
                    shown << (en ? "Enable" : dis ? "Disable" : "none");
                }
                // Input 1: the user picks Disable himself.
                b.sim.port().clearTranscript();
                auto* off = child<QRadioButton>(*d, "optInputDisable(1)");
                QTest::mouseClick(off, Qt::LeftButton);
                // The release's write goes out from the event queue.
                QCoreApplication::processEvents();
                dlgtest::pumpUntil([&] { return !d->isBusy(); });
                sent = reportedFramesStarting(b.sim.port().transcript(), {"~018"});
                for (int j = 0; j < 2; ++j) {
                    const bool en = child<QRadioButton>(*d, QString("optInputEnable(%1)").arg(j))->isChecked();
                    const bool dis = child<QRadioButton>(*d, QString("optInputDisable(%1)").arg(j))->isChecked();
                    afterPick << (en ? "Enable" : dis ? "Disable" : "none");
                }
            });
            EXPECT_EQ(shown, (QStringList{"none", "none", "none", "none"}));
            EXPECT_EQ(sent, QStringList{"~01810"});
            EXPECT_EQ(afterPick, (QStringList{"none", "Disable"}));
            EXPECT_TRUE(m.emergency(0));
            EXPECT_FALSE(m.emergency(1));
        }
    }
}

// ---------------------------------------------------------------------------
// A held key while a write waits for its reply

TEST(OutputReportedValues, HeldKeyRepeatsQueuedBehindAWriteEndInOneWrite)
{
    struct Case {
        const char* what;
        QString model;
        QString slider;
        std::function<QString(int)> write;
    };
    const Case cases[] = {
        {"6424", "6424", "Slider(0)", [](int v) { return QString("#010+%1.000").arg(v, 2, 10, QChar('0')); }},
        {"6422", "6422", "Slider1", [](int v) { return QString("#010%1.000").arg(v, 2, 10, QChar('0')); }},
        {"6424HM", "6424HM", "Slider(0)", [](int v) { return QString("#010+%1.000").arg(v, 2, 10, QChar('0')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = b.sim.bus.add(std::make_unique<simtest::Watched<Module>>(sim::ModuleSetup{c.model, 1, 9600, false, 0}));
        b.sim.select(m);
        m.setOutput(0, 2.0);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QSlider* s = child<QSlider>(*d, c.slider);
        auto* stop = child<QPushButton>(*d, "cmdStopDetect");
        QStringList sent;
        QString stopBefore, stopAfter, shownSend;
        int value = -1;
        whileDetecting(b, *d, [&] {
            m.setLateReply(100);
            s->setFocus();
            stopBefore = stop->text();
            b.sim.port().clearTranscript();
            // The first press asks for its write; while the write waits for
            // its reply, twelve repeats of the held key and a click on Stop
            // Detect reach the window as the window system hands them over.
            bool queued = false;
            m.onCommand = [&](const QString& t) {
                if (!t.startsWith("#010") || std::exchange(queued, true))
                    return;
                for (int k = 0; k < 12; ++k)
                    wintest::keyPress(s, Qt::Key_Right);
                wintest::keyRelease(s, Qt::Key_Right);
                wintest::click(stop);
            };
            wintest::keyPress(s, Qt::Key_Right);
            settle(*d);
            sent = reportedFramesStarting(b.sim.port().transcript(), {"#010"});
            stopAfter = stop->text();
            value = s->value();
            shownSend = dlgtest::textOf(*d, "lblSend(0)");
            m.setLateReply(0);
            m.onCommand = nullptr;
        });
        EXPECT_EQ(sent, (QStringList{c.write(3), c.write(15)}));
        EXPECT_EQ(value, 15);
        EXPECT_EQ(shownSend, c.write(15).mid(4));
        EXPECT_DOUBLE_EQ(m.output(0), 15.0);
        EXPECT_NE(stopAfter, stopBefore) << "the click was taken between the writes";
    }
}

// ---------------------------------------------------------------------------
// The power-on and safe value buttons store the outputs the module holds

struct StoreCase {
    const char* what;
    QString model;
    QString read;                  // the ReadOutputValue that fails in the first opening
    std::optional<QString> reply;  // its reply then
    int channel;                   // the output it reads
    QStringList powerOnStores;     // what "Power on value" sends once every output is read
    QStringList safeStores;        // and the safe value button
};

const QStringList kStores4 = {"$0140", "$0141", "$0142", "$0143"};
const QStringList kSafes4 = {"~0150", "~0151", "~0152", "~0153"};

const StoreCase kStoreCases[] = {
    {"6421, unanswered", "6421", "$016", std::nullopt, 0, {"$014"}, {"~015"}},
    {"6421, garbled", "6421", "$016", QString("!01Z"), 0, {"$014"}, {"~015"}},
    {"6422, output 1 refused", "6422", "$0161", QString("?01"), 1, {"$0140", "$0141"}, {"~0150", "~0151"}},
    {"6424, output 2 garbled", "6424", "$0162", QString("!01Z"), 2, kStores4, kSafes4},
    {"6424H, output 3 unanswered", "6424H", "$0163", std::nullopt, 3, kStores4, kSafes4},
    {"6424HM, output 0 refused", "6424HM", "$0160", QString("?01"), 0, kStores4, kSafes4},
};

TEST(OutputReportedValues, StoreButtonsRefuseUntilEveryOutputIsRead)
{
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model);
        m.setOutput(c.channel, 7.0);
        m.setPowerOn(c.channel, 1.0);
        m.setSafe(c.channel, 2.0);
        m.replies[c.read] = c.reply;
        auto d = openFor(b);
        ASSERT_TRUE(d);
        const QStringList stores = {"$014", "~015"};

        // The output's read failed: neither button stores anything.
        QStringList sent;
        bool sliderEnabled = true;
        whileDetecting(b, *d, [&] {
            sliderEnabled = child<QSlider>(*d, c.model == "6422" ? QString("Slider%1").arg(c.channel + 1)
                                                                 : QString("Slider(%1)").arg(c.channel))
                                ->isEnabled();
            b.sim.port().clearTranscript();
            b.boxes.boxes.clear();
            dlgtest::click(*d, "cmdPoweron");
            dlgtest::click(*d, "cmdSafe");
            sent = reportedFramesStarting(b.sim.port().transcript(), stores);
        });
        const QString unknown = QString("Sorry! The output value of CH:%1 is unknown, nothing was sent!").arg(c.channel);
        EXPECT_FALSE(sliderEnabled);
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(b.boxes.texts(), (QStringList{unknown, unknown}));
        ASSERT_EQ(b.boxes.boxes.size(), 2);
        EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
        EXPECT_DOUBLE_EQ(m.powerOn(c.channel), 1.0);
        EXPECT_DOUBLE_EQ(m.safe(c.channel), 2.0);

        // The next opening of the panel reads it: both buttons store.
        m.replies.erase(c.read);
        b.boxes.boxes.clear();
        whileDetecting(b, *d, [&] {
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdPoweron");
            dlgtest::click(*d, "cmdSafe");
            sent = reportedFramesStarting(b.sim.port().transcript(), stores);
        }, d->pollPasses() + 1);
        EXPECT_EQ(sent, c.powerOnStores + c.safeStores);
        EXPECT_EQ(b.boxes.texts(), QStringList{});
        EXPECT_DOUBLE_EQ(m.powerOn(c.channel), 7.0);
        EXPECT_DOUBLE_EQ(m.safe(c.channel), 7.0);
    }
}

}  // namespace
