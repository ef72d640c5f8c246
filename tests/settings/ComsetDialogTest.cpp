// The port settings dialog: loading from the mirror, OK, Cancel, title-bar
// close and the refused time-out.
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "settings/PortSettingsFile.h"
#include "settings/comset.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Eighteen lines, each ended by CR LF: port, time-out, checksum, eight baud rate flags, three
// parity flags, two stop bit flags, ASCII and Modbus. The port and the flags have a leading blank,
// the time-out and the checksum word have none. The order matters, as nothing in the file names a
// value.
const QByteArray Example = " 3\r\n600\r\nFalse\r\n 0\r\n 0\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n"
                           " 1\r\n 0\r\n 0\r\n 1\r\n 0\r\n 1\r\n 0\r\n";

// Each test gets its own temporary settings folder, a mirror (host.settings) holding the values of
// Example, and a recorder for message boxes. Tests change the mirror or the controls and then look
// at the dialog, the file or the recorded boxes.
class ComsetTest : public ::testing::Test {
protected:
    ComsetTest()
    {
        zr::SetPortSettingsFolder(dir.path());
        host.settings.l1 = "3";
        host.settings.l3 = "600";
        host.settings.l2 = "False";
        host.settings.baud = {"0", "0", "0", "1", "1", "0", "0", "0"};
        host.settings.lblParity = {"1", "0", "0"};
        host.settings.lblStopbit = {"1", "0"};
        host.settings.lblCom_ASCII = "1";
        host.settings.lblCom_Modbus = "0";
    }
    // The body runs before the members are destroyed, so the setting no longer names the temporary
    // folder when dir removes it.
    ~ComsetTest() override { zr::SetPortSettingsFolder(QString()); }

