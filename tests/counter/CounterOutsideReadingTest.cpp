// The counter dialog's input stage read from the outside: the trigger level
// sliders on other models and addresses, with the checksum on, in frequency
// mode, moved by the keys a user has (Home, End, Page Up/Down), by a long
// drag, by a click on the handle that does not move it, and answered by a
// garbled reply; the low level kept at or below the high one whatever the
// high box holds; and the signal-mode pair showing what the module holds
// whichever of its two writes the module took.
#include "CounterBench.h"

#include <deque>

using namespace countertest;

namespace {

const Box kLevelBox{"Error message!", "Sorry! The High level voltage must greater than Low level voltage ",
                    zr::Icon::Error};

QString outsideLevelText(int position) { return QString::number(position / 10.0, 'f', 2); }

QString levelBody(const QString& slider, int position)
{
    return (slider == "Slider1" ? "1H" : "1L") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QString addressOf(int address) { return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper(); }

// The slider's position and its level box.
QStringList outsideLevelShown(zr::ZR6480setup& d, const QString& slider)
{
    return {QString::number(child<QSlider>(d, slider)->value()),
            text(d, slider == "Slider1" ? "txtHighLevel" : "txtLowLevel")};
}

// The level frames (…1H / …1L) among the entries.
QStringList levelWrites(const QStringList& sent)
{
    QStringList out;
    for (const QString& e : sent) {
        const QString f = frameOf(e);
        if (f.mid(3, 2) == "1H" || f.mid(3, 2) == "1L")
            out << e;
    }
    return out;
}

void keyOn(zr::ZR6480setup& d, const QString& slider, Qt::Key key)
{
    QTest::keyClick(levelSlider(d, slider), key);
    stepWritesGoOut();
}

// ---------------------------------------------------------------------------
// Other models, addresses, the checksum and frequency mode

TEST(CounterOutsideReading, LevelWritesOnEveryModelWithAndWithoutChecksum)
{
    struct Case {
        const char* model;
        int address;
        bool checksum;
        bool frequency;
    };
    const Case cases[] = {
        {"6480D", 0x0A, true, false}, {"6480R", 0x1F, false, true},  {"6480RD", 0xFE, true, true},
        {"6480S", 0x02, true, false}, {"6480RM", 0x10, false, false}, {"6480SM", 0x7B, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 at %2%3%4")
                         .arg(c.model, addressOf(c.address), c.checksum ? ", checksum" : "",
                              c.frequency ? ", frequency mode" : "")
                         .toStdString());
        Bench b;
        auto& m = addCounter(b, c.model, c.address, c.checksum);
        if (c.frequency)
            m.setTypeCode("51");
        m.setLevels(30, 10);
        auto d = openCounter(b);
        ASSERT_TRUE(d);
        const QString aa = addressOf(c.address);
        std::vector<Outcome> o;
        QStringList shownHigh, shownLow;
        bool styled = true;
        inPanel(b, *d, [&] {
            EXPECT_EQ(outsideLevelShown(*d, "Slider1"), (QStringList{"30", "3.00"}));
            EXPECT_EQ(outsideLevelShown(*d, "Slider2"), (QStringList{"10", "1.00"}));
            o.push_back(outcomeOf(b, [&] { keyOn(*d, "Slider1", Qt::Key_Right); }));
            o.push_back(outcomeOf(b, [&] { styled = moveSlider(*d, "Slider2", Move::Wheel, 50) && styled; }));
            o.push_back(outcomeOf(b, [&] { dragSlider(*d, "Slider2", 35); }));  // above the high level (3.1 V)
            o.push_back(outcomeOf(b, [&] { styled = moveSlider(*d, "Slider1", Move::GrooveJump, 45) && styled; }));
            shownHigh = outsideLevelShown(*d, "Slider1");
            shownLow = outsideLevelShown(*d, "Slider2");
        });
        ASSERT_TRUE(styled);
        ASSERT_EQ(o.size(), 4u);
        const int wheel = std::min(QApplication::wheelScrollLines(), 10);
        const int low = 10 + wheel;
        EXPECT_EQ(o[0].sent, framed({"$" + aa + levelBody("Slider1", 31)}, c.checksum));
        EXPECT_EQ(o[0].boxes, std::vector<Box>{});
        EXPECT_EQ(o[1].sent, framed({"$" + aa + levelBody("Slider2", low)}, c.checksum));
        EXPECT_EQ(o[1].boxes, std::vector<Box>{});
        EXPECT_EQ(o[2].sent, QStringList{});
        EXPECT_EQ(o[2].boxes, std::vector<Box>{kLevelBox});
        EXPECT_EQ(o[3].sent, framed({"$" + aa + levelBody("Slider1", 45)}, c.checksum));
        EXPECT_EQ(o[3].boxes, std::vector<Box>{});
        EXPECT_EQ(shownHigh, (QStringList{"45", "4.50"}));
        EXPECT_EQ(shownLow, (QStringList{QString::number(low), outsideLevelText(low)}));
        EXPECT_EQ(m.highLevel(), 45);
        EXPECT_EQ(m.lowLevel(), low);
    }
}

// ---------------------------------------------------------------------------
// The keys a slider takes besides the arrows

TEST(CounterOutsideReading, HomeEndAndPageKeysWriteTheLevelShown)
{
    struct Step {
        const char* label;
        QString slider;
        Qt::Key key;
        int expected;  // the slider's position afterwards; -1: refused, unchanged
    };
    // High 30 over low 10; each step starts where the one before left.
    const std::vector<Step> steps = {
        {"low End: above the high level", "Slider2", Qt::Key_End, -1},
        {"high End", "Slider1", Qt::Key_End, 50},
        {"low Page Up", "Slider2", Qt::Key_PageUp, -2},  // one page up from 10
        {"high Home: below the low level", "Slider1", Qt::Key_Home, -1},
        {"low Home", "Slider2", Qt::Key_Home, 0},
        {"high Home", "Slider1", Qt::Key_Home, 0},
        {"high Page Up", "Slider1", Qt::Key_PageUp, -2},
        {"high Page Down", "Slider1", Qt::Key_PageDown, 0},
    };
    Bench b;
    auto& m = addCounter(b, "6480");
    m.setLevels(30, 10);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    std::vector<QStringList> before, after;
    std::vector<int> high, low;
    inPanel(b, *d, [&] {
        for (const Step& s : steps) {
            before.push_back(outsideLevelShown(*d, s.slider));
            o.push_back(outcomeOf(b, [&] { keyOn(*d, s.slider, s.key); }));
            after.push_back(outsideLevelShown(*d, s.slider));
            high.push_back(m.highLevel());
            low.push_back(m.lowLevel());
        }
    });
    ASSERT_EQ(o.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].label);
        const Step& s = steps[i];
        if (s.expected == -1) {
            EXPECT_EQ(o[i].sent, QStringList{});
            EXPECT_EQ(o[i].boxes, std::vector<Box>{kLevelBox});
            EXPECT_EQ(after[i], before[i]);
            continue;
        }
        // A page step moves by the slider's own page; whatever it is, the
        // level written is the one shown.
        const int at = after[i][0].toInt();
        if (s.expected >= 0)
            EXPECT_EQ(at, s.expected);
        else
            EXPECT_NE(at, before[i][0].toInt());
        EXPECT_EQ(o[i].sent, frames({"$01" + levelBody(s.slider, at)}));
        EXPECT_EQ(o[i].boxes, std::vector<Box>{});
        EXPECT_EQ(after[i][1], outsideLevelText(at));
        EXPECT_EQ(s.slider == "Slider1" ? high[i] : low[i], at);
    }
}

