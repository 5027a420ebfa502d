/*
 * Keeps numbered JSON lines in a live file and one previous file, with a marker file that
 * remembers the last number sent. append() gives an event its number, puts it in held_ and tries
 * to write everything held, so a failed write is retried by the next append() or by close(). A
 * reader takes batches with read_unsent() and confirms them with mark_sent(). file_mutex_ covers
 * the open descriptor and the swap of files, but not held_, lost_ or failing_, so append() and
 * close() belong on one thread.
 */
#include "platform/analytics/event_journal.h"

#include "platform/core/log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace vorla::platform {
namespace {

std::string utc_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto secs = floor<seconds>(now);
    const auto millis = duration_cast<milliseconds>(now - secs).count();
    const std::time_t t = system_clock::to_time_t(secs);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", utc, millis);
}

// One write may take only part of the text, so the loop goes on with the rest. A result of 0
// counts as failure, or the loop might never end.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::uint64_t read_marker(const std::filesystem::path& file) {
    // A marker that is missing or unreadable means "nothing sent": resending is harmless,
    // as the collector can tell repeats by their seq.
    const std::string text = journal_lines::read_text(file);
    // from_chars stops at the newline and leaves seq at 0 when it finds no number: a marker of 42
    // gives 42, an empty one 0.
    std::uint64_t seq = 0;
    std::from_chars(text.data(), text.data() + text.size(), seq);
    return seq;
}

} // namespace

EventJournal::EventJournal(std::filesystem::path folder, std::string stem, Log& log, JournalLimits limits)
    : folder_(std::move(folder)), stem_(std::move(stem)), log_(log), limits_(limits) {
    const std::uint64_t written = std::max(journal_lines::last_seq(journal_lines::read_text(live_file())),
                                           journal_lines::last_seq(journal_lines::read_text(previous_file())));
    written_ = written;
    sent_ = read_marker(marker_file());
    // The marker counts too: with the journal files gone and a marker of 57, numbering goes on at
    // 58. Starting again at 1 would make read_unsent take new events for sent ones.
    next_seq_ = std::max(written, sent_.load()) + 1;
}

EventJournal::~EventJournal() { close(); }

void EventJournal::close() {
    const bool written = held_.empty() || write_held();
    if (!written) {
        log_.write(fmt::format("Analytics: {} {} events could not be written to {} ({}) and are lost at exit{}",
                               held_.size(), stem_, live_file().string(), error_,
                               lost_ > 0 ? fmt::format("; {} more were dropped before", lost_) : std::string()));
    } else if (failing_) {
        log_.write(fmt::format("Analytics: the held {} events were written to {} at exit ({} events lost meanwhile)",
                               stem_, live_file().string(), lost_));
    }
    held_.clear();
    lost_ = 0;
    failing_ = false;
    std::lock_guard lock(file_mutex_);
    close_live();
}

std::filesystem::path EventJournal::live_file() const { return folder_ / (stem_ + ".jsonl"); }
std::filesystem::path EventJournal::previous_file() const { return folder_ / (stem_ + ".1.jsonl"); }
std::filesystem::path EventJournal::marker_file() const { return folder_ / (stem_ + ".sent"); }

void EventJournal::append(std::string_view members) {
    // The number is used up even if the line is later dropped, so a loss shows as a gap. members
    // must be the inside of a JSON object, not empty and without a raw newline, as one event is
    // one line.
    const std::uint64_t seq = next_seq_++;
    held_.emplace_back(seq, fmt::format("{{\"seq\":{},\"time\":\"{}\",{}}}\n", seq, utc_now(), members));
    // With room for three lines and 5, 6 and 7 held, event 8 pushes out 5.
    if (held_.size() > limits_.max_held_lines) {
        held_.pop_front();
        ++lost_;
    }
    if (write_held()) {
        note_recovery();
    } else {
        note_failure();
    }
}

bool EventJournal::write_held() {
    std::lock_guard lock(file_mutex_);
    while (!held_.empty()) {
        if (!write_line(held_.front().second)) return false;
        // written_ moves only after the line is in the file, and a line that fails stays at the
        // front, so events reach the file in number order.
        written_ = held_.front().first;
        held_.pop_front();
    }
    return true;
}

bool EventJournal::write_line(const std::string& line) {
    if (fd_ < 0 && !open_live()) return false;
    // At a limit of 100, a file of 90 bytes is rotated before a line of 20. An empty file takes
    // any line, as rotating would not make more room.
    if (size_ > 0 && size_ + line.size() > limits_.max_file_bytes && !rotate()) return false;
    if (!write_all(fd_, line)) {
        error_ = std::strerror(errno);
        // Take back a partly written line; a device that refuses (a full disk) leaves it to
        // open_live, which ends a torn line before writing after it.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) error_ += fmt::format(" ({})", std::strerror(errno));
        // Closing forgets size_, so it has to follow the truncation; the next attempt opens the
        // file afresh.
        close_live();
        return false;
    }
    size_ += line.size();
    return true;
}

