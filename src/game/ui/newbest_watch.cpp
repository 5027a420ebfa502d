/*
 * Keeps the stored best as of enabling and compares the live score with it; a tie is no new best.
 */
#include "game/ui/newbest_watch.h"

#include "game/rules/manager.h"

namespace vorla::game {

void newbest_watch::on_enable() {
    bestbefore_ = ctx.get_int("highestscore");
    started_ = true;
}

bool newbest_watch::newbest() const {
    const manager* rules = manager::ins();
    return started_ && rules && rules->score > bestbefore_;
}

} // namespace vorla::game
