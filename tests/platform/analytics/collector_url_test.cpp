#include "platform/analytics/collector_sender.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::platform;
namespace {

TEST(AnalyticsCollectorUrl, SplitsAnAddressForTheClient) {
    const struct {
        const char* url;
        const char* origin;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:8080/collect", "http://127.0.0.1:8080", "/collect"},
        {"https://collector.example/v1/events?app=vorla", "https://collector.example", "/v1/events?app=vorla"},
        {"http://collector.example", "http://collector.example", "/"},
    };
    for (const auto& c : cases) {
        const auto url = parse_collector_url(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->origin, c.origin);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(AnalyticsCollectorUrl, RefusesWhatIsNotAPlainWebAddress) {
    for (const char* url : {"", "collector.example/collect", "ftp://collector.example/x", "http://", "http:///collect",
                            "http://:8080/collect", "http://user:secret@collector.example/collect",
                            "http://collector.example/a b", "http://collector.example/\n"}) {
        EXPECT_FALSE(parse_collector_url(url)) << url;
    }
}

} // namespace
} // namespace vorla::test
