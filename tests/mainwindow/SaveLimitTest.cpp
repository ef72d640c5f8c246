// Saving under a file-size limit: a child process whose files may not grow
// past a few bytes saves comset.ini and a result file over larger old ones.
// Each save must report its failure and leave the old file whole.
#include "mainwindow/ResultFile.h"
#include "settings/PortSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

zr::PortSettings settings(const QString& com)
{
    zr::PortSettings s;
    s.l1 = com;
    s.l3 = "600";
    s.l2 = "False";
    s.baud = {"0", "0", "0", "1", "1", "0", "0", "0"};
    s.lblParity = {"1", "0", "0"};
    s.lblStopbit = {"1", "0"};
    s.lblCom_ASCII = "1";
    s.lblCom_Modbus = "0";
    return s;
}

std::vector<zr::ResultRecord> rows(int n)
{
    std::vector<zr::ResultRecord> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QString("%1[%2]").arg(i).arg(i, 0, 16).toUpper(), "6417", "ASCII", "9600", "Disable",
                       "n,8,1", "12/16 bit AI(diff*8) module"});
    return out;
}

}  // namespace

TEST(SaveUnderFileSizeLimit, FailsLoudlyAndKeepsTheOldFiles)
{
    QTemporaryDir dir;
    const QString comsetPath = QDir(dir.path()).filePath("comset.ini");
    const QString resultPath = QDir(dir.path()).filePath("result.txt");
    const QByteArray oldComset = zr::FormatPortSettings(settings("3"));
    QByteArray oldResult;
    for (const zr::ResultRecord& r : rows(3))
        oldResult += zr::resultFileLine(r).toLatin1() + "\r\n";
    writeAll(comsetPath, oldComset);
    writeAll(resultPath, oldResult);
    ASSERT_GT(oldComset.size(), 40);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // No file may grow past 40 bytes; a write beyond fails instead of
        // killing the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40, 40};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        int wrong = 0;
        QString error;
        if (zr::WritePortSettings(comsetPath, settings("12"), &error) || error.isEmpty())
            wrong |= 1;
        error.clear();
        if (zr::writeResultFile(resultPath, rows(8), &error) || error.isEmpty())
            wrong |= 2;
        // Within the limit a save still works.
        if (!zr::writeResultFile(QDir(dir.path()).filePath("small.txt"), {}, &error))
            wrong |= 4;
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: comset.ini save reported success, 2: result file save reported "
                                         "success, 4: a small save failed";
    EXPECT_EQ(readAll(comsetPath), oldComset);
    EXPECT_EQ(readAll(resultPath), oldResult);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"comset.ini", "result.txt", "small.txt"}));
}
