#include "dialogs/analog/excitation/ZR6416Psetup.h"

namespace zr {

namespace {

ExcitationDialog::AlarmOptions options6416P()
{
    ExcitationDialog::AlarmOptions o = ExcitationDialog::excitationOptions(
        QStringLiteral("ZR6416Psetup"), QStringLiteral("ZR6416P"), true, 9960);
    // One input: no channel label above the tabs.
    o.headCaption = false;
    return o;
}

}  // namespace

ZR6416Psetup::ZR6416Psetup(Host& host, QWidget* parent) : ExcitationDialog(host, options6416P(), parent) {}

}  // namespace zr
