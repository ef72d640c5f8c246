// The analog output dialogs read from the outside: an output whose range the
// dialog does not know is never driven, neither by the panel's opening (which
// puts each slider at the output read) nor by any move of the user, on the
// other channels, models and addresses, with the checksum on (where a refused
// read carries two checksum digits); the other outputs still drive.  The
// 6424H/6424HM emergency options changed by the keyboard end showing what the
// module holds, and the power-on and safe buttons pause after each channel.
#include "OutputBench.h"

#include "link/Link.h"
#include "platform/Clock.h"
#include "tests/support/ReplyFixtures.h"

#include <QTimer>
#include <QWheelEvent>

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;

QString outsideFrameOf(const QString& entry) { return entry.section('|', 1).chopped(1); }

Module& addModule(Bench& b, const QString& model, int address, bool checksum)
{
    auto& m = b.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{model, address, 9600, checksum, 0}));
    b.sim.select(m);
    return m;
}

// The SetAnalogOutput frames ("#AA…") of the transcript, without the CR.
QStringList outputWrites(const QStringList& transcript, const QString& prefix)
{
    QStringList out;
    for (const QString& e : transcript) {
        QString f = e.section('|', 1);
        f.chop(1);
        if (f.startsWith(prefix))
            out << f;
    }
    return out;
}

// Every way a user moves a slider: the keys, the wheel, a press on the
// groove at its right end (each button the style gives one), a drag of the
// handle to the right end.
void everyMove(QSlider& s)
{
    QTest::keyClick(&s, Qt::Key_Right);
    QTest::keyClick(&s, Qt::Key_PageUp);
    QTest::keyClick(&s, Qt::Key_End);
    QTest::keyClick(&s, Qt::Key_Home);
    const QPointF centre = s.rect().center();
    QWheelEvent wheel(centre, s.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s, &wheel);
    const QPoint rightEnd(s.width() - 2, s.height() / 2);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mousePress(&s, button, {}, rightEnd);
        QTest::mouseRelease(&s, button, {}, rightEnd);
    }
    const QPoint from = handleRect(s).center();
    QTest::mousePress(&s, Qt::LeftButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, QPointF(rightEnd), s.mapToGlobal(QPointF(rightEnd)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s, &drag);
    QTest::mouseRelease(&s, Qt::LeftButton, {}, rightEnd);
}

// ---------------------------------------------------------------------------
// An output of unknown range

struct UnknownCase {
    const char* what;
    QString model;
    int address;
    bool checksum;
    std::function<void(Module&)> setUp;  // the module's outputs and the read that loses the range
    QString unknownSlider;
    QString unknownPrefix;  // its SetAnalogOutput frames begin with this
    double unknownOutput;   // the module's output there, which must stay
    int unknownChannel;
    QString knownSlider;    // a slider whose range is known ("" when none)
    QString knownPrefix;
};

