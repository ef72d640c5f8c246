// The first window of each kind asks the window manager for its frame before
// it shows (platform/WindowFrame.h), and only a window manager that runs:
// one that has ended (or crashed) leaves its lists on the root window, and
// a window that waited for its answer would show seconds late.  A manager
// that runs is asked and its answer places the window; one that does not
// answer holds the window back for half a second at the most.
//
// On a virtual screen with no window manager, where the test plays the
// window manager's part (ctest -R NoWindowManager):
//     scripts/wm-run --wm none 1366x768 ./test_platform --gtest_filter='FrameRequest.*'
// Elsewhere (offscreen, or a window manager runs) the tests are skipped.
#include "platform/WindowFrame.h"
#include "platform/WindowPlace.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/Guard.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/PlaceFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#if ZR_TEST_XCB
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#endif

namespace {

#if ZR_TEST_XCB

struct FreeXcb {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcb>;

// A connection of the test's own to the display, and what it needs of the
// root window.
class TestDisplay {
public:
    TestDisplay() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        check = atom("_NET_SUPPORTING_WM_CHECK");
        supported = atom("_NET_SUPPORTED");
        request = atom("_NET_REQUEST_FRAME_EXTENTS");
        extents = atom("_NET_FRAME_EXTENTS");
    }
    ~TestDisplay() { xcb_disconnect(c_); }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool usable() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* get() const { return c_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const
    {
        XcbReply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The window that `window`'s _NET_SUPPORTING_WM_CHECK names.
    xcb_window_t named(xcb_window_t window) const
    {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error));
        std::free(error);
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != int(sizeof(xcb_window_t)))
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    }

    // Whether a window manager runs (its window names itself).
    bool managerRuns() const
    {
        const xcb_window_t w = named(root_);
        return w != XCB_WINDOW_NONE && named(w) == w;
    }

    void name(xcb_window_t window, xcb_window_t named)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, check, XCB_ATOM_WINDOW, 32, 1, &named);
    }

    // The list of what a window manager offers, with the frame request.
    void offer()
    {
        const std::vector<xcb_atom_t> list{supported, check, request, extents, atom("_NET_WM_NAME")};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, supported, XCB_ATOM_ATOM, 32, std::uint32_t(list.size()),
                            list.data());
    }

    xcb_window_t newWindow()
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, 0, w, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        return w;
    }

    // Waits until the server has done what was asked on this connection.
    void sync() const { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_atom_t check = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// The root window as the test leaves it: without a window manager's lists.
class RootCleared {
public:
    RootCleared() { clear(); }
    ~RootCleared() { clear(); }

private:
    void clear()
    {
        if (!d_.usable())
            return;
        xcb_delete_property(d_.get(), d_.root(), d_.check);
        xcb_delete_property(d_.get(), d_.root(), d_.supported);
        d_.sync();
    }

    TestDisplay d_;
};

// The requests for a frame sent to the root window, as a window manager
// gets them.
class RequestsSeen {
public:
    RequestsSeen()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(d_.get(), d_.root(), XCB_CW_EVENT_MASK, &mask);
        d_.sync();
    }

    int count()
    {
        d_.sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(d_.get())) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<const xcb_client_message_event_t*>(e)->type == d_.request)
                ++count_;
            std::free(e);
        }
        return count_;
    }

private:
    TestDisplay d_;
    int count_ = 0;
};

// A window manager of the test's own: its window names itself, the root
// window names it and lists the frame request; it answers each request
// with `frame` (or, where `answers` is false, never; its first `lateFirst`
// requests only after `lateMs`, as a window manager on a busy start) until
// it ends.  Its lists stay on the root window when it ends, as icewm's and
// metacity's do.
class StandInManager {
public:
    StandInManager(bool answers, QMargins frame, int lateFirst = 0, int lateMs = 0)
        : answers_(answers), frame_(frame), lateFirst_(lateFirst), lateMs_(lateMs)
    {
        window_ = d_.newWindow();
        d_.name(window_, window_);
        d_.name(d_.root(), window_);
        d_.offer();
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(d_.get(), d_.root(), XCB_CW_EVENT_MASK, &mask);
        d_.sync();
        thread_ = std::thread([this] { run(); });
    }
    ~StandInManager() { end(); }

