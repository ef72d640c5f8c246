#pragma once
// The four dialogs of the digital design on one bench: the generic dialog, the
// isolated-input dialog, the eight-channel dialog and the relay dialog, each
// with its module on a simulated bus whose replies a test can script.
#include "dialogs/digital/DIOsetup.h"
#include "dialogs/digital/ZR645155setup.h"
#include "dialogs/digital/ZR6450Hsetup.h"
#include "dialogs/digital/ZR6465Hsetup.h"
#include "sim/Digital8Module.h"
#include "sim/DigitalLogicModule.h"
#include "sim/DigitalModule.h"
#include "sim/RelayModule.h"
#include "platform/Clock.h"
#include "tests/support/DiLoopBench.h"
#include "tests/support/ReplyFixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace dioshown {

using namespace replytest;
using dlgtest::bits;
using dlgtest::child;

// The transcript entry of a plain frame at 9600,n,8,1.
inline QString frame(const QString& text) { return "9600,n,8,1|" + text + "\r"; }
inline QStringList frames(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << frame(t);
    return out;
}

// What the user is told when a write would start from a value the module
// has not reported.
inline const QString kOutputsUnreadBox =
    "The module has not reported its outputs yet, so nothing was sent. | Error message! | error";
inline const QString kLogicUnreadBox =
    "The module has not reported this DI setting yet, so nothing was sent. | Error message! | error";

// The DI logic options of the isolated-input dialog.
inline const QStringList kLogicOptions = {"optDI_off", "optDI_on", "optDI_Ledoff", "optDI_Ledon"};

// The options of `names` that are selected, in that order.
inline QStringList selectedOf(QDialog& d, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        if (child<QAbstractButton>(d, n)->isChecked())
            out << n;
    return out;
}

// A user's click on an option's round mark.
inline void pick(QDialog& d, const QString& name)
{
    auto* o = child<QAbstractButton>(d, name);
    ASSERT_TRUE(o->isVisible()) << name.toStdString();
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

template <class Dialog, class M>
struct DesignBench : dlgtest::DiLoopBench<Dialog, simtest::Scripted<M>> {
    using Base = dlgtest::DiLoopBench<Dialog, simtest::Scripted<M>>;
    simtest::Scripted<M>& add(const QString& model)
    {
        auto& m = Base::addModule(sim::ModuleSetup{model, 1, 9600, false, 0});
        // The soft INIT of the eight-channel and relay families.
        if (model.startsWith("6450H") || model.startsWith("6465H"))
            m.setCompanyCode("8000");
        return m;
    }
};

template <class B>
struct Design {
    using Bench = B;
    QString model;
};

// Runs `check(design)` for every design of the digital dialogs with a model
// of it; `check` makes its benches as `typename decltype(design)::Bench`.
template <class Check>
void forEachDesign(Check&& check)
{
    check(Design<DesignBench<zr::DIOsetup, sim::DigitalModule>>{"6444"});
    check(Design<DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>>{"6455"});
    check(Design<DesignBench<zr::ZR6450Hsetup, sim::Digital8Module>>{"6450H"});
    check(Design<DesignBench<zr::ZR6465Hsetup, sim::RelayModule>>{"6465H"});
}

}  // namespace dioshown
