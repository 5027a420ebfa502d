#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla::platform {

class Log;

struct JournalLimits {
    // The live file is rotated before it would pass this size; one previous file is kept,
    // so a journal never holds more than about twice this on disk.
    std::uintmax_t max_file_bytes = 1 << 20;
    // Lines kept in memory while the disk refuses them (full disk); the oldest go first.
    std::size_t max_held_lines = 1000;
};

// Lines the collector has not accepted yet, oldest first.
struct JournalBatch {
    std::vector<std::string> lines; // each a JSON object, without its newline
    std::uint64_t last_seq = 0;
    std::uint64_t dropped = 0; // unsent events rotated away (or lost) before this batch
};

// One service's events as JSON Lines in a folder of the user's data:
//   <stem>.jsonl    the live file, one {"seq":N,"time":"<UTC>",...} object a line
//   <stem>.1.jsonl  the file before it
//   <stem>.sent     the seq of the last line the collector accepted
// Every line is handed to the operating system as soon as it is appended, so a crash of the
// game loses nothing; sequence numbers keep growing across launches.
class EventJournal {
public:
    EventJournal(std::filesystem::path folder, std::string stem, Log& log, JournalLimits limits = {});
    ~EventJournal();
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    const std::string& stem() const { return stem_; }
    std::filesystem::path live_file() const;
    std::filesystem::path previous_file() const;

    // Main thread. `members` is the text of the event's own JSON members, e.g.
    // "name":"Starts","value":1. A write that fails is logged once and the line is held
    // until the disk takes it again.
    void append(std::string_view members);

    // Main thread, when the game ends (the destructor does it too): lines still held in
    // memory get one more try at the disk; what the disk still refuses, and what was lost
    // while it refused, is reported in one log line. No more appends afterwards.
    void close();

    // Any thread: the seq of the last line on disk, and of the last one the collector took.
    std::uint64_t written_seq() const { return written_.load(); }
    std::uint64_t sent_seq() const { return sent_.load(); }

    // Sender thread: up to max_lines (and about max_bytes) unsent, well-formed lines.
    JournalBatch read_unsent(std::size_t max_lines, std::size_t max_bytes) const;

    // Sender thread: records that every line up to seq was accepted. False when the marker
    // could not be stored; the lines then count as sent until the next launch.
    bool mark_sent(std::uint64_t seq);

private:
    bool write_held();
    bool write_line(const std::string& line);
    bool open_live();
    bool rotate();
    void close_live();
    void note_failure();
    void note_recovery();
    std::filesystem::path marker_file() const;

    std::filesystem::path folder_;
    std::string stem_;
    Log& log_;
    JournalLimits limits_;

    // Guards the live file's descriptor and its rotation, so that a reader opening both
    // files sees them from one moment.
    mutable std::mutex file_mutex_;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::string error_;

    // Main thread only.
    std::deque<std::pair<std::uint64_t, std::string>> held_;
    std::uint64_t next_seq_ = 1;
    std::uint64_t lost_ = 0;
    bool failing_ = false;

    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> sent_{0};
};

} // namespace vorla::platform

// Reading the JSON Lines files of an event journal. Each line the journal writes begins
// with {"seq":N, so the sequence number is found without parsing the whole line.
namespace vorla::platform::journal_lines {

// A stream on the file when it is a plain file, else one that is not open.
std::ifstream open_regular(const std::filesystem::path& file);

// The rest of the stream, or "" when it is not open.
std::string read_text(std::ifstream& in);

// The whole file, or "" when it is missing, unreadable or not a plain file.
std::string read_text(const std::filesystem::path& file);

// The lines that end in '\n', without it. A last line still being written is left out.
std::vector<std::string_view> complete_lines(std::string_view text);

// N of a line beginning {"seq":N, or nothing.
std::optional<std::uint64_t> line_seq(std::string_view line);

// The highest sequence number in the text's lines, a torn last line included; 0 when
// there is none.
std::uint64_t last_seq(std::string_view text);

} // namespace vorla::platform::journal_lines
