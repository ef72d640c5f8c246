#pragma once
// The main window `main`: the window the program starts with.  It shows the
// bus search with its status strip, the result grid and the menus; it opens
// every other window and re-reads comset.ini each time it becomes active
// again (its activation).
#include "mainwindow/SearchReplies.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QDialog;
class QWindow;
class Terminal;
class comset;

namespace zr {

class Host;
class ModbusPanel;
class WindowTurn;
enum class DialogKind;
class about;
class moduledata;
class ApplicationNote;

class main : public QMainWindow {
    Q_OBJECT
public:
    explicit main(Host& host, QWidget* parent = nullptr);
    ~main() override;

    // The folder of comset.ini, the help file and result files: the program's
    // own folder, unless a test gives another.
    void setProgramFolder(const QString& folder);
    QString programFolder() const;

    // Start-up: waits 1000 ms, starts the clock, makes the program's folder
    // the working folder, shows the window and runs the first activation.
    // false when the program has to end (comset.ini missing).
    bool start();

    // Activation: builds the CRC tables, reads comset.ini, closes the port
    // (not while a search runs), selects the COM number and reopens the port
    // when the reopen flag is set.  Called at the first showing, whenever
    // a modal window opened from here closes, and when the user returns here
    // from the application notes viewer.  false when the program has to end
    // (comset.ini missing).
    bool activate();

    // Whether a search runs (Stop search enabled).
    bool searching() const;
    // Number of result rows that Save writes.
    int rowBuffer() const { return rowBuffer_; }
    // Whether the program has been ended (Exit, title bar, missing comset.ini).
    bool ended() const { return ending_; }

    // One probe of the search at the port setting just made: `aa` is the
    // address as two hex digits, `rate` the baud rate of the combination.
    void Search(const QString& aa, int address, int rate);

    // Handlers of the window's controls and menus.
    void cmdStart_Click();
    void cmdSTOP_Click();
    // A click on the result grid's cell (row 1..255, column 0..6).  A module
    // dialog that its last showing only hid is shown again, as it was left,
    // when the row's model opens the same dialog class; any other is new.
    void data_Click(int row, int col);
    void mnuFileOpenSearchResult_Click();
    void mnuFileSaveSearchResult_Click();
    void mnuCOMport_Click();
    void mnuTerminal_Click();
    void mnuHelpOnline_Click();
    void mnuHelpModuleData_Click();
    void mnuHelpApplicationNote_Click();
    void mnuHelpAbout_Click();
    // Exit (menu bar, File menu, title bar): ends the program at once, and
    // with it every module dialog that was only hidden.
    void endProgram();
    // Exit asked for by the user: in the middle of the row click's exchange
    // it waits its turn, and the click opens no dialog (true); else the
    // program ends at once.
    bool endInTurn();

signals:
    // The program ends: the application is to quit.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void writeHeaders();
    void updateProgressRange(bool endChanged);
    void showClock();
    void showError(const std::exception& e);

    // Start search (the button and SCAN Start): a search that could probe
    // nothing says why and does not start; any other click is cmdStart_Click.
    void startClicked();
    // Whether the settings read give the search a line setting to probe
    // (a baud rate, a parity and a stop bit ticked); if not, says which.
    bool searchCanProbe();

    // Search steps.
    void runAddressLoop(int first, int last);
    // The probes of one address at every setting searched, until a Stop.
    void probeAddress(const QString& aa, int n);
    // The port to `settings` ("9600,n,8,1") and the status strip with it.
    void toSetting(const QString& settings);
    void probePass(const QString& aa, int address, int rate, bool checksum);
    // Sends a command of the probe at the setting being probed (logged),
    // its reply read for `limitMs`.
    int sendProbeCommand(AddressLog::Kind kind, const QString& command, bool checksum, int limitMs);
    // Waits `ms` (window events processed), then reads what came.
    void listen(int ms);
    // After a change of rate to `baud`: what the port hands over at the
    // rate it left (timing `left`) is read as that rate's before anything
    // at the new one (timing `now`) counts.
    void readOutRate(const LineTiming& left, const LineTiming& now, int baud);
    // The module's own name frame for the name command `name`: the first
    // frame of the window that came in time and that no earlier command
    // within the bound on lateness could have given; "" when there is none.  `doubted` is set
    // when the window holds a frame that may be a late reply or that was
    // read only after the time-out.
    QString ownName(int name, int wait, bool& doubted);
    // Listens to the window of `command` for `limitMs` by the search's clock,
    // in short slices; with `untilAnswer`, only until a frame of its reply's
    // form has come.
    void listenInSlices(int command, int limitMs, bool untilAnswer = false);
    // The Modbus pre-send, whose reply is not the search's.
    void modbusPreSend(const QString& aa);
    // The doubted names of the address, each asked once more at its own
    // setting once nothing can meet the ask's window (twice where the answer
    // is lost or read late; once after a Stop); a row for each answered in
    // time, in its place.  A second Stop cuts it short.
    void settleDrafts(const QString& aa, int address);
    // The answer to the name asked once more as `asked`: the frame of its
    // form read within the time-out (frames alike count as one); "" when
    // none came in time or two unlike ones came.
    QString inTimeAnswer(int asked, int wait);
    struct Draft;
    // The names asked again at the address: the first and the last (-1:
    // none yet).
    struct AskedAgain {
        int first = -1;
        int last = -1;
    };
    // Listens until the name of `d` may be asked again (askDue); false when
    // a second Stop cut the wait short, or a Stop came where the name was
    // asked again before (`askedBefore`): that ask settled the doubt.
    bool waitBeforeAsk(const Draft& d, const AskedAgain& asked, int wait, bool askedBefore);
    // When the name of `d` may be asked again: once the last command's
    // window is over and the address has stood quiet at the rate (long
    // enough for a train of late replies to show, or, where something there
    // may still answer, to pass), or nothing there can answer any more; and
    // once the answer to the name asked last has come or can no longer come.
    long long askDue(const Draft& d, const AskedAgain& asked, int wait) const;
    // The Modbus post-send and its read.
    void postSend(const QString& aa, bool checksum);
    // Writes a result row at `row`, the rows from there on moving down one.
    void putRow(int row, int address, int rate, bool checksum, const QString& nameReply,
                const QString& protocolReply, const QString& aa);
    void setSearching(bool on);
    // Stop was clicked in this search; clicked a second time.
    bool stopAsked() const;
    bool cutShort() const;
    void endSteps();
    void checkEnding() const;

