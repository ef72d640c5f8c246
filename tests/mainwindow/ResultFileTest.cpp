/*
 * Checks the text file that holds search results, from single lines up to the window's File menu.
 * A record is seven cells, written as one line with a tag before each cell; reading looks for the
 * tags in turn and stops at the first record that lacks one, keeping those before it. The window
 * tests open and save such files through a replaced file chooser and compare grid rows with file
 * bytes. The last test makes saves fail in a child process and checks that the old files survive.
 */
#include "mainwindow/Dispatch.h"
#include "mainwindow/ResultFile.h"
#include "settings/Host.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The same record twice, as a saved line here and as cells below, so that writing and parsing are
// checked against one pair.
const QString kWorkedLine =
    "[Address]:10[A] [Name]:6417 [Protocol]:ASCII [Baudrate]:9600 [Checksum]:Disable [Dataformat]:n,8,1 "
    "[Description]:12/16 bit AI(diff*8) module";
const zr::ResultRecord kWorkedRow = {"10[A]", "6417", "ASCII", "9600", "Disable", "n,8,1",
                                     "12/16 bit AI(diff*8) module"};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened from comparing equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opened without text mode, so line ends reach the disk exactly as given. The file is closed
    // when the helper returns, before a test reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString record(int i)
{
    // Both %1 places take the same address text, so the description shows which record a row came
    // from: record(255) ends in "module 255[FF]". The remainder keeps addresses within 0 to 255.
    return QString("[Address]:%1 [Name]:6417 [Protocol]:ASCII [Baudrate]:9600 [Checksum]:Disable "
                   "[Dataformat]:n,8,1 [Description]:module %1")
        .arg(zr::ResultRows::addressText(i % 256));
}

}  // namespace

TEST(ResultFileFormat, LineAsSaved)
{
    EXPECT_EQ(zr::resultFileLine(kWorkedRow), kWorkedLine);
    // Cells are trimmed; an empty cell leaves its tag and the separating blank.
    const zr::ResultRecord padded = {" 1[1] ", "6417  ", "", "9600", "Enable", "n,8,1", "Unknow  "};
    EXPECT_EQ(zr::resultFileLine(padded),
              "[Address]:1[1] [Name]:6417 [Protocol]: [Baudrate]:9600 [Checksum]:Enable [Dataformat]:n,8,1 "
              "[Description]:Unknow");
    EXPECT_EQ(zr::resultFileLine({"1[1]", "", "", "", "", "", "text\r"}).right(5), ":text");
}

TEST(ResultFileFormat, RecordsFromText)
{
    struct Case {
        QString text;
        int records;
        bool complete;
    };
    const QString two = kWorkedLine + "\r\n" + record(1) + "\r\n";
    // complete is false when parsing stopped at a missing tag; the records read before that point
    // are still returned.
    const Case cases[] = {
        {kWorkedLine + "\r\n", 1, true},
        {two, 2, true},
        {two + "\r\n", 2, true},                                    // a blank last line
        {"", 0, false},                                             // fails on the first tag
        {two + "[Address]:3[3] [Name]:x [Protocol]:ASCII [Baudrate]:9600 [Dataformat]:n,8,1 [Description]:d\r\n",
         2, false},                                                 // third record lacks [Checksum]:
    };
    for (const Case& c : cases) {
        const zr::ResultFileContents got = zr::parseResultText(c.text, 255);
        EXPECT_EQ(static_cast<int>(got.records.size()), c.records) << c.text.toStdString();
        EXPECT_EQ(got.complete, c.complete) << c.text.toStdString();
    }
    const zr::ResultFileContents worked = zr::parseResultText(two, 255);
    ASSERT_EQ(worked.records.size(), 2u);
    EXPECT_EQ(worked.records[0], kWorkedRow);
    EXPECT_EQ(worked.records[1][6], "module 1[1]");  // no CR LF carried into the last Description
}

