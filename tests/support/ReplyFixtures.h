#pragma once
// Writes whose effect the window shows: the three answers a module may give
// one ("!", "?" or none), scripted on a simtest::Scripted module, and the
// message boxes the user is then shown.
//
//     auto& m = replytest::addScripted<sim::AnalogModule>(b.sim, "6413");
//     for (const Reply reply : kReplies) {
//         scriptReply(m, "$0182", reply);
//         ...
//         EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
//     }
#include "platform/Messages.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace replytest {

// The module's own acknowledgement ("!"), a refusal ("?"), or no reply.
enum class Reply { Ack, Refused, Silent };

inline constexpr Reply kReplies[] = {Reply::Ack, Reply::Refused, Reply::Silent};

inline const char* replyName(Reply r)
{
    switch (r) {
    case Reply::Ack: return "acknowledged";
    case Reply::Refused: return "refused";
    case Reply::Silent: return "unanswered";
    }
    return "";
}

// ---------------------------------------------------------------------------
// Scripting the reply

// Scripted replies by command: address included, checksum and CR removed
// ("~0150100"); nullopt scripts silence.
using Replies = std::map<QString, std::optional<QString>>;

// Scripts the reply to `command`: a refusal is "?" and the address the
// command carries; an acknowledged write is left to the module itself, so
// that its state follows.
inline void scriptReply(Replies& replies, const QString& command, Reply r)
{
    if (r == Reply::Refused)
        replies[command] = "?" + command.mid(1, 2);
    else if (r == Reply::Silent)
        replies[command] = std::nullopt;
}

template <class M>
void scriptReply(simtest::Scripted<M>& m, const QString& command, Reply r)
{
    scriptReply(m.replies, command, r);
}

// Puts a module of `model` (address 1, 9600 baud) whose replies can be
// scripted on the bus, and selects it as its row click would.
template <class M>
simtest::Scripted<M>& addScripted(simtest::SimHost& sim, const QString& model, bool checksum = false)
{
    auto& m = sim.bus.add(std::make_unique<simtest::Scripted<M>>(sim::ModuleSetup{model, 1, 9600, checksum, 0}));
    sim.select(m);
    return m;
}

// ---------------------------------------------------------------------------
// What the user is told

inline const QString kRefused = QStringLiteral("The module refused the setting!");

inline QString iconName(zr::Icon icon)
{
    switch (icon) {
    case zr::Icon::None: return QStringLiteral("no icon");
    case zr::Icon::Information: return QStringLiteral("information");
    case zr::Icon::Warning: return QStringLiteral("warning");
    case zr::Icon::Error: return QStringLiteral("error");
    case zr::Icon::Question: return QStringLiteral("question");
    }
    return QStringLiteral("icon %1").arg(int(icon));
}

// A message box as the user sees it: "text | title | icon".
inline QString boxText(const zr::MessageBoxRecord& box)
{
    return box.text + " | " + box.title + " | " + iconName(box.icon);
}

inline QStringList boxTexts(const zr::MessageRecorder& boxes)
{
    QStringList out;
    for (const auto& box : boxes.boxes)
        out << boxText(box);
    return out;
}

inline const QString kRefusedBox = kRefused + " | Error message! | error";
inline const QString kSilentBox = dlgtest::kCantFind + " | Note! | warning";

// What a reply gives the user: nothing after "!", the refusal after "?",
// "Can't find this module" after silence.
inline QStringList boxesFor(Reply r)
{
    switch (r) {
    case Reply::Ack: return {};
    case Reply::Refused: return {kRefusedBox};
    case Reply::Silent: return {kSilentBox};
    }
    return {};
}

inline void expectTold(const zr::MessageRecorder& boxes, Reply reply)
{
    EXPECT_EQ(boxTexts(boxes), boxesFor(reply));
}

}  // namespace replytest
