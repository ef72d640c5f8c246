// The LED source option of the analog input dialog.  Only the 6413 has the
// LED display: opening the Extend panel reads the source and shows it
// without writing anything; the user's choice writes it, and the options
// (with the value box that "Host control" brings) show the new choice only
// once the module acknowledged it.  A refusal or silence puts the options
// back, tells the user once, and sends nothing to put them back.  The 6417
// line, in AIOsetup and in ZR6417setup, has no LED display and never reads
// or writes its source.
#include "AnalogBench.h"

#include "link/Link.h"
#include "tests/support/ReplyFixtures.h"

#include <QTest>

using namespace analogtest;
using namespace replytest;

namespace {

std::string str(const QString& text) { return QString(text).replace('\r', QLatin1String("\\r")).toStdString(); }
std::string str(const QStringList& texts) { return str(texts.join(' ')); }

QStringList framed(const QStringList& texts, bool checksum)
{
    QStringList out;
    for (const QString& t : texts)
        out << (checksum ? zr::AddChecksum(t) : t);
    return frames(out);
}

// What the LED group shows: "Module control" checked, "Host control"
// checked, the value box and its "set" shown.
QString ledView(QWidget& d)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return flag(child<QRadioButton>(d, "optLed(1)")->isChecked()) +
           flag(child<QRadioButton>(d, "optLed(2)")->isChecked()) + " " +
           flag(!child<QWidget>(d, "txtLED1")->isHidden()) + flag(!child<QWidget>(d, "cmdLEDSET")->isHidden());
}

// The view of a source: 1 "Module control" (value box hidden), 2 "Host
// control" (value box shown).
QString viewOf(int source) { return source == 1 ? "10 00" : "01 11"; }

// A user's click on an option's round mark.
void pick(QWidget& d, int option)
{
    auto* o = child<QRadioButton>(d, QString("optLed(%1)").arg(option));
    ASSERT_TRUE(o->isVisible()) << option;
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

// From the source the module reports to the other one, with and without the
// checksum.  The panel's opening shows the reported source and writes
// nothing; the choice writes $AA8n once and shows only what the module took;
// after a refusal or silence a second choice, which the module takes, writes
// the same again and is shown.
TEST(AioLedSourceIndependent, ChoiceShownOnlyAfterTheModuleTookIt)
{
    struct {
        int from;
        bool checksum;
    } cases[] = {{1, false}, {2, false}, {1, true}};
    for (const auto& c : cases) {
        const int to = 3 - c.from;
        const QString write = QString("$018%1").arg(to);
        for (const Reply r : kReplies) {
            SCOPED_TRACE(QString("source %1 to %2%3, %4").arg(c.from).arg(to).arg(c.checksum ? " checksum" : "")
                             .arg(replyName(r)).toStdString());
            Bench b;
            auto& m = addScripted<sim::AnalogModule>(b.sim, "6413", c.checksum);
            m.setLedSource(c.from);
            scriptReply(m, write, r);
            auto d = b.open<zr::AIOsetup>(true);
            QString atOpening, after, atMessage = "(no message)", afterSecond;
            QStringList opening, sent, sentSecond;
            std::size_t boxesAtOpening = 99;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = ledView(*d);
                return QMessageBox::Ok;
            };
            b.whileDetecting(*d, [&] {
                opening = withoutReads(b.sim.port().transcript());
                boxesAtOpening = b.boxes.boxes.size();
                atOpening = ledView(*d);
                b.sim.port().clearTranscript();
                pick(*d, to);
                sent = withoutReads(b.sim.port().transcript());
                after = ledView(*d);
                if (r != Reply::Ack) {
                    m.replies.erase(write);
                    b.sim.port().clearTranscript();
                    pick(*d, to);
                    sentSecond = withoutReads(b.sim.port().transcript());
                    afterSecond = ledView(*d);
                }
            });
            // The opening: the watchdog status and the source read, nothing written.
            EXPECT_EQ(str(opening), str(framed({"~010", "$018"}, c.checksum)));
            EXPECT_EQ(boxesAtOpening, 0u);
            EXPECT_EQ(str(atOpening), str(viewOf(c.from)));
            EXPECT_EQ(str(sent), str(framed({write}, c.checksum)));
            EXPECT_EQ(boxTexts(b.boxes), boxesFor(r));
            if (r == Reply::Ack) {
                EXPECT_EQ(str(after), str(viewOf(to)));
                EXPECT_EQ(m.ledSource(), to);
                continue;
            }
            EXPECT_EQ(str(after), str(viewOf(c.from)));
            EXPECT_EQ(str(atMessage), str(viewOf(c.from)));
            EXPECT_EQ(str(sentSecond), str(framed({write}, c.checksum)));
            EXPECT_EQ(str(afterSecond), str(viewOf(to)));
            EXPECT_EQ(m.ledSource(), to);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

// Each opening of the panel reads the source again and shows it without
// writing: after the user's "Host control", Close extend, and a module whose
// source went back to its own reading, the next Extend Control shows "Module
// control" and writes nothing; the one after that (no change) neither.
TEST(AioLedSourceIndependent, ReopenedPanelShowsTheSourceWithoutWriting)
{
    Bench b;
    auto& m = addScripted<sim::AnalogModule>(b.sim, "6413");
    m.setLedSource(1);
    auto d = b.open<zr::AIOsetup>(true);
    b.whileDetecting(*d, [&] { pick(*d, 2); });
    ASSERT_EQ(m.ledSource(), 2);
    QStringList views;
    for (const int source : {1, 1}) {
        m.setLedSource(source);
        b.sim.port().clearTranscript();
        b.whileDetecting(*d, [&] { views << ledView(*d); });
        EXPECT_EQ(str(withoutReads(b.sim.port().transcript())), str(frames({"~010", "$018"})));
    }
    EXPECT_EQ(str(views), str(QStringList{viewOf(1), viewOf(1)}));
    EXPECT_EQ(m.ledSource(), 1);
    EXPECT_TRUE(b.boxes.boxes.empty()) << str(b.boxes.texts());
}

// The 6417 line has no LED display: its panel neither reads nor writes the
// source, and no source option is there to choose.
TEST(AioLedSourceIndependent, NoLedSourceOnThe6417Line)
{
    for (const QString model : {"6417", "6417F", "6417M", "6417FM"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addScripted<sim::AnalogModule>(b.sim, model);
        const bool modbus = model.endsWith('M');
        std::unique_ptr<zr::AioSetupDialog> d;
        if (modbus)
            d = b.open<zr::ZR6417setup>(true);
        else
            d = b.open<zr::AIOsetup>(true);
        bool optionShown = false;
        b.whileDetecting(*d, [&] {
            for (int i = 0; i < 4; ++i)
                if (auto* o = d->findChild<QRadioButton*>(QString("optLed(%1)").arg(i)))
                    optionShown = optionShown || o->isVisible();
        });
        EXPECT_FALSE(optionShown);
        for (const QString& e : b.sim.port().transcript())
            EXPECT_FALSE(e.contains("|$018")) << str(e);
        EXPECT_TRUE(b.boxes.boxes.empty()) << str(b.boxes.texts());
    }
}

}  // namespace
