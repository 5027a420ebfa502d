#include "platform/analytics/event_journal.h"

#include "support/kept_output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

namespace vorla::test {
using namespace vorla::platform;
namespace {

namespace fs = std::filesystem;
using test::read_json_lines;
using test::read_lines;

class AnalyticsJournal : public ::testing::Test {
protected:
    EventJournal open(JournalLimits limits = {}) { return EventJournal(folder.path(), "design", log, limits); }
    static void append_events(EventJournal& journal, int from, int to) {
        for (int i = from; i <= to; ++i) journal.append(fmt::format(R"("name":"e{}","value":{})", i, i));
    }
    std::vector<std::uint64_t> seqs_on_disk(const EventJournal& journal) const {
        std::vector<std::uint64_t> seqs;
        for (const auto& file : {journal.previous_file(), journal.live_file()}) {
            for (const auto& line : read_json_lines(file)) seqs.push_back(line["seq"]);
        }
        return seqs;
    }

    test::ScratchFolder folder;
    test::KeptLog log;
};

TEST_F(AnalyticsJournal, WritesOneStampedLinePerEventAndCountsOnAcrossLaunches) {
    {
        auto journal = open();
        append_events(journal, 1, 2);
        EXPECT_EQ(journal.written_seq(), 2u);
    }
    auto journal = open();
    EXPECT_EQ(journal.written_seq(), 2u);
    append_events(journal, 3, 3);

    const auto lines = read_json_lines(folder / "design.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["seq"], i + 1);
        EXPECT_TRUE(std::regex_match(lines[i]["time"].get<std::string>(), utc)) << lines[i]["time"];
        EXPECT_EQ(lines[i]["name"], fmt::format("e{}", i + 1));
        EXPECT_EQ(lines[i]["value"], i + 1);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AnalyticsJournal, RotationBoundsTheFilesAndKeepsTheNewestEvents) {
    JournalLimits limits;
    limits.max_file_bytes = 400;
    auto journal = open(limits);
    append_events(journal, 1, 60);

    EXPECT_LE(fs::file_size(journal.live_file()), limits.max_file_bytes);
    EXPECT_LE(fs::file_size(journal.previous_file()), limits.max_file_bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);

    const auto seqs = seqs_on_disk(journal);
    ASSERT_FALSE(seqs.empty());
    EXPECT_EQ(seqs.back(), 60u);
    for (std::size_t i = 1; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], seqs[i - 1] + 1);
}

TEST_F(AnalyticsJournal, FullDiskIsLoggedOnceAndHeldEventsAreWrittenLater) {
    fs::create_symlink("/dev/full", folder / "design.jsonl");
    auto journal = open();
    append_events(journal, 1, 3);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("cannot write"), std::string::npos) << log.lines[0];
    EXPECT_EQ(journal.written_seq(), 0u);

    fs::remove(folder / "design.jsonl");
    append_events(journal, 4, 4);
    EXPECT_EQ(seqs_on_disk(journal), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("(0 events lost"), std::string::npos) << log.lines[1];
}

TEST_F(AnalyticsJournal, EventsHeldAtExitAreWrittenIfTheDiskTakesThemOrReported) {
    {
        fs::create_symlink("/dev/full", folder / "design.jsonl");
        auto journal = open();
        append_events(journal, 1, 3);
        journal.close();
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_NE(log.lines[1].find("3 design events could not be written"), std::string::npos) << log.lines[1];
        EXPECT_NE(log.lines[1].find("lost at exit"), std::string::npos) << log.lines[1];
    }
    log.lines.clear();
    fs::remove(folder / "design.jsonl");
    fs::create_symlink("/dev/full", folder / "design.jsonl");
    auto journal = open();
    append_events(journal, 4, 5);
    fs::remove(folder / "design.jsonl"); // room again by the time the game ends
    journal.close();
    EXPECT_EQ(seqs_on_disk(journal), (std::vector<std::uint64_t>{1, 2})) << "the lost lines never took a place on disk";
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("written to"), std::string::npos) << log.lines[1];
}

