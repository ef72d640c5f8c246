#pragma once
// A log of the frames a simulator hears, of bounded size: one line a frame,
// written as it comes (a `tail -f` sees it at once).  When the file would
// grow past its limit it becomes "<file>.1" (replacing an older one) and a
// new file begins, so the two together never hold more than twice the limit,
// however long the simulator serves.
#include <QString>

#include <cstdio>

namespace sim {

class FrameLog {
public:
    static constexpr long long kDefaultLimitBytes = 1024 * 1024;

    explicit FrameLog(QString path, long long limitBytes = kDefaultLimitBytes);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Starts the file afresh (an older log of that name is replaced).  false
    // and the system's account on failure.
    bool open(QString* error);
    // Adds one line; a line longer than the limit is cut to it.
    void write(const QString& line);

    QString path() const { return path_; }
    QString olderPath() const { return path_ + ".1"; }

private:
    void rotate();

    QString path_;
    long long limit_;
    long long size_ = 0;
    std::FILE* file_ = nullptr;
};

}  // namespace sim
