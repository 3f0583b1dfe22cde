// SPDX-License-Identifier: MIT
#include "history/quantities.h"

namespace history {

// Looks up a quantity's name or meaning, giving an empty string, not null, for unknown numbers.
const char* quantityName(int q)
{
    const UnitHistory* info = quantityInfo(q);
    return info ? info->name : "";
}

const char* quantityMeaning(int q)
{
    const UnitHistory* info = quantityInfo(q);
    return info ? info->meaning : "";
}

}  // namespace history
