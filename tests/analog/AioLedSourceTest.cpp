// The user's choice of the LED display's source (6413): the options and the
// value box show it once the module has acknowledged it; after a refusal or
// no answer they show again what they showed, and the user is told.
#include "AnalogBench.h"

#include "link/Link.h"
#include "tests/support/ReplyFixtures.h"

using namespace analogtest;
using namespace replytest;

namespace {

// Module control, Host control, the value box and its "set" shown.
QStringList ledGroup(QDialog& d)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {flag(child<QRadioButton>(d, "optLed(1)")->isChecked()), flag(child<QRadioButton>(d, "optLed(2)")->isChecked()),
            flag(!child<QWidget>(d, "txtLED1")->isHidden()), flag(!child<QWidget>(d, "cmdLEDSET")->isHidden())};
}

TEST(AioLedSource, ShownOnceAcknowledged)
{
    struct {
        int from, to;
        Reply reply;
        QStringList after;  // ledGroup afterwards
        QStringList boxes;  // text | title | icon
        int source;         // the module's source afterwards
    } cases[] = {
        {1, 2, Reply::Ack, {"0", "1", "1", "1"}, {}, 2},
        {1, 2, Reply::Refused, {"1", "0", "0", "0"}, {kRefusedBox}, 1},
        {1, 2, Reply::Silent, {"1", "0", "0", "0"}, {kSilentBox}, 1},
        {2, 1, Reply::Ack, {"1", "0", "0", "0"}, {}, 1},
        {2, 1, Reply::Refused, {"0", "1", "1", "1"}, {kRefusedBox}, 2},
        {2, 1, Reply::Silent, {"0", "1", "1", "1"}, {kSilentBox}, 2},
    };
    for (const bool checksum : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 to %2, %3, checksum %4")
                             .arg(c.from)
                             .arg(c.to)
                             .arg(replyName(c.reply))
                             .arg(checksum)
                             .toStdString());
            Bench b;
            auto& m = addScripted<sim::AnalogModule>(b.sim, "6413", checksum);
            m.setLedSource(c.from);
            const QString command = QString("$018%1").arg(c.to);
            scriptReply(m, command, c.reply);
            auto d = b.open<zr::AIOsetup>();
            QStringList before, after, atMessage{"(no message)"}, sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = ledGroup(*d);
                return QMessageBox::Ok;
            };
            b.whileDetecting(*d, [&] {
                before = ledGroup(*d);
                b.sim.port().clearTranscript();
                child<QRadioButton>(*d, QString("optLed(%1)").arg(c.to))->click();
                sent = withoutReads(b.sim.port().transcript());
                after = ledGroup(*d);
            });
            const bool taken = c.reply == Reply::Ack;
            EXPECT_EQ(before, c.from == 1 ? (QStringList{"1", "0", "0", "0"}) : (QStringList{"0", "1", "1", "1"}));
            EXPECT_EQ(sent, frames({checksum ? zr::AddChecksum(command) : command}));
            EXPECT_EQ(after, c.after);
            EXPECT_EQ(boxTexts(b.boxes), c.boxes);
            // The options show again what they showed when the message appears.
            EXPECT_EQ(atMessage, taken ? QStringList{"(no message)"} : before);
            EXPECT_EQ(m.ledSource(), c.source);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

}  // namespace
