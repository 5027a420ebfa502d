#pragma once
// A real database client with a note of every request it is given and every completion it
// hands back, in the order they happen on the main thread.
#include "platform/database/database_client.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorla::test {

class ObservedClient final : public platform::database::DatabaseClient {
public:
    // `settings` is the one `inner` was made with, so both speak for the same install.
    ObservedClient(std::unique_ptr<platform::database::DatabaseClient> inner, platform::SettingsStore& settings)
        : DatabaseClient(settings), inner_(std::move(inner)) {}

    void update(const std::string& path, platform::database::ChildValues values,
                platform::database::WriteCompletion done) override {
        notes.push_back("update " + path);
        updates.push_back(values);
        inner_->update(path, std::move(values), [this, done = std::move(done)](const auto& outcome) {
            notes.push_back(outcome.fault ? "update failed" : "update done");
            done(outcome);
        });
    }

    void read(const std::string& path, const std::optional<platform::database::ChildQuery>& query,
              platform::database::ReadCompletion done) override {
        const std::string what = query ? "list" : "record";
        notes.push_back(what + " " + path);
        inner_->read(path, query, [this, what, done = std::move(done)](const auto& outcome) {
            notes.push_back(what + (outcome.fault ? " failed" : " done"));
            done(outcome);
        });
    }

    void on_network_back(std::function<void()> handler) override {
        network_back_handler_ = handler;
        inner_->on_network_back(std::move(handler));
    }
    // What the page's online event does.
    void come_back_online() {
        if (network_back_handler_) network_back_handler_();
    }

    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& note : notes)
            if (note.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::vector<std::string> notes;
    std::vector<platform::database::ChildValues> updates; // what each update wrote

private:
    std::function<void()> network_back_handler_;
    std::unique_ptr<platform::database::DatabaseClient> inner_;
};

} // namespace vorla::test
