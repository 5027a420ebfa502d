/*
 * Builds the security headers for web files. The policy is computed from the page's text: inline
 * scripts, styles and event handlers are pulled out, each is hashed, and the hashes join the
 * source lists of a fixed policy string. Scripts and styles are extracted before handlers, because
 * extraction also blanks them in the working copy that the handler search reads. Nothing is kept
 * between calls.
 */
#include "server/page_policy.h"

#include "leaderboard_store/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <vector>

namespace vorla::server {
namespace {

std::string hash_source(std::string_view text) {
    auto digest = leaderboard_store::sha256(text);
    // A SHA-256 digest is 32 bytes, so this reserves 4 * 11 + 1 = 45: 44 characters and the NUL
    // that EVP_EncodeBlock appends. Its return value leaves out the NUL, which the resize then
    // drops.
    std::string base64(4 * ((digest.size() + 2) / 3) + 1, '\0');
    auto size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest.data(),
                                static_cast<int>(digest.size()));
    base64.resize(static_cast<std::size_t>(size));
    return "'sha256-" + base64 + "'";
}

struct Inline {
    std::vector<std::string> scripts, styles, handlers;
};

// The text of each inline <tag>...</tag> (a script with a src has none), and the page with
// those texts blanked, so that what looks like an attribute inside a script is not read as one.
std::vector<std::string> inline_texts(std::string& html, const std::string& lower, const std::string& tag) {
    std::vector<std::string> texts;
    const std::string open = "<" + tag, close = "</" + tag;
    // Tags are found in `lower` but texts are cut from `html`, since a hash must cover the exact
    // bytes. Lowercasing goes byte by byte, so one offset fits both.
    for (auto at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
        auto next = lower[at + open.size()];
        // Skips longer tag names that merely begin the same way, such as `<scripts>`.
        if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;
        auto head_end = lower.find('>', at);
        auto end = head_end == std::string::npos ? std::string::npos : lower.find(close, head_end);
        if (end == std::string::npos) break;
        auto head = std::string_view(lower).substr(at, head_end - at);
        if (head.find(" src") == std::string_view::npos) texts.push_back(html.substr(head_end + 1, end - head_end - 1));
        // Overwritten, not erased: a change of length would put `html` out of step with the
        // offsets found in `lower`.
        std::fill(html.begin() + static_cast<std::ptrdiff_t>(head_end) + 1,
                  html.begin() + static_cast<std::ptrdiff_t>(end), ' ');
        at = end;
    }
    return texts;
}

Inline inline_sources(std::string_view page) {
    std::string html(page), lower(page);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    Inline found;
    found.scripts = inline_texts(html, lower, "script");
    found.styles = inline_texts(html, lower, "style");
    static const std::regex handler(R"re(\s[oO][nN][a-zA-Z]+\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
    for (std::sregex_iterator it(html.begin(), html.end(), handler), end; it != end; ++it)
        found.handlers.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return found;
}

std::string with_hashes(std::string sources, const std::vector<std::string>& texts) {
    for (const auto& text : texts) sources += " " + hash_source(text);
    return sources;
}

} // namespace

HeaderList page_headers() {
    return {{"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Cross-Origin-Opener-Policy", "same-origin"}};
}

std::string content_security_policy(std::string_view html) {
    auto found = inline_sources(html);
    auto scripts = with_hashes("'self' 'wasm-unsafe-eval'", found.scripts);
    // Browsers match hashes against event handlers only under 'unsafe-hashes', so it is added just
    // for pages that have some.
    if (!found.handlers.empty()) scripts = with_hashes(scripts + " 'unsafe-hashes'", found.handlers);
    return "default-src 'self'; script-src " + scripts + "; style-src " + with_hashes("'self'", found.styles) +
           "; img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self'; "
           "manifest-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

} // namespace vorla::server
