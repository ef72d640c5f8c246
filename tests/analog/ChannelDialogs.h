#pragma once
// The dialogs of the analog input design that show the channel enable boxes,
// each on a module whose replies can be scripted, and the boxes as the user
// sees them.
#include "AnalogBench.h"

#include "sim/AnalogModule.h"
#include "sim/ChannelEnables.h"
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
