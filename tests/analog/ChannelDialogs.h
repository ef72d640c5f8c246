#pragma once
// The dialogs of the analog input design that show the channel enable boxes,
// each on a module whose replies can be scripted, and the boxes as the user
// sees them.
#include "AnalogBench.h"

#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "dialogs/analog/rtd/ZR6436Msetup.h"
#include "sim/AnalogModule.h"
#include "sim/ChannelEnables.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdHModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ReplyFixtures.h"

#include <QCheckBox>
#include <QDialog>

#include <functional>
#include <memory>

namespace analogtest {

struct ChannelModule {
    sim::ChannelEnables& enables;
    replytest::Replies& replies;
};

// Puts a module of M whose replies can be scripted on the bus and selects it.
template <class M>
ChannelModule addChannelModule(Bench& b, const QString& model)
{
    auto& m = replytest::addScripted<M>(b.sim, model);
    return {m, m.replies};
}

template <class D>
std::unique_ptr<zr::AioSetupDialog> openAs(Bench& b)
{
    return b.open<D>();
}

struct ChannelDialog {
    QString model;
    std::function<ChannelModule(Bench&, const QString&)> add;
    std::function<std::unique_ptr<zr::AioSetupDialog>(Bench&)> open;
};

// Every dialog that shows the channel boxes, each with a model of it.
inline const ChannelDialog kChannelBoxDialogs[] = {
    {"6417", addChannelModule<sim::AnalogModule>, openAs<zr::AIOsetup>},
    {"6417M", addChannelModule<sim::AnalogModule>, openAs<zr::ZR6417setup>},
    {"6419", addChannelModule<sim::PerChannelModule>, openAs<zr::ZR6418setup>},
    {"6417H", addChannelModule<sim::PerChannelModule>, openAs<zr::ZR6417HMsetup>},
    {"6415H", addChannelModule<sim::RtdHModule>, openAs<zr::ZR6415Hsetup>},
    {"6436H", addChannelModule<sim::RtdHModule>, openAs<zr::ZR6436Hsetup>},
    {"6436M", addChannelModule<sim::RtdHModule>, openAs<zr::ZR6436Msetup>},
    {"6433", addChannelModule<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6436", addChannelModule<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6433P", addChannelModule<sim::RtdModule>, openAs<zr::ZR643336Psetup>},
    {"6436P", addChannelModule<sim::RtdModule>, openAs<zr::ZR643336Psetup>},
    {"6415", addChannelModule<sim::RtdModule>, openAs<zr::ZR6415setup>},
};

inline QCheckBox* box(QDialog& d, int i) { return child<QCheckBox>(d, QString("checkAI(%1)").arg(i)); }

// Boxes 0 to 2, ticked ("1") or not.
inline QString boxes(QDialog& d)
{
    QString s;
    for (int i = 0; i < 3; ++i)
        s += box(d, i)->isChecked() ? '1' : '0';
    return s;
}

}  // namespace analogtest
