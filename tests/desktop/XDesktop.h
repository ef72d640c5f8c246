#pragma once
// The real program on a virtual screen, as the X server sees it and as a
// user types and clicks at it (the X server's test extension): the pieces
// the desktop tests share.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPoint>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if ZR_TEST_XCB
#include <xcb/xcb.h>
#endif

namespace xdesk {

#if ZR_TEST_XCB

struct FreeXcb {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcb>;

// Keys typed and the mouse clicked as a user types and clicks: the X
// server's test extension, taken from the libraries at run time (no headers
// needed).
class Keyboard {
public:
    Keyboard()
    {
        QLibrary x11(QStringLiteral("X11"), 6);
        QLibrary xtst(QStringLiteral("Xtst"), 6);
        if (!x11.load() || !xtst.load())
            return;
        open_ = reinterpret_cast<void* (*)(const char*)>(x11.resolve("XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(x11.resolve("XCloseDisplay"));
        keysym_ = reinterpret_cast<unsigned long (*)(const char*)>(x11.resolve("XStringToKeysym"));
        keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(x11.resolve("XKeysymToKeycode"));
        sync_ = reinterpret_cast<int (*)(void*, int)>(x11.resolve("XSync"));
        fake_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(xtst.resolve("XTestFakeKeyEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(xtst.resolve("XTestFakeButtonEvent"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(xtst.resolve("XTestFakeMotionEvent"));
        if (open_ && close_ && keysym_ && keycode_ && sync_ && fake_ && button_ && motion_)
            display_ = open_(nullptr);
    }
    ~Keyboard()
    {
        if (display_)
            close_(display_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool usable() const { return display_ != nullptr; }

    // Presses the keys of "Alt_L+c" in turn and lets them go in reverse.
    void type(const char* keys)
    {
        std::vector<unsigned> codes;
        for (const QString& k : QString::fromLatin1(keys).split('+'))
            codes.push_back(keycode_(display_, keysym_(k.toLatin1().constData())));
        for (unsigned c : codes)
            fake_(display_, c, 1, 0);
        for (auto c = codes.rbegin(); c != codes.rend(); ++c)
            fake_(display_, *c, 0, 0);
        sync_(display_, 0);
    }

    // Types a text of letters, digits, "." and "/" key by key.
    void typeText(const QString& text)
    {
        for (const QChar ch : text) {
            const QString name = ch == '.' ? QStringLiteral("period") : ch == '/' ? QStringLiteral("slash") : QString(ch);
            type(name.toLatin1().constData());
        }
    }

    // The pointer moved to a point of the screen, the left button pressed
    // there, let go there.
    void moveTo(QPoint at)
    {
        motion_(display_, -1, at.x(), at.y(), 0);
        sync_(display_, 0);
    }
    void press(QPoint at)
    {
        moveTo(at);
        button_(display_, 1, 1, 0);
        sync_(display_, 0);
    }
    void release(QPoint at)
    {
        moveTo(at);
        button_(display_, 1, 0, 0);
        sync_(display_, 0);
    }
    void click(QPoint at)
    {
        press(at);
        release(at);
    }

private:
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    unsigned long (*keysym_)(const char*) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    int (*sync_)(void*, int) = nullptr;
    int (*fake_)(void*, unsigned, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    void* display_ = nullptr;
};

// The X server's view of the screen: which windows are there, by title,
// and where they stand.
class Screen {
public:
    Screen() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        utf8_ = atom("UTF8_STRING");
        netName_ = atom("_NET_WM_NAME");
    }
    ~Screen() { xcb_disconnect(c_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool usable() const { return !xcb_connection_has_error(c_); }

    // The client window titled `title` that is on the screen (mapped, and
    // its frame too); XCB_WINDOW_NONE when there is none.
    xcb_window_t shown(const QString& title) const { return find(root_, title, 0); }

    // Where a window's client stands on the screen, and its size; an empty
    // rectangle when it is not on the screen.
    QRect placeOf(xcb_window_t w) const
    {
        if (!viewable(w))
            return {};
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        if (!g || !t)
            return {};
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
    }

    // Whether a window manager runs (the root window names its window).
    bool managerRuns() const
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        XcbReply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return r && xcb_get_property_value_length(r.get()) == int(sizeof(xcb_window_t));
    }

    // Whether the keyboard is on the client window titled `title`.
    bool hasKeyboard(const QString& title) const
    {
        XcbReply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        const xcb_window_t w = shown(title);
        return f && w != XCB_WINDOW_NONE && f->focus == w;
    }

    // The title of the window that has the keyboard ("" for none).
    QString keyboardOn() const
    {
        XcbReply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return f && f->focus != XCB_NONE && f->focus != XCB_INPUT_FOCUS_POINTER_ROOT ? title(f->focus) : QString();
    }

    // Gives the keyboard to the client window titled `title`, as a window
    // manager gives it to a window that shows (where none runs, the keyboard
    // follows the pointer, and the program is told of no window).
    void giveKeyboard(const QString& title)
    {
        const xcb_window_t w = shown(title);
        if (w == XCB_WINDOW_NONE)
            return;
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    // Whether the window manager offers to close a client window (its
    // allowed actions name the close; a manager that lists none offers it).
    bool offersClose(xcb_window_t w) const
    {
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64), nullptr));
        if (!r || xcb_get_property_value_length(r.get()) == 0)
            return true;
        const auto* actions = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
        return std::find(actions, actions + n, atom("_NET_WM_ACTION_CLOSE")) != actions + n;
    }

    // Asks the window manager to close a client window, as its close button
    // does (_NET_CLOSE_WINDOW: the manager sends the window its close
    // request).
    void closeByManager(xcb_window_t w)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_CLOSE_WINDOW");
        e.data.data32[0] = XCB_CURRENT_TIME;
        e.data.data32[1] = 2;  // asked by a pager, the user's own request
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        XcbReply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool viewable(xcb_window_t w) const
    {
        XcbReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QString title(xcb_window_t w) const
    {
        XcbReply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, netName_, utf8_, 0, 256), nullptr));
        if (!r || xcb_get_property_value_length(r.get()) == 0)
            r.reset(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
                                           nullptr));
        if (!r)
            return {};
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                                 xcb_get_property_value_length(r.get()));
    }

    // Top-level windows and, under a window manager, the clients in its
    // frames (two levels down at the most).
    xcb_window_t find(xcb_window_t parent, const QString& wanted, int depth) const
    {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            if (!viewable(children[i]))
                continue;
            if (title(children[i]) == wanted)
                return children[i];
            if (depth < 2)
                if (const xcb_window_t w = find(children[i], wanted, depth + 1); w != XCB_WINDOW_NONE)
                    return w;
        }
        return XCB_WINDOW_NONE;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t netName_ = XCB_ATOM_NONE;
};

// Waits (checking every few milliseconds) until `holds`, or a guard far
// beyond any honest wait.
template <typename F>
bool waitUntil(F holds, int guardMs = 20000)
{
    QDeadlineTimer guard(guardMs);
    while (!holds()) {
        if (guard.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The program itself (the zr6400 built beside the test), started from a
// folder of its own: its comset.ini names COM1, by default a link whose
// device is not there, so that opening the port fails and is told in a box.
// `prepare` may set the folder up otherwise before the program starts (serve
// COM1, write files); it returns what went wrong, or nothing.
class RealProgram {
public:
    using Prepare = std::function<QString(const QString& folder)>;
    explicit RealProgram(const QStringList& environment = {}, const Prepare& prepare = {})
    {
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("zr6400");
        exe_ = folder_.filePath("zr6400");
        if (!folder_.isValid() || !QFile::copy(built, exe_) ||
            !QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath("comset.ini"),
                         folder_.filePath("comset.ini")) ||
            (!prepare && !QFile::link(folder_.filePath("no-such-device"), folder_.filePath("COM1")))) {
            error_ = "the program could not be set up in " + folder_.path() + " from " + built;
            return;
        }
        if (prepare) {
            error_ = prepare(folder_.path());
            if (!error_.isEmpty())
                return;
        }
        QFile::setPermissions(exe_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList env = QProcess::systemEnvironment();
        env << "QT_QPA_PLATFORM=xcb" << environment;
        process_.setEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(exe_, {});
        if (!process_.waitForStarted(20000))
            error_ = "the program did not start";
    }
    ~RealProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(20000);
        }
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    const QString& error() const { return error_; }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QString exe_;
    QProcess process_;
    QString error_;
};

const QString kMain = QStringLiteral("6400 Utility");
const QString kBox = QStringLiteral("Error!!");
const QString kComPort = QStringLiteral("Com port setting");

#define SKIP_UNLESS_ON_A_SCREEN(screen, keys)                                              \
    do {                                                                                   \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                      \
            GTEST_SKIP() << "not on a virtual screen (run it with scripts/wm-run)";        \
        if (!(screen).usable())                                                            \
            GTEST_SKIP() << "no display";                                                  \
        if (!(keys).usable())                                                              \
            GTEST_SKIP() << "no X test extension (libXtst)";                               \
    } while (false)

#define START_PROGRAM(program, screen)                                                     \
    do {                                                                                   \
        ASSERT_EQ((program).error(), QString());                                           \
        ASSERT_TRUE(waitUntil([&] { return (screen).shown(kMain) != XCB_WINDOW_NONE; }))   \
            << "the main window did not show";                                             \
        if (!waitUntil([&] { return (screen).hasKeyboard(kMain); }, 3000))                \
            (screen).giveKeyboard(kMain);                                                  \
    } while (false)

#else
#define SKIP_UNLESS_ON_A_SCREEN(screen, keys) GTEST_SKIP() << "built without libxcb"
#endif

}  // namespace xdesk