    // Ends as a window manager ends: its window goes with its connection.
    void end()
    {
        if (!thread_.joinable())
            return;
        stop_ = true;
        thread_.join();
        xcb_destroy_window(d_.get(), window_);
        d_.sync();
    }

private:
    void run()
    {
        pollfd wait{xcb_get_file_descriptor(d_.get()), POLLIN, 0};
        while (!stop_) {
            ::poll(&wait, 1, 10);
            while (xcb_generic_event_t* e = xcb_poll_for_event(d_.get())) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == d_.request && answers_) {
                    if (lateFirst_ > 0) {
                        --lateFirst_;
                        std::this_thread::sleep_for(std::chrono::milliseconds(lateMs_));
                    }
                    const std::uint32_t v[4] = {std::uint32_t(frame_.left()), std::uint32_t(frame_.right()),
                                                std::uint32_t(frame_.top()), std::uint32_t(frame_.bottom())};
                    xcb_change_property(d_.get(), XCB_PROP_MODE_REPLACE, m->window, d_.extents, XCB_ATOM_CARDINAL,
                                        32, 4, v);
                    xcb_flush(d_.get());
                }
                std::free(e);
            }
        }
    }

    TestDisplay d_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool answers_;
    QMargins frame_;
    int lateFirst_;
    int lateMs_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A busy window manager of the test's own that maps and moves the windows
