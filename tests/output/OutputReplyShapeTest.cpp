// The output dialogs take a value only from a reply of exactly its form.
// ReadOutputValue is "!AA" and the value ("+10.900" on the four-output
// models, "10.900" on the others): "!01+10.9000" (a character gained) is no
// value, so its slider takes no step and one key does not write #010+12.000.
// ReadModuleStatus of the 6424H/6424HM is "!AA" and the status byte: a reply
// that lost a character gives no status, and with the checksum on the
// checksum's first digit is never read as the byte's low digit ("!010" +
// "B2" would read as 0B: emergency input 0 on).  Checksum on and off (a
// value cut short or garbled with the checksum off is
// OutputReportedValues's).
#include "OutputBench.h"

#include "tests/support/ForeignReplyFixtures.h"

#include <QRadioButton>

using namespace outtest;
using shapetest::BadReply;

namespace {

// The frames of a transcript (command texts) that begin with `prefix`.
QStringList framesStarting(const QStringList& commands, const QString& prefix)
{
    QStringList out;
    for (const QString& c : commands)
        if (c.startsWith(prefix))
            out << c;
    return out;
}

// ---------------------------------------------------------------------------
// Output values

struct ValueCase {
    QString model, slider, read, writePrefix;
    QString ownWrite;  // one Right key from the module's own reply (10.9 shown at 11)
    std::vector<BadReply> replies;
};

const std::vector<BadReply> kFourOutputs = {{"one character gained", "!01+10.9000"},
                                            {"one character lost", "!01+10.90"},
                                            {"one character garbled", "!01+10.Z00"}};
const std::vector<BadReply> kOtherOutputs = {{"one character gained", "!0110.9000"},
                                             {"one character lost", "!0110.90"},
                                             {"one character garbled", "!0110.Z00"}};

const ValueCase kValueCases[] = {
    {"6424", "Slider(0)", "$0160", "#010", "#010+12.000", kFourOutputs},
    {"6424M", "Slider(0)", "$0160", "#010", "#010+12.000", kFourOutputs},
    {"6424H", "Slider(0)", "$0160", "#010", "#010+12.000", kFourOutputs},
    {"6424HM", "Slider(0)", "$0160", "#010", "#010+12.000", kFourOutputs},
    {"6422", "Slider1", "$0160", "#010", "#01012.000", kOtherOutputs},
    {"6421", "Slider(0)", "$016", "#01", "#0112.000", kOtherOutputs},
};

struct KeyOutcome {
    bool enabled = true;
    int position = 0;
    QStringList sent;
    double output = 0;
};

KeyOutcome oneKey(const ValueCase& c, bool checksum, const std::optional<QString>& reply)
{
    Bench b;
    auto& m = addOutput(b, c.model, 1, checksum);
    m.setOutput(0, 10.9);
    if (reply)
        shapetest::answerWith(m, {{c.read, *reply}});
    auto d = openFor(b);
    KeyOutcome o;
    if (!d)
        return o;
    QSlider* s = child<QSlider>(*d, c.slider);
    whileDetecting(b, *d, [&] {
        o.enabled = s->isEnabled();
        o.position = s->value();
        b.sim.port().clearTranscript();
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
        settleWrites(*d);
        o.sent = framesStarting(shapetest::commands(b.sim.port().transcript(), checksum), c.writePrefix);
    });
    o.output = m.output(0);
    return o;
}

TEST(OutputReplyShape, AnOutputValueOfAnotherLengthIsNeitherSteppedFromNorWritten)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const ValueCase& c : kValueCases) {
            for (const BadReply& r : c.replies) {
                if (!checksum && QString(r.how) != "one character gained")
                    continue;
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(c.model, r.how, r.text, shapetest::checksumName(checksum))
                                 .toStdString());
                const KeyOutcome o = oneKey(c, checksum, r.text);
                EXPECT_FALSE(o.enabled);
                EXPECT_EQ(o.sent, QStringList{});
                EXPECT_DOUBLE_EQ(o.output, 10.9);
            }
            SCOPED_TRACE(QString("%1, its own reply, %2").arg(c.model, shapetest::checksumName(checksum)).toStdString());
            const KeyOutcome o = oneKey(c, checksum, std::nullopt);
            EXPECT_TRUE(o.enabled);
            EXPECT_EQ(o.position, 11);
            EXPECT_EQ(o.sent, QStringList{c.ownWrite});
        }
    }
}

// ---------------------------------------------------------------------------
// The 6424H/6424HM status byte

QStringList emergencyShown(QWidget& d)
{
    QStringList shown;
    for (int j = 0; j < 4; ++j) {
        const bool en = child<QRadioButton>(d, QString("optInputEnable(%1)").arg(j))->isChecked();
        const bool dis = child<QRadioButton>(d, QString("optInputDisable(%1)").arg(j))->isChecked();
        shown << (en ? "Enable" : dis ? "Disable" : "none");
    }
    return shown;
}

TEST(OutputReplyShape, AStatusByteOfAnotherLengthIsNoStatus)
{
    // Emergency input 0 on: status 08 ("!0108").
    const BadReply replies[] = {
        {"one character lost", "!010"},
        {"one character gained", "!01008"},
        {"one character garbled", "!010Z"},
    };
    for (const bool checksum : shapetest::kChecksums) {
        for (const QString model : {"6424H", "6424HM"}) {
            for (const BadReply& r : replies) {
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(model, r.how, r.text, shapetest::checksumName(checksum))
                                 .toStdString());
                Bench b;
                auto& m = addOutput(b, model, 1, checksum);
                m.setEmergency(0, true);
                shapetest::answerWith(m, {{"~010", r.text}});
                auto d = openFor(b);
                ASSERT_TRUE(d);
                // What the byte's characters 4-5 would read as they stand.
                const QString line = (checksum ? zr::AddChecksum(r.text) : r.text) + "\r";
                const QString misread = line.mid(3, 2);
                const QString emergency = dlgtest::textOf(*d, "lblEmergency");
                QStringList shown;
                whileDetecting(b, *d, [&] { shown = emergencyShown(*d); });
                EXPECT_NE(emergency, misread);
                EXPECT_EQ(shown, (QStringList{"none", "none", "none", "none"}));
                EXPECT_FALSE(b.modals.opened.contains("msgForm")) << "the watchdog question was asked";
                EXPECT_TRUE(m.emergency(0));
            }
        }
    }
}

}  // namespace
