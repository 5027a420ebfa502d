#pragma once
#include "server/http_daemon.h"

#include <cstddef>
#include <string>
#include <string_view>

struct sockaddr;

namespace vorla::server {

// The key that limits count a client under: an IPv4 address as it is, an IPv6 address by its
// /64 (one subscriber's network, where each device may take as many addresses as it likes),
// and an IPv4-mapped IPv6 address as the IPv4 one. Text that is no address is its own key.
std::string address_key(std::string_view address);
std::string address_key(const sockaddr* address);

// The client behind `hops` proxies that each append the address they saw to X-Forwarded-For:
// the header's lines are one list (a client may send lines of its own before the proxies'),
// and the entry `hops` from its end is the one the nearest trusted proxy wrote. A list too
// short for that, or an entry that is no address, gives the peer: the proxy itself.
std::string forwarded_client(const HeaderList& headers, std::size_t hops, const std::string& peer);

} // namespace vorla::server