const UnknownCase kUnknown[] = {
    {"6422 at 1F, channel 1's type read lost", "6422", 0x1F, false,
     [](Module& m) {
         m.setRange(1, 0), m.setOutput(1, 7.0);
         m.replies["$1F91"] = std::nullopt;
     },
     "Slider2", "#1F1", 7.0, 1, "Slider1", "#1F0"},
    {"6422 with the checksum, channel 0's type read refused", "6422", 0x01, true,
     [](Module& m) {
         m.setRange(0, 2), m.setOutput(0, 5.0);
         m.replies["$0190"] = QString("?01");
     },
     "Slider1", "#010", 5.0, 0, "Slider2", "#011"},
    {"6422, channel 0's type read garbled", "6422", 0x01, false,
     [](Module& m) {
         m.setRange(0, 0), m.setOutput(0, 9.0);
         m.replies["$0190"] = QString("!01");
     },
     "Slider1", "#010", 9.0, 0, "Slider2", "#011"},
    {"6421P with the checksum, type code 34", "6421P", 0x0A, true,
     [](Module& m) { m.setTypeCode("34"), m.setOutput(0, 3.0); }, "Slider(0)", "#0A", 3.0, 0, "", ""},
    {"6424M, type code 36", "6424M", 0x01, false,
     [](Module& m) { m.setTypeCode("36"), m.setOutput(0, 6.0); }, "Slider(0)", "#010", 6.0, 0, "", ""},
    {"6424H with the checksum, channel 2's type read refused", "6424H", 0x01, true,
     [](Module& m) {
         m.setRange(2, 3), m.setOutput(2, -3.0);
         m.replies["$0192"] = QString("?01");
     },
     "Slider(2)", "#012", -3.0, 2, "Slider(0)", "#010"},
    {"6424HM at 0A with the checksum, channel 3's type read refused", "6424HM", 0x0A, true,
     [](Module& m) {
         m.setRange(3, 5), m.setOutput(3, 4.0);
         m.replies["$0A93"] = QString("?0A");
     },
     "Slider(3)", "#0A3", 4.0, 3, "Slider(1)", "#0A1"},
    {"6424HM, channel 3's type read refused", "6424HM", 0x0A, false,
     [](Module& m) {
         m.setRange(3, 5), m.setOutput(3, 4.0);
         m.replies["$0A93"] = QString("?0A");
     },
     "Slider(3)", "#0A3", 4.0, 3, "Slider(1)", "#0A1"},
    {"6424HM, channel 1's type read garbled", "6424HM", 0x01, false,
     [](Module& m) {
         m.setRange(1, 2), m.setOutput(1, 8.0);
         m.replies["$0191"] = QString("!013");
     },
     "Slider(1)", "#011", 8.0, 1, "Slider(0)", "#010"},
};

TEST(OutputOutsideReading, AnOutputOfUnknownRangeIsNeverDriven)
{
    for (const UnknownCase& c : kUnknown) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = addModule(b, c.model, c.address, c.checksum);
        c.setUp(m);
        auto d = openFor(b, true);
        ASSERT_TRUE(d);
        ASSERT_FALSE(d->isClosing());
        QSlider* s = child<QSlider>(*d, c.unknownSlider);
        QStringList openingWrites, userWrites, knownWrites;
        QString shownRange;
        whileDetecting(b, *d, [&] {
            shownRange = QString("range list \"%1\", slider %2..%3")
                             .arg(dlgtest::textOf(*d, c.model == "6422" || c.model.startsWith("6424H")
                                                           ? QString("cmbRANGE(%1)").arg(c.unknownChannel)
                                                           : QString("cmbRANGE")))
                             .arg(s->minimum())
                             .arg(s->maximum());
            // The opening put no value on the unknown output.
            openingWrites = outputWrites(b.sim.port().transcript(), c.unknownPrefix);
            b.sim.port().clearTranscript();
            everyMove(*s);
            settleWrites(*d);
            userWrites = outputWrites(b.sim.port().transcript(), c.unknownPrefix);
            if (!c.knownSlider.isEmpty()) {
                b.sim.port().clearTranscript();
                QSlider* k = child<QSlider>(*d, c.knownSlider);
                k->setFocus();
                QTest::keyClick(k, Qt::Key_Right);
                settleWrites(*d);
                knownWrites = outputWrites(b.sim.port().transcript(), c.knownPrefix);
            }
        });
        EXPECT_EQ(openingWrites, QStringList{});
        EXPECT_EQ(userWrites, QStringList{}) << shownRange.toStdString();
        EXPECT_DOUBLE_EQ(m.output(c.unknownChannel), c.unknownOutput);
        if (!c.knownSlider.isEmpty()) {
            EXPECT_EQ(knownWrites.size(), 1) << "the output of known range still drives";
        }
    }
}