TEST(ResultFileFormat, LineEndsOfAnyKindReadAsCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    // One line for each kind of end: CR LF, LF, CR and none. All four come back with CR LF, the
    // unfinished last one included.
    writeFile(path, "a\r\nb\nc\rd");
    EXPECT_EQ(zr::readResultFileText(path), QString("a\r\nb\r\nc\r\nd\r\n"));
    // A missing file gives no value at all, which callers can tell from a file with no text.
    EXPECT_EQ(zr::readResultFileText(dir.filePath("missing.txt")), std::nullopt);
}

// ---- Save and Open from the main window's File menu

struct ResultFileWindow : ::testing::Test {
    mwtest::MainWindowSim w;
    QString chosen;
    // Stands in for the file dialog. The path is looked up when the menu action asks for it, so
    // open() and save() set it before triggering; a null string acts as Cancel.
    zr::ScopedResultFileChooser chooser{[this](zr::FileDialogMode, const QString& folder) {
        folderShown = folder;
        return chosen;
    }};
    QString folderShown;

    void open(const QString& path)
    {
        chosen = path;
        w.action("mnuFileOpenSearchResult")->trigger();
    }
    void save(const QString& path)
    {
        chosen = path;
        w.action("mnuFileSaveSearchResult")->trigger();
    }
};

TEST_F(ResultFileWindow, OpenThenSaveWritesTheSameFile)
{
    const QString in = w.dir.filePath("in.txt");
    const QString out = w.dir.filePath("out.txt");
    const QByteArray bytes = (kWorkedLine + "\r\n" + record(1) + "\r\n").toLatin1();
    writeFile(in, bytes);

    open(in);
    EXPECT_EQ(folderShown, w.dir.path());
    EXPECT_EQ(w.row(0), QStringList({"Address", "Name", "Protocol", "Baudrate", "Checksum", "Data format",
                                     "Description"}));
    EXPECT_EQ(w.row(1), QStringList(kWorkedRow.begin(), kWorkedRow.end()));
    EXPECT_EQ(w.row(2)[6], "module 1[1]");
    // The row after the last record is blank in all seven columns.
    EXPECT_EQ(w.row(3), QStringList(7, QString()));
    // Counts the records and not the header: two records fill rows 1 and 2.
    EXPECT_EQ(w.window->rowBuffer(), 2);

    save(out);
    // Compared byte for byte, so a change in tags, blanks or line ends between reading and writing
    // would show.
    EXPECT_EQ(readAll(out), bytes);
    EXPECT_TRUE(w.messages.boxes.empty());

    // Cancel changes nothing.
    open(QString());
    EXPECT_EQ(w.row(1)[0], "10[A]");
    EXPECT_EQ(w.window->rowBuffer(), 2);
}

TEST_F(ResultFileWindow, RowCountFollowsTheRowsRead)
{
    const QString many = w.dir.filePath("many.txt");
    QString text;
    // More records than the window takes. Row 0 is the header, so record i lands in row i, and
    // reading stops at row 255.
    for (int i = 1; i <= 300; ++i)
        text += record(i) + "\r\n";
    writeFile(many, text.toLatin1());
    open(many);
    EXPECT_EQ(w.row(255)[6], "module 255[FF]");
    EXPECT_EQ(w.window->rowBuffer(), 255);

    // A file whose third record lacks a tag: the rows before it, and only they.
    const QString broken = w.dir.filePath("broken.txt");
    // Only the third record loses its tag, so the first two must still be shown.
    writeFile(broken, (record(1) + "\r\n" + record(2) + "\r\n" + QString(record(3)).remove("[Checksum]:") + "\r\n")
                          .toLatin1());
    // Opened over a grid with 255 filled rows, so rows that were not cleared would show up below
    // the two new ones.
    open(broken);
    EXPECT_EQ(w.row(2)[6], "module 2[2]");
    EXPECT_EQ(w.row(3), QStringList(7, QString()));
    EXPECT_EQ(w.row(4), QStringList(7, QString()));  // nothing left of the earlier file
    EXPECT_EQ(w.window->rowBuffer(), 2);

    // Saving now writes the two rows shown.
    const QString out = w.dir.filePath("out.txt");
    save(out);
    EXPECT_EQ(readAll(out).count("\r\n"), 2);

    // An unreadable file leaves the header row alone.
    open(w.dir.filePath("missing.txt"));
    EXPECT_EQ(w.row(0)[0], "Address");
    EXPECT_EQ(w.row(1), QStringList(7, QString()));
    // The old rows are gone and the count is back to 0, so a failed open does not leave earlier
    // results that could be taken for the new file's.
    EXPECT_EQ(w.window->rowBuffer(), 0);
    EXPECT_TRUE(w.messages.boxes.empty());
}

