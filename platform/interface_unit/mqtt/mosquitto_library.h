// SPDX-License-Identifier: MIT
// libmosquitto, opened when the first MQTT client is made: a program with no
// interface unit configured maps neither it nor the TLS libraries it brings.
#pragma once

#include <mosquitto.h>

#include <string>

struct MosquittoLibrary {
#define LOOKOUT_MOSQUITTO_CALL(name) decltype(&::mosquitto_##name) mosquitto_##name = nullptr;
#include "platform/interface_unit/mqtt/mosquitto_calls.inc"
#undef LOOKOUT_MOSQUITTO_CALL
};

// The library's calls, or nullptr when it cannot be opened (why in *reason).
// Opened and initialised once; later calls return the same table.
const MosquittoLibrary* mosquittoLibrary(std::string* reason = nullptr);
