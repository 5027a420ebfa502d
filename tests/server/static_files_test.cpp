// The web build served beside the API: types, precompressed siblings, revalidation, and
// paths that must not leave the folder.
#include "raw_connection.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>

namespace vorla::test {
using namespace vorla::server;
namespace {

// Inline code of each kind; a script with a source, and text inside a script that looks like
// a handler, allow nothing.
const std::string page = "<!doctype html><style>b{color:red}</style>"
                         "<canvas oncontextmenu=\"event.preventDefault()\"></canvas>"
                         "<script>console.log(1)</script><SCRIPT async src=\"vorla.js\"></SCRIPT>";

// Missing parent folders are made first, because opening an ofstream does not create them. The
// stream is a temporary, closed at the end of the statement, so the text is written out before the
// caller goes on. An existing file is truncated, which is how a later test replaces sw.js.
void write_file(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class WebFiles : public testing::Test {
protected:
    void SetUp() override {
        auto web = dir_ / "web";
        write_file(web / "index.html", "<!doctype html><title>Vorla</title>");
        write_file(web / "game.html", page);
        write_file(web / "vorla.js", "console.log(1)");
        // The length is given because the text begins with a NUL: built from the bare literal, the
        // string would be empty.
        write_file(web / "vorla.wasm", std::string("\0asm", 4));
        write_file(web / "vorla.data", "data");
        write_file(web / "vorla.webmanifest", "{}");
        write_file(web / "sw.js", "self.x=1");
        // The siblings hold plain text that differs from the originals, so a body shows which file
        // was sent.
        write_file(web / "vorla.wasm.br", "brotli bytes");
        write_file(web / "vorla.js.gz", "gzip bytes");
        write_file(web / ".hidden", "secret");
        write_file(dir_ / "outside.txt", "outside");
        // The link's own name lies inside the folder; only following it leads out, so a check of
        // the path's text alone would let it through.
        std::filesystem::create_symlink(dir_ / "outside.txt", web / "escape.txt");
        ServerOptions options;
        options.web = web;
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        port_ = server_->start("127.0.0.1", 0);
    }

    // Targets go out exactly as written, so escapes such as %2e or the malformed %zz reach the
    // server unchanged, and bodies come back as sent, still encoded. The result is false when no
    // response arrived, so it must hold one before it is dereferenced.
    httplib::Result get(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client c("127.0.0.1", port_);
        c.set_url_encode(false);
        c.set_decompress(false);
        return c.Get(target, headers);
    }

    // The folder and the log are declared before the server, so they are destroyed after it and
    // outlast its use of them.
    test::TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};

TEST_F(WebFiles, ServesEachFileWithItsTypeAndNoCache) {
    struct Case {
        const char* target;
        const char* type;
        const char* body;
    };
    for (const auto& c : {Case{"/", "text/html; charset=utf-8", "<!doctype html><title>Vorla</title>"},
                          Case{"/vorla.wasm", "application/wasm", nullptr},
                          Case{"/vorla.js", "text/javascript; charset=utf-8", "console.log(1)"},
                          Case{"/vorla.data", "application/octet-stream", "data"},
                          Case{"/vorla.webmanifest", "application/manifest+json", "{}"},
                          Case{"/sw.js", "text/javascript; charset=utf-8", "self.x=1"}}) {
        // Asking for identity keeps the .br and .gz siblings out of this test, so the plain files
        // are what is compared.
        auto r = get(c.target, {{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.target;
        EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache") << c.target;
        EXPECT_FALSE(r->has_header("Content-Encoding")) << c.target;
        // The wasm case has no body here, since comparing with a C string would stop at its
        // leading NUL; it is checked after the loop with its length given.
        if (c.body) {
            EXPECT_EQ(r->body, c.body) << c.target;
        }
    }
    EXPECT_EQ(get("/vorla.wasm")->body, std::string("\0asm", 4));
}

// A page's policy allows its own inline code by hash (the hashes are the base64 SHA-256 of
// each text, worked out apart from the server), and nothing else inline; every file carries
// the headers that keep it out of other sites' frames and windows.
TEST_F(WebFiles, APageAllowsItsOwnInlineCodeByHashAndEveryFileKeepsToItsOrigin) {
    auto policy = get("/game.html")->get_header_value("Content-Security-Policy");
    // A hash by itself covers script elements only; 'unsafe-hashes' extends it to event handler
    // attributes such as the canvas's oncontextmenu.
    const char* const scripts =
        "script-src 'self' 'wasm-unsafe-eval' 'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M=' 'unsafe-hashes' "
        "'sha256-cwPror8N/Ds4hiaerviPOQ1rJd1zjNrEPnNZvr5x7Z8=';";
    for (const char* part : {scripts, "style-src 'self' 'sha256-ypIZpeWh67Lh3q46jpjGW7VCAJpmEqcFe8Dl5B2rXQU=';",
                             "frame-ancestors 'none'", "connect-src 'self'", "object-src 'none'", "base-uri 'none'"})
        EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    // The three are the style's text, the inline script's text and the oncontextmenu handler. The
    // script with a src adds none, being covered by 'self'.
    std::size_t hashes = 0;
    for (auto at = policy.find("sha256-"); at != std::string::npos; at = policy.find("sha256-", at + 1)) ++hashes;
    EXPECT_EQ(hashes, 3u) << "nothing else allowed inline: " << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    for (const char* target : {"/", "/vorla.js", "/vorla.wasm", "/sw.js"}) {
        auto r = get(target);
        EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos)
            << target;
        EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer") << target;
        EXPECT_EQ(r->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << target;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << target;
    }
    EXPECT_EQ(get("/")->get_header_value("Content-Security-Policy").find("sha256"), std::string::npos)
        << "a page with no inline code allows none";
}

TEST_F(WebFiles, SendsAPrecompressedSiblingOnlyToAClientThatAcceptsIt) {
    // Only a .br sibling exists for the wasm, so br is the answer even though gzip is listed
    // first. The type must still be that of the file asked for, not of the sibling.
    auto br = get("/vorla.wasm", {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(br->body, "brotli bytes");
    EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(br->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(br->get_header_value("Vary"), "Accept-Encoding");
    auto gz = get("/vorla.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(gz->body, "gzip bytes");
    EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
    // A quality of 0 is a refusal in HTTP, so finding the word gzip in the header is not enough to
    // send the .gz.
    auto refused = get("/vorla.js", {{"Accept-Encoding", "gzip;q=0"}});
    EXPECT_EQ(refused->body, "console.log(1)");
    EXPECT_NE(br->get_header_value("ETag"), get("/vorla.wasm")->get_header_value("ETag"))
        << "each encoding is its own version";
}

TEST_F(WebFiles, AnUnchangedFileCostsA304AndAChangedOneIsSentAgain) {
    auto first = get("/sw.js");
    auto etag = first->get_header_value("ETag");
    // An empty tag would leave the If-None-Match requests below with nothing to compare.
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(get("/sw.js", {{"If-None-Match", etag}})->status, 304);
    // Each validator is sent without the other, so either must be enough for a 304.
    EXPECT_EQ(get("/sw.js", {{"If-Modified-Since", first->get_header_value("Last-Modified")}})->status, 304);
    // The new text is 29 bytes against the first one's 8, so the versions differ in size even if
    // both writes fall within one tick of the file clock.
    write_file(dir_ / "web" / "sw.js", "self.x=2; // the next version");
    auto next = get("/sw.js", {{"If-None-Match", etag}});
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(next->body, "self.x=2; // the next version");
}

TEST_F(WebFiles, PathsStayInsideTheFolder) {
    // Refused paths get the same 404 as the missing /nothing.js, so the status does not tell them
    // apart. The last target would tidy up to the existing index.html, yet it is refused too.
    for (const char* target :
         {"/../outside.txt", "/%2e%2e/outside.txt", "/.hidden", "/escape.txt", "/nothing.js", "/sub/../index.html"}) {
        auto r = get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
        // Several targets contain this word themselves, so the check also fails if the error body
        // repeats the path.
        EXPECT_EQ(r->body.find("outside"), std::string::npos) << target;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << target;
    }
    // An escaped slash and a malformed escape are rejected as bad requests, unlike the well-formed
    // paths above, which are merely not found.
    EXPECT_EQ(get("/..%2Foutside.txt")->status, 400);
    EXPECT_EQ(get("/a%zz")->status, 400);
    // A raw request, as a client library might tidy the path first.
    test::RawConnection raw(port_);
    // Connection: close asks the server to hang up after its reply, which gives receive_all an end
    // to read up to.
    raw.send("GET /../../outside.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    auto reply = raw.receive_all();
    EXPECT_EQ(reply.find("outside"), std::string::npos) << reply;
    EXPECT_NE(reply.find("404"), std::string::npos) << reply;
}

TEST_F(WebFiles, TheApiStillAnswersBesideTheFiles) {
    // The quotes are escaped by hand because get does no encoding. The database is new, so the
    // list is an empty object.
    auto list = get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->body, "{}");
    httplib::Client c("127.0.0.1", port_);
    // The file exists, so a wrong method is answered with 405 rather than 404.
    EXPECT_EQ(c.Post("/index.html", "x", "text/plain")->status, 405);
}

} // namespace
} // namespace vorla::test
