// An alarm limit whose read failed (no reply, "?", a reply without a sign)
// shows its sign list at "-" in every dialog of the alarm design.  That "-"
// is no sign the module told: a Set with a typed value asks for the sign and
// sends nothing until the user picks one; the sign picked then goes out.
#include "AlarmBench.h"

using namespace alarmtest;

namespace {

const QString kSignFirst = QStringLiteral("Sorry! Please choose the sign of the alarm value first!");

TEST(AlarmSignUnread, SignOfALimitNotReadIsNotSentUntilPicked)
{
    struct Model {
        QString model, type, sent;  // sent: the high limit "1" with the sign "-"
    } models[] = {
        {"6412", "08", "@01HI-01.000"},
        {"6414", "08", "@01HI-01.000"},
        {"6411", "04", "@01HI-1.0000"},
        {"6416P", "04", "@01HI-1.0000"},
        {"6416", "04", "@01HI-1.0000"},
    };
    struct Failure {
        const char* what;
        std::optional<QString> reply;
    } failures[] = {
        {"unanswered", std::nullopt},
        {"refused", QString("?01")},
        {"garbled", QString("!01ZZZZZZ")},
    };
    for (const Model& c : models) {
        for (const Failure& f : failures) {
            SCOPED_TRACE((c.model + " " + f.what).toStdString());
            Bench b;
            auto& m = addAlarm(b, c.model);
            m.setTypeCode(c.type);
            m.setHighLimit("+0.5000");
            repliesOf(m)["@01RH"] = f.reply;
            auto d = openAlarm(b, c.model, true);

            QString shownSign;
            QStringList unpickedSent, unpickedTold, pickedSent;
            b.whileDetecting(*d, [&] {
                shownSign = text(*d, "cmbHigh");
                dlgtest::setText(*d, "txtHighAlarm", "1");
                b.sim.port().clearTranscript();
                b.boxes.clear();
                dlgtest::click(*d, "cmdHighalarmSet");
                unpickedSent = withoutPolls(b.sim.port().transcript());
                unpickedTold = b.boxes.texts();

                pick(*d, "cmbHigh", "-");
                b.sim.port().clearTranscript();
                dlgtest::click(*d, "cmdHighalarmSet");
                pickedSent = withoutPolls(b.sim.port().transcript());
            });
            EXPECT_EQ(shownSign, "-");
            EXPECT_EQ(unpickedSent, QStringList{});
            EXPECT_EQ(unpickedTold, QStringList{kSignFirst});
            EXPECT_EQ(pickedSent, frames({c.sent}));
            EXPECT_EQ(m.highLimit(), c.sent.mid(5));
        }
    }
}

// The sign the module told is its own: the Set sends it without a pick.
TEST(AlarmSignUnread, SignTheModuleToldIsSentWithoutAPick)
{
    for (const QString& model : kDialogModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setTypeCode(model == "6412" || model == "6414" ? "08" : "04");
        m.setLowLimit(model == "6412" || model == "6414" ? "-05.000" : "-0.5000");
        auto d = openAlarm(b, model, true);
        QStringList sent;
        b.whileDetecting(*d, [&] {
            dlgtest::setText(*d, "txtLowAlarm", "0.25");
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdLowalarmSet");
            sent = withoutPolls(b.sim.port().transcript());
        });
        EXPECT_EQ(sent, frames({model == "6412" || model == "6414" ? "@01LO-00.250" : "@01LO-0.2500"}));
    }
}

}  // namespace