// itself, as every real one does (it takes the root window's requests to map
// and move a window), and has fallen behind: it answers the frame requests
// only when the test lets it (past the guard, after the program has asked for
// the window to be mapped), and it does what the program asked of a window
// (its place, its size) only when it maps it.  How it maps a window whose
// frame was asked:
//   - OnceCaughtUp: once the program has moved it since the answer (a busy
//     manager catches up with the requests on their way before it shows a
//     new window: metacity shows one from its idle time), or a few seconds
//     after;
//   - InTurn: it takes what reached it in its order once the test lets it,
//     each at once (openbox and icewm): the frame request's answer, then the
//     request to map the window, then what the program asked after.
//   - InTurnReportingLate: as InTurn, and it tells the window each request
//     it takes (a ConfigureNotify of its own, as openbox sends one), in
//     their order, the last the place it mapped it at: only once the test
//     lets it (tellReports), the window on the screen by then, so that the
//     window hears late of the program's own earlier requests.
// It keeps where the window stood when it mapped it, and how often the
// program moved it after that.
class BusyManager {
public:
    enum class Maps { OnceCaughtUp, InTurn, InTurnReportingLate };
    explicit BusyManager(QMargins frame, Maps maps = Maps::OnceCaughtUp) : frame_(frame), maps_(maps)
    {
        window_ = d_.newWindow();
        d_.name(window_, window_);
        d_.name(d_.root(), window_);
        d_.offer();
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            d_.get(), xcb_change_window_attributes_checked(d_.get(), d_.root(), XCB_CW_EVENT_MASK, &mask));
        redirects_ = error == nullptr;
        std::free(error);
        mark_ = d_.atom("ZR_TEST_CAUGHT_UP");
        thread_ = std::thread([this] { run(); });
    }
    ~BusyManager()
    {
        stop_ = true;
        thread_.join();
        xcb_destroy_window(d_.get(), window_);
        d_.sync();
    }
    BusyManager(const BusyManager&) = delete;
    BusyManager& operator=(const BusyManager&) = delete;

    // Answers the frame requests it has had.
    void answer() { answer_ = true; }
    // Sends the reports it holds (InTurnReportingLate), and each later one
    // at once.
    void tellReports() { tell_ = true; }
    // Whether it took the requests to map and move windows.
    bool redirects() const { return redirects_; }
    // Where the window stood when the manager mapped it (empty until then).
    QRect mappedAt() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return mappedAt_;
    }
    int movesAfterMap() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return movesAfterMap_;
    }
    // Returns once it has taken every request the program made until now
    // (the program's own connection synced, then a mark sent behind them);
    // false where the guard passed first.
    bool caughtUp()
    {
        zr::KeyboardFocusWindow();  // a round trip of the program's connection
        const int before = marks_;
        TestDisplay sender;
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = sender.root();
        mark.type = mark_;
        xcb_send_event(sender.get(), 0, sender.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&mark));
        sender.sync();
        return dlgtest::pumpUntil([&] { return marks_ > before; }, zrtest::kGuardMs);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kHold{5};

    // What the program asked of a window the manager has not mapped yet.
    struct Unmapped {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>> requests;  // in their order
        std::optional<QPoint> place;                 // where the last of them puts it
        bool frameAsked = false;                     // its frame request is not answered yet
        bool mapAsked = false;
        std::optional<Clock::time_point> heldSince;  // its map, held since its answer or request
    };

    void run()
    {
        const bool reports = maps_ == Maps::InTurnReportingLate;
        std::vector<std::pair<xcb_window_t, QRect>> held;  // reports not sent yet
        std::vector<Unmapped> unmapped;
        std::vector<xcb_window_t> mapped;
        const auto of = [&unmapped](xcb_window_t w) -> Unmapped& {
            const auto it = std::find_if(unmapped.begin(), unmapped.end(),
                                         [w](const Unmapped& u) { return u.window == w; });
            if (it != unmapped.end())
                return *it;
            unmapped.push_back({w, {}, {}, false, false, {}});
            return unmapped.back();
        };
        const auto map = [&](xcb_window_t w) {
            const auto it = std::find_if(unmapped.begin(), unmapped.end(),
                                         [w](const Unmapped& u) { return u.window == w; });
            std::vector<QRect> told;
            if (it != unmapped.end()) {
                for (const auto& [mask, values] : it->requests) {
                    xcb_configure_window(d_.get(), w, mask, values.data());
                    if (reports)
                        told.push_back(geometryOf(w));
                }
                unmapped.erase(it);
            }
            xcb_map_window(d_.get(), w);
            mapped.push_back(w);
            const QRect at = geometryOf(w);
            told.push_back(at);
            if (reports)
                for (const QRect& r : told)
                    report(w, r, held);
            const std::lock_guard<std::mutex> lock(mutex_);
            mappedAt_ = at;
        };
        const auto answerFrame = [&](xcb_window_t w) {
            const std::uint32_t v[4] = {std::uint32_t(frame_.left()), std::uint32_t(frame_.right()),
                                        std::uint32_t(frame_.top()), std::uint32_t(frame_.bottom())};
            xcb_change_property(d_.get(), XCB_PROP_MODE_REPLACE, w, d_.extents, XCB_ATOM_CARDINAL, 32, 4, v);
        };
        const bool inTurn = maps_ != Maps::OnceCaughtUp;
        pollfd wait{xcb_get_file_descriptor(d_.get()), POLLIN, 0};
        while (!stop_) {
            if (inTurn && !answer_) {
                // Stalled: what reaches it waits in its order.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (tell_ && !held.empty()) {
                for (const auto& [w, r] : held)
                    send(w, r);
                held.clear();
                xcb_flush(d_.get());
            }
            ::poll(&wait, 1, 10);
            while (xcb_generic_event_t* e = xcb_poll_for_event(d_.get())) {
                switch (e->response_type & 0x7f) {
                case XCB_CLIENT_MESSAGE: {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                    if (m->type == mark_)
                        ++marks_;
                    else if (m->type == d_.request && inTurn)
                        answerFrame(m->window);
                    else if (m->type == d_.request)
                        of(m->window).frameAsked = true;
                    break;
                }
                case XCB_MAP_REQUEST: {
                    const xcb_window_t w = reinterpret_cast<const xcb_map_request_event_t*>(e)->window;
                    Unmapped& u = of(w);
                    if (!u.frameAsked || inTurn) {
                        map(w);
                        break;
                    }
                    u.mapAsked = true;
                    u.heldSince = Clock::now();
                    break;
                }
                case XCB_CONFIGURE_REQUEST: {
                    const auto* r = reinterpret_cast<const xcb_configure_request_event_t*>(e);
                    auto [mask, values] = placeAndSize(r);
                    if (!mask)
                        break;
                    if (std::find(mapped.begin(), mapped.end(), r->window) != mapped.end()) {
                        XcbReply<xcb_get_geometry_reply_t> g(
                            xcb_get_geometry_reply(d_.get(), xcb_get_geometry(d_.get(), r->window), nullptr));
                        xcb_configure_window(d_.get(), r->window, mask, values.data());
                        if (reports)
                            report(r->window, geometryOf(r->window), held);
                        const std::lock_guard<std::mutex> lock(mutex_);
                        if (g && (((mask & XCB_CONFIG_WINDOW_X) && r->x != g->x) ||
                                  ((mask & XCB_CONFIG_WINDOW_Y) && r->y != g->y)))
                            ++movesAfterMap_;
                        break;
                    }
                    Unmapped& u = of(r->window);
                    const QPoint before = u.place.value_or(QPoint(INT_MIN, INT_MIN));
                    const QPoint after((mask & XCB_CONFIG_WINDOW_X) ? r->x : before.x(),
                                       (mask & XCB_CONFIG_WINDOW_Y) ? r->y : before.y());
                    u.requests.emplace_back(mask, std::move(values));
                    u.place = after;
                    if (u.mapAsked && !u.frameAsked && after != before)
                        map(r->window);
                    break;
                }
                default:
                    break;
                }
                std::free(e);
            }
            if (answer_) {
                for (Unmapped& u : unmapped)
                    if (u.frameAsked) {
                        answerFrame(u.window);
                        u.frameAsked = false;
                        if (u.mapAsked)
                            u.heldSince = Clock::now();
                    }
            }
            for (const Unmapped& u : unmapped)
                if (u.mapAsked && Clock::now() - *u.heldSince > kHold) {
                    map(u.window);
                    break;
                }
            xcb_flush(d_.get());
        }
    }

    QRect geometryOf(xcb_window_t w) const
    {
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d_.get(), xcb_get_geometry(d_.get(), w), nullptr));
        return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    }

    // Tells a window that it stands at `r` once the test lets it: held
    // until then, in their order.
    void report(xcb_window_t w, const QRect& r, std::vector<std::pair<xcb_window_t, QRect>>& held)
    {
        if (!r.isValid())
            return;
        if (tell_ && held.empty())
            send(w, r);
        else
            held.emplace_back(w, r);
    }

    // Tells a window that it stands at `r`, as a window manager does.
    void send(xcb_window_t w, const QRect& r)
    {
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = w;
        e.window = w;
        e.x = std::int16_t(r.x());
        e.y = std::int16_t(r.y());
        e.width = std::uint16_t(r.width());
        e.height = std::uint16_t(r.height());
        xcb_send_event(d_.get(), 0, w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
    }

    // The place and size a request asks for, as a request of the manager's.
    static std::pair<std::uint16_t, std::vector<std::uint32_t>> placeAndSize(const xcb_configure_request_event_t* r)
    {
        std::vector<std::uint32_t> values;
        std::uint16_t mask = 0;
        const auto take = [&](std::uint16_t bit, std::int32_t value) {
            if (r->value_mask & bit) {
                mask |= bit;
                values.push_back(std::uint32_t(value));
            }
        };
        take(XCB_CONFIG_WINDOW_X, r->x);
        take(XCB_CONFIG_WINDOW_Y, r->y);
        take(XCB_CONFIG_WINDOW_WIDTH, r->width);
        take(XCB_CONFIG_WINDOW_HEIGHT, r->height);
        return {mask, values};
    }

    TestDisplay d_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    QMargins frame_;
    Maps maps_;
    xcb_atom_t mark_ = XCB_ATOM_NONE;
    std::atomic<int> marks_{0};
    bool redirects_ = false;
    std::atomic<bool> answer_{false};
    std::atomic<bool> tell_{false};
    mutable std::mutex mutex_;
    QRect mappedAt_;
    int movesAfterMap_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Skips a test where it shows nothing: not X11, or a window manager runs
// (whose root window lists the test must not touch).
#define SKIP_UNLESS_NO_MANAGER()                                                        \
    do {                                                                                \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                     \
            GTEST_SKIP() << "not X11";                                                  \
        TestDisplay probe;                                                                  \
        if (!probe.usable())                                                            \
            GTEST_SKIP() << "no display";                                               \
        if (probe.managerRuns())                                                        \
            GTEST_SKIP() << "a window manager runs (run it with scripts/wm-run --wm none)"; \
    } while (false)

#else
#define SKIP_UNLESS_NO_MANAGER() GTEST_SKIP() << "built without libxcb"
#endif

// A window of the program's, created (as it is when it shows) but not shown.
struct FirstWindow {
    QWidget window{nullptr, Qt::Window};
    FirstWindow()
    {
        zr::fixClientSize(&window, QSize(500, 300));
        zr::placeWindow(&window, zr::WindowPlace::CentredOnScreen);
        window.winId();
    }
};

// The frame asked for a first window, and how long the asking held it
// back (ms).
struct Asked {
    std::optional<QMargins> frame;
    qint64 ms = 0;
};
Asked askFrame()
{
    FirstWindow first;
    QElapsedTimer took;
    took.start();
    Asked a;
    a.frame = zr::AskFrameBeforeShow(first.window.windowHandle());
    a.ms = took.elapsed();
    return a;
}

}  // namespace

