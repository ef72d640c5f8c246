#include "platform/WindowFrame.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWindow>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#define ZR_ASK_X11_FRAME 1
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QLibrary>
#include <QPointer>

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#endif

namespace zr {

#ifdef ZR_ASK_X11_FRAME

namespace {

// How long the window manager may take to answer: a running one answers in
// milliseconds (tens on a busy machine); this only keeps one that offers the
// request and does not answer it (hung, or ending) from holding the first
// window back for long.  Then the window shows with the frame unknown and
// moves once it is told.
constexpr int kAnswerGuardMs = 500;

// The few calls of the X library taken from the one the platform uses
// (libxcb, loaded with it), so that the program needs no X library of its
// own: on another platform, or where it is missing, nothing is asked.
struct Xcb {
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_file_descriptor) fileDescriptor = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_poll_for_event) pollForEvent = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyValueLength = nullptr;
    decltype(&xcb_change_window_attributes) changeWindowAttributes = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;
    decltype(&xcb_get_input_focus) getInputFocus = nullptr;
    decltype(&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    decltype(&xcb_generate_id) generateId = nullptr;
    decltype(&xcb_create_window) createWindow = nullptr;
    decltype(&xcb_destroy_window) destroyWindow = nullptr;
    decltype(&xcb_get_window_attributes) getWindowAttributes = nullptr;
    decltype(&xcb_get_window_attributes_reply) getWindowAttributesReply = nullptr;
    // The display the platform is connected to (Xlib's XDisplayString).
    char* (*displayString)(Display*) = nullptr;

    bool complete = false;

    static const Xcb& get()
    {
        static const Xcb x = load();
        return x;
    }

private:
    static Xcb load()
    {
        Xcb x;
        QLibrary lib(QStringLiteral("xcb"), 1);
        if (!lib.load())
            return x;
        const auto take = [&lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(name));
            return f != nullptr;
        };
        x.complete = take(x.connect, "xcb_connect") && take(x.hasError, "xcb_connection_has_error") &&
                     take(x.disconnect, "xcb_disconnect") && take(x.fileDescriptor, "xcb_get_file_descriptor") &&
                     take(x.flush, "xcb_flush") && take(x.pollForEvent, "xcb_poll_for_event") &&
                     take(x.internAtom, "xcb_intern_atom") && take(x.internAtomReply, "xcb_intern_atom_reply") &&
                     take(x.getProperty, "xcb_get_property") &&
                     take(x.getPropertyReply, "xcb_get_property_reply") &&
                     take(x.propertyValue, "xcb_get_property_value") &&
                     take(x.propertyValueLength, "xcb_get_property_value_length") &&
                     take(x.changeWindowAttributes, "xcb_change_window_attributes") &&
                     take(x.sendEvent, "xcb_send_event") && take(x.getGeometry, "xcb_get_geometry") &&
                     take(x.getGeometryReply, "xcb_get_geometry_reply") &&
                     take(x.getInputFocus, "xcb_get_input_focus") &&
                     take(x.getInputFocusReply, "xcb_get_input_focus_reply") &&
                     take(x.generateId, "xcb_generate_id") && take(x.createWindow, "xcb_create_window") &&
                     take(x.destroyWindow, "xcb_destroy_window") &&
                     take(x.getWindowAttributes, "xcb_get_window_attributes") &&
                     take(x.getWindowAttributesReply, "xcb_get_window_attributes_reply");
        QLibrary x11(QStringLiteral("X11"), 6);
        if (x11.load())
            x.displayString = reinterpret_cast<char* (*)(Display*)>(x11.resolve("XDisplayString"));
        // Both stay loaded (the platform holds them anyway).
        return x;
    }
};

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// A connection of its own to the platform's display: the answer is waited
// for there, so that none of the program's events is taken or handled.
class OwnConnection {
public:
    explicit OwnConnection(const Xcb& x, const char* display) : x_(x), c_(x.connect(display, nullptr)) {}
    ~OwnConnection()
    {
        if (c_)
            x_.disconnect(c_);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    bool usable() const { return c_ && !x_.hasError(c_); }
    xcb_connection_t* get() const { return c_; }

    xcb_atom_t atom(const char* name) const
    {
        Reply<xcb_intern_atom_reply_t> r(
            x_.internAtomReply(c_, x_.internAtom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The window that `window`'s `property` names (a WINDOW property of
    // one value); XCB_WINDOW_NONE where it has none, or `window` is gone.
    xcb_window_t namedWindow(xcb_window_t window, xcb_atom_t property) const
    {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> r(x_.getPropertyReply(
            c_, x_.getProperty(c_, 0, window, property, XCB_ATOM_WINDOW, 0, 1), &error));
        std::free(error);
        if (!r || r->format != 32 || x_.propertyValueLength(r.get()) != int(sizeof(xcb_window_t)))
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(x_.propertyValue(r.get()));
    }

    // Waits until the window's `property` changes, or the guard passes.
    bool waitPropertyChange(xcb_window_t window, xcb_atom_t property, QDeadlineTimer guard) const
    {
        const int fd = x_.fileDescriptor(c_);
        for (;;) {
            while (xcb_generic_event_t* e = x_.pollForEvent(c_)) {
                Reply<xcb_generic_event_t> event(e);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    if (p->window == window && p->atom == property)
                        return true;
                }
            }
            if (x_.hasError(c_) || guard.hasExpired())
                return false;
            pollfd wait{fd, POLLIN, 0};
            const int left = int(std::max<qint64>(1, guard.remainingTime()));
            if (::poll(&wait, 1, left) < 0 && errno != EINTR)
                return false;
        }
    }

private:
    const Xcb& x_;
    xcb_connection_t* c_;
};

// The frame a _NET_FRAME_EXTENTS property tells (left, right, top, bottom,
// in the display's pixels), in the window's own pixels; nothing where the
// property is missing or not of its form.
std::optional<QMargins> marginsOf(const Xcb& x, const xcb_get_property_reply_t* told, const QWindow* window)
{
    if (!told || told->format != 32 || x.propertyValueLength(told) != 4 * int(sizeof(std::uint32_t)))
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(x.propertyValue(told));
    const qreal ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const auto px = [ratio](std::uint32_t n) { return qRound(n / ratio); };
    return QMargins(px(v[0]), px(v[2]), px(v[1]), px(v[3]));
}

// The platform's own connection, where the program runs on X11 and the X
// library's calls are at hand.
xcb_connection_t* platformConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !Xcb::get().complete)
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atom _NET_FRAME_EXTENTS on the platform's connection `c`.
xcb_atom_t frameExtentsAtom(xcb_connection_t* c)
{
    static const xcb_atom_t extents = [c] {
        const Xcb& x = Xcb::get();
        const char* name = "_NET_FRAME_EXTENTS";
        Reply<xcb_intern_atom_reply_t> r(
            x.internAtomReply(c, x.internAtom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return extents;
}

// The windows whose frame is watched, and who is told: a filter of the
// platform's events, which sees each change of a window's properties (the
// platform asks for them on its windows) before the toolkit takes it.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    static FrameWatch& get()
    {
        static FrameWatch* watch = [] {
            auto* w = new FrameWatch;  // lives as long as the program
            qApp->installNativeEventFilter(w);
            return w;
        }();
        return *watch;
    }

    void add(xcb_window_t window, QObject* context, std::function<void()> told)
    {
        watchers_[window].append({context, std::move(told)});
        QObject::connect(context, &QObject::destroyed, qApp, [this, window] { prune(window); });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || watchers_.isEmpty())
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        const auto it = watchers_.constFind(p->window);
        if (it == watchers_.constEnd() || p->atom != frameExtentsAtom(platformConnection()))
            return false;
        // Once the toolkit has taken the event (it marks its own idea of
        // the frame stale then).
        for (const Watcher& w : *it)
            if (w.context)
                QMetaObject::invokeMethod(w.context, w.told, Qt::QueuedConnection);
        return false;
    }

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> told;
    };

    void prune(xcb_window_t window)
    {
        auto it = watchers_.find(window);
        if (it == watchers_.end())
            return;
        it->removeIf([](const Watcher& w) { return !w.context; });
        if (it->isEmpty())
            watchers_.erase(it);
    }

    QHash<xcb_window_t, QList<Watcher>> watchers_;
};

}  // namespace

void WatchFrameTold(QWindow* window, QObject* context, std::function<void()> told)
{
    if (!window || !context || !platformConnection())
        return;
    FrameWatch::get().add(static_cast<xcb_window_t>(window->winId()), context, std::move(told));
}

std::optional<QMargins> FrameTold(QWindow* window)
{
    xcb_connection_t* c = window && window->handle() ? platformConnection() : nullptr;
    if (!c)
        return std::nullopt;
    const Xcb& x = Xcb::get();
    const xcb_atom_t extents = frameExtentsAtom(c);
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> told(x.getPropertyReply(
        c, x.getProperty(c, 0, static_cast<xcb_window_t>(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4), &error));
    std::free(error);
    return marginsOf(x, told.get(), window);
}

namespace {

// The running window manager that offers the frame request, as a connection
// of the program's own sees it for a window on `screenOf`'s screen.
struct FrameManager {
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

std::optional<FrameManager> frameManager(const Xcb& x, const OwnConnection& c, xcb_window_t screenOf)
{
    Reply<xcb_get_geometry_reply_t> geometry(x.getGeometryReply(c.get(), x.getGeometry(c.get(), screenOf), nullptr));
    if (!geometry)
        return std::nullopt;  // not a window of this display
    FrameManager m;
    m.root = geometry->root;
    const xcb_atom_t check = c.atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = c.atom("_NET_SUPPORTED");
    m.request = c.atom("_NET_REQUEST_FRAME_EXTENTS");
    m.extents = c.atom("_NET_FRAME_EXTENTS");
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || m.request == XCB_ATOM_NONE ||
        m.extents == XCB_ATOM_NONE)
        return std::nullopt;

    // Only a window manager that runs is asked: the root window names a
    // window of its that exists and names itself.  One that has ended
    // leaves its lists on the root window (icewm and metacity do, and any
    // that crashes), its window gone with it.
    const xcb_window_t managers = c.namedWindow(m.root, check);
    if (managers == XCB_WINDOW_NONE || c.namedWindow(managers, check) != managers)
        return std::nullopt;

    // Only a window manager that offers the request is asked.
    Reply<xcb_get_property_reply_t> list(x.getPropertyReply(
        c.get(), x.getProperty(c.get(), 0, m.root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!list || list->format != 32)
        return std::nullopt;
    const auto* atoms = static_cast<const xcb_atom_t*>(x.propertyValue(list.get()));
    const int n = x.propertyValueLength(list.get()) / int(sizeof(xcb_atom_t));
    if (std::find(atoms, atoms + n, m.request) == atoms + n)
        return std::nullopt;
    return m;
}

// Asks the window manager for the frame of `id` and waits for its answer
// (a change of `id`'s _NET_FRAME_EXTENTS) within the guard.
bool askFrameOf(const Xcb& x, const OwnConnection& c, const FrameManager& m, xcb_window_t id)
{
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    x.changeWindowAttributes(c.get(), id, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = m.request;
    // An event is sent as 32 bytes, as large as the message.
    static_assert(sizeof(ask) == 32);
    x.sendEvent(c.get(), 0, m.root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&ask));
    x.flush(c.get());
    return c.waitPropertyChange(id, m.extents, QDeadlineTimer(kAnswerGuardMs));
}

// A connection of its own to the display the program's `window` is on, and
// the window manager that may be asked about it there.
struct Asking {
    std::unique_ptr<OwnConnection> c;
    FrameManager manager;
    xcb_window_t window = XCB_WINDOW_NONE;
};

std::optional<Asking> askingAbout(const QWindow* window)
{
    if (!window || !platformConnection())
        return std::nullopt;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    const Xcb& x = Xcb::get();
    // Everything the platform has asked of the display so far (the window
    // itself, its decorations' hints, its showing) is done before the window
    // manager is asked about it.
    std::free(x.getInputFocusReply(x11->connection(), x.getInputFocus(x11->connection()), nullptr));
    const char* display = x11->display() && x.displayString ? x.displayString(x11->display()) : nullptr;
    Asking a;
    a.c = std::make_unique<OwnConnection>(x, display);
    a.window = static_cast<xcb_window_t>(window->winId());
    if (!a.c->usable())
        return std::nullopt;
    const std::optional<FrameManager> m = frameManager(x, *a.c, a.window);
    if (!m)
        return std::nullopt;
    a.manager = *m;
    return a;
}

}  // namespace

std::optional<QMargins> AskFrameBeforeShow(QWindow* window, bool* late)
{
    if (late)
        *late = false;
    const std::optional<Asking> a = askingAbout(window);
    if (!a)
        return std::nullopt;
    const Xcb& x = Xcb::get();
    const OwnConnection& c = *a->c;
    if (!askFrameOf(x, c, a->manager, a->window)) {
        if (late)
            *late = true;
        return std::nullopt;
    }
    Reply<xcb_get_property_reply_t> told(x.getPropertyReply(
        c.get(), x.getProperty(c.get(), 0, a->window, a->manager.extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    return marginsOf(x, told.get(), window);
}

std::optional<bool> ShownByManager(QWindow* window)
{
    const std::optional<Asking> a = askingAbout(window);
    if (!a)
        return std::nullopt;
    const Xcb& x = Xcb::get();
    const OwnConnection& c = *a->c;
    // The frame of a window of its own, never shown, that nothing else
    // touches: the window manager answers it once it has dealt with what
    // reached it before (the program's request to show `window` among it).
    const xcb_window_t probe = x.generateId(c.get());
    x.createWindow(c.get(), XCB_COPY_FROM_PARENT, probe, a->manager.root, -1, -1, 1, 1, 0,
                   XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    std::optional<bool> shown;
    if (askFrameOf(x, c, a->manager, probe)) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            x.getWindowAttributesReply(c.get(), x.getWindowAttributes(c.get(), a->window), nullptr));
        if (attributes)
            shown = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    }
    x.destroyWindow(c.get(), probe);
    x.flush(c.get());
    return shown;
}

std::optional<quintptr> KeyboardFocusWindow()
{
    xcb_connection_t* c = platformConnection();
    if (!c)
        return std::nullopt;
    const Xcb& x = Xcb::get();
    Reply<xcb_get_input_focus_reply_t> focus(x.getInputFocusReply(c, x.getInputFocus(c), nullptr));
    if (!focus)
        return std::nullopt;
    // None and PointerRoot: no window of its own has it.
    return focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ? 0 : quintptr(focus->focus);
}

bool TellKeyboardFocus(QWindow* window)
{
    xcb_connection_t* c = window && window->handle() ? platformConnection() : nullptr;
    if (!c)
        return false;
    const Xcb& x = Xcb::get();
    xcb_focus_in_event_t in{};
    in.response_type = XCB_FOCUS_IN;
    in.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    in.event = static_cast<xcb_window_t>(window->winId());
    in.mode = XCB_NOTIFY_MODE_NORMAL;
    char event[32] = {};
    static_assert(sizeof(in) <= sizeof(event));
    std::memcpy(event, &in, sizeof(in));
    // With no event mask the event goes to the program that made the window.
    x.sendEvent(c, 0, in.event, XCB_EVENT_MASK_NO_EVENT, event);
    x.flush(c);
    return true;
}

#else

void WatchFrameTold(QWindow*, QObject*, std::function<void()>) {}
std::optional<QMargins> FrameTold(QWindow*) { return std::nullopt; }
std::optional<QMargins> AskFrameBeforeShow(QWindow*, bool* late)
{
    if (late)
        *late = false;
    return std::nullopt;
}
std::optional<bool> ShownByManager(QWindow*) { return std::nullopt; }
std::optional<quintptr> KeyboardFocusWindow() { return std::nullopt; }
bool TellKeyboardFocus(QWindow*) { return false; }

#endif

}  // namespace zr