TEST(OutputOutsideReading, ARangeChosenInTheListDoesNotLetTheSliderSendBeyondIt)
{
    // 6424, type code 36: the user picks "0 ~ 20mA" in the list (not yet
    // written); whatever the slider then sends lies within 0..20.
    Bench b;
    Module& m = addModule(b, "6424", 0x01, false);
    m.setTypeCode("36");
    auto d = openFor(b, true);
    ASSERT_TRUE(d);
    QStringList writes;
    whileDetecting(b, *d, [&] {
        child<QComboBox>(*d, "cmbRANGE")->setCurrentIndex(0);
        b.sim.port().clearTranscript();
        for (int ch = 0; ch < 4; ++ch)
            everyMove(*child<QSlider>(*d, QString("Slider(%1)").arg(ch)));
        settleWrites(*d);
        writes = outputWrites(b.sim.port().transcript(), "#01");
    });
    for (const QString& w : writes) {
        const double v = w.mid(4).toDouble();
        EXPECT_TRUE(v >= 0 && v <= 20) << w.toStdString();
    }
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_LE(m.output(ch), 20.0);
}

TEST(OutputOutsideReading, TheHiddenSliderOfChannelOneDoesNotDriveAnUnknownRange)
{
    // The 6424HM's extra slider for channel 1, should the keyboard reach it.
    Bench b;
    Module& m = addModule(b, "6424HM", 0x01, false);
    m.setRange(1, 4), m.setOutput(1, 2.0);
    m.replies["$0191"] = std::nullopt;
    auto d = openFor(b, true);
    ASSERT_TRUE(d);
    QStringList writes;
    bool reachable = false;
    whileDetecting(b, *d, [&] {
        // A dialog without it leaves nothing to reach.
        QSlider* hidden = d->findChild<QSlider*>("Slider2");
        reachable = hidden && hidden->isEnabled() && hidden->isVisibleTo(d.get()) && (hidden->focusPolicy() & Qt::TabFocus);
        b.sim.port().clearTranscript();
        if (reachable) {
            QTest::keyClick(hidden, Qt::Key_End);
            QTest::keyClick(hidden, Qt::Key_Left);
            settleWrites(*d);
        }
        writes = outputWrites(b.sim.port().transcript(), "#011");
    });
    EXPECT_EQ(writes, QStringList{}) << "reachable by the keyboard: " << reachable;
    EXPECT_DOUBLE_EQ(m.output(1), 2.0);
}

// ---------------------------------------------------------------------------
// Emergency options changed by the keyboard

QString outsideShownSetting(QWidget& d, int j)
{
    const bool en = child<QRadioButton>(d, QString("optInputEnable(%1)").arg(j))->isChecked();
    const bool dis = child<QRadioButton>(d, QString("optInputDisable(%1)").arg(j))->isChecked();
    return en == dis ? QStringLiteral("none") : en ? QStringLiteral("Enable") : QStringLiteral("Disable");
}