TEST(FrameRequest, AManagerThatHasEndedIsNotAskedAndTheFirstWindowShowsAtOnce)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    // What a window manager that has gone leaves on the root window.
    enum class Left { Lists, ListsAndItsGoneWindow, ListsAndAWindowNamingNothing };
    struct Case {
        Left left;
        const char* name;
    } const cases[] = {
        {Left::Lists, "its lists, no window named"},
        {Left::ListsAndItsGoneWindow, "its lists and its window, gone"},
        {Left::ListsAndAWindowNamingNothing, "its lists and a window of another's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootCleared cleared;
        TestDisplay d;
        switch (c.left) {
        case Left::Lists:
            d.offer();
            break;
        case Left::ListsAndItsGoneWindow: {
            StandInManager manager(true, QMargins(1, 20, 1, 1));
            manager.end();
            break;
        }
        case Left::ListsAndAWindowNamingNothing:
            d.offer();
            d.name(d.root(), d.newWindow());
            break;
        }
        d.sync();
        ASSERT_FALSE(d.managerRuns());
        RequestsSeen requests;

        // The frame asked for the first window: nothing, and no request on
        // its way to a manager that is not there (so no wait for its
        // answer; a few milliseconds, a few hundred with every core busy,
        // where it took two seconds).
        const Asked asked = askFrame();
        EXPECT_EQ(asked.frame, std::nullopt);
        EXPECT_LT(asked.ms, 1000) << "ms before the first window may show";
        // The program's first window shows.
        zr::ForgetWindowFrames();
        FirstWindow first;
        first.window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&first.window));
        EXPECT_EQ(requests.count(), 0) << "a window manager that has ended was asked";
    }