// ---------------------------------------------------------------------------
// Drags: the level box follows, one write when the user lets go

TEST(CounterOutsideReading, ALongDragWritesOnceWhenLetGo)
{
    for (const QString slider : {"Slider1", "Slider2"}) {
        SCOPED_TRACE(slider.toStdString());
        const bool isHigh = slider == "Slider1";
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setLevels(isHigh ? 30 : 50, isHigh ? 0 : 20);
        auto d = openCounter(b);
        QStringList boxDuring, sentDuring;
        Outcome o;
        QStringList shown;
        inPanel(b, *d, [&] {
            QSlider* s = levelSlider(*d, slider);
            const QString box = isHigh ? "txtHighLevel" : "txtLowLevel";
            o = outcomeOf(b, [&] {
                const qsizetype start = b.sim.port().transcript().size();
                const QPoint press = handleOf(*s).center();
                auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
                    QMouseEvent e(type, at, s->mapToGlobal(at), button, buttons, Qt::NoModifier);
                    QApplication::sendEvent(s, &e);
                };
                send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
                for (const int v : {35, 40, 45, 38}) {
                    send(QEvent::MouseMove, pointOf(*s, v), Qt::NoButton, Qt::LeftButton);
                    boxDuring << text(*d, box);
                }
                sentDuring = levelWrites(b.sim.port().transcript().mid(start));
                send(QEvent::MouseButtonRelease, pointOf(*s, 38), Qt::LeftButton, Qt::NoButton);
                stepWritesGoOut();
            });
            shown = outsideLevelShown(*d, slider);
        });
        EXPECT_EQ(boxDuring, (QStringList{"3.50", "4.00", "4.50", "3.80"}));
        EXPECT_EQ(sentDuring, QStringList{});
        EXPECT_EQ(o.sent, frames({"$01" + levelBody(slider, 38)}));
        EXPECT_EQ(o.boxes, std::vector<Box>{});
        EXPECT_EQ(shown, (QStringList{"38", "3.80"}));
        EXPECT_EQ(isHigh ? m.highLevel() : m.lowLevel(), 38);
    }
}

