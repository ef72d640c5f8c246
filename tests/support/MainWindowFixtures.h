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

// Result rows as text, one a line, for a readable comparison.
inline std::string shown(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& r : rows)
        lines << r.join(" | ");
    return lines.join("\n").toStdString();
}

}  // namespace mwtest
