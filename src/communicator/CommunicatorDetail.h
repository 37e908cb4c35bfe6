#pragma once

// What the communicator's files share: a connection, a copied stream, and the helpers for the log and
// for the server's requests.

#include "communicator/Communicator.h"

#include <cstdio>

struct Communicator::Client {
    int socket = -1;
    /// As the kernel reports it, not as the peer says.
    int process = 0;
    pa_io_event* event = nullptr;
    std::string pending;
};

/// One captured stream: the monitor of an application's stream, copied into the capture sink.
struct Communicator::Capture {
    pa_stream* monitor = nullptr;
    pa_stream* copy = nullptr;

    ~Capture()
    {
        for (auto* stream : {monitor, copy}) {
            if (!stream)
                continue;
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }
};

inline void logLine(const std::string& text)
{
    std::fprintf(stderr, "KorvaneCommunicator: %s\n", text.c_str());
}

inline void forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}
