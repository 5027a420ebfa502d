/*
 * Each write goes to the wrapped store first and persist() follows, because a copy started before
 * the write would miss it.
 */
#include "backend/web/browser/synced_settings_store.h"

#include "backend/web/browser/persistent_folder.h"

namespace vorla::web {

// The callback captures nothing, so it relies on no member of this object.
SyncedSettingsStore::SyncedSettingsStore(std::unique_ptr<platform::SettingsStore> store)
    : store_(std::move(store)), hidden_([] { PersistentFolder::persist(); }) {}

void SyncedSettingsStore::set_int(std::string_view key, int value) {
    store_->set_int(key, value);
    PersistentFolder::persist();
}

void SyncedSettingsStore::set_string(std::string_view key, std::string_view value) {
    store_->set_string(key, value);
    PersistentFolder::persist();
}

void SyncedSettingsStore::delete_all() {
    store_->delete_all();
    PersistentFolder::persist();
}

} // namespace vorla::web
