#pragma once
#include "backend/web/page/page_hidden.h"
#include "platform/core/settings_store.h"

#include <memory>

namespace vorla::web {

// The settings store of the page: the same SQLite store as the desktop's, in a persistent
// folder, copied to IndexedDB after every committed write and again when the page is hidden.
class SyncedSettingsStore final : public platform::SettingsStore {
public:
    explicit SyncedSettingsStore(std::unique_ptr<platform::SettingsStore> store);

    int get_int(std::string_view key) override { return store_->get_int(key); }
    std::string get_string(std::string_view key) override { return store_->get_string(key); }
    bool has_key(std::string_view key) override { return store_->has_key(key); }
    void set_int(std::string_view key, int value) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_all() override;

private:
    std::unique_ptr<platform::SettingsStore> store_;
    PageHiddenListener hidden_;
};

} // namespace vorla::web
