// SPDX-License-Identifier: MIT
// The real program under a real X window manager (openbox, a process of the
// test's own on a virtual display of its own), read as the manager sees it:
// where the main window goes on the first start and on a later one, and
// which of move, resize and maximise the manager offers on the main window
// and on the start's message boxes, and how wide a box with a long text is.
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/virtual_display.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The main window's frame origin as the program asks for it: its position
// in dialog base units (8 by 16 pixels) at 96/4 and 80/8.
constexpr int MAIN_X = 8 * 96 / 4;
constexpr int MAIN_Y = 16 * 80 / 8;

// What the manager places by: a window without a position of the program's
// goes to the middle of the free space, as openbox's own default does.
const char* const MANAGER_CONFIG = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

// A connection of the test's own to the display, to read what the manager
// and the program's windows say there.
class Display {
public:
    explicit Display(const std::string& name) : connection_(xcb_connect(name.c_str(), nullptr))
    {
        if (!xcb_connection_has_error(connection_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool connected() const { return root_ != XCB_WINDOW_NONE; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    std::vector<uint32_t> values(xcb_window_t window, const char* property) const
    {
        std::vector<uint32_t> found;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            found.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return found;
    }

    std::string text(xcb_window_t window, xcb_atom_t property) const
    {
        std::string found;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (reply && reply->format == 8)
            found.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return found;
    }

    // The windows the manager manages, as it lists them.
    std::vector<xcb_window_t> managed() const
    {
        const std::vector<uint32_t> list = values(root_, "_NET_CLIENT_LIST");
        return std::vector<xcb_window_t>(list.begin(), list.end());
    }

    // A managed window of the program with this title, shown.
    std::optional<xcb_window_t> shown(const std::string& title) const
    {
        for (xcb_window_t window : managed()) {
            const std::string windowClass = text(window, XCB_ATOM_WM_CLASS);
            if (text(window, XCB_ATOM_WM_NAME) != title || windowClass.rfind("clookout", 0) != 0)
                continue;
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable && values(window, "_NET_FRAME_EXTENTS").size() == 4)
                return window;
        }
        return std::nullopt;
    }

    // The top-left corner of the frame the manager put round the window.
    std::optional<std::pair<int, int>> frameOrigin(xcb_window_t window) const
    {
        const std::vector<uint32_t> extents = values(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        std::optional<std::pair<int, int>> origin;
        if (reply && extents.size() == 4)
            origin = std::make_pair(reply->dst_x - static_cast<int>(extents[0]),
                                    reply->dst_y - static_cast<int>(extents[2]));
        std::free(reply);
        return origin;
    }

    // The width of the frame the manager put round the window, and of the screen.
    int frameWidth(xcb_window_t window) const
    {
        const std::vector<uint32_t> extents = values(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const int width = reply && extents.size() == 4 ? reply->width + static_cast<int>(extents[0] + extents[1]) : 0;
        std::free(reply);
        return width;
    }
    int screenWidth() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->width_in_pixels; }

    // The names of what the manager lets the operator do with the window.
    std::set<std::string> allowedActions(xcb_window_t window) const
    {
        std::set<std::string> names;
        for (uint32_t action : values(window, "_NET_WM_ALLOWED_ACTIONS")) {
            xcb_get_atom_name_reply_t* reply =
                xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, action), nullptr);
            if (reply)
                names.emplace(xcb_get_atom_name_name(reply),
                              static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
            std::free(reply);
        }
        return names;
    }

    // Closes the window as its close button does.
    void close(xcb_window_t window) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // True once the manager runs and answers a request for a frame, which
    // it does only once its start is over: the request is sent again until
    // the answer is there.
    bool managerAnswers() const
    {
        const xcb_window_t probe = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        const bool answered = waitFor(
            [&] {
                if (values(probe, "_NET_FRAME_EXTENTS").size() == 4)
                    return true;
                xcb_send_event(connection_, 0, root_,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&message));
                xcb_flush(connection_);
                return false;
            },
            30000);
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        return answered;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

struct StartCase {
    const char* name;
    bool firstStart;  // fresh folders: a "File Error" box for the settings and one for the log
};

std::ostream& operator<<(std::ostream& out, const StartCase& start)
{
    return out << start.name;
}

class UnderWindowManager : public ProgramTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void TearDown() override
    {
        for (QProcess* process : {&program, &manager, &display}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        ProgramTest::TearDown();
    }

    // The display's name, with the manager running on it; "" when either is
    // not at hand.
    std::string startDisplayAndManager()
    {
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty())
            return "";
        const QString number = startVirtualDisplay(display);
        if (number.isEmpty())
            return "";
        const std::string managerHome = (std::filesystem::path(workDir()).parent_path() / "manager").string();
        std::filesystem::create_directories(managerHome);
        writeFile(managerHome + "/rc.xml", MANAGER_CONFIG);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", ":" + number);
        environment.insert("HOME", QString::fromStdString(managerHome));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(managerHome));
        environment.remove("SESSION_MANAGER");
        manager.setProcessEnvironment(environment);
        manager.setProgram(openbox);
        manager.setArguments({"--sm-disable", "--config-file", QString::fromStdString(managerHome + "/rc.xml")});
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.start();
        if (!manager.waitForStarted(10000))
            return "";
        return ":" + number.toStdString();
    }

    void startProgram(const std::string& displayName)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(displayName));
        environment.remove("WAYLAND_DISPLAY");
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(workDir()));
        program.setProgram(LOOKOUT_BINARY_DIR "/clookout");
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    std::string programErrors() { return program.readAllStandardError().toStdString(); }

