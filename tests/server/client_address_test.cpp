// Who a request counts as: an IPv6 /64 is one client, and behind proxies the client is the
// entry the nearest trusted proxy wrote, however many lines the client sent of its own.
#include "server/client_address.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::server;
namespace {

// The key is the first four groups of an IPv6 address, so a change in the fourth group (2 to 3)
// makes another client. An IPv4 address written in IPv6 form gets its plain IPv4 key, and text
// that is no address is its own key.
TEST(ClientAddress, AnIpv6Slash64IsOneClient) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& [address, key] : cases) EXPECT_EQ(address_key(address), key) << address;
}

TEST(ClientAddress, TheForwardedClientIsTheEntryTheNearestProxyWrote) {
    struct Case {
        const char* what;
        HeaderList headers;
        std::size_t hops;
        std::string client;
    };
    const std::string peer = "10.0.0.1";
    // When the chosen entry is missing or no address, the answer is the peer, not another entry
    // further left, which the client could have written.
    const std::vector<Case> cases = {
        {"one line", {{"X-Forwarded-For", "198.51.100.4"}}, 1, "198.51.100.4"},
        {"the client's own line before the proxy's",
         {{"X-Forwarded-For", "1.2.3.4"}, {"x-forwarded-for", "198.51.100.4"}},
         1,
         "198.51.100.4"},
        {"a list on one line, spaces and all", {{"X-Forwarded-For", "1.2.3.4 ,  198.51.100.4"}}, 1, "198.51.100.4"},
        {"two hops",
         {{"X-Forwarded-For", "1.2.3.4, 198.51.100.4"}, {"X-Forwarded-For", "10.9.9.9"}},
         2,
         "198.51.100.4"},
        {"a list too short for the hops", {{"X-Forwarded-For", "198.51.100.4"}}, 2, peer},
        {"no header", {{"Host", "x"}}, 1, peer},
        {"an entry that is no address", {{"X-Forwarded-For", "1.2.3.4, unknown"}}, 1, peer},
        {"IPv6", {{"X-Forwarded-For", "2001:db8::5"}}, 1, "2001:db8::5"},
    };
    for (const auto& c : cases) EXPECT_EQ(forwarded_client(c.headers, c.hops, peer), c.client) << c.what;
}

} // namespace
} // namespace vorla::test
