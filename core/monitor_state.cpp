// SPDX-License-Identifier: MIT
#include "core/monitor_state.h"

#include <cstring>

MonitorState monitorState;

bool readingHeard(const char* reading)
{
    return std::strcmp(reading, UNHEARD_READING) != 0;
}

void setEventText(const char* text)
{
    std::strncpy(monitorState.eventText, text, sizeof monitorState.eventText - 1);
    monitorState.eventText[sizeof monitorState.eventText - 1] = '\0';
}

int16_t decimalValue(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Counted in a wider type and held at the 16-bit bounds, so that a long
    // run of digits cannot overflow.
    int32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > INT16_MAX + 1)
            value = INT16_MAX + 1;
    }
    if (negative)
        return static_cast<int16_t>(-value);
    return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value);
}