TEST(CounterOutsideReading, AClickOnTheHandleThatDoesNotMoveItChangesNothing)
{
    // A press and release on the handle: the level shown stays, and what is
    // written (if anything) is that same level.
    Bench b;
    auto& m = addCounter(b, "6480");
    m.setLevels(30, 10);
    auto d = openCounter(b);
    Outcome o;
    QStringList shown;
    inPanel(b, *d, [&] {
        QSlider* s = levelSlider(*d, "Slider1");
        const QPoint at = handleOf(*s).center();
        o = outcomeOf(b, [&] {
            QTest::mousePress(s, Qt::LeftButton, {}, at);
            QTest::mouseRelease(s, Qt::LeftButton, {}, at);
            stepWritesGoOut();
        });
        shown = outsideLevelShown(*d, "Slider1");
    });
    EXPECT_EQ(shown, (QStringList{"30", "3.00"}));
    EXPECT_TRUE(o.sent.isEmpty() || o.sent == frames({"$011H30"})) << o.sent.join(' ').toStdString();
    EXPECT_EQ(o.boxes, std::vector<Box>{});
    EXPECT_EQ(m.highLevel(), 30);
}

// ---------------------------------------------------------------------------
// Replies that are no acknowledgement

TEST(CounterOutsideReading, AGarbledReplyToALevelWriteIsNoAcknowledgement)
{
    struct Case {
        const char* label;
        std::function<void(FaultyCounter&)> fault;
    };
    // The module takes the level, but what comes back is neither "!" nor "?".
    const Case cases[] = {
        {"garbled", [](FaultyCounter& m) { m.setGarbleWith([](const QByteArray&) { return QByteArray("ZZZ\r"); }); }},
        {"another command's shape", [](FaultyCounter& m) {
             m.setGarbleWith([](const QByteArray&) { return QByteArray(">00000001\r"); });
         }},
    };
    for (const Case& c : cases) {
        for (const QString slider : {"Slider1", "Slider2"}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.label, slider).toStdString());
            const bool isHigh = slider == "Slider1";
            Bench b;
            auto& m = addCounter(b, "6480");
            m.setLevels(30, 10);
            auto d = openCounter(b);
            Outcome o;
            QStringList shown;
            QString buffer;
            inPanel(b, *d, [&] {
                c.fault(m);
                o = outcomeOf(b, [&] { dragSlider(*d, slider, isHigh ? 35 : 15); });
                m.setGarbled(false);
                shown = outsideLevelShown(*d, slider);
            });
            EXPECT_EQ(o.sent, frames({"$01" + levelBody(slider, isHigh ? 35 : 15)}));
            // Not shown as taken: the slider and its box go back, the user is told.
            EXPECT_EQ(shown, isHigh ? (QStringList{"30", "3.00"}) : (QStringList{"10", "1.00"}));
            EXPECT_EQ(o.boxes.size(), 1u);
        }
    }
}

