#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
