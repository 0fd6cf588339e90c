// libmicrohttpd, opened when the service first starts: the other commands of the data tool
// never pay for its start and GnuTLS's (runtime/core/shared_library.h).
#pragma once

#include <microhttpd.h>

namespace service {

// clang-format off
#define GR_MHD_FUNCTIONS(X) \
    X(MHD_start_daemon) \
    X(MHD_stop_daemon) \
    X(MHD_quiesce_daemon) \
    X(MHD_run) \
    X(MHD_get_timeout) \
    X(MHD_get_daemon_info) \
    X(MHD_get_connection_info) \
    X(MHD_lookup_connection_value) \
    X(MHD_create_response_from_buffer) \
    X(MHD_add_response_header) \
    X(MHD_queue_response) \
    X(MHD_destroy_response)
// clang-format on

// The functions the service calls, each by its own name.
struct MhdFunctions {
#define GR_MHD_POINTER(f) decltype(&::f) f = nullptr;
    GR_MHD_FUNCTIONS(GR_MHD_POINTER)
#undef GR_MHD_POINTER
};

// The library's functions, looked up on the first call (thread-safe); a library missing or
// lacking one ends the program with the loader's message and exit status 1.
const MhdFunctions& mhd();

}  // namespace service
