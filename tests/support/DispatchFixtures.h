#pragma once
// Opening a module dialog as the row click does, and reading what it shows.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "settings/PortSettingsFile.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace dlgtest {

// Makes the dialog that the row click opens for the selected model, as a T,
// shows it and waits for its first activation.  Null (and the test fails)
// when the dispatch opens no T.
template <class T>
std::unique_ptr<T> openDispatchedOn(zr::Host& host)
{
    const zr::DispatchEntry entry = zr::dispatchFor(host.selected.tosetupname);
    std::unique_ptr<QDialog> made = zr::makeDialog(entry.kind, host, nullptr);
    std::unique_ptr<T> d(dynamic_cast<T*>(made.get()));
    EXPECT_NE(d, nullptr) << "no such dialog for " << host.selected.tosetupname.toStdString();
    if (!d)
        return d;
    made.release();
    d->show();
    EXPECT_TRUE(waitActivations(*d, 1));
    return d;
}

// The dialog the row click makes for the selected model of the module
// `module` (the company-code probe's choice where the model has one, from
// the module's own code), not yet shown; null when it is no module dialog.
inline std::unique_ptr<zr::ModuleDialog> makeRowDialog(zr::Host& host, const sim::Module& module)
{
    const zr::DispatchEntry entry = zr::dispatchFor(host.selected.tosetupname);
    const zr::DialogKind kind = entry.companyCodeProbe
                                    ? zr::dialogForCompanyCode(module.addressField().prepend('!') + module.companyCode())
                                    : entry.kind;
    std::unique_ptr<QDialog> made = zr::makeDialog(kind, host, nullptr);
    std::unique_ptr<zr::ModuleDialog> d(dynamic_cast<zr::ModuleDialog*>(made.get()));
    if (d)
        made.release();
    return d;
}

// openDispatchedOn the simulated host; the transcript is cleared when told.
template <class T>
std::unique_ptr<T> openDispatched(simtest::SimHost& sim, bool clearTranscript = false)
{
    std::unique_ptr<T> d = openDispatchedOn<T>(sim.host);
    if (d && clearTranscript)
        sim.port().clearTranscript();
    return d;
}

// The message texts of the Settings.
inline const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");
inline const QString kSuccessReboot =
    QStringLiteral("You successfully changed the configuration settings! Please reboot the module");
inline const QString kProtocolInit =
    QStringLiteral("Sorry! To change the protocol, You should be INIT to GND first!  ");
inline const QString kConfigInit =
    QStringLiteral("Sorry! To change the baudrate & data format, You should be INIT to GND first!  ");
inline const QString kCantFind = QStringLiteral("Can't find this module, please research again!");

// The texts of a control array's elements "name(0)".."name(count-1)".
inline QStringList texts(QWidget& d, const char* name, int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << textOf(d, QString("%1(%2)").arg(name).arg(i));
    return t;
}

// The seven cells of a result row.
inline QStringList rowCells(zr::Host& host, int row = 1)
{
    QStringList cells;
    for (int c = 0; c < zr::ResultRows::Cols; ++c)
        cells << host.rows().cell(row, c);
    return cells;
}

// Writes the comset.ini of a program folder: COM1 (or, when given, the COM
// item `com` as it stands), 9600,n,8,1, ASCII, the given time-out.  False
// when the file could not be written.
inline bool writeComset(const QString& folder, const QString& timeoutMs, const QString& com = {})
{
    zr::PortSettings p;
    p.l1 = "1";
    p.l3 = timeoutMs;
    p.l2 = "False";
    p.baud = {"0", "0", "0", "1", "0", "0", "0", "0"};
    p.lblParity = {"1", "0", "0"};
    p.lblStopbit = {"1", "0"};
    p.lblCom_ASCII = "1";
    p.lblCom_Modbus = "0";
    QByteArray bytes = zr::FormatPortSettings(p);
    if (!com.isNull())
        bytes.replace(0, bytes.indexOf('\r'), com.toLatin1());
    QFile f(QDir(folder).filePath("comset.ini"));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first of the port layer's and the serial library's own texts that
// `told` holds (empty when none): the user is told in the program's words.
inline QString portLayerWordsIn(const QString& told)
{
    for (const char* words : {"Invalid port number", "Operation not valid", "port is closed", "Port already open",
                              "Invalid property value", "No such file", "Permission denied", "serial port error",
                              "no longer available"})
        if (told.contains(QLatin1String(words), Qt::CaseInsensitive))
            return words;
    return {};
}

}  // namespace dlgtest
