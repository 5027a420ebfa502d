#pragma once
#include "game/context.h"

namespace vorla::game {

// The leaderboard client. Until the database is wired in, it records the calls.
class databasemanager : public GameComponent, public SingleInstance<databasemanager> {
public:
    explicit databasemanager(Context& context) : GameComponent(context) {}
    ~databasemanager() override { withdraw(this); }

    void savedata() { note("savedata"); }
    void getleaderboard() { note("getleaderboard"); }
    void getuserdata() { note("getuserdata"); }

protected:
    void on_create() override { publish_if_empty(this); }

private:
    void note(const char* call) { ctx.trace.record("database", {{"call", call}}); }
};

} // namespace vorla::game