    QProcess display;
    QProcess manager;
    QProcess program;
};

const std::set<std::string> RESIZING = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                        "_NET_WM_ACTION_MAXIMIZE_VERT"};

std::vector<std::string> resizingIn(const std::set<std::string>& actions)
{
    std::vector<std::string> found;
    std::set_intersection(actions.begin(), actions.end(), RESIZING.begin(), RESIZING.end(), std::back_inserter(found));
    return found;
}

TEST_P(UnderWindowManager, TheMainWindowOpensAtItsOwnPlaceAndNoWindowOffersResizing)
{
    const std::string displayName = startDisplayAndManager();
    if (displayName.empty())
        GTEST_SKIP() << "no virtual X display (Xvfb) or no window manager (openbox) at hand";
    Display x(displayName);
    ASSERT_TRUE(x.connected());
    ASSERT_TRUE(x.managerAnswers()) << "the window manager did not come up";

    if (!GetParam().firstStart)
        prepareFiles(defaultSettingsFile());
    startProgram(displayName);

    // Each box is closed as its close button closes it, until the main
    // window shows; the first start's two boxes share one window.
    int closes = 0;
    std::optional<xcb_window_t> main;
    std::vector<std::string> boxResizing;
    ASSERT_TRUE(waitFor(
        [&] {
            if ((main = x.shown("Casa Lookout")))
                return true;
            if (const auto box = x.shown("File Error")) {
                ++closes;
                const auto resizing = resizingIn(x.allowedActions(*box));
                boxResizing.insert(boxResizing.end(), resizing.begin(), resizing.end());
                x.close(*box);
            }
            return program.state() == QProcess::NotRunning;
        },
        60000))
        << closes << " closes sent to a box; " << programErrors();
    ASSERT_TRUE(main) << "the program ended: " << programErrors();
    EXPECT_EQ(closes > 0, GetParam().firstStart);
    EXPECT_TRUE(boxResizing.empty()) << "a message box can be " << boxResizing.front();

    const auto origin = x.frameOrigin(*main);
    ASSERT_TRUE(origin);
    EXPECT_EQ(*origin, std::make_pair(MAIN_X, MAIN_Y));
    EXPECT_EQ(resizingIn(x.allowedActions(*main)), std::vector<std::string>{});
    EXPECT_TRUE(x.allowedActions(*main).count("_NET_WM_ACTION_MINIMIZE"));
}

INSTANTIATE_TEST_SUITE_P(Starts, UnderWindowManager,
                         ::testing::Values(StartCase{"FirstStart", true}, StartCase{"LaterStart", false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A box with a long text, framed by the manager, is no wider than two
// thirds of the screen: the history's File Error for a history.sqlite that
// is no database (here a folder), which names the file it was moved to.
TEST_F(UnderWindowManager, ABoxWithALongTextFitsTwoThirdsOfTheScreenWithItsFrame)
{
    const std::string displayName = startDisplayAndManager();
    if (displayName.empty())
        GTEST_SKIP() << "no virtual X display (Xvfb) or no window manager (openbox) at hand";
    Display x(displayName);
    ASSERT_TRUE(x.connected());
    ASSERT_TRUE(x.managerAnswers()) << "the window manager did not come up";
    prepareFiles(defaultSettingsFile());
    std::filesystem::create_directory(inWork("history.sqlite"));
    startProgram(displayName);

    std::optional<xcb_window_t> box;
    ASSERT_TRUE(waitFor([&] { return (box = x.shown("File Error")) || program.state() == QProcess::NotRunning; }))
        << programErrors();
    ASSERT_TRUE(box) << "the program ended: " << programErrors();
    const int width = x.frameWidth(*box);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, x.screenWidth() * 2 / 3) << "on a screen " << x.screenWidth() << " wide";
    EXPECT_TRUE(resizingIn(x.allowedActions(*box)).empty());
}

}  // namespace