TEST_F(ResultFileWindow, FailedSaveIsReportedAndKeepsWhatWasThere)
{
    const QString in = w.dir.filePath("in.txt");
    writeFile(in, (kWorkedLine + "\r\n").toLatin1());
    open(in);
    ASSERT_TRUE(QDir(w.dir.path()).mkdir("folder"));

    // Two different failures: a path whose parent folder does not exist, and a path that is itself
    // a folder.
    for (const QString& path : {w.dir.filePath("no/such/folder/out.txt"), w.dir.filePath("folder")}) {
        // Emptied on each pass, so the count of one belongs to this save alone.
        w.messages.clear();
        save(path);
        ASSERT_EQ(w.messages.boxes.size(), 1u) << path.toStdString();
        EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
        EXPECT_EQ(w.messages.boxes[0].icon, zr::Icon::Warning);
    }
    EXPECT_TRUE(QFileInfo(w.dir.filePath("folder")).isDir());
    EXPECT_EQ(QDir(w.dir.filePath("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Saving under a file-size limit: a child process whose files may not grow
// past 40 bytes saves comset.ini and a result file over larger old ones.
// Each save must report its failure and leave the old file whole.
TEST(SaveUnderFileSizeLimit, FailsLoudlyAndKeepsTheOldFiles)
{
    QTemporaryDir dir;
    const QString comsetPath = dir.filePath("comset.ini");
    const QString resultPath = dir.filePath("result.txt");
    simtest::SimHost sim;
    sim.useSettings(600, false, {9600, 19200});
    const QByteArray oldComset = zr::FormatPortSettings(sim.host.settings);
    const QByteArray oldResult = (record(1) + "\r\n" + record(2) + "\r\n").toLatin1();
    writeFile(comsetPath, oldComset);
    writeFile(resultPath, oldResult);
    // The old file has to be longer than the limit, or the child might manage to rewrite it and
    // nothing would be tested.
    ASSERT_GT(oldComset.size(), 40);

    // The limit holds for a whole process, and an ordinary process cannot raise its hard limit
    // again, so it is set in a child and the test runner keeps its own.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A write beyond the limit fails instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit, both 40 bytes.
        const rlimit limit{40, 40};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        // Collects failures as bits, since the exit status is all the parent gets back: 3 would
        // mean that both large saves went wrong.
        int wrong = 0;
        QString error;
        zr::PortSettings changed = sim.host.settings;
        changed.l1 = "12";
        if (zr::WritePortSettings(comsetPath, changed, &error) || error.isEmpty())
            wrong |= 1;
        // Cleared so that the message of the first save cannot pass for one from the second.
        error.clear();
        // Eight rows of well over 40 bytes each, so the write is sure to hit the limit.
        if (zr::writeResultFile(resultPath, std::vector<zr::ResultRecord>(8, kWorkedRow), &error) ||
            error.isEmpty())
            wrong |= 2;
        // Within the limit a save still works.
        if (!zr::writeResultFile(dir.filePath("small.txt"), {}, &error))
            wrong |= 4;
        // Leaves without running destructors; otherwise the child's copy of the QTemporaryDir
        // would delete the folder that the parent still has to inspect.
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended normally, so this is settled first.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: comset.ini save reported success, 2: result file save reported "
                                         "success, 4: a small save failed";
    // Compared in the parent, which has no limit: the failed saves must not have shortened or
    // replaced either file.
    EXPECT_EQ(readAll(comsetPath), oldComset);
    EXPECT_EQ(readAll(resultPath), oldResult);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"comset.ini", "result.txt", "small.txt"}));
}
