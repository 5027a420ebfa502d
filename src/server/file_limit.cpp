#include "server/file_limit.h"

#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorla::server {

ConnectionFit fit_connections_to_file_limit(std::size_t wanted, std::size_t per_connection, std::size_t reserve) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return {wanted, fmt::format("open files: the limit cannot be read ({}); serving up to {} connections",
                                    std::strerror(errno), wanted)};
    auto before = limit.rlim_cur;
    if (limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
    }
    auto files = limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
    auto fit = files > reserve ? (files - reserve) / std::max<std::size_t>(per_connection, 1) : 0;
    fit = std::max<std::size_t>(std::min(fit, wanted), 1);
    auto raised = limit.rlim_cur != before ? fmt::format(" (raised from {})", before) : std::string();
    if (fit < wanted)
        return {fit, fmt::format("open files: limit {}{}, hard limit {}; serving at most {} connections, not the {} "
                                 "asked for: raise the hard limit (ulimit -Hn, LimitNOFILE=) for more",
                                 limit.rlim_cur, raised, limit.rlim_max, fit, wanted)};
    return {fit, fmt::format("open files: limit {}{}; {} connections fit", limit.rlim_cur, raised, wanted)};
}

} // namespace vorla::server
