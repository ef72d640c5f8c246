/*
 * Appends text lines to a file and counts the bytes written, so that write() can move a full file
 * aside before adding to it. open() has to succeed first; until then write() drops its lines.
 */
#include "sim/FrameLog.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

FrameLog::FrameLog(QString path, long long limitBytes) : path_(std::move(path)), limit_(std::max(1LL, limitBytes)) {}

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

bool FrameLog::open(QString* error)
{
    if (file_)
        std::fclose(file_);
    size_ = 0;
    file_ = std::fopen(QFile::encodeName(path_).constData(), "w");
    if (!file_ && error)
        *error = QString("cannot write the log %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    return file_ != nullptr;
}

void FrameLog::write(const QString& line)
{
    if (!file_)
        return;
    QByteArray bytes = line.toLocal8Bit();
    if (bytes.size() + 1 > limit_)
        bytes.truncate(qsizetype(limit_ - 1));
    bytes += '\n';
    // An empty file is not rotated. With a limit of 100 and 95 bytes written, a line of 10 bytes
    // with its newline makes 105 and rotates.
    if (size_ > 0 && size_ + bytes.size() > limit_)
        rotate();
    // rotate() leaves file_ null when the new file cannot be opened.
    if (!file_)
        return;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file_) == size_t(bytes.size()))
        size_ += bytes.size();
    std::fflush(file_);
}

void FrameLog::rotate()
{
    std::fclose(file_);
    file_ = nullptr;
    const QByteArray now = QFile::encodeName(path_);
    const QByteArray older = QFile::encodeName(olderPath());
    // A log that cannot be moved aside starts again in place: it stays
    // within its limit either way.
    std::rename(now.constData(), older.constData());
    size_ = 0;
    file_ = std::fopen(now.constData(), "w");
}

}  // namespace sim
