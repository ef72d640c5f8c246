// The name in the Setting of every module dialog: the module's reply to the
// name never stops the Setting (a refused name is noted after the success),
// and an empty name goes out as it is and clears the row's name.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Messages.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kSuccess = "You successfully changed the configuration settings!";
const QString kNameNote = "The module did not accept the new name.";
const QString kInit = "Sorry! To change the baudrate & data format, You should be INIT to GND first!  ";

QStringList frames(const QStringList& texts, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << settings + "|" + t + "\r";
    return out;
}

// Lists compare as text, so that a failure shows the frames.
std::string text(const QStringList& list) { return list.join(" ").replace('\r', "<CR>").toStdString(); }

struct Bench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // nested windows close at once
};

// Opens the dialog the row click opens for the selected model and waits for
// its first activation; the transcript then starts empty.
std::unique_ptr<zr::ModuleDialog> openFor(Bench& b)
{
    const zr::DispatchEntry entry = zr::dispatchFor(b.sim.host.selected.tosetupname);
    std::unique_ptr<QDialog> made = zr::makeDialog(entry.kind, b.sim.host, nullptr);
    std::unique_ptr<zr::ModuleDialog> d(dynamic_cast<zr::ModuleDialog*>(made.get()));
    EXPECT_NE(d, nullptr) << b.sim.host.selected.tosetupname.toStdString();
    if (!d)
        return d;
    made.release();
    d->show();
    EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
    b.sim.port().clearTranscript();
    b.boxes.clear();
    return d;
}

// The module answers "?AA" to the first command it gets from now on (the
// name), and everything else as usual.
void refuseFirstReply(sim::Module& m, int address)
{
    auto refused = std::make_shared<bool>(false);
    const QByteArray refusal = "?" + QByteArray::number(address, 16).toUpper().rightJustified(2, '0') + "\r";
    m.setGarbleWith([refused, refusal](const QByteArray& reply) {
        if (*refused)
            return reply;
        *refused = true;
        return refusal;
    });
}

struct DialogCase {
    const char* model;
    QStringList sent;    // after the activation, name "oven"
    QString success;     // the success text
};

// One module of each design's Setting, kept at address 1 and 9600 baud.
const DialogCase kDialogs[] = {
    {"6050", frames({"~01Ooven", "%0101000600"}), kSuccess},
    {"6441", frames({"~01Ooven", "$01P0", "%0101400600"}), kSuccess},
    {"6451", frames({"~01Ooven", "$01P0", "%0101400600", "$01RS"}), kSuccess},
    {"6450H", frames({"~01Ooven", "~01T20", "~01I", "$01P0", "%0101400600", "$01RS"}), kSuccess},
    {"6417M", frames({"~01Ooven", "~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}), kSuccess},
    {"6415", frames({"~01Ooven", "$01P0", "%0101000600"}), kSuccess},
    {"6415H", frames({"~01Ooven", "~01M0", "~01T20", "~01I", "$01P0", "%0101000600", "~01RB"}), kSuccess},
    {"6417H", frames({"~01Ooven", "~01M0", "~01T20", "~01I", "$01P0", "%0101080600", "~01RB"}), kSuccess},
    {"6424", frames({"~01Ooven", "$01P0", "%0101300600"}), kSuccess},
    {"6424H", frames({"~01Ooven", "~01T20", "~01I", "$01P0", "%0101300600", "$01RS"}), kSuccess},
};

TEST(SettingName, RefusedNameDoesNotStopTheSetting)
{
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.model);
        Bench b;
        sim::Module& m = b.sim.add(c.model, 1);
        b.sim.select(m);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        refuseFirstReply(m, 1);
        dlgtest::setText(*d, "txtname(0)", "oven");
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(text(b.sim.port().transcript()), text(c.sent));
        ASSERT_EQ(text(b.boxes.texts()), text({c.success, kNameNote}));
        EXPECT_EQ(b.boxes.boxes[1].title, "Note!");
        EXPECT_EQ(b.boxes.boxes[1].icon, zr::Icon::Warning);
        // The configuration was written: the row shows it.
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Address), "1[1]");
    }
}

TEST(SettingName, AcknowledgedNameGivesNoNote)
{
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.model);
        Bench b;
        sim::Module& m = b.sim.add(c.model, 1);
        b.sim.select(m);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        dlgtest::setText(*d, "txtname(0)", "oven");
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(text(b.sim.port().transcript()), text(c.sent));
        EXPECT_EQ(text(b.boxes.texts()), text({c.success}));
        EXPECT_EQ(m.name(), "oven");
    }
}

TEST(SettingName, FailedSettingShowsOnlyItsOwnMessage)
{
    // Name refused, configuration refused (no INIT): one message.
    Bench b;
    sim::Module& m = b.sim.add("6050", 1);
    b.sim.select(m);
    auto d = openFor(b);
    ASSERT_TRUE(d);
    refuseFirstReply(m, 1);
    dlgtest::choose(*d, "cmbBaudrate", "19200");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(text(b.sim.port().transcript()), text(frames({"~01O6050", "%0101000700"})));
    EXPECT_EQ(text(b.boxes.texts()), text({kInit}));
}

TEST(SettingName, EmptyNameClearsTheName)
{
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.model);
        Bench b;
        sim::Module& m = b.sim.add(c.model, 1);
        b.sim.select(m);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        dlgtest::setText(*d, "txtname(0)", "");
        dlgtest::click(*d, "cmdset");
        QStringList sent = c.sent;
        sent[0] = frames({"~01O"})[0];
        EXPECT_EQ(text(b.sim.port().transcript()), text(sent));
        EXPECT_EQ(text(b.boxes.texts()), text({c.success}));
        EXPECT_EQ(m.name(), "");
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), "");
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description), "");
    }
}

TEST(SettingName, NonPrintableNameIsRefusedBeforeSending)
{
    Bench b;
    sim::Module& m = b.sim.add("6050", 1);
    b.sim.select(m);
    auto d = openFor(b);
    ASSERT_TRUE(d);
    dlgtest::setText(*d, "txtname(0)", "ov\ren");
    dlgtest::click(*d, "cmdset");
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
    ASSERT_EQ(b.boxes.boxes.size(), 1u);
    EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
}

}  // namespace