TEST(CounterOutsideReading, ALateAcknowledgementIsNotTakenForTheNextLevelWrite)
{
    // The first write's "!" comes after the dialog stopped waiting and lies
    // in the input when the next write goes out; the module refuses that one.
    for (const QString slider : {"Slider1", "Slider2"}) {
        SCOPED_TRACE(slider.toStdString());
        const bool isHigh = slider == "Slider1";
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setLevels(30, 10);
        auto d = openCounter(b);
        Outcome late, next;
        QStringList afterLate, afterNext;
        inPanel(b, *d, [&] {
            m.setLateReply(800);
            late = outcomeOf(b, [&] { keyOn(*d, slider, Qt::Key_Right); });
            m.setLateReply(0);
            afterLate = outsideLevelShown(*d, slider);
            // Until the late reply has arrived (nothing more on its way).
            dlgtest::pumpUntil([&] {
                const auto due = b.sim.bus.nextDue();
                return !due || *due <= b.sim.bus.now();
            });
            m.refused = {isHigh ? "$1H*" : "$1L*"};
            next = outcomeOf(b, [&] { keyOn(*d, slider, Qt::Key_Right); });
            m.refused.clear();
            afterNext = outsideLevelShown(*d, slider);
        });
        const QStringList start = isHigh ? QStringList{"30", "3.00"} : QStringList{"10", "1.00"};
        EXPECT_EQ(late.sent, frames({"$01" + levelBody(slider, isHigh ? 31 : 11)}));
        EXPECT_EQ(late.boxes, std::vector<Box>{kCantFindBox});
        EXPECT_EQ(afterLate, start);
        EXPECT_EQ(next.sent, frames({"$01" + levelBody(slider, isHigh ? 31 : 11)}));
        EXPECT_EQ(next.boxes, std::vector<Box>{kRefusedBox});
        EXPECT_EQ(afterNext, start);
    }
}

// ---------------------------------------------------------------------------
// The low level never above the high one

TEST(CounterOutsideReading, AHighLevelReadThatCarriesNoNumberLetsNoLowLevelOut)
{
    // The high level's read answered with no number in its field (garbled,
    // or refused with the checksum on, where the checksum digits stand in
    // the field): no low level goes out, and the user is told why.
    struct Case {
        const char* label;
        bool checksum;
        std::function<void(FaultyCounter&)> fault;
    };
    const Case cases[] = {
        {"refused, checksum on", true, [](FaultyCounter& m) { m.refused = {"$1H"}; }},
        {"field not a number", false, [](FaultyCounter& m) { m.replies["$011H"] = QString("!01x5"); }},
        {"cut short", false, [](FaultyCounter& m) { m.replies["$011H"] = QString("!0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480", 1, c.checksum);
        m.setLevels(24, 8);
        c.fault(m);
        auto d = openCounter(b);
        std::vector<Outcome> o;
        bool styled = true;
        QStringList lowShown;
        inPanel(b, *d, [&] {
            o.push_back(outcomeOf(b, [&] { dragSlider(*d, "Slider2", 40); }));
            o.push_back(outcomeOf(b, [&] { keyOn(*d, "Slider2", Qt::Key_Right); }));
            o.push_back(outcomeOf(b, [&] { keyOn(*d, "Slider2", Qt::Key_End); }));
            o.push_back(outcomeOf(b, [&] { styled = moveSlider(*d, "Slider2", Move::Wheel, 50) && styled; }));
            lowShown = outsideLevelShown(*d, "Slider2");
        });
        ASSERT_TRUE(styled);
        for (std::size_t i = 0; i < o.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(levelWrites(o[i].sent), QStringList{});
            EXPECT_EQ(o[i].boxes, std::vector<Box>{kHighLevelUnreadBox});
        }
        EXPECT_EQ(lowShown, (QStringList{"8", "0.80"}));
        EXPECT_EQ(m.lowLevel(), 8);
        EXPECT_EQ(m.highLevel(), 24);
    }
}

TEST(CounterOutsideReading, EqualLevelsPassAndOneStepBelowIsRefused)
{
    struct Step {
        const char* label;
        QString slider;
        Qt::Key key;
        QStringList sent;
        std::vector<Box> boxes;
        QStringList shown;  // Slider1, txtHighLevel, Slider2, txtLowLevel
    };
    const std::vector<Step> steps = {
        {"low up to the high level", "Slider2", Qt::Key_Right, {"$011L30"}, {}, {"30", "3.00", "30", "3.00"}},
        {"low one above", "Slider2", Qt::Key_Right, {}, {kLevelBox}, {"30", "3.00", "30", "3.00"}},
        {"high one below", "Slider1", Qt::Key_Left, {}, {kLevelBox}, {"30", "3.00", "30", "3.00"}},
        {"high one above", "Slider1", Qt::Key_Up, {"$011H31"}, {}, {"31", "3.10", "30", "3.00"}},
        {"high back to equal", "Slider1", Qt::Key_Down, {"$011H30"}, {}, {"30", "3.00", "30", "3.00"}},
    };
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum" : "no checksum");
        Bench b;
        auto& m = addCounter(b, "6480", 1, checksum);
        m.setLevels(30, 29);
        auto d = openCounter(b);
        std::vector<Outcome> o;
        std::vector<QStringList> shown;
        inPanel(b, *d, [&] {
            for (const Step& s : steps) {
                o.push_back(outcomeOf(b, [&] { keyOn(*d, s.slider, s.key); }));
                shown.push_back(outsideLevelShown(*d, "Slider1") + outsideLevelShown(*d, "Slider2"));
            }
        });
        ASSERT_EQ(o.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].label);
            EXPECT_EQ(o[i].sent, framed(steps[i].sent, checksum));
            EXPECT_EQ(o[i].boxes, steps[i].boxes);
            EXPECT_EQ(shown[i], steps[i].shown);
        }
        EXPECT_EQ(m.highLevel(), 30);
        EXPECT_EQ(m.lowLevel(), 30);
    }
}

