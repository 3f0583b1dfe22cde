// SPDX-License-Identifier: MIT
// The display choice, and the probes it is made with: a connection to the X
// server, a connection to the compositor's socket, the Wayland platform's file.
#include "platform/display/display_choice.h"

#include "platform/display/display_hints.h"

#include <QLibraryInfo>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace display {

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type at = 0;
    while (at <= text.size()) {
        const auto end = text.find(separator, at);
        const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return parts;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The probe's connection, kept until the toolkit has its own: an X server
// resets when its last client goes, and one just started (xvfb-run's) would
// refuse the toolkit's connection while it resets.
xcb_connection_t* heldConnection = nullptr;

bool xServerAnswers()
{
    if (variable("DISPLAY").empty())
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (answers && !heldConnection)
        heldConnection = connection;
    else if (connection)
        xcb_disconnect(connection);
    return answers;
}

// The socket the Wayland client library would connect to.
std::string waylandSocketPath()
{
    std::string name = variable("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    if (name[0] == '/')
        return name;
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool compositorAnswers()
{
    // A socket handed over by the compositor cannot be tried without using
    // it up: the client library is trusted with it.
    if (!variable("WAYLAND_SOCKET").empty())
        return true;
    const std::string path = waylandSocketPath();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

bool waylandPluginInstalled()
{
    std::vector<std::string> folders = split(variable("QT_PLUGIN_PATH"), ':');
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/platforms", error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("libqwayland-", 0) == 0 && name.size() > 3 && name.ends_with(".so"))
                return true;
        }
    }
    return false;
}

std::string described(const char* name, const std::string& value, const char* unanswered)
{
    return value.empty() ? std::string(name) + " is not set" : std::string(name) + "=" + value + " " + unanswered;
}

}  // namespace

Choice choose(const Places& places)
{
    Choice choice;
    if (!places.chosenPlatform.empty()) {
        // Qt tries the entries in order; the ones that are no display server
        // (offscreen, vnc, eglfs, ...) are Qt's to judge.
        for (const std::string& entry : split(places.chosenPlatform, ';')) {
            const std::string name = entry.substr(0, entry.find(':'));
            const bool answers = name == "xcb"                   ? places.xAnswers()
                                 : name.rfind("wayland", 0) == 0 ? places.waylandPlugin() && places.waylandAnswers()
                                                                 : true;
            if (answers) {
                choice.found = true;
                return choice;
            }
        }
        choice.why = "QT_QPA_PLATFORM=" + places.chosenPlatform + " names no display that answers";
        return choice;
    }
    if (places.xAnswers()) {
        // Qt would take Wayland first on a Wayland session.
        choice.found = true;
        choice.platform = places.waylandSession ? "xcb" : "";
        return choice;
    }
    if (places.waylandSession && places.waylandAnswers()) {
        if (places.waylandPlugin()) {
            choice.found = true;
            choice.platform = "wayland";
            return choice;
        }
        choice.why = "the Wayland compositor answers, but Qt's Wayland platform (Debian's qt6-wayland) "
                     "is not installed, and no X server answers";
        return choice;
    }
    choice.why = described("DISPLAY", places.xDisplay, "does not answer") + "; " +
                 described("WAYLAND_DISPLAY", places.waylandDisplay, "does not answer");
    return choice;
}

void releaseProbe()
{
    if (heldConnection)
        xcb_disconnect(heldConnection);
    heldConnection = nullptr;
}

bool prepare(const char* programName)
{
    Places places;
    places.chosenPlatform = variable("QT_QPA_PLATFORM");
    places.xDisplay = variable("DISPLAY");
    places.waylandDisplay = variable("WAYLAND_DISPLAY");
    places.waylandSession = !places.waylandDisplay.empty() || !variable("WAYLAND_SOCKET").empty();
    places.xAnswers = xServerAnswers;
    places.waylandAnswers = compositorAnswers;
    places.waylandPlugin = waylandPluginInstalled;
    const Choice choice = choose(places);
    if (choice.found) {
        if (!choice.platform.empty())
            setenv("QT_QPA_PLATFORM", choice.platform.c_str(), 1);
        return true;
    }
    std::fprintf(stderr, "%s: no display to open its window on (%s).\n%s", programName, choice.why.c_str(),
                 noDisplayHint(programName));
    return false;
}

}  // namespace display
