/*
 * Opens one IPv4 loopback socket per object, sends bytes exactly as given, and gathers what comes
 * back until a condition holds, the peer closes or a deadline passes. The gathered text then goes
 * to split_responses, which cuts it into whole responses by their Content-Length. Reading takes
 * bytes off the socket for good, and the check for a closed connection discards what it reads, so
 * a test collects its answers first and asks about closing afterwards.
 */
#pragma once
// A plain TCP connection for what an HTTP client library will not send: pipelined
// requests, trickled heads, floods.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorla::test {

class RawConnection {
public:
    // From `source`, an address of the loopback range (127.0.0.0/8), when given.
    explicit RawConnection(int port, const char* source = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (source) {
            // The port stays zero, so the system picks a free one at that address.
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
                throw std::runtime_error(std::string("cannot bind a test connection to ") + source);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect does not throw; it is kept for connected(), so a test can expect a
        // refusal.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor; a copy would close the same one twice.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    // False once the server has closed the connection.
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // The kernel may take only part of the bytes, so the loop resumes at sent.
            // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE
            // would end the test program.
            auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Everything that arrives until `done` holds for it, the server closes, or `timeout` passes.
    template <typename Done>
    std::string receive_until(Done done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::string text;
        // Fixed once, so bytes that trickle in do not extend the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition sees the whole text so far, and first of all an empty one, which it must
        // be able to handle.
        while (!done(text)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A timeout and a poll error both end the loop, and the caller gets what has arrived
            // by then.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[16384];
            auto n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    std::string receive_all(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        return receive_until([](const std::string&) { return false; }, timeout);
    }

    // Whether the server has closed the connection: waits up to `timeout` for its end.
    bool closed_by_server(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in slices of 50 ms, so the call can overrun its timeout by about that much.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            auto n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            // Zero is an orderly close; an error such as a reset counts as closed too, but having
            // nothing to read does not.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct RawResponse {
    int status = 0;
    std::string head, body;
};

// Splits a stream of responses with Content-Length into their statuses and bodies.
inline std::vector<RawResponse> split_responses(std::string text) {
    // An incomplete last response is left out, so an empty result can mean "not all here yet",
    // which callers use as their condition for reading on.
    std::vector<RawResponse> responses;
    while (true) {
        auto end = text.find("\r\n\r\n");
        // The prefix is nine characters long, so the status digits start at index 9.
        if (end == std::string::npos || text.substr(0, 9) != "HTTP/1.1 ") return responses;
        RawResponse r;
        r.head = text.substr(0, end);
        r.status = std::stoi(text.substr(9, 3));
        std::size_t length = 0;
        auto at = r.head.find("Content-Length: ");
        // Skips the 16 characters of the header's name, colon and space. Without the header,
        // matched in this exact spelling, the body counts as empty.
        if (at != std::string::npos) length = std::stoul(r.head.substr(at + 16));
        // With a head of 100 bytes and a length of 20, the response is whole at 124 bytes, the
        // blank line's four included.
        if (text.size() < end + 4 + length) return responses;
        r.body = text.substr(end + 4, length);
        text.erase(0, end + 4 + length);
        responses.push_back(std::move(r));
    }
}

} // namespace vorla::test
