#pragma once
// The main window over a simulated bus, with comset.ini in a folder of its own.
//
//     mwtest::MainWindowSim w;
//     w.sim.add("6417", 1);
//     w.useSettings(20);                 // comset.ini: COM1, 20 ms, 9600,n,8,1
//     w.search("0", "3");
//     EXPECT_EQ(w.transcript(), ...);
#include "mainwindow/MainWindow.h"
#include "platform/Messages.h"
#include "tests/support/SimFixtures.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class QAction;

namespace mwtest {

struct MainWindowSim {
    MainWindowSim();
    ~MainWindowSim();

    simtest::SimHost sim;
    QTemporaryDir dir;
    zr::MessageRecorder messages;
    std::unique_ptr<zr::main> window;

    // Writes comset.ini as the settings dialog would (see SimHost::useSettings)
    // and runs an activation, so that the window holds them.
    void useSettings(int waitMs = 20, bool checksum = false, const QList<int>& rates = {9600},
                     bool modbus = false);
    // Writes comset.ini with these settings.
    void writeComset(const zr::PortSettings& settings);
    // Rewrites item `item` (1..18) of comset.ini as `text`, as a file written
    // elsewhere may hold it.
    void writeComsetItem(int item, const QString& text);
    QString comsetPath() const;

    template <class W>
    W* find(const QString& name) const
    {
        return window->findChild<W*>(name);
    }
    QAction* action(const QString& name) const;
    // A left click on a button found by its name.
    void click(const QString& name);
    // Types the address range and clicks Start search; returns when the search has ended.
    void search(const QString& start, const QString& end);
    // A click on a cell of the result grid (row 1..255).
    void clickCell(int row, int col);

    QStringList transcript() { return sim.port().transcript(); }
    // The seven cells of a result row (row 0: the headers).
    QStringList row(int r);
    // The rows the result grid lists, from row 1 up to the first empty one.
    QList<QStringList> rows();
    QString text(const QString& labelName) const;
};

// What a search on the bus's manual clock covers: the time-out, the rates,
// the parities (of "neo"), one or both stop bits, the checksum pass.
struct ClockedSearchSetup {
    int t = 20;
    QList<int> rates = {9600};
    QString parities = "n";
    bool bothStopBits = true;
    bool checksumPass = false;
};

// The main window over a bus on the manual clock, set up for such a search.
// Each wait of the program moves the bus's time on by its length plus what
// `overrun` gives for it (a busy machine: the wait lasted longer than
// asked); `atWait` sees each wait as it begins, before the time moves.
struct ClockedSearch {
    explicit ClockedSearch(const ClockedSearchSetup& s);
    ~ClockedSearch();
    ClockedSearch(const ClockedSearch&) = delete;
    ClockedSearch& operator=(const ClockedSearch&) = delete;

    MainWindowSim w;
    std::function<void(int ms)> atWait;
    std::function<int(int ms)> overrun;
};

// The rows a result grid lists, from row 1 up to the first empty one: the
// seven cells of each.
QList<QStringList> listedRows(const zr::ResultRows& rows);
// The row of a module of `model` at `address`, found in ASCII with the
// checksum off at `baud` and `format` ("n,8,1").
QStringList listedRow(int address, const QString& model, int baud, const QString& format);
// Each row a search listed is one of `mayList` (none holds what no module
// sent for its own commands), and every row of `mustList` is listed.
void expectListed(const QList<QStringList>& rows, const QList<QStringList>& mayList,
                  const QList<QStringList>& mustList);

// Result rows as text, one a line, for a readable comparison.
inline std::string shown(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& r : rows)
        lines << r.join(" | ");
    return lines.join("\n").toStdString();
}

}  // namespace mwtest
