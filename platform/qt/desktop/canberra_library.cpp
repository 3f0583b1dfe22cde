// SPDX-License-Identifier: MIT
#include "platform/qt/desktop/canberra_library.h"

#include <dlfcn.h>

namespace qthost {

namespace {

// The library's run-time name (its soname).
constexpr const char* LIBRARY_NAME = "libcanberra.so.0";

// Call is deduced from the field passed in, so the symbol takes the type the header declares. Only
// the name string ties the two together: a name paired with the wrong field still compiles.
template <typename Call> bool find(void* handle, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(::dlsym(handle, name));
    return call != nullptr;
}

const CanberraLibrary* open()
{
    static CanberraLibrary calls;
    // Kept open for the life of the process, as a linked library would be.
    void* handle = ::dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    // The chain stops at the first name not found and leaves the later fields null, so a partly
    // filled table is never handed out.
    const bool complete = find(handle, "ca_context_create", calls.context_create) &&
                          find(handle, "ca_context_destroy", calls.context_destroy) &&
                          find(handle, "ca_context_change_props", calls.context_change_props) &&
                          find(handle, "ca_context_open", calls.context_open) &&
                          find(handle, "ca_context_play_full", calls.context_play_full) &&
                          find(handle, "ca_proplist_create", calls.proplist_create) &&
                          find(handle, "ca_proplist_destroy", calls.proplist_destroy) &&
                          find(handle, "ca_proplist_sets", calls.proplist_sets);
    return complete ? &calls : nullptr;
}

}  // namespace

const CanberraLibrary* canberraLibrary()
{
    // The first call's result is kept, nullptr included: a failed open is not tried again. Threads
    // that arrive during that first call wait for it to finish.
    static const CanberraLibrary* const library = open();
    return library;
}

}  // namespace qthost
