// SPDX-License-Identifier: MIT
// Copying a picked text into a two-digit set point.
#pragma once

// The set point holds two characters and its terminator; a longer text is cut
// so that it can never run past the field.
inline void copyDigitText(char (&setPoint)[3], const char* text)
{
    int i = 0;
    for (; i < 2 && text[i] != '\0'; ++i)
        setPoint[i] = text[i];
    setPoint[i] = '\0';
}
