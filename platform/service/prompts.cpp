// SPDX-License-Identifier: MIT
// MessageBox on the service: nobody sits at a screen.  A box that only
// informs is said on stderr (the journal) and answered as an unattended
// start answers it; a box that asks during the run becomes a prompt, said
// there too and offered to the consoles and the dashboard, and the ticks run
// on beneath it until the first answer, which is OK.  The unit's failure is
// answered by the service itself: the run ends and the service manager starts
// it again after a pause.
#include "platform/prompts.h"
#include "platform/service/service_host.h"
#include "platform/service/service_manager.h"
#include "platform/service/stop_signals.h"

#include <cstdio>
#include <string>

namespace {

bool unitFailed = false;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The journal takes a line at a time: a box's lines are said on one.
std::string oneLine(const std::string& text)
{
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = trimmed(text.substr(start, end - start));
        if (!part.empty())
            line += (line.empty() ? "" : " ") + part;
        start = end + 1;
    }
    return line;
}

// For a box with a choice: the answer that ends or changes nothing.
int choiceAnswer(UINT type, const char** said)
{
    switch (type) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL: *said = "Cancel"; return IDCANCEL;
    case MB_YESNO: *said = "No"; return IDNO;
    case MB_ABORTRETRYIGNORE: *said = "Ignore"; return IDIGNORE;
    default: *said = "OK"; return IDOK;
    }
}

}  // namespace

namespace svchost {

bool runEndedOnUnitFailure()
{
    return unitFailed;
}

}  // namespace svchost

int MessageBox(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT style)
{
    const std::string title = caption ? caption : "Error";
    const std::string message = text ? text : "";
    if (!svchost::stopRunning() && isPromptBox(style)) {
        std::fprintf(stderr, "clookout: prompt \"%s\": %s\n", trimmed(title).c_str(), oneLine(message).c_str());
        // Kept as the box has them: a console opens the same box.
        const int id = openPrompt(style, title, message);
        if (style & MB_ENDS_RUN) {
            unitFailed = true;
            answerPrompt(id, "the service, which ends its run to be started again");
            svchost::notifyStopping();
        }
        svchost::runModalLoop([id] { return promptAnswered(id); });
        closePrompt(id);
        return IDOK;
    }
    const char* said = "OK";
    const int answer = choiceAnswer(style & MB_TYPEMASK, &said);
    std::fprintf(stderr, "clookout: \"%s\" answered with %s: %s\n", trimmed(title).c_str(), said,
                 oneLine(message).c_str());
    return answer;
}
