#pragma once
#include "server/http_daemon.h"

#include <filesystem>

namespace vorla::server {

// The web build's files beside the API, on one origin. Paths are checked before the disk is
// touched (no "..", no hidden names) and resolved inside the folder, so a symbolic link that
// leads out of it is not followed. A ".br" or ".gz" sibling is sent to a client that accepts
// it. Every file is "no-cache" with an ETag and Last-Modified, so a service worker sees a new
// version on its next visit and an unchanged one costs a 304.
class StaticFiles {
public:
    // Throws std::runtime_error when `folder` is not a folder.
    explicit StaticFiles(const std::filesystem::path& folder);

    // `path` is the decoded request path.
    HttpResponse serve(const HttpRequest& request, const std::string& path) const;

private:
    std::filesystem::path root_;
};

// The Content-Type of a file by its extension.
std::string mime_type_of(const std::filesystem::path& file);

} // namespace vorla::server
