#pragma once
// A bench for tests that hold for every module dialog: a simulated bus, the
// message boxes recorded, nested windows closed at once, and the dialog that
// the row click opens for a model.
#include "dialogs/common/ModuleDialog.h"
#include "link/Crc16.h"
#include "platform/Messages.h"
#include "sim/Module.h"
#include "tests/support/DispatchFixtures.h"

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
        auto d = dlgtest::openDispatched<zr::ModuleDialog>(sim, true);
        boxes.clear();
        return d;
    }
};

}  // namespace mdtest