// ---------------------------------------------------------------------------
// Signal mode: the pair shows what the module holds

enum class Answer { Ack, Refused, Silent };
const char* answerName(Answer a)
{
    return a == Answer::Ack ? "acknowledged" : a == Answer::Refused ? "refused" : "unanswered";
}

// A counter whose signal-mode writes get the answers queued, in turn (the
// module takes a write only when it acknowledges it).
class QueuedSignalCounter : public FaultyCounter {
public:
    using FaultyCounter::FaultyCounter;
    std::deque<Answer> answers;
    int writes = 0;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (text.size() == 5 && text.mid(3, 1) == "B" && !answers.empty()) {
            ++writes;
            const Answer a = answers.front();
            answers.pop_front();
            if (a == Answer::Refused)
                return "?" + text.mid(1, 2);
            if (a == Answer::Silent)
                return std::nullopt;
        }
        return FaultyCounter::handleCommand(text);
    }
};

QStringList signalOf(int code)
{
    const bool ttl0 = code == 0 || code == 2;
    const bool ttl1 = code == 0 || code == 3;
    return {ttl0 ? "x" : "-", ttl0 ? "-" : "x", ttl1 ? "x" : "-", ttl1 ? "-" : "x"};
}

TEST(CounterOutsideReading, SignalModeShowsWhatTheModuleHoldsWhicheverWriteItTook)
{
    const Answer all[] = {Answer::Ack, Answer::Refused, Answer::Silent};
    for (const bool checksum : {false, true}) {
        for (const Answer first : all) {
            for (const Answer second : all) {
                SCOPED_TRACE(QString("%1, first %2, second %3")
                                 .arg(checksum ? "checksum" : "plain", answerName(first), answerName(second))
                                 .toStdString());
                Bench b;
                auto& m = b.sim.bus.add(std::make_unique<QueuedSignalCounter>(
                    sim::ModuleSetup{"6480D", 0x0C, 9600, checksum, 0}));
                m.setCountRate(0, 0), m.setCountRate(1, 0);
                m.setSignalMode(2);  // input 0 TTL, input 1 Photo
                b.sim.select(m);
                auto d = openCounter(b);
                Outcome o;
                QStringList before, after;
                inPanel(b, *d, [&] {
                    before = signalShown(*d);
                    m.answers = {first, second};
                    // Input 0 to Photo: code 1 (both Photo).
                    o = outcomeOf(b, [&] { child<QCheckBox>(*d, "chkCounterSingnalMode01")->click(); });
                    m.answers.clear();
                    after = signalShown(*d);
                });
                EXPECT_EQ(before, signalOf(2));
                // Only the new code goes out, once or twice.
                ASSERT_FALSE(o.sent.isEmpty());
                EXPECT_LE(o.sent.size(), 2);
                for (const QString& e : o.sent)
                    EXPECT_EQ(e, framed({"$0CB1"}, checksum).first());
                // The pair shows the mode the module holds.
                EXPECT_EQ(after, signalOf(m.signalMode()));
                // Told exactly when something was not taken.
                const bool allTaken = first == Answer::Ack && second == Answer::Ack;
                EXPECT_EQ(o.boxes.empty(), allTaken);
                if (first == Answer::Ack) {
                    EXPECT_EQ(m.signalMode(), 1);
                }
            }
        }
    }
}

}  // namespace
