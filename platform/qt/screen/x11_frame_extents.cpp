// SPDX-License-Identifier: MIT
#include "platform/qt/screen/x11_frame_extents.h"

#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace qthost {

#if QT_CONFIG(xcb)

namespace {

// How long a placement waits for the window manager's answer.
constexpr int ANSWER_WAIT_MS = 200;
// At 5 ms a step the loop in askedFrameExtents looks at most 40 times (200 / 5). The round trips
// themselves are not counted, so a slow display makes the wait longer than 200 ms.
constexpr int POLL_MS = 5;

// The atoms of the names, asked for together: one round trip to the
// display, not one per name.
template <std::size_t N>
std::array<xcb_atom_t, N> atomsNamed(xcb_connection_t* connection, const std::array<const char*, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    // All requests go out before the first reply is read; waiting inside this loop would cost a
    // round trip per name.
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    return atoms;
}

// The 32-bit values of a property, or none.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                uint32_t count)
{
    std::vector<uint32_t> values;
    // The count is in 32-bit units and cuts off a longer property. The 0 after the connection
    // leaves the property in place for later reads.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, count);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    // An absent property comes back with format 0, and one of another type with no value bytes, so
    // both end as an empty list.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes make 4 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

struct Desktop {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    bool answers = false;  // a window manager runs that answers requests
};

// Looked up once: whether a window manager runs and says it answers.
const Desktop& desktop()
{
    static const Desktop found = [] {
        Desktop d;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return d;
        d.connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(d.connection)).data;
        if (!screen)
            return d;
        d.root = screen->root;
        const auto atoms = atomsNamed<4>(d.connection, {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                                                        "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"});
        d.extents = atoms[0];
        d.request = atoms[1];
        const xcb_atom_t check = atoms[2];
        const xcb_atom_t supported = atoms[3];
        // The presence of this property on the root is the test for a running manager; the window
        // it names is not looked at.
        if (cardinals(d.connection, d.root, check, XCB_ATOM_WINDOW, 1).empty())
            return d;
        for (uint32_t atom : cardinals(d.connection, d.root, supported, XCB_ATOM_ATOM, 1024))
            d.answers = d.answers || atom == d.request;
        return d;
    }();
    return found;
}

std::optional<QMargins> announced(const Desktop& d, xcb_window_t window)
{
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // 1, 2, 30, 4 becomes QMargins(1, 30, 2, 4). Fewer than four values count as no answer yet.
    const std::vector<uint32_t> values = cardinals(d.connection, window, d.extents, XCB_ATOM_CARDINAL, 4);
    if (values.size() != 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                    static_cast<int>(values[3]));
}

}  // namespace

std::optional<QMargins> askedFrameExtents(const QWidget* window)
{
    const Desktop& d = desktop();
    // internalWinId() reports an id without making a native window, which winId() would do; a
    // widget that is not native yet gets no answer.
    if (!window || !d.answers || !window->internalWinId())
        return std::nullopt;
    const auto xWindow = static_cast<xcb_window_t>(window->internalWinId());
    // Asked once per window; the manager's answer stays in the property.
    static std::map<xcb_window_t, bool> asked;
    // Read before the asked map is looked at, so an answer that came too late for the first call
    // is found by the next.
    if (auto known = announced(d, xWindow))
        return known;
    // A window that was asked in vain costs later calls one read, not another wait.
    if (asked[xWindow])
        return std::nullopt;
    asked[xWindow] = true;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xWindow;
    message.type = d.request;
    // Sent to the root with the two substructure masks, which is where a window manager listens;
    // the message names the window meant.
    xcb_send_event(d.connection, 0, d.root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(d.connection);
    // Only round trips of our own: the events stay for Qt.
    for (int waited = 0; waited < ANSWER_WAIT_MS; waited += POLL_MS) {
        if (auto answer = announced(d, xWindow))
            return answer;
        // Blocks the calling thread, so it handles no Qt events during the wait.
        QThread::msleep(POLL_MS);
    }
    return std::nullopt;
}

#else

std::optional<QMargins> askedFrameExtents(const QWidget*)
{
    return std::nullopt;
}

#endif

}  // namespace qthost