    // The application notes viewer is not modal: the user's return from it
    // to this window is an activation, followed through the focus window.
    void followFocus(QWindow* now);
    void notesClosing(bool wasActive);
    // The activation of a return from the viewer; while a row click runs,
    // it is owed to the click's end.
    void returnFromNotes();

    // The module dialog for a row click: the one of that class kept loaded
    // from an earlier opening, else a new one (null when none can be made).
    QDialog* moduleDialogFor(DialogKind kind);
    // After a module dialog's showing: keeps it when it was only hidden,
    // else destroys it (never while its showing is on the stack).
    void afterModuleDialog(QDialog* dialog);
    // Destroys the kept module dialogs (the program ends).
    void endKeptDialogs();
    // A new reading of the bus (a search, a result file opened, another COM
    // port): every kept module dialog forgets what its module reported, so
    // that nothing it read is written to whatever module a row names now.
    void forgetKeptDialogs();

    Host& host_;
    // What the user asks for during the row click's waits for the line that
    // needs the line, a modal window or the window's closing (a search, a
    // menu command, Exit) runs after the wait, in its order.
    std::unique_ptr<WindowTurn> turn_;
    bool closeWaits_ = false;  // Exit waits its turn
    bool pausing_ = false;     // the row click pauses, no exchange under way
    QTimer clock_;

    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdSTOP_ = nullptr;
    QLineEdit* txtStartAddress_ = nullptr;
    QLineEdit* txtEndAddress_ = nullptr;
    QLabel* lblTime_ = nullptr;
    QTableView* data_ = nullptr;
    QLabel* lblCom_ = nullptr;
    QLabel* lblNO_[2] = {nullptr, nullptr};
    QLabel* lblBaudrate_ = nullptr;
    QLabel* lblDataformatnow_ = nullptr;
    QLabel* lblChecksum_ = nullptr;
    QLabel* l3_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    ModbusPanel* modbus_ = nullptr;

    QPointer<comset> comset_;
    QPointer<Terminal> terminal_;
    QPointer<about> about_;
    QPointer<moduledata> moduledata_;
    QPointer<ApplicationNote> notes_;  // no owner: deleted here if still open
    bool fromNotes_ = false;           // the notes viewer was the last active window
    bool notesActivationOwed_ = false; // a return from the viewer came during a row click

    int rowCount_ = 0;          // result rows written by the running or last search
    int rowBuffer_ = 0;         // rows that Save writes
    QString dataFormat_;        // settings text of the combination being probed
    AddressLog searchLog_;      // what the search sent to the address it probes
    // A probe of the address whose name frame is doubted, settled once the
    // address's other probes are done.
    struct Draft {
        int rate;
        QString settings;       // "9600,n,8,1"
        bool checksum;
        int name;               // its name command in the log
        QStringList inTime;     // the frames of the name's form shown in time there
        QString protocolReply;  // the frame of the protocol reply's form, bare
        int rowsBefore;         // rows written before it
    };
    std::vector<Draft> drafts_;
    // A name frame of the address taken in time, at its setting.
    struct Answered {
        int rate;
        QString parity;  // "n", "e" or "o"
        bool checksum;
        QString frame;
    };
    std::vector<Answered> answered_;
    int stopClicks_ = 0;        // Stop clicks in the running search
    bool searchBusy_ = false;   // a search handler is on the stack (end steps included)
    bool clickBusy_ = false;    // a row click is on the stack
    QPointer<QDialog> moduleDialog_;  // the dialog the row click shows
    // Module dialogs only hidden by their last showing, by their class name
    // (the "dialogKind" property): they stay loaded, and the next row click
    // that opens the same class shows the same form again.
    QHash<QString, QPointer<QDialog>> keptDialogs_;
    bool ending_ = false;
    bool settingsRead_ = false;  // a reading of comset.ini succeeded since start-up
    bool portChosen_ = false;    // the settings dialog's OK chose the port: the next activation names it afresh
};

}  // namespace zr
