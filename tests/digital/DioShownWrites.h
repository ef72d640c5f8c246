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

#include <QLabel>

namespace dioshown {

using dlgtest::bits;
using dlgtest::child;

inline const QString kRefused = QStringLiteral("The module refused the setting!");
inline const QString kCantFind = QStringLiteral("Can't find this module, please research again!");

// The transcript entry of a plain frame at 9600,n,8,1.
inline QString frame(const QString& text) { return "9600,n,8,1|" + text + "\r"; }
inline QStringList frames(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << frame(t);
    return out;
}

// The reply a test gives a write: the module's own, a refusal, or none.
enum class Reply { Own, Refused, Silent };

inline const char* replyName(Reply r)
{
    switch (r) {
    case Reply::Own: return "!";
    case Reply::Refused: return "?";
    case Reply::Silent: return "silence";
    }
    return "";
}

// Scripts the reply to `command` (address included, checksum and CR removed).
template <class M>
void script(simtest::Scripted<M>& m, const QString& command, Reply r)
{
    if (r == Reply::Refused)
        m.replies[command] = "?" + m.addressField();
    else if (r == Reply::Silent)
        m.replies[command] = std::nullopt;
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

// A message box as the user sees it: text, title and icon.
inline QString boxText(const zr::MessageBoxRecord& box)
{
    static const char* const icons[] = {"no icon", "information", "warning", "error", "question"};
    return box.text + " | " + box.title + " | " + icons[int(box.icon)];
}
inline QStringList boxTexts(const zr::MessageRecorder& boxes)
{
    QStringList out;
    for (const auto& box : boxes.boxes)
        out << boxText(box);
    return out;
}
inline const QString kRefusedBox = kRefused + " | Error message! | error";
inline const QString kSilentBox = kCantFind + " | Note! | warning";
// What a reply gives the user: nothing, or the message box of a refusal or silence.
inline QStringList boxesFor(Reply r)
{
    switch (r) {
    case Reply::Own: return {};
    case Reply::Refused: return {kRefusedBox};
    case Reply::Silent: return {kSilentBox};
    }
    return {};
}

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
