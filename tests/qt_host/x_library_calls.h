// SPDX-License-Identifier: MIT
#pragma once

// A round trip of the X library on the toolkit's X connection; false when
// the program is not on X.
bool callTheXLibrary();