    // Finds a control by object name, such as "chkParity(1)". A missing name or a wrong type is
    // recorded as a failure with the name, and null is returned.
    template <class W = QWidget>
    static W* control(QWidget& dlg, const QString& name)
    {
        auto* w = dlg.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static void click(QWidget& dlg, const char* button) { control<QPushButton>(dlg, button)->click(); }

    // Gives the raw bytes, so that line ends and blanks count in comparisons. A file that cannot
    // be opened gives a text that shows up plainly in the failure message.
    QByteArray written() const
    {
        QFile f(zr::PortSettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
    }

    QTemporaryDir dir;
    simtest::SimHost sim;
    // Refers into sim, which must therefore be declared first.
    zr::Host& host = sim.host;
    zr::MessageRecorder boxes;
};

// Which check boxes are ticked, as "chkBaudrate(3) chkBaudrate(4) ...".
QString ticked(QWidget& dlg)
{
    QStringList names;
    for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
        if (b->isChecked())
            names << b->objectName();
    // Sorted, so that the result does not depend on the order in which the controls were created.
    names.sort();
    return names.join(' ');
}

// Each case changes the mirror, then builds a dialog from it. The checksum is on for the exact
// word "True", not for "true". The time-out is the number the text starts with after blanks, "
// 250ms" giving 250, and 0 when there is none. Ports 0 and 17 fall outside the 16 entries and
// leave "COM".
TEST_F(ComsetTest, LoadsTheMirror)
{
    struct Case {
        const char* what;
        std::function<void(zr::PortSettings&)> change;
        QString com;
        bool checksumYes;
        QString timeout;
        QString ticked;
    };
    const QString exampleTicks = "chkASCII chkBaudrate(3) chkBaudrate(4) chkParity(0) chkStopbit(0)";
    const Case cases[] = {
        {"example", [](auto&) {}, "COM3", false, "600", exampleTicks},
        {"checksum True", [](auto& s) { s.l2 = "True"; }, "COM3", true, "600", exampleTicks},
        {"lower-case true", [](auto& s) { s.l2 = "true"; }, "COM3", false, "600", exampleTicks},
        {"time-out without a number", [](auto& s) { s.l3 = "abc"; }, "COM3", false, "0", exampleTicks},
        {"time-out after a blank", [](auto& s) { s.l3 = " 250ms"; }, "COM3", false, "250", exampleTicks},
        {"no port chosen", [](auto& s) { s.l1 = "0"; }, "COM", false, "600", exampleTicks},
        {"port beyond the list", [](auto& s) { s.l1 = "17"; }, "COM", false, "600", exampleTicks},
        {"COM16", [](auto& s) { s.l1 = "16"; }, "COM16", false, "600", exampleTicks},
        {"Modbus, 2 stop bits, flags not 1",
         [](auto& s) {
             s.lblCom_Modbus = "1";
             s.lblStopbit = {"0", "1"};
             // A flag other than "1" counts as off, so chkBaudrate(4) is missing from the ticks.
             s.baud[4] = "2";
         },
         "COM3", false, "600", "chkASCII chkBaudrate(3) chkModbus chkParity(0) chkStopbit(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back at the end of the round, so that changes do not add up from case to case.
        const zr::PortSettings saved = host.settings;
        c.change(host.settings);
        comset dlg(host);
        EXPECT_EQ(dlg.windowTitle(), "Com port setting");
        EXPECT_EQ(control<QComboBox>(dlg, "cmbCOM")->currentText(), c.com);
        EXPECT_EQ(control<QComboBox>(dlg, "cmbCOM")->count(), 16);
        EXPECT_EQ(control<QRadioButton>(dlg, "optCHECKSUM(0)")->isChecked(), c.checksumYes);
        EXPECT_EQ(control<QRadioButton>(dlg, "optCHECKSUM(1)")->isChecked(), !c.checksumYes);
        EXPECT_EQ(control<QLineEdit>(dlg, "txtTimeout")->text(), c.timeout);
        EXPECT_EQ(ticked(dlg), c.ticked);
        EXPECT_FALSE(control(dlg, "chkASCII")->isEnabled());
        host.settings = saved;
    }
}

TEST_F(ComsetTest, OkWithoutChangesWritesTheFileThatReadsBackToTheMirror)
{
    comset dlg(host);
    // The hook works the dialog while showModal runs, so it has to be in place before the call.
    zr::ScopedModalHook hook([&](QDialog& d) { click(d, "Command1"); });
    EXPECT_EQ(zr::showModal(dlg), QDialog::Accepted);
    EXPECT_EQ(written(), Example);
    EXPECT_FALSE(dlg.isVisible());
    // OK hides the dialog but keeps it loaded, unlike the title-bar close.
    EXPECT_FALSE(dlg.unloaded());
    EXPECT_TRUE(boxes.boxes.empty());

    zr::PortSettings back;
    ASSERT_EQ(zr::ReadPortSettings(zr::PortSettingsPath(), back, nullptr), zr::ReadResult::Ok);
    EXPECT_EQ(zr::FormatPortSettings(back), zr::FormatPortSettings(host.settings));
    EXPECT_EQ(back.l1, host.settings.l1);
    EXPECT_EQ(back.l3, host.settings.l3);
}

TEST_F(ComsetTest, OkWritesTheUsersChoices)
{
    comset dlg(host);
    zr::ScopedModalHook hook([&](QDialog& d) {
        control<QComboBox>(d, "cmbCOM")->setCurrentIndex(0);
        control<QLineEdit>(d, "txtTimeout")->setText("250");
        control<QRadioButton>(d, "optCHECKSUM(0)")->setChecked(true);
        // The boxes are independent, not a choice of one: rate 4 stays on beside 7, and parity 0
        // and 2 are both written as 1.
        control<QCheckBox>(d, "chkBaudrate(7)")->setChecked(true);
        control<QCheckBox>(d, "chkBaudrate(3)")->setChecked(false);
        control<QCheckBox>(d, "chkParity(2)")->setChecked(true);
        control<QCheckBox>(d, "chkStopbit(1)")->setChecked(true);
        control<QCheckBox>(d, "chkModbus")->setChecked(true);
        click(d, "Command1");
    });
    zr::showModal(dlg);
    EXPECT_EQ(written(), " 1\r\n250\r\nTrue\r\n 0\r\n 0\r\n 0\r\n 0\r\n 1\r\n 0\r\n 0\r\n 1\r\n"
                         " 1\r\n 0\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n");
}

TEST_F(ComsetTest, TypedComTextChoosesNoPort)
{
    comset dlg(host);
    zr::ScopedModalHook hook([&](QDialog& d) {
        // Even a bare number within the range of ports is written as 0, the value for no port.
        control<QComboBox>(d, "cmbCOM")->setEditText("5");
        click(d, "Command1");
    });
    zr::showModal(dlg);
    EXPECT_TRUE(written().startsWith(" 0\r\n600\r\n"));
}

TEST_F(ComsetTest, CancelKeepsTheChangesInTheDialogOnly)
{
    comset dlg(host);
    {
        // This hook's scope ends before the second one is set, so each opening runs its own
        // script.
        zr::ScopedModalHook hook([&](QDialog& d) {
            control<QLineEdit>(d, "txtTimeout")->setText("900");
            control<QCheckBox>(d, "chkParity(1)")->setChecked(true);
            click(d, "Command2");
        });
        EXPECT_EQ(zr::showModal(dlg), QDialog::Rejected);
    }
    EXPECT_FALSE(QFile::exists(zr::PortSettingsPath()));
    EXPECT_EQ(host.settings.l3, "600");
    EXPECT_FALSE(dlg.unloaded());

    // The next opening shows the changes, and OK writes them.
    zr::ScopedModalHook hook([&](QDialog& d) {
        EXPECT_EQ(control<QLineEdit>(d, "txtTimeout")->text(), "900");
        EXPECT_TRUE(control<QCheckBox>(d, "chkParity(1)")->isChecked());
        click(d, "Command1");
    });
    zr::showModal(dlg);
    EXPECT_TRUE(written().startsWith(" 3\r\n900\r\n"));
}

TEST_F(ComsetTest, TitleBarCloseUnloadsWithoutWriting)
{
    comset dlg(host);
    zr::ScopedModalHook hook([&](QDialog& d) {
        control<QLineEdit>(d, "txtTimeout")->setText("900");
        // Closing this way drops the edits along with the dialog's loaded state, where Command2
        // keeps them.
        d.close();
    });
    zr::showModal(dlg);
    EXPECT_TRUE(dlg.unloaded());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(zr::PortSettingsPath()));
    // The owner's next dialog loads the mirror afresh.
    comset next(host);
    EXPECT_EQ(control<QLineEdit>(next, "txtTimeout")->text(), "600");
}

TEST_F(ComsetTest, RefusesATimeoutThatIsNotAWholeNumber)
{
    // Digits alone pass: a sign, a decimal or thousands separator, quotes or a blank between
    // digits is refused, and so is this number of eleven digits.
    const char* refused[] = {"abc", "", "6,00", "1.5", "-5", "\"600\"", "60 0", "99999999999"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        boxes.clear();
        comset dlg(host);
        zr::ScopedModalHook hook([&](QDialog& d) {
            control<QLineEdit>(d, "txtTimeout")->setText(text);
            click(d, "Command1");
            EXPECT_TRUE(d.isVisible());  // the dialog stays open for a fix
        });
        zr::showModal(dlg);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error message!");
        EXPECT_TRUE(boxes.boxes[0].text.contains("whole number"));
        EXPECT_FALSE(QFile::exists(zr::PortSettingsPath()));
    }

    // Blanks around the number are not written, so the file reads back as written.
    comset dlg(host);
    zr::ScopedModalHook hook([&](QDialog& d) {
        // The trimmed text is written, not the number: the leading zero stays.
        control<QLineEdit>(d, "txtTimeout")->setText(" 0750 ");
        click(d, "Command1");
    });
    zr::showModal(dlg);
    EXPECT_TRUE(written().startsWith(" 3\r\n0750\r\n"));
}

TEST_F(ComsetTest, FailureToWriteIsReportedAndTheDialogStaysOpen)
{
    // The subfolder is not created, so opening the file in it for writing fails.
    zr::SetPortSettingsFolder(QDir(dir.path()).filePath("missing"));
    comset dlg(host);
    zr::ScopedModalHook hook([&](QDialog& d) {
        click(d, "Command1");
        EXPECT_TRUE(d.isVisible());
    });
    zr::showModal(dlg);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error!!");
    EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Warning);
}

TEST_F(ComsetTest, StopBitsAreShownAndReachable)
{
    comset dlg(host);
    // Needed for the checks below, as isVisible is false for children of a window that has not
    // been shown.
    dlg.show();
    for (const char* name : {"chkStopbit(0)", "chkStopbit(1)"}) {
        QWidget* box = control(dlg, name);
        EXPECT_TRUE(box->isVisible());
        // Mapped to the dialog's coordinates, since a widget's own position is relative to its
        // parent, which may be a frame inside the dialog. A box partly outside the dialog fails.
        const QRect inDialog(box->mapTo(&dlg, QPoint(0, 0)), box->size());
        EXPECT_TRUE(dlg.rect().contains(inDialog)) << name;
        EXPECT_NE(box->focusPolicy() & Qt::TabFocus, 0);
    }
    dlg.hide();
}

// comset.ini could not be read since the program started: the "COM port"
// menu, where the start-up box sends the user, shows the dialog's design
// state (no port, 600 ms, "no", 9600, ASCII), and OK writes it with the port
// the user chose.  A file read once keeps its values in the dialog when a
// later reading fails.
TEST(ComsetAfterAnUnreadFile, ShowsItsDesignStateUntilTheFileWasRead)
{
    // Example's layout with port 1, as chosen in the script below, and with no parity or stop bit
    // ticked.
    const QByteArray design = " 1\r\n600\r\nFalse\r\n 0\r\n 0\r\n 0\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n"
                              " 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 1\r\n 0\r\n";
    // The last line of Example, " 0" with CR LF, is four bytes, so cutting four leaves 17 lines;
    // the third case puts an eleven-digit number in its place.
    const struct {
        const char* what;
        QByteArray file;
        bool readBefore;  // a reading succeeded before this one failed
        QString timeout, ticked;
    } cases[] = {
        {"empty", "", false, "600", "chkASCII chkBaudrate(3)"},
        {"cut to 17 lines", Example.left(Example.size() - 4), false, "600", "chkASCII chkBaudrate(3)"},
        {"Modbus option too large", Example.left(Example.size() - 4) + "99999999999\r\n", false, "600",
         "chkASCII chkBaudrate(3)"},
        {"cut after a reading of 20 ms", "", true, "20", "chkASCII chkBaudrate(3) chkParity(0) chkStopbit(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mwtest::MainWindowSim w;
        // Gives the window a good reading with a time-out of 20 before the file is spoilt.
        if (c.readBefore)
            w.useSettings(20);
        {
            // Closed at the end of the block, so the bytes are in the file before activate is
            // called.
            QFile f(w.comsetPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.file);
        }
        w.window->activate();
        ASSERT_EQ(w.messages.boxes.size(), 1u);
        EXPECT_TRUE(w.messages.boxes[0].text.contains("\"COM port\" menu"));

        QString com, timeout, ticks;
        bool checksumNo = false;
        dlgtest::ModalScript modals;
        // Registered before the menu call, which opens the dialog. The values are copied out
        // because the checks run after that call has returned.
        modals.on("comset", [&](QDialog& d) {
            com = d.findChild<QComboBox*>("cmbCOM")->currentText();
            timeout = d.findChild<QLineEdit*>("txtTimeout")->text();
            checksumNo = d.findChild<QRadioButton*>("optCHECKSUM(1)")->isChecked();
            ticks = ticked(d);
            d.findChild<QComboBox*>("cmbCOM")->setCurrentIndex(0);
            d.findChild<QPushButton*>("Command1")->click();
        });
        w.window->mnuCOMport_Click();
        ASSERT_EQ(modals.opened, QStringList{"comset"});
        EXPECT_EQ(com, c.readBefore ? "COM1" : "COM");
        EXPECT_EQ(timeout, c.timeout);
        EXPECT_TRUE(checksumNo);
        EXPECT_EQ(ticks, c.ticked);
        // With no earlier reading, OK must have replaced the spoilt file by the design state and
        // port 1.
        if (!c.readBefore) {
            QFile f(w.comsetPath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), design);
        }
    }
}

}  // namespace
