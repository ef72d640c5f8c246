/*
 * Drives the program's main window in tests over a simulated bus and checks the rows its searches
 * list. Settings reach the window through a comset.ini in a temporary folder: a helper writes the
 * file, then an activation makes the window take it up, so the write has to come first. A search
 * types the range and clicks the start button, and its results are read back from the host's
 * result rows. Simulated time is moved by a wait observer that is shared program-wide, so whoever
 * installs one must also take it away.
 */
#include "tests/support/MainWindowFixtures.h"

#include "catalogue/Catalogue.h"
#include "platform/Clock.h"
#include "settings/PortSettingsFile.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace mwtest {

MainWindowSim::MainWindowSim()
{
    window = std::make_unique<zr::main>(sim.host);
    window->setProgramFolder(dir.path());
    window->show();
}

MainWindowSim::~MainWindowSim()
{
    // The window goes before the folder setting is cleared, so it never runs with that setting
    // gone. The setting is global and would otherwise still name this fixture's temporary folder.
    window.reset();
    zr::SetPortSettingsFolder(QString());
}

QString MainWindowSim::comsetPath() const { return dir.filePath("comset.ini"); }

void MainWindowSim::writeComset(const zr::PortSettings& settings)
{
    QFile f(comsetPath());
    if (f.open(QIODevice::WriteOnly))
        f.write(zr::FormatPortSettings(settings));
}

void MainWindowSim::writeComsetItem(int item, const QString& text)
{
    QFile f(comsetPath());
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Splitting at the line feed leaves a carriage return at the end of each piece, so the new
    // text brings its own. An item outside the file leaves the content as it was.
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    if (item >= 1 && item <= lines.size())
        lines[item - 1] = text.toLatin1() + '\r';
    if (f.open(QIODevice::WriteOnly))
        f.write(lines.join('\n'));
}

ClockedSearch::ClockedSearch(const ClockedSearchSetup& s)
{
    w.sim.bus.setManualClock(true);
    // A wait of 20 with an overrun of 5 moves the bus by 25. A negative wait counts as 0, though
    // both callbacks still get the raw value.
    zr::SetWaitObserver([this](int ms) {
        if (atWait)
            atWait(ms);
        const int extra = overrun ? overrun(ms) : 0;
        w.sim.bus.advanceMs(std::max(ms, 0) + extra);
    });
    w.sim.useSettings(s.t, s.checksumPass, s.rates);
    zr::PortSettings ps = w.sim.host.settings;
    // The flags stand in the order n, e, o: parities "e" gives 0, 1, 0.
    ps.lblParity = {s.parities.contains('n') ? "1" : "0", s.parities.contains('e') ? "1" : "0",
                    s.parities.contains('o') ? "1" : "0"};
    ps.lblStopbit = {"1", s.bothStopBits ? "1" : "0"};
    w.writeComset(ps);
    w.window->activate();
}

// The observer holds this object's address, so it must go before the members it uses are
// destroyed.
ClockedSearch::~ClockedSearch() { zr::SetWaitObserver({}); }

void MainWindowSim::useSettings(int waitMs, bool checksum, const QList<int>& rates, bool modbus)
{
    sim.useSettings(waitMs, checksum, rates, modbus);
    const zr::PortSettings wanted = sim.host.settings;
    // Emptied so that the values can only come back through the file; left in place, they would
    // hide a failed load.
    sim.host.settings = {};
    writeComset(wanted);
    window->activate();
}

QAction* MainWindowSim::action(const QString& name) const { return window->findChild<QAction*>(name); }

void MainWindowSim::click(const QString& name)
{
    auto* button = find<QPushButton>(name);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

void MainWindowSim::search(const QString& start, const QString& end)
{
    find<QLineEdit>("txtStartAddress")->setText(start);
    find<QLineEdit>("txtEndAddress")->setText(end);
    // Unless the test moves the bus's time itself, the search's own waits
    // move it while the search runs: a busy machine makes no reply late.
    // Not with the Modbus probe, whose steps are no waits of the program:
    // its echo comes on the machine's clock.
    const bool ownClock = !zr::WaitsAreObserved() && !sim.bus.manualClock() &&
                          sim.host.settings.lblCom_Modbus != QLatin1String("1");
    std::optional<simtest::WaitsMoveTheBus> clock;
    if (ownClock)
        clock.emplace(sim.bus);
    click("cmdStart");
    clock.reset();
    // ownClock required the manual clock to be off, so this restores the earlier state; a clock
    // the test runs itself is left alone.
    if (ownClock)
        sim.bus.setManualClock(false);
}

void MainWindowSim::clickCell(int row, int col)
{
    auto* grid = find<QTableView>("data");
    const QModelIndex index = grid->model()->index(row - 1, col);
    // visualRect is in viewport coordinates, so a cell out of view has to be scrolled in before
    // the click can hit it.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

QStringList MainWindowSim::row(int r)
{
    QStringList cells;
    for (int c = 0; c < 7; ++c)
        cells << sim.host.rows().cell(r, c);
    return cells;
}

QList<QStringList> MainWindowSim::rows() { return listedRows(sim.host.rows()); }

QList<QStringList> listedRows(const zr::ResultRows& rows)
{
    QList<QStringList> out;
    // Row 0 holds the headers. An empty first cell ends the list, even if later rows are filled.
    for (int r = 1; r <= 255 && !rows.cell(r, 0).isEmpty(); ++r) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << rows.cell(r, c);
        out << cells;
    }
    return out;
}

QStringList listedRow(int address, const QString& model, int baud, const QString& format)
{
    // The command address is two padded digits, the cell's is not: address 10 gives "0A" here but
    // "10[A]" in the row.
    const QString aa = QString("%1").arg(address, 2, 16, QChar('0')).toUpper();
    return {QString("%1[%2]").arg(address).arg(QString::number(address, 16).toUpper()),
            model,
            "ASCII",
            QString::number(baud),
            "Disable",
            format,
            zr::ModelDescription("!" + aa + model)};
}

void expectListed(const QList<QStringList>& rows, const QList<QStringList>& mayList,
                  const QList<QStringList>& mustList)
{
    for (const QStringList& row : rows)
        EXPECT_TRUE(mayList.contains(row)) << "a row of no module's own replies: " << row.join(" | ").toStdString()
                                           << "\nrows:\n" << shown(rows);
    for (const QStringList& row : mustList)
        EXPECT_TRUE(rows.contains(row)) << "missing: " << row.join(" | ").toStdString() << "\nrows:\n"
                                        << shown(rows);
}

QString MainWindowSim::text(const QString& labelName) const
{
    const auto* l = find<QLabel>(labelName);
    // A missing label gives a text naming it, so a comparison fails readably instead of crashing.
    return l ? l->text() : QString("<no label %1>").arg(labelName);
}

}  // namespace mwtest