#endif
}

TEST(FrameRequest, AManagerThatRunsIsAskedAndTheFirstWindowShowsWithItsFrame)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    const QMargins frame(3, 24, 5, 7);
    StandInManager manager(true, frame);
    RequestsSeen requests;
    EXPECT_EQ(askFrame().frame, std::optional<QMargins>(frame));
    EXPECT_EQ(requests.count(), 1);

    // Centred on the screen with that frame from the start.
    zr::ForgetWindowFrames();
    FirstWindow first;
    first.window.show();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(placetest::text(first.window.geometry()),
              placetest::text(placetest::centredOn(avail, first.window.size(), frame)));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&first.window));
    EXPECT_EQ(requests.count(), 2);
#endif
}

TEST(FrameRequest, AManagerThatDoesNotAnswerHoldsTheFirstWindowBackForHalfASecondAtMost)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    StandInManager manager(false, QMargins());
    RequestsSeen requests;
    const Asked asked = askFrame();
    EXPECT_EQ(asked.frame, std::nullopt);
    // A guard against the two seconds it was: the wait is half a second.
    EXPECT_LT(asked.ms, 1500) << "ms before the first window may show";
    EXPECT_EQ(requests.count(), 1);
#endif
}

// The window manager tells the first window's frame only after the program
// has stopped waiting for it (past the guard of half a second), has placed
// the window without it and asked for the window to be mapped, and maps the
// window once it has caught up with the program: the window goes to its
// place with the frame told before it is on the screen, and shows there,
// once, never to move.
TEST(FrameRequest, AFrameToldPastTheGuardButBeforeTheMapPlacesTheWindowBeforeItShows)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    const QMargins frame(3, 24, 5, 7);
    BusyManager manager(frame);
    ASSERT_TRUE(manager.redirects()) << "another client maps the windows";
    zr::ForgetWindowFrames();
    FirstWindow first;
    const QRect place = placetest::centredOn(QGuiApplication::primaryScreen()->availableGeometry(),
                                             first.window.size(), frame);
    first.window.show();
    ASSERT_NE(placetest::text(first.window.geometry()), placetest::text(place)) << "placed with its frame";
    // Whatever the showing left to do is done: from here only the frame told
    // tells the program of the frame.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
    manager.answer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first.window, zrtest::kGuardMs));
    EXPECT_EQ(placetest::text(manager.mappedAt()), placetest::text(place)) << "where the window showed";
    EXPECT_TRUE(placetest::waitFor([&] { return first.window.geometry() == place; }))
        << placetest::text(first.window.geometry()).toStdString();
    EXPECT_EQ(manager.movesAfterMap(), 0) << "moves of the window once it showed";
