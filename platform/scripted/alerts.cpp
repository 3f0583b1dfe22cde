// SPDX-License-Identifier: MIT
// Desktop notifications and the description for assistive technology, kept
// apart from the book of calls: they sit beside the drawing and the log and
// must not change the order of what tests compare there.
#include "platform/alerts.h"
#include "platform/accessibility.h"
#include "platform/scripted/recorder.h"

#include <map>

namespace scripted {

namespace {

struct Senses {
    std::vector<AlertCall> alerts;
    std::map<std::pair<HWND, int>, AccessibleItem> items;
};

Senses& senses()
{
    static Senses instance;
    return instance;
}

}  // namespace

const std::vector<AlertCall>& alertCalls()
{
    return senses().alerts;
}

const AccessibleItem* accessibleItem(HWND window, int id)
{
    const auto it = senses().items.find({window, id});
    return it == senses().items.end() ? nullptr : &it->second;
}

std::vector<AccessibleItem> accessibleItems(HWND window)
{
    std::vector<AccessibleItem> items;
    for (const auto& [key, item] : senses().items)
        if (key.first == window)
            items.push_back(item);
    return items;
}

void forgetSenses()
{
    senses() = Senses{};
}

}  // namespace scripted

using namespace scripted;

void RaiseAlert(int alertId, LPCSTR text)
{
    senses().alerts.push_back(AlertCall{true, alertId, text ? text : ""});
}

void ClearAlert(int alertId)
{
    senses().alerts.push_back(AlertCall{false, alertId, ""});
}

void SetAccessibleItem(HWND window, int id, LPCSTR name, LPCSTR text, const RECT* rect, UINT flags)
{
    AccessibleItem& item = senses().items[{window, id}];
    item.id = id;
    item.name = name ? name : "";
    item.text = text ? text : "";
    item.rect = rect ? *rect : RECT{0, 0, 0, 0};
    item.flags = flags;
    ++item.updates;
}