TEST(OutputOutsideReading, EmergencyOptionsByKeyboardShowWhatTheModuleHolds)
{
    struct Action {
        const char* what;
        QString option;
        Qt::Key key;
    };
    // Inputs 0 and 2 on, 1 and 3 off.
    const Action actions[] = {
        {"space on input 1's Enable", "optInputEnable(1)", Qt::Key_Space},
        {"up arrow on input 3's Disable", "optInputDisable(3)", Qt::Key_Up},
        {"down arrow on input 0's Enable", "optInputEnable(0)", Qt::Key_Down},
        {"right arrow on input 2's Enable", "optInputEnable(2)", Qt::Key_Right},
        {"down arrow on input 3's Disable (the last option)", "optInputDisable(3)", Qt::Key_Down},
        {"up arrow on input 0's Enable (the first option)", "optInputEnable(0)", Qt::Key_Up},
    };
    for (const QString model : {"6424H", "6424HM"}) {
        for (const replytest::Reply reply : replytest::kReplies) {
            for (const Action& a : actions) {
                // The refusals and silences on one model and the first three actions.
                if (reply != replytest::Reply::Ack && (model == "6424H" || &a - actions >= 3))
                    continue;
                SCOPED_TRACE(QString("%1, %2, %3").arg(model, a.what, replytest::replyName(reply)).toStdString());
                Bench b;
                Module& m = addModule(b, model, 0x0A, true);
                m.setEmergency(0, true), m.setEmergency(2, true);
                for (int j = 0; j < 4; ++j)
                    for (const int s : {0, 1})
                        replytest::scriptReply(m, QString("~0A8%1%2").arg(j).arg(s), reply);
                auto d = openFor(b);
                ASSERT_TRUE(d);
                QStringList shown, held, writes;
                whileDetecting(b, *d, [&] {
                    auto* option = child<QRadioButton>(*d, a.option);
                    d->activateWindow();
                    option->setFocus();
                    ASSERT_TRUE(dlgtest::pumpUntil([&] { return option->hasFocus(); }, 5000));
                    b.sim.port().clearTranscript();
                    QTest::keyClick(option, a.key);
                    // The option's write leaves from the event queue: a call
                    // queued behind it runs once it has begun, and the check
                    // waits for that and for its exchange to end.
                    bool queuedRan = false;
                    QTimer::singleShot(0, d.get(), [&] { queuedRan = true; });
                    dlgtest::pumpUntil([&] { return queuedRan && !d->isBusy(); }, 5000);
                    for (const QString& e : b.sim.port().transcript())
                        if (e.contains("|~0A8"))
                            writes << e;
                    for (int j = 0; j < 4; ++j) {
                        shown << outsideShownSetting(*d, j);
                        held << (m.emergency(j) ? "Enable" : "Disable");
                    }
                });
                EXPECT_EQ(shown, held) << writes.join(' ').toStdString();
                for (const QString& w : writes) {
                    const QString f = outsideFrameOf(w);
                    EXPECT_TRUE(f.size() == 8 && f == zr::AddChecksum(f.left(6)))
                        << "framed with its checksum: " << f.toStdString();
                }
                if (reply == replytest::Reply::Ack) {
                    EXPECT_TRUE(b.boxes.boxes.empty());
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Power-on and safe buttons: 100 ms after each channel's store and read

TEST(OutputOutsideReading, StoreButtonsPauseAfterEveryChannelsStore)
{
    struct Case {
        const char* what;
        QString model;
        bool checksum;
        QString button;
        QString store;  // the command up to the channel digit
        std::optional<replytest::Reply> channel1;  // how channel 1's store is answered
    };
    const Case cases[] = {
        {"6424H power-on, checksum", "6424H", true, "cmdPoweron", "$1F4", std::nullopt},
        {"6424HM safe, checksum", "6424HM", true, "cmdSafe", "~1F5", std::nullopt},
        {"6424H safe, channel 1 refused", "6424H", false, "cmdSafe", "~1F5", replytest::Reply::Refused},
        {"6424HM power-on, channel 1 silent", "6424HM", false, "cmdPoweron", "$1F4", replytest::Reply::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        Module& m = addModule(b, c.model, 0x1F, c.checksum);
        if (c.channel1)
            replytest::scriptReply(m, c.store + "1", *c.channel1);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QStringList log;
        whileDetecting(b, *d, [&] {
            simtest::FramesAndWaits seen(b.sim.port());
            dlgtest::click(*d, c.button);
            log = seen.log();
        });
        if (!c.channel1) {
            QStringList expected;
            for (int ch = 0; ch < 4; ++ch)
                expected << frames({c.checksum ? zr::AddChecksum(c.store + QString::number(ch))
                                               : c.store + QString::number(ch)})
                         << "wait 100";
            EXPECT_EQ(log, expected);
            EXPECT_TRUE(b.boxes.boxes.empty());
            continue;
        }
        // Whatever the button does after a store that was not taken, each
        // store it sent is followed by its pause (or, its answer in doubt
        // after the unanswered one, by the same store asked once more), and
        // channel 0 came first.
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.first(), frames({c.store + "0"}).first());
        for (qsizetype i = 0; i < log.size(); ++i)
            if (!log[i].startsWith("wait")) {
                EXPECT_TRUE(i + 1 < log.size() && (log[i + 1] == "wait 100" || log[i + 1] == log[i]))
                    << log.join(", ").toStdString();
            }
    }
}

}  // namespace