#endif
}

// The window manager tells the first window's frame only after the program
// has stopped waiting for it (past the guard), and then takes what reached
// it in its order, each at once, as openbox and icewm do: the program's
// request to show the window comes before any move the answer could make,
// and the manager shows the window where the program put it.  The window is
// shown once and never moved after the manager has shown it.
TEST(FrameRequest, AFrameToldPastTheGuardToAManagerThatShowsInTurnMovesNoWindowItShowed)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    const QMargins frame(3, 24, 5, 7);
    BusyManager manager(frame, BusyManager::Maps::InTurn);
    ASSERT_TRUE(manager.redirects()) << "another client maps the windows";
    zr::ForgetWindowFrames();
    FirstWindow first;
    first.window.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
    manager.answer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first.window, zrtest::kGuardMs));
    ASSERT_TRUE(dlgtest::pumpUntil([&] { return zr::FrameTold(first.window.windowHandle()) == frame; },
                                   zrtest::kGuardMs));
    // Whatever the program does with the answer, it does now: a move would
    // reach the manager within the settling.
    placetest::waitFor([&] { return manager.movesAfterMap() > 0; });
    ASSERT_TRUE(manager.caughtUp());
    EXPECT_EQ(manager.movesAfterMap(), 0) << "moves of the window once it showed";
    EXPECT_EQ(placetest::text(first.window.geometry()), placetest::text(manager.mappedAt())) << "where it showed";
#endif
}

