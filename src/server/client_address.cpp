/*
 * Turns client addresses, given as text or as a socket's sockaddr, into keys, and picks a client
 * out of the forwarding headers. Both address_key overloads end in the same two helpers, so an
 * address gives the same key by either route. forwarded_client returns the entry as it was
 * written, not as a key.
 */
#include "server/client_address.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace vorla::server {
namespace {

std::string v4_text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string v6_key(const in6_addr& address) {
    // This test must come first: mapped addresses all start with the same 8 zero bytes, so the /64
    // cut would put every IPv4 client under one key.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        std::memcpy(&v4, address.s6_addr + 12, 4);
        return v4_text(v4);
    }
    in6_addr network{};
    std::memcpy(network.s6_addr, address.s6_addr, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &network, text, sizeof text);
    return std::string(text) + "/64";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_address(const std::string& text) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

} // namespace

std::string address_key(std::string_view address) {
    std::string text(address);
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return v4_text(v4);
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return v6_key(v6);
    // A finished "/64" key does not parse either, so keying it again changes nothing.
    return text;
}

std::string address_key(const sockaddr* address) {
    if (address && address->sa_family == AF_INET)
        return v4_text(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address && address->sa_family == AF_INET6)
        return v6_key(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return {};
}

std::string forwarded_client(const HeaderList& headers, std::size_t hops, const std::string& peer) {
    std::vector<std::string_view> entries;
    for (const auto& [name, value] : headers) {
        if (strcasecmp(name.c_str(), "X-Forwarded-For") != 0) continue;
        std::string_view rest = value;
        while (true) {
            auto comma = rest.find(',');
            // An empty entry still counts towards hops.
            entries.push_back(trimmed(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    // With 3 entries and 2 hops the index below is 1; without these checks it would wrap or run
    // past the end.
    if (hops == 0 || entries.size() < hops) return peer;
    std::string client(entries[entries.size() - hops]);
    return is_address(client) ? client : peer;
}

} // namespace vorla::server
