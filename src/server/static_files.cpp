/*
 * Answers GET and HEAD requests from a folder on disk. The request path is first checked as text,
 * then resolved through links and confined to the root, and only then is a precompressed sibling
 * looked for. The chosen file is opened once, and its size, date and ETag come from that
 * descriptor, which a full reply carries on as its body. Only HTML pages are read into memory
 * here, to build their policy.
 */
#include "server/static_files.h"
#include "server/page_policy.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

namespace vorla::server {
namespace {

namespace fs = std::filesystem;

HttpResponse text_reply(int status, std::string text) {
    return {status, std::move(text), {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}}};
}

// The path below the folder, or nothing when a segment is empty, "." or "..", or hidden.
std::optional<fs::path> relative_path(const std::string& path) {
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html", while "/a//b" is refused
    // for its empty segment. Refusing a leading dot covers ".", ".." and hidden names in one test.
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::string rest = path.substr(1);
    if (rest.empty() || rest.back() == '/') rest += "index.html";
    fs::path relative;
    std::size_t start = 0;
    while (start <= rest.size()) {
        auto slash = rest.find('/', start);
        auto segment = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment.front() == '.' || segment.find('\\') != std::string::npos) return std::nullopt;
        relative /= segment;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return relative;
}

// The file itself when it resolves inside `root`, through any links.
std::optional<fs::path> inside(const fs::path& root, const fs::path& file) {
    std::error_code error;
    auto real = fs::canonical(file, error);
    if (error || !fs::is_regular_file(real, error)) return std::nullopt;
    // Compares whole path components, so a root of /srv/web does not match /srv/web-old/x as a
    // string prefix would. `root` must already be canonical, which the constructor sees to.
    auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (end != root.end()) return std::nullopt;
    return real;
}

// The first item naming `coding` decides. With "gzip;q=0, br", gzip is refused and br accepted. A
// "*" item is not taken as a match, which at worst means the uncompressed file is sent.
bool accepts(std::string_view accept_encoding, std::string_view coding) {
    std::size_t start = 0;
    while (start < accept_encoding.size()) {
        auto comma = accept_encoding.find(',', start);
        auto item =
            accept_encoding.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Moved on before the name is tested, or the `continue` below would look at the same item
        // forever.
        start = comma == std::string_view::npos ? accept_encoding.size() : comma + 1;
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        auto semicolon = item.find(';');
        auto name = item.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name != coding) continue;
        // "q=0" refuses the coding outright.
        auto q = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
        // "q=0.5" contains "q=0" as well, so the second search is what lets small weights through.
        return q.find("q=0") == std::string_view::npos || q.find("q=0.") != std::string_view::npos;
    }
    return false;
}

std::string http_date(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[64];
    // %a and %b follow the process's LC_TIME locale; HTTP dates need the English names that the
    // "C" locale gives.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

struct Variant {
    fs::path file;
    std::string coding; // "" for the file itself
};

// Brotli is tried before gzip whatever weights the client gives them. For app.js the siblings are
// app.js.br and app.js.gz, and each passes through inside() too, so a link that leads out of the
// root is passed over.
Variant pick_variant(const fs::path& root, const fs::path& file, std::string_view accept_encoding) {
    for (const char* coding : {"br", "gzip"}) {
        if (!accepts(accept_encoding, coding)) continue;
        auto sibling = file;
        sibling += std::string(".") + (std::string_view(coding) == "br" ? "br" : "gz");
        if (auto real = inside(root, sibling)) return {*real, coding};
    }
    return {file, ""};
}

} // namespace

std::string mime_type_of(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".wav", "audio/wav"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
    };
    // The match is case-sensitive: ".HTML" falls to application/octet-stream, and with nosniff a
    // browser will not guess better.
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFiles::StaticFiles(const fs::path& folder) {
    std::error_code error;
    // Stored resolved because inside() compares it with resolved file paths; a root still holding
    // a link would match none of them.
    root_ = fs::canonical(folder, error);
    if (error || !fs::is_directory(root_))
        throw std::runtime_error(fmt::format("--web {}: not a folder", folder.string()));
}

HttpResponse StaticFiles::serve(const HttpRequest& request, const std::string& path) const {
    if (request.method != "GET" && request.method != "HEAD") {
        auto reply = text_reply(405, "only GET and HEAD are allowed here\n");
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    auto relative = relative_path(path);
    auto file = relative ? inside(root_, root_ / *relative) : std::nullopt;
    if (!file) return text_reply(404, "not found\n");
    auto variant = pick_variant(root_, *file, request.header("Accept-Encoding"));
    int fd = ::open(variant.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // fstat on the open descriptor, not the path, so size and date describe the very file being
    // sent even if another is renamed over it meanwhile.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        return text_reply(404, "not found\n");
    }
    // Size and modification time in nanoseconds, both in hex, plus the coding: a 255-byte gzip
    // sibling gives "ff-...-gzip". The suffix keeps the tags of the variants apart.
    auto etag = fmt::format("\"{:x}-{:x}{}\"", info.st_size,
                            static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull + info.st_mtim.tv_nsec,
                            variant.coding.empty() ? "" : "-" + variant.coding);
    // Taken from the original file, not the variant: app.js.br is still JavaScript, and
    // Content-Encoding tells the rest.
    auto type = mime_type_of(*file);
    // "no-cache" lets a browser keep its copy but makes it ask again each time, which the ETag
    // answers cheaply. Vary stops a shared cache from handing a compressed body to a client that
    // did not accept it.
    HeaderList headers{{"Content-Type", type},
                       {"Cache-Control", "no-cache"},
                       {"ETag", etag},
                       {"Last-Modified", http_date(info.st_mtim.tv_sec)},
                       {"Vary", "Accept-Encoding"}};
    for (auto& header : page_headers()) headers.push_back(std::move(header));
    // A page's policy names its own inline code by hash, so it is read from the page itself
    // (a few KiB, and pages are asked for once a visit).
    std::string page;
    if (type.rfind("text/html", 0) == 0) {
        // Reads the uncompressed page even when a variant is sent, as browsers hash the decoded
        // text. A compressed sibling must therefore hold the same page, or its inline code is
        // blocked.
        std::ifstream in(*file, std::ios::binary);
        page.assign(std::istreambuf_iterator<char>(in), {});
    }
    headers.emplace_back("Content-Security-Policy", content_security_policy(page));
    if (!variant.coding.empty()) headers.emplace_back("Content-Encoding", variant.coding);
    // If-None-Match wins when both headers are present. The search finds the tag within a list or
    // behind a W/ prefix, and its quotes prevent partial matches. If-Modified-Since must equal the
    // date sent before, character for character.
    auto if_none_match = request.header("If-None-Match");
    bool unchanged = !if_none_match.empty() ? if_none_match.find(etag) != std::string_view::npos
                                            : request.header("If-Modified-Since") == http_date(info.st_mtim.tv_sec);
    if (unchanged) {
        ::close(fd);
        return {304, {}, std::move(headers)};
    }
    // The descriptor leaves here open, for whoever sends the reply to close. HEAD gets this same
    // reply, so omitting the body is the sender's task.
    return {200, {}, std::move(headers), fd, static_cast<std::uint64_t>(info.st_size)};
}

} // namespace vorla::server
