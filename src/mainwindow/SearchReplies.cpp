#include "mainwindow/SearchReplies.h"

#include "link/Link.h"

namespace zr {

namespace {

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// Where the frame of a piece begins; -1 when it has none.
qsizetype frameStart(QStringView piece)
{
    for (qsizetype i = 0; i + 2 < piece.size(); ++i)
        if ((piece[i] == u'!' || piece[i] == u'?') && isHexDigit(piece[i + 1]) && isHexDigit(piece[i + 2]))
            return i;
    return -1;
}

}  // namespace

QStringList framesOf(const QString& bytes, const QString& aa)
{
    QStringList out;
    qsizetype from = 0;
    for (qsizetype cr = bytes.indexOf(u'\r'); cr >= 0; from = cr + 1, cr = bytes.indexOf(u'\r', from)) {
        const QStringView piece = QStringView(bytes).mid(from, cr - from);
        const qsizetype start = frameStart(piece);
        if (start >= 0 && piece.mid(start + 1, 2) == aa)
            out << piece.mid(start).toString() + u'\r';
    }
    return out;
}

QString firstFrameOf(const QString& bytes, const QString& aa)
{
    const QStringList frames = framesOf(bytes, aa);
    return frames.isEmpty() ? QString() : frames.first();
}

bool carriesChecksum(const QString& frame)
{
    const QString text = StripCr(frame);
    for (int digits : {2, 1})
        if (text.size() > digits && AddChecksum(text.chopped(digits)) == text)
            return true;
    return false;
}

AddressLog::Verdict AddressLog::judge(const QString& setting, bool checksum, const QString& frame) const
{
    bool unsure = false;
    for (const Command& c : commands_) {
        if (c.answered)
            continue;
        if (c.setting == setting && c.checksum == checksum)
            return Verdict::Late;
        // A module answers one framing: with its checksum on it answers the
        // checksummed frames with a checksum of its own, and without it
        // answers plain frames plainly (a checksummed frame, if at all, with
        // a refusal).
        if (c.checksum == checksum)
            unsure = true;
        else if (c.checksum)
            unsure = unsure || carriesChecksum(frame) || frame.startsWith(u'?');
        else
            unsure = unsure || !carriesChecksum(frame);
    }
    return unsure ? Verdict::Unsure : Verdict::Own;
}

void AddressLog::record(const QString& setting, bool checksum, bool answered)
{
    commands_.push_back({setting, checksum, answered});
}

bool AddressLog::mayConfirm(const QString& setting, bool checksum, const QString& frame) const
{
    const bool summed = carriesChecksum(frame);
    for (const auto& [failedSetting, failedChecksum] : failedConfirmations_)
        if (failedSetting == setting && (failedChecksum == checksum || failedChecksum == summed))
            return false;
    return true;
}

void AddressLog::confirmationFailed(const QString& setting, bool checksum)
{
    failedConfirmations_.emplace_back(setting, checksum);
}

void AddressLog::clear()
{
    commands_.clear();
    failedConfirmations_.clear();
}

}  // namespace zr
