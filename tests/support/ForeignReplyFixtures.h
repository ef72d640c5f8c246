#pragma once
// Replies that are not the module's answer to the command just sent: one of
// another shape (a character gained, lost or garbled), another address's
// frame, or a late one.  Helpers to script them and to read a transcript the
// same way with the checksum on and off.
//
//     for (const bool checksum : shapetest::kChecksums) {
//         SCOPED_TRACE(shapetest::checksumName(checksum));
//         ...
//         EXPECT_EQ(shapetest::commands(sim.port().transcript(), checksum), QStringList{"$0150F"});
//     }
#include "link/Link.h"
#include "sim/Module.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace shapetest {

inline constexpr bool kChecksums[] = {false, true};

inline const char* checksumName(bool checksum) { return checksum ? "checksum on" : "checksum off"; }

// A reply that is not of its command's form, as a module's line may bring it:
// the text the module sends (checksum and CR are added by the module).
struct BadReply {
    const char* how;  // "one character gained", ...
    QString text;
};

// The command text of a transcript entry ("9600,n,8,1|$0150\r" -> "$0150"):
// line settings and CR removed, and the checksum when `checksum` and the
// frame ends in its right one.
inline QString commandOf(const QString& entry, bool checksum)
{
    QString f = entry.section('|', 1);
    if (f.endsWith('\r'))
        f.chop(1);
    if (checksum && f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
        f.chop(2);
    return f;
}

// The command texts of transcript entries.
inline QStringList commands(const QStringList& transcript, bool checksum)
{
    QStringList out;
    for (const QString& e : transcript)
        out << commandOf(e, checksum);
    return out;
}

// The command texts of transcript entries that are none of `reads` and do
// not begin with one of `skippedPrefixes` (the live readings a loop repeats):
// what an action wrote.
inline QStringList writes(const QStringList& transcript, bool checksum, const QStringList& reads,
                          const QStringList& skippedPrefixes = {})
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString c = commandOf(e, checksum);
        bool skipped = reads.contains(c);
        for (const QString& p : skippedPrefixes)
            skipped = skipped || c.startsWith(p);
        if (!skipped)
            out << c;
    }
    return out;
}

// Makes the module answer each command of `replies` (command text without
// checksum and CR, "$01P") with the given text in place of its own; the
// module adds its checksum (when on) and CR.  Other commands get its own reply.
inline void answerWith(sim::Module& module, std::map<QString, QString> replies)
{
    module.setReplyRewrite([replies = std::move(replies)](const QString& command,
                                                          const QString&) -> std::optional<QString> {
        const auto it = replies.find(command);
        if (it == replies.end())
            return std::nullopt;
        return it->second;
    });
}

}  // namespace shapetest
