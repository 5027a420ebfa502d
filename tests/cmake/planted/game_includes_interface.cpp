// A game source using the database interface and the engine: what the game may include.
#include "engine/game_object.h"
#include "platform/database/database_client.h"
