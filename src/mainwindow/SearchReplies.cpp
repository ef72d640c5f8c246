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

bool AddressLog::doubted(Kind kind, bool checksum, const QString& frame) const
{
    for (const Command& c : commands_) {
        if (c.answered || c.kind != kind)
            continue;
        if (c.checksum == checksum)
            return true;
        if (c.checksum ? carriesChecksum(frame) || frame.startsWith(u'?') : !carriesChecksum(frame))
            return true;
    }
    return false;
}

void AddressLog::record(Kind kind, const QString& setting, bool checksum, bool answered)
{
    commands_.push_back({kind, setting, checksum, answered});
}

bool AddressLog::mayConfirm(Kind kind, const QString& setting, bool checksum, const QString& frame) const
{
    const bool summed = carriesChecksum(frame);
    for (const Failed& f : failedConfirmations_) {
        const bool where = f.everywhere || f.setting == setting;
        if (f.kind == kind && where && (f.checksum == checksum || f.checksum == summed))
            return false;
    }
    return true;
}

void AddressLog::confirmationFailed(Kind kind, const QString& setting, bool checksum)
{
    bool here = false;
    for (const Command& c : commands_)
        here = here || (!c.answered && c.kind == kind && c.setting == setting && c.checksum == checksum);
    failedConfirmations_.push_back({kind, setting, checksum, here});
}

void AddressLog::clear()
{
    commands_.clear();
    failedConfirmations_.clear();
}

}  // namespace zr
