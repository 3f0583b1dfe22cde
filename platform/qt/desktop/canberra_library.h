// SPDX-License-Identifier: MIT
// libcanberra, opened on the sound thread when the first sound is played: a
// program that never beeps maps neither it nor the codec libraries it brings.
#pragma once

#include <canberra.h>

namespace qthost {

struct CanberraLibrary {
    decltype(&::ca_context_create) context_create = nullptr;
    decltype(&::ca_context_destroy) context_destroy = nullptr;
    decltype(&::ca_context_change_props) context_change_props = nullptr;
    decltype(&::ca_context_open) context_open = nullptr;
    decltype(&::ca_context_play_full) context_play_full = nullptr;
    decltype(&::ca_proplist_create) proplist_create = nullptr;
    decltype(&::ca_proplist_destroy) proplist_destroy = nullptr;
    decltype(&::ca_proplist_sets) proplist_sets = nullptr;
};

// The library's calls, or nullptr when it cannot be opened (no sound is then
// played, as when the sound server is missing).  Opened once.
const CanberraLibrary* canberraLibrary();

}  // namespace qthost
