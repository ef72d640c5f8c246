// The 6411 dialog's frame (its reading of the configuration is in
// tests/alarm): activation failures, the inputs held during the activation's
// waits, the configuration panel's Setting, the row click's dispatch, and the
// Extend panel's Setting of range, data format and rejection.
#include "Bench6411.h"

#include "tests/support/DispatchFixtures.h"

#include <QTimer>

using namespace zr6411test;

namespace {

QStringList row(Bench& b) { return dlgtest::rowCells(b.sim.host); }

TEST(ZR6411Activation, UnusableReplyShowsTheNoteAndCloses)
{
    struct {
        QString what;
        bool checksum;
        std::optional<QString> reply;  // nullopt = none
    } cases[] = {
        {"no reply", false, std::nullopt},
        {"no reply, checksum", true, std::nullopt},
        {"refused", false, "?01"},
        {"short reply", false, "!0100"},
        {"short reply, checksum", true, "!01000"},
        {"no hex digit", false, "!0100060G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        addScripted(b, {{"$012", c.reply}}, c.checksum);
        auto d = open6411(b);
        EXPECT_EQ(b.sim.port().transcript(), framed({"$012"}, c.checksum));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_EQ(b.boxes.boxes[0].title, "Note!");
        EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Warning);
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(ZR6411Activation, InputsAreHeldDuringTheWaits)
{
    // While the activation waits after opening the port and after
    // ReadConfiguration, no control starts an exchange of its own.
    Bench b;
    add6411(b);
    auto d = std::make_unique<zr::ZR6411setup>(b.sim.host);
    QStringList looks;  // what was enabled at each look
    auto look = [&] {
        QStringList enabled;
        for (const char* name : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            if (child<QPushButton>(*d, name)->isEnabled())
                enabled << name;
        looks << enabled.join(' ');
        dlgtest::click(*d, "cmdset");
        dlgtest::pressEnter(*d, "txtname(0)");
        dlgtest::click(*d, "cmdControl");
        dlgtest::click(*d, "Command1");
        dlgtest::click(*d, "cmdexit");
    };
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (d->activationCount() > 0)
            return;
        const int sent = int(b.sim.port().transcript().size());
        const bool started = d->windowTitle() == "6411  configuration";
        if ((looks.size() == 0 && started && sent == 0) || (looks.size() <= 1 && sent == 1))
            look();
    });
    timer.start();
    d->show();
    ASSERT_TRUE(dlgtest::waitActivations(*d, 1));
    timer.stop();
    // The first look needs the port closed at the start: it is, on a fresh host.
    EXPECT_EQ(looks, (QStringList{"", ""}));
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012"}));
    EXPECT_TRUE(b.modals.opened.isEmpty());
    EXPECT_TRUE(b.boxes.boxes.empty());
    EXPECT_FALSE(d->isClosing());
    for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
        EXPECT_TRUE(child<QPushButton>(*d, button)->isEnabled()) << button;
}

TEST(ZR6411Setting, KeepsTheModulesRange)
{
    Bench b;
    auto& m = add6411(b);
    m.setTypeCode("0F");
    m.setDataFormat(0x81);
    auto d = open6411(b, true);
    child<QLineEdit>(*d, "txtname(0)")->setText("TC1");
    dlgtest::choose(*d, "cmbID", "2");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01OTC1", "%01020F0681"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess6411});
    // The description follows the name: none for "TC1".
    EXPECT_EQ(row(b), (QStringList{"2[2]", "TC1", "ASCII", "9600", "Disable", "n,8,1", ""}));
    EXPECT_EQ(m.address(), 2);
    EXPECT_EQ(m.typeCode(), "0F");
    EXPECT_TRUE(d->isClosing());
}

TEST(ZR6411Dispatch, OnlyTheExactNameOpensTheDialog)
{
    simtest::SimHost sim;
    for (const QString name : {"6411", " 6411 "}) {
        const auto kind = zr::dispatchFor(name.trimmed()).kind;
        auto dialog = zr::makeDialog(kind, sim.host, nullptr);
        EXPECT_EQ(dialog->objectName(), "ZR6411setup");
        EXPECT_NE(dynamic_cast<zr::AIOAlarmSetup*>(dialog.get()), nullptr);
    }
    for (const QString name : {"6411P", "6411D", "6411PD"}) {
        auto dialog = zr::makeDialog(zr::dispatchFor(name).kind, sim.host, nullptr);
        EXPECT_EQ(dialog->objectName(), "Basicset") << name.toStdString();
    }
}

// ---------------------------------------------------------------------------
// The Extend panel's Setting

TEST(ZR6411ExtendedSetting, WritesRangeFormatRejectionAndChecksumBit)
{
    struct {
        QString what;
        bool checksum;  // the module's
        int address, baud;
        QString code, rejection, checksumChoice, format;
        QString baudChoice;  // the configuration panel's baud list ("" = untouched)
        bool silent;
        QString sent;     // the frame without checksum
        QString message;  // "" = success, the dialog closes
        QString typeAfter;
    } cases[] = {
        {"06 plain", false, 1, 9600, "06", "60Hz", "Disable", "Engineer Unit", "", false, "%0101060600", "", "06"},
        {"06 checksum", true, 1, 9600, "06", "60Hz", "Enable", "Percent(%)", "", false, "%0101060641", "", "06"},
        {"0E plain", false, 1, 9600, "0E", "50Hz", "Disable", "2's Complement", "", false, "%01010E0682", "", "0E"},
        {"0E checksum", true, 1, 9600, "0E", "50Hz", "Enable", "Engineer Unit", "", false, "%01010E06C0", "", "0E"},
        {"16 plain", false, 1, 9600, "16", "50Hz", "Disable", "Engineer Unit", "", false, "%0101160680", "", "16"},
        {"16 checksum", true, 1, 9600, "16", "50Hz", "Enable", "2's Complement", "", false, "%01011606C2", "", "16"},
        // The checksum list's choice goes into bit 6; the module wants INIT for it.
        {"16 plain, checksum chosen", false, 1, 9600, "16", "60Hz", "Enable", "Percent(%)", "", false,
         "%0101160641", kInitText, "00"},
        // CC is the module's present rate, not the panel's baud list.
        {"baud list untaken", false, 10, 19200, "0E", "60Hz", "Disable", "Engineer Unit", "9600", false,
         "%0A0A0E0700", "", "0E"},
        {"no reply", false, 1, 9600, "05", "60Hz", "Disable", "Engineer Unit", "", true, "%0101050600", kCantFind,
         "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b, c.address, c.checksum, c.baud);
        auto d = open6411(b, true);
        const QStringList rowBefore = row(b);
        if (!c.baudChoice.isEmpty())
            dlgtest::choose(*d, "cmbBaudrate", c.baudChoice);
        dlgtest::choose(*d, "cmbChecksum", c.checksumChoice);
        QString sent;
        b.whileDetecting(*d, [&] {
            dlgtest::choose(*d, "cmbRANGE", rangeText(c.code));
            dlgtest::choose(*d, "cmbDATAFORMAT", c.format);
            dlgtest::choose(*d, "cmbRejection", c.rejection);
            m.setNoReply(c.silent);
            dlgtest::click(*d, "cmdExtSet");
            sent = withoutPolls(b.sim.port().transcript()).last();
            if (d->isClosing())
                b.sim.port().clearTranscript();  // nothing may follow
        });
        const QString settings = QString::number(c.baud) + ",n,8,1";
        EXPECT_EQ(sent, framed({c.sent}, c.checksum, settings).first());
        if (c.what == "16 checksum") {  // the checksum digits of the worked example
            EXPECT_EQ(sent, "9600,n,8,1|%01011606C229\r");
        }
        EXPECT_EQ(m.typeCode(), c.typeAfter);
        EXPECT_EQ(row(b), rowBefore);
        if (c.message.isEmpty()) {
            EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess6411});
            EXPECT_EQ(b.boxes.boxes[0].title, "Note!");
            EXPECT_TRUE(d->isClosing());
            EXPECT_TRUE(b.sim.port().transcript().isEmpty());
        } else {
            EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
            EXPECT_FALSE(d->isClosing());
        }
    }
}

TEST(ZR6411ExtendedSetting, UnknownRangeOrFormatSendsNothing)
{
    // The module reports a type code and a data format of no entry: the
    // lists stay without a choice, and no frame with "-1" goes out.
    struct {
        QString what;
        QString type;
        int ff;
    } cases[] = {
        {"type 17", "17", 0x00},
        {"data format 3", "05", 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b);
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        auto d = open6411(b, true);
        b.whileDetecting(*d, [&] { dlgtest::click(*d, "cmdExtSet"); });
        for (const QString& f : b.sim.port().transcript())
            EXPECT_FALSE(f.section('|', 1).startsWith('%')) << f.toStdString();
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(m.typeCode(), c.type);
    }
}

}  // namespace
