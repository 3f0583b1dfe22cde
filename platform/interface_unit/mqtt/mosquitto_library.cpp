// SPDX-License-Identifier: MIT
#include "platform/interface_unit/mqtt/mosquitto_library.h"

#include <dlfcn.h>

namespace {

// The library's run-time name (its soname), which the development package's
// link name only points to.
constexpr const char* LIBRARY_NAME = "libmosquitto.so.1";

struct Opened {
    MosquittoLibrary calls;
    bool usable = false;
    std::string reason;
};

Opened open()
{
    Opened opened;
    void* handle = ::dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        opened.reason = error ? error : LIBRARY_NAME;
        return opened;
    }
    bool complete = true;
#define LOOKOUT_MOSQUITTO_CALL(name)                                                                                   \
    opened.calls.mosquitto_##name =                                                                                    \
        reinterpret_cast<decltype(opened.calls.mosquitto_##name)>(::dlsym(handle, "mosquitto_" #name));                \
    if (!opened.calls.mosquitto_##name) {                                                                              \
        complete = false;                                                                                              \
        opened.reason = std::string(LIBRARY_NAME) + " has no mosquitto_" #name;                                        \
    }
#include "platform/interface_unit/mqtt/mosquitto_calls.inc"
#undef LOOKOUT_MOSQUITTO_CALL
    // The handle stays open for the life of the process: handles made from
    // it may outlive any one client.
    if (!complete)
        return opened;
    opened.calls.mosquitto_lib_init();
    opened.usable = true;
    return opened;
}

}  // namespace

const MosquittoLibrary* mosquittoLibrary(std::string* reason)
{
    static const Opened opened = open();
    if (!opened.usable && reason)
        *reason = opened.reason;
    return opened.usable ? &opened.calls : nullptr;
}