// The window manager, stalled around the first showing of a window, then
// takes what reached it in its order and tells the window each request of
// the program's it took, those taken before it showed the window only after
// it (as openbox does): the window hears, once it is on the screen, of places
// and sizes the program asked for before.  The program's main window and a
// module dialog over it are shown once and never moved after the manager has
// shown them, whatever those late reports say, with a short stall (the
// program's own wait for the frame) and a long one.
TEST(FrameRequest, LateReportsOfTheProgramsOwnRequestsMoveNoWindowTheManagerShowed)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    const QMargins frame(3, 24, 5, 7);
    // How long the manager stays stalled past the program's wait for the
    // frame (half a second).
    for (const int stallMs : {0, 2500}) {
        SCOPED_TRACE("stalled " + std::to_string(stallMs + 500) + " ms");
        RootCleared cleared;
        zr::ForgetWindowFrames();
        std::optional<BusyManager> manager(std::in_place, frame, BusyManager::Maps::InTurnReportingLate);
        ASSERT_TRUE(manager->redirects()) << "another client maps the windows";
        mwtest::MainWindowSim w;  // shown
        const auto stayed = [&](QWidget& window, const char* which) {
            SCOPED_TRACE(which);
            QTest::qWait(stallMs);
            manager->answer();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, zrtest::kGuardMs));
            ASSERT_TRUE(placetest::waitShown(window));
            ASSERT_EQ(zr::FrameTold(window.windowHandle()), std::optional<QMargins>(frame));
            QCoreApplication::processEvents();
            // The reports come now; whatever the program does with them
            // reaches the manager before it has caught up (each round: the
            // program's handling of what the last one brought).
            manager->tellReports();
            for (int round = 0; round < 3; ++round) {
                ASSERT_TRUE(manager->caughtUp());
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(manager->movesAfterMap(), 0) << "moves of the window once it showed";
            EXPECT_EQ(placetest::text(window.geometry()), placetest::text(manager->mappedAt())) << "where it showed";
            EXPECT_EQ(placetest::placeProblem(window, window.geometry()), "") << "inside the screen";
        };
        stayed(*w.window, "the main window");

        // A module dialog over it, the first of its kind, while the manager
        // stalls again.
        manager.reset();
        manager.emplace(frame, BusyManager::Maps::InTurnReportingLate);
        ASSERT_TRUE(manager->redirects());
        sim::Module& m = w.sim.add("6417", 1);
        w.sim.select(m);
        const zr::DispatchEntry entry = zr::dispatchFor(w.sim.host.selected.tosetupname);
        std::unique_ptr<QDialog> d = zr::makeDialog(entry.kind, w.sim.host, w.window.get());
        ASSERT_NE(d, nullptr);
        d->show();
        stayed(*d, "a module dialog");
    }
#endif
}

// Windows of different kinds (what the frame is remembered by: their flags,
// and whether the user may size them), each created but not shown.
struct KindsOfWindow {
    QWidget window{nullptr, Qt::Window};
    QWidget dialog{nullptr, Qt::Dialog};
    QWidget tool{nullptr, Qt::Tool};
    QWidget sizable{nullptr, Qt::Window | Qt::WindowStaysOnTopHint};
    QWidget* all[4] = {&window, &dialog, &tool, &sizable};
    KindsOfWindow()
    {
        for (QWidget* w : all) {
            w->resize(400, 250);
            if (w != &sizable)
                zr::fixClientSize(w, QSize(400, 250));
            zr::placeWindow(w, zr::WindowPlace::CentredOnScreen);
            w->winId();
        }
    }
};

TEST(FrameRequest, ALateAnswerCostsOnlyTheWindowThatAskedAndTheNextKindAsksAgain)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    const QMargins frame(3, 24, 5, 7);
    // The first answer comes after the guard of half a second (a busy
    // start); the window manager answers every later request at once.
    StandInManager manager(true, frame, 1, 900);
    RequestsSeen requests;
    zr::ForgetWindowFrames();
    KindsOfWindow kinds;
    kinds.window.show();
    EXPECT_EQ(requests.count(), 1);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // Every other kind of window asks for its own frame and opens centred
    // with it.
    for (QWidget* w : {&kinds.dialog, &kinds.tool, &kinds.sizable}) {
        w->show();
        EXPECT_EQ(placetest::text(w->geometry()), placetest::text(placetest::centredOn(avail, w->size(), frame)))
            << "window flags " << int(w->windowFlags());
    }
    EXPECT_EQ(requests.count(), 4) << "kinds of window that asked the window manager for their frame";
#endif
}

TEST(FrameRequest, AManagerThatLeavesRequestsUnansweredIsNotAskedAfterThreeInARow)
{
    SKIP_UNLESS_NO_MANAGER();
#if ZR_TEST_XCB
    RootCleared cleared;
    StandInManager manager(false, QMargins());
    RequestsSeen requests;
    zr::ForgetWindowFrames();
    KindsOfWindow kinds;
    for (QWidget* w : kinds.all)
        w->show();
    // Three windows held back half a second each; the fourth shows at once.
    EXPECT_EQ(requests.count(), 3);
#endif
}