TEST_F(AnalyticsJournal, EventsHeldPastTheBoundAreLostOldestFirst) {
    fs::create_symlink("/dev/full", folder / "design.jsonl");
    JournalLimits limits;
    limits.max_held_lines = 2;
    auto journal = open(limits);
    append_events(journal, 1, 5);

    fs::remove(folder / "design.jsonl");
    append_events(journal, 6, 6);
    EXPECT_EQ(seqs_on_disk(journal), (std::vector<std::uint64_t>{5, 6}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("(4 events lost"), std::string::npos) << log.lines[1];
}

TEST_F(AnalyticsJournal, ALineTornByACrashStaysApartAndIsNeverShipped) {
    {
        std::ofstream torn(folder / "design.jsonl");
        torn << R"({"seq":1,"time":"t","name":"a","value":1})"
                "\n"
                R"({"seq":2,"time":"t","na)";
    }
    auto journal = open();
    append_events(journal, 3, 3);

    const auto lines = read_lines(journal.live_file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["seq"], 3);

    const auto batch = journal.read_unsent(100, 1 << 20);
    ASSERT_EQ(batch.lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(batch.lines[0])["seq"], 1);
    EXPECT_EQ(nlohmann::json::parse(batch.lines[1])["seq"], 3);
}

TEST_F(AnalyticsJournal, UnsentLinesFollowTheMarkerAcrossLaunches) {
    {
        auto journal = open();
        append_events(journal, 1, 5);
        ASSERT_TRUE(journal.mark_sent(2));
    }
    auto journal = open();
    EXPECT_EQ(journal.sent_seq(), 2u);

    const auto first = journal.read_unsent(2, 1 << 20);
    ASSERT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(first.lines[0])["seq"], 3);
    EXPECT_EQ(first.last_seq, 4u);
    EXPECT_EQ(first.dropped, 0u);

    journal.mark_sent(first.last_seq);
    const auto rest = journal.read_unsent(100, 1 << 20);
    ASSERT_EQ(rest.lines.size(), 1u);
    EXPECT_EQ(rest.last_seq, 5u);
}

TEST_F(AnalyticsJournal, UnsentEventsRotatedAwayAreCountedAsDropped) {
    JournalLimits limits;
    limits.max_file_bytes = 400;
    auto journal = open(limits);
    append_events(journal, 1, 60);

    const auto batch = journal.read_unsent(1000, 1 << 20);
    const auto oldest_kept = seqs_on_disk(journal).front();
    EXPECT_GT(oldest_kept, 1u);
    EXPECT_EQ(batch.dropped, oldest_kept - 1);
    EXPECT_EQ(batch.last_seq, 60u);
}

TEST_F(AnalyticsJournal, NumbersNeverGoBackWhenTheFilesAreGone) {
    {
        auto journal = open();
        append_events(journal, 1, 3);
        journal.mark_sent(3);
    }
    fs::remove(folder / "design.jsonl");
    auto journal = open();
    append_events(journal, 1, 1);
    EXPECT_EQ(read_json_lines(journal.live_file()).at(0)["seq"], 4);
    EXPECT_EQ(journal.read_unsent(100, 1 << 20).lines.size(), 1u);
}

} // namespace
} // namespace vorla::test

namespace vorla::test {
using namespace vorla::platform::journal_lines;
namespace {

TEST(AnalyticsJournalLines, TheLastNumberIsFoundWhateverTheFileEndsWith) {
    const struct {
        const char* text;
        std::uint64_t seq;
    } cases[] = {
        {"", 0},
        {"\n", 0},
        {"\n\n\n", 0},
        {"{\"seq\":4,\"name\":\"a\"}\n", 4},
        {"{\"seq\":4,\"name\":\"a\"}\n\n", 4},
        {"{\"seq\":4,\"name\":\"a\"}\n{\"seq\":5,\"na", 5},
        {"{\"seq\":4,\"name\":\"a\"}\nnot a line\n{\"seq\":", 4},
        {"{\"seq\":12}\n", 0},
        {"{\"seq\":-3,\"name\":\"a\"}\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(last_seq(c.text), c.seq) << c.text;
}

} // namespace
} // namespace vorla::test
