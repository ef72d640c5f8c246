#pragma once
// The converter's Setting to address 10, for the tables of where it leaves
// the converter: a converter at address 1, 9600 baud, with the checksum on or
// off, selected in row 1 as the row click selects it, and the Setting run
// through its real dialog.
#include "dialogs/common/ZR752N.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "sim/Converter.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace convsetting {

struct ConverterBench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
    const bool checksum;
    sim::ConverterModule& conv;
    // The row as the search listed it, before the Setting.
    const QStringList rowBefore;

    // `stays`: the converter ignores the configuration that moves it (no
    // answer, no move).
    ConverterBench(bool checksum, bool stays)
        : checksum(checksum), conv(add(stays)), rowBefore(selectConverter())
    {
    }

    // The command as the converter hears it (with its checksum when on).
    QString key(const QString& text) const { return checksum ? zr::AddChecksum(text) : text; }

    // The Setting to address 10 (or `address`) at `rate` with the checksum
    // `checksumAfter`, the transcript cleared just before the click.
    void set(const QString& rate, bool checksumAfter, const QString& address = QStringLiteral("10"))
    {
        zr::ZR752N d(sim.host);
        dlgtest::runDialog(modals, d, [&] {
            dlgtest::choose(d, "cmbID", address);
            dlgtest::choose(d, "cmbBaudrate", rate);
            dlgtest::choose(d, "cmbChecksum", checksumAfter ? "Enable" : "Disable");
            sim.port().clearTranscript();
            dlgtest::click(d, "cmdset");
        });
    }

private:
    sim::ConverterModule& add(bool stays)
    {
        auto scripted =
            std::make_unique<simtest::Scripted<sim::ConverterModule>>(sim::ModuleSetup{"7521", 1, 9600, checksum, 0});
        if (stays)
            scripted->replies[key("$01A0A")] = std::nullopt;
        return sim.bus.add(std::move(scripted));
    }
    QStringList selectConverter()
    {
        sim.select(conv);
        sim.host.selected.tosetupchecksum = checksum ? "Enable" : "Disable";
        sim.host.rows().setCell(1, zr::ResultRows::Checksum, sim.host.selected.tosetupchecksum);
        return dlgtest::rowCells(sim.host);
    }
};

}  // namespace convsetting
