#pragma once
// What the fault tests of the alarm and excitation dialogs share: a module
// whose replies to chosen commands are scripted, the three answers a write
// can get ("!", "?", none) and what the user must be told for each.
#include "AlarmBench.h"

#include "platform/Messages.h"
#include "tests/support/SimFixtures.h"

#include <map>
#include <optional>

namespace faultstest {

using namespace alarmtest;

// How the module answers the write under test.
enum class Reply { Ack, Refused, Silent };

inline const char* replyName(Reply r)
{
    switch (r) {
    case Reply::Ack: return "!";
    case Reply::Refused: return "?";
    case Reply::Silent: return "no reply";
    }
    return "";
}

inline constexpr Reply kReplies[] = {Reply::Ack, Reply::Refused, Reply::Silent};

inline const QString kRefusedText = QStringLiteral("The module refused the setting!");

// Scripts `command` (address included, checksum and CR left out) to get the
// reply; an acknowledged write is left to the module itself, so that its
// state follows.
template <class M>
void scriptReply(M& module, const QString& command, Reply reply)
{
    if (reply == Reply::Refused)
        module.replies[command] = command.mid(1, 2).prepend('?');
    else if (reply == Reply::Silent)
        module.replies[command] = std::nullopt;
}

// What the user is told about the write: nothing after "!", the refusal
// after "?", "Can't find this module" after silence.
inline void expectTold(const zr::MessageRecorder& boxes, Reply reply)
{
    if (reply == Reply::Ack) {
        EXPECT_EQ(boxes.texts(), QStringList{});
        return;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    const zr::MessageBoxRecord& box = boxes.boxes[0];
    if (reply == Reply::Refused) {
        EXPECT_EQ(box.text, kRefusedText);
        EXPECT_EQ(box.title, "Error message!");
        EXPECT_EQ(box.icon, zr::Icon::Error);
    } else {
        EXPECT_EQ(box.text, kCantFind);
        EXPECT_EQ(box.title, "Note!");
        EXPECT_EQ(box.icon, zr::Icon::Warning);
    }
}

// The frames after the first whose text is `frame`, without further copies
// of it: an activation that a closing modal window raises may come late.
inline QStringList withoutRepeats(QStringList t, const QString& frame)
{
    const qsizetype first = t.indexOf(frame);
    for (qsizetype i = first + 1; first >= 0 && i < t.size();)
        t[i] == frame ? void(t.removeAt(i)) : void(++i);
    return t;
}

}  // namespace faultstest
