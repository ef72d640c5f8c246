#pragma once
// A bench for tests that hold for every module dialog: a simulated bus, the
// message boxes recorded, nested windows closed at once, and the dialog that
// the row click opens for a model.
#include "dialogs/common/ModuleDialog.h"
#include "link/Crc16.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Messages.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>
#include <memory>

namespace mdtest {

// The transcript entries of frames written at the given line settings.
inline QStringList frames(const QStringList& texts, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << settings + "|" + t + "\r";
    return out;
}

struct Bench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // nested windows close at once
    sim::Module* module = nullptr;

    // A module of `model` at address 1, selected as the row click selects it
    // (a Modbus one with its ASCII window opened), and the dialog the row
    // click opens for it, its first activation over and the transcript and
    // boxes cleared.
    std::unique_ptr<zr::ModuleDialog> open(const QString& model, int protocol = 0, int baud = 9600)
    {
        module = &sim.add(model, 1, baud, false, protocol);
        sim.select(*module);
        if (protocol == 1) {
            zr::LineSettings line;
            line.baud = baud;
            sim.bus.write(zr::modbusAsciiSwitchFrame(1), line);
        }
        std::unique_ptr<QDialog> made = zr::makeDialog(zr::dispatchFor(model).kind, sim.host, nullptr);
        std::unique_ptr<zr::ModuleDialog> d(dynamic_cast<zr::ModuleDialog*>(made.get()));
        EXPECT_NE(d, nullptr) << model.toStdString();
        if (!d)
            return d;
        made.release();
        d->show();
        EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
        sim.port().clearTranscript();
        boxes.clear();
        return d;
    }
};

}  // namespace mdtest
