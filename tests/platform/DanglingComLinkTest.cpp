// A COMn link in the program's folder whose target is gone (the USB adapter
// it leads to is unplugged) is still COM n: opening it fails, the user is
// told, and no frame goes to any device: never to the machine's first UART
// (/dev/ttyS<n-1>), which may carry another device.
#include "mainwindow/MainWindow.h"
#include "mainwindow/Terminal.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "settings/Host.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's port on the folder's COMn, with every frame handed to it
// listed.  Frames are never passed on: a port that opened some other device
// in place of the gone one must not reach that device from a test either.
class GuardedPort : public zr::SerialPort {
public:
    explicit GuardedPort(const QString& folder) : port_(folder) {}
    QStringList written;
    bool opened = false;  // open() ever succeeded

    void setPortNumber(int n) override { port_.setPortNumber(n); }
    int portNumber() const override { return port_.portNumber(); }
    void setSettings(const QString& s) override { port_.setSettings(s); }
    QString settings() const override { return port_.settings(); }
    void open() override
    {
        port_.open();
        opened = true;
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    void setInputMode(zr::InputMode m) override { port_.setInputMode(m); }
    zr::InputMode inputMode() const override { return port_.inputMode(); }
    int inBufferCount() override { return port_.isOpen() ? 0 : port_.inBufferCount(); }
    QByteArray input() override { return port_.isOpen() ? QByteArray() : port_.input(); }
    void output(const QByteArray& bytes) override
    {
        if (!port_.isOpen())
            port_.output(bytes);  // throws as the program's port does
        written << QString::fromLatin1(bytes).trimmed();
    }
    bool waitForInput(int) override { return port_.isOpen() ? false : port_.waitForInput(0); }

private:
    zr::DevicePort port_;
};

// A folder whose COM1 links to a device that is gone; a host on its COM1
// with one result row, a module at address 1.
struct GoneLink {
    GoneLink()
    {
        linkMade = QFile::link(dir.filePath("ttyUSB-gone"), link());
        auto port = std::make_unique<GuardedPort>(dir.path());
        guarded = port.get();
        host = std::make_unique<zr::Host>(std::move(port));
        const QString cells[] = {"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1", ""};
        for (int c = 0; c < zr::ResultRows::Cols; ++c)
            host->rows().setCell(1, c, cells[c]);
        host->port().setPortNumber(1);
    }
    QString link() const { return dir.filePath("COM1"); }
    QString said() const { return boxes.texts().join(" | "); }

    // The main window, its comset.ini (COM1, 9600,n,8,1, 20 ms) in a folder
    // of its own.
    std::unique_ptr<zr::main> mainWindow()
    {
        EXPECT_TRUE(dlgtest::writeComset(programFolder.path(), "20"));
        auto w = std::make_unique<zr::main>(*host);
        w->setProgramFolder(programFolder.path());
        w->show();
        w->activate();
        return w;
    }

    QTemporaryDir dir;
    QTemporaryDir programFolder;
    bool linkMade = false;
    GuardedPort* guarded = nullptr;
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // any dialog that opens is closed at once
};

// Nothing went to any device, and the user was told once.
void expectToldAndNothingWritten(const GoneLink& g, const QString& title, const QString& text)
{
    EXPECT_FALSE(g.guarded->opened) << "a device was opened";
    EXPECT_FALSE(g.host->port().isOpen());
    EXPECT_EQ(g.guarded->written.join(' '), "");
    ASSERT_EQ(g.boxes.boxes.size(), 1u) << g.said().toStdString();
    EXPECT_EQ(g.boxes.boxes[0].title, title);
    EXPECT_TRUE(g.boxes.boxes[0].text.contains(text)) << g.said().toStdString();
    EXPECT_EQ(dlgtest::portLayerWordsIn(g.said()), "") << g.said().toStdString();
}

// The device a COM number names, for each kind of COMn in the folder.
TEST(DanglingComLink, ComNamesTheLinkEvenWhenItsTargetIsGone)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString live = elsewhere.filePath("live");
    {
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone"), dir.filePath("COM1")));    // target gone
    ASSERT_TRUE(QFile::link(live, dir.filePath("COM2")));                          // target there
    ASSERT_TRUE(QFile::link(dir.filePath("COM3"), dir.filePath("COM3")));          // a loop
    {
        QFile f(dir.filePath("COM4"));  // a plain file
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        int com;
        QString device;
    } cases[] = {
        {1, dir.filePath("COM1")}, {2, dir.filePath("COM2")}, {3, dir.filePath("COM3")},
        {4, dir.filePath("COM4")}, {5, "/dev/ttyS4"},         {16, "/dev/ttyS15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com);
        EXPECT_EQ(QFileInfo(zr::DevicePort::deviceName(c.com, dir.path())).absoluteFilePath(),
                  QFileInfo(c.device).absoluteFilePath());
    }
}

// Opening a gone link fails with COM n named, and the port stays closed.
TEST(DanglingComLink, OpeningFailsAndTellsTheComNumber)
{
    GoneLink g;
    ASSERT_TRUE(g.linkMade);
    try {
        g.host->port().open();
        ADD_FAILURE() << "the port opened";
    } catch (const zr::PortError& e) {
        EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains("COM1 cannot be opened")) << e.what();
    }
    EXPECT_FALSE(g.guarded->opened);
    EXPECT_FALSE(g.host->port().isOpen());
}

TEST(DanglingComLink, RowClickWritesNothingAndTellsTheUser)
{
    GoneLink g;
    ASSERT_TRUE(g.linkMade);
    auto w = g.mainWindow();
    ASSERT_TRUE(g.boxes.boxes.empty()) << g.said().toStdString();

    auto* grid = w->findChild<QTableView*>("data");
    ASSERT_NE(grid, nullptr);
    const QModelIndex cell = grid->model()->index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    dlgtest::pumpUntil([&] { return !g.boxes.boxes.empty(); }, 120000);
    dlgtest::pumpUntil([] { return false; }, 200);

    expectToldAndNothingWritten(g, "Note!", dlgtest::kCantFind);
    EXPECT_TRUE(g.modals.opened.isEmpty()) << g.modals.opened.join(' ').toStdString();
}

TEST(DanglingComLink, SearchWritesNothingAndTellsTheUser)
{
    GoneLink g;
    ASSERT_TRUE(g.linkMade);
    auto w = g.mainWindow();
    ASSERT_TRUE(g.boxes.boxes.empty()) << g.said().toStdString();

    w->findChild<QLineEdit*>("txtStartAddress")->setText("0");
    w->findChild<QLineEdit*>("txtEndAddress")->setText("3");
    auto* start = w->findChild<QPushButton*>("cmdStart");
    QTest::mouseClick(start, Qt::LeftButton);
    dlgtest::pumpUntil([&] { return start->isEnabled() && !g.boxes.boxes.empty(); }, 120000);

    expectToldAndNothingWritten(g, "Error!!", "COM1 cannot be opened");
}

TEST(DanglingComLink, TerminalWritesNothingAndTellsTheUser)
{
    GoneLink g;
    ASSERT_TRUE(g.linkMade);
    Terminal term(*g.host);
    {
        // The terminal goes once it has told the user.
        zr::ScopedModalHook hook([&](QDialog&) { dlgtest::pumpUntil([&] { return !term.isVisible(); }, 120000); });
        zr::showModal(term);
    }
    expectToldAndNothingWritten(g, "Error!!", "COM1 cannot be opened");
}

}  // namespace
