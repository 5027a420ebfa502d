#pragma once
// A collector on loopback: a real cpp-httplib server that keeps every batch it is sent and
// answers with the status it is told.
#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorla::test {

class LoopbackCollector {
public:
    // `answer_after`: how long each post waits before it is answered (a slow collector);
    // the collector's end answers what still waits.
    explicit LoopbackCollector(int status = 200, std::chrono::milliseconds answer_after = {})
        : status_(status), answer_after_(answer_after) {
        server_.Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            ++received_;
            arrived_.notify_all();
            released_.wait_for(lock, answer_after_, [this] { return closing_; });
            auto batch = nlohmann::json::parse(request.body);
            if (status_ / 100 == 2) accepted_.push_back(std::move(batch));
            ++posts_;
            response.status = status_;
            arrived_.notify_all();
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is lost on a server that has not started listening yet.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackCollector() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url() const { return fmt::format("http://127.0.0.1:{}/collect", port_); }

    // The accepted events of one service, in the order they arrived.
    std::vector<nlohmann::json> events(const std::string& service) const {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> events;
        for (const auto& batch : accepted_) {
            if (batch["service"] != service) continue;
            for (const auto& event : batch["events"]) events.push_back(event);
        }
        return events;
    }

    // The install ids the accepted batches carried, each once.
    std::vector<std::string> installs() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        for (const auto& batch : accepted_) {
            const std::string id = batch.value("install", "");
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        return ids;
    }

    std::vector<std::uint64_t> seqs(const std::string& service) const {
        std::vector<std::uint64_t> seqs;
        for (const auto& event : events(service)) seqs.push_back(event["seq"]);
        return seqs;
    }

    // Waits until at least `count` events of the service were accepted.
    bool wait_for(const std::string& service, std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return accepted_count(service) >= count; });
    }

    // Waits until a post has arrived, answered or not.
    bool wait_for_arrival() {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return received_ > 0; });
    }
    std::size_t answered() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }

    // Waits until the server has answered at least `count` posts.
    bool wait_for_posts(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return posts_ >= count; });
    }

private:
    std::size_t accepted_count(const std::string& service) const {
        std::size_t count = 0;
        for (const auto& batch : accepted_) {
            if (batch["service"] == service) count += batch["events"].size();
        }
        return count;
    }

    int status_;
    std::chrono::milliseconds answer_after_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable released_;
    std::size_t received_ = 0;
    bool closing_ = false;
    std::vector<nlohmann::json> accepted_;
    std::size_t posts_ = 0;
};

} // namespace vorla::test
