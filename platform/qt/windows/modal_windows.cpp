// SPDX-License-Identifier: MIT
#include "platform/qt/windows/modal_windows.h"

#include "platform/qt/base/window_table.h"
#include "platform/qt/windows/window_manager.h"

#include <algorithm>
#include <vector>

namespace qthost {

namespace {

// Keeps the open modal windows in opening order and, in a second list, the owners they disabled.
// The two lists are independent: pushing a window does not disable its owner, and popping it does
// not enable the owner. enableOwner either enables the owner again or hands that duty to another
// window still open for it.
std::vector<HWND>& modalWindows()
{
    static std::vector<HWND> stack;
    return stack;
}

struct DisabledOwner {
    HWND modal;
    HWND owner;
    bool enableWhenClosed;
};

std::vector<DisabledOwner>& disabledOwners()
{
    static std::vector<DisabledOwner> owners;
    return owners;
}

}  // namespace

void pushModalWindow(HWND window)
{
    modalWindows().push_back(window);
}

void popModalWindow(HWND window)
{
    std::erase(modalWindows(), window);
}

HWND topModalWindow()
{
    return modalWindows().empty() ? 0 : modalWindows().back();
}

}  // namespace qthost

HWND GetLastActivePopup(HWND owner)
{
    using namespace qthost;
    const Window* root = rootWindowOf(owner);
    // From the newest back, so the topmost popup of the owner's root wins; without one the owner
    // itself is the answer.
    for (auto it = modalWindows().rbegin(); root && it != modalWindows().rend(); ++it) {
        const Window* popup = findWindow(*it);
        if (popup && popup->owner == root->handle)
            return *it;
    }
    return owner;
}

namespace qthost {

void disableOwner(HWND modal, HWND owner)
{
    if (!owner || !IsWindow(owner))
        return;
    // EnableWindow returns nonzero for a window that was disabled before, so FALSE means it was
    // enabled.
    const bool wasEnabled = EnableWindow(owner, FALSE) == FALSE;
    disabledOwners().push_back(DisabledOwner{modal, owner, wasEnabled});
}

void enableOwner(HWND modal)
{
    auto& owners = disabledOwners();
    auto it = std::find_if(owners.begin(), owners.end(), [modal](const DisabledOwner& d) { return d.modal == modal; });
    if (it == owners.end())
        return;
    // Copied, since the erase invalidates the iterator.
    const DisabledOwner closing = *it;
    owners.erase(it);
    if (!closing.enableWhenClosed)
        return;
    // With boxes A and B over one enabled owner, A holds true and B false. If A closes first, B
    // gets true and the owner stays disabled until B closes.
    for (DisabledOwner& later : owners) {
        if (later.owner == closing.owner) {
            later.enableWhenClosed = true;
            return;
        }
    }
    if (IsWindow(closing.owner)) {
        EnableWindow(closing.owner, TRUE);
        activateOwner(closing.owner);
    }
}

}  // namespace qthost
