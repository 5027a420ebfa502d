#pragma once

namespace vorla::game {

class manager;
class uimanager;
class soundmanager;
class databasemanager;
class AnalyticsManager;
class AdManager;

// The controllers' single instances of one session. A second session on the same thread (a
// leaderboard game watched while the player's own session waits under it) puts its own in
// place while it runs and the first one's back after.
struct single_instances {
    manager* rules = nullptr;
    uimanager* screens = nullptr;
    soundmanager* sound = nullptr;
    databasemanager* database = nullptr;
    AnalyticsManager* analytics = nullptr;
    AdManager* adverts = nullptr;

    // Puts these in place; returns the ones that were.
    single_instances put() const;
};

// Puts a set in place for a scope and the earlier one back at its end.
class instances_in_place {
public:
    explicit instances_in_place(const single_instances& set) : before_(set.put()) {}
    ~instances_in_place() { before_.put(); }
    instances_in_place(const instances_in_place&) = delete;
    instances_in_place& operator=(const instances_in_place&) = delete;

private:
    single_instances before_;
};

} // namespace vorla::game
