#pragma once
#include <cstddef>
#include <string>

namespace vorla::server {

// What the open-file limit leaves for connections once the soft limit is raised as far as
// the hard limit allows.
struct ConnectionFit {
    std::size_t connections = 0; // at most the number asked for
    std::string line;            // one line for the log that says what was done
};

// Each connection holds a socket, and while it sends a file one more descriptor
// (`per_connection` 2 with the web build); `reserve` is kept for the store, the listening
// socket and the rest of the process.
ConnectionFit fit_connections_to_file_limit(std::size_t wanted, std::size_t per_connection, std::size_t reserve = 64);

} // namespace vorla::server