bool EventJournal::open_live() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    fd_ = ::open(live_file().c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    size_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
    char last = '\n';
    if (size_ > 0 && ::pread(fd_, &last, 1, static_cast<off_t>(size_ - 1)) == 1 && last != '\n') {
        // The previous run stopped in the middle of a line: end it, so that it stays one
        // malformed line that readers skip rather than spoiling the next one.
        if (!write_all(fd_, "\n")) {
            error_ = std::strerror(errno);
            close_live();
            return false;
        }
        ++size_;
    }
    return true;
}

bool EventJournal::rotate() {
    // Closed first, because an open descriptor would follow the file to its new name. The rename
    // replaces the older previous file, so unsent events in it are gone.
    close_live();
    std::error_code ec;
    std::filesystem::rename(live_file(), previous_file(), ec);
    if (ec) {
        error_ = fmt::format("cannot rotate: {}", ec.message());
        return false;
    }
    return open_live();
}

void EventJournal::close_live() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

void EventJournal::note_failure() {
    if (failing_) return;
    failing_ = true;
    log_.write(fmt::format("Analytics: cannot write {}: {}; events are held in memory until it can be written",
                           live_file().string(), error_));
}

void EventJournal::note_recovery() {
    if (!failing_) return;
    failing_ = false;
    log_.write(fmt::format("Analytics: writing {} again ({} events lost meanwhile)", live_file().string(), lost_));
    lost_ = 0;
}

JournalBatch EventJournal::read_unsent(std::size_t max_lines, std::size_t max_bytes) const {
    std::ifstream previous;
    std::ifstream live;
    {
        // The lock covers only the two opens, so a rotation cannot slip between them; the reading
        // happens without it, as an open stream stays with its file through a rename.
        std::lock_guard lock(file_mutex_);
        previous = journal_lines::open_regular(previous_file());
        live = journal_lines::open_regular(live_file());
    }
    const std::string texts[] = {journal_lines::read_text(previous), journal_lines::read_text(live)};

    JournalBatch batch;
    const std::uint64_t sent = sent_.load();
    std::size_t bytes = 0;
    for (const auto& text : texts) {
        for (std::string_view line : journal_lines::complete_lines(text)) {
            const auto seq = journal_lines::line_seq(line);
            if (!seq || *seq <= sent || !nlohmann::json::accept(line)) continue;
            // Taken from the first line only: with 10 sent and 14 found, 11 to 13 are missing and
            // dropped is 3.
            if (batch.lines.empty()) batch.dropped = *seq - sent - 1;
            batch.lines.emplace_back(line);
            batch.last_seq = *seq;
            bytes += line.size();
            // Checked after adding, so one line longer than max_bytes still goes out; with a limit
            // of 100, two lines of 60 bytes make one batch.
            if (batch.lines.size() >= max_lines || bytes >= max_bytes) return batch;
        }
    }
    return batch;
}

bool EventJournal::mark_sent(std::uint64_t seq) {
    // Set before the file is written: if that fails, this run still does not send the batch again,
    // though a later start may.
    sent_ = seq;
    const auto temporary = folder_ / (stem_ + ".sent.tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << seq << '\n';
        out.close();
        if (!out) return false;
    }
    // Replacing by rename: the marker is either the old number or the new one, never torn.
    std::error_code ec;
    std::filesystem::rename(temporary, marker_file(), ec);
    return !ec;
}

} // namespace vorla::platform

namespace vorla::platform::journal_lines {

std::ifstream open_regular(const std::filesystem::path& file) {
    // Anything but a plain file (a device such as /dev/full, a pipe) could be read forever.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return std::ifstream(file, std::ios::binary);
}

std::string read_text(std::ifstream& in) {
    if (!in.is_open()) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& file) {
    auto in = open_regular(file);
    return read_text(in);
}

// The views point into text, which must outlive them. What follows the last newline is left out,
// as it may still be in the middle of being written.
std::vector<std::string_view> complete_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::uint64_t> line_seq(std::string_view line) {
    constexpr std::string_view prefix = R"({"seq":)";
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    std::uint64_t seq = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), seq);
    // The comma proves the number is whole: a line torn after 12 might have been 123.
    if (error != std::errc{} || end == line.data() + line.size() || *end != ',') return std::nullopt;
    return seq;
}

std::uint64_t last_seq(std::string_view text) {
    // Lines are written in order, so the last line with a number holds the highest one. A
    // line torn by a crash still took its number: it is looked at first, so none is reused.
    const std::size_t last_newline = text.rfind('\n');
    const auto torn = text.substr(last_newline == std::string_view::npos ? 0 : last_newline + 1);
    if (auto seq = line_seq(torn)) return *seq;
    const auto lines = complete_lines(text);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (auto seq = line_seq(*it)) return *seq;
    }
    return 0;
}

} // namespace vorla::platform::journal_lines
