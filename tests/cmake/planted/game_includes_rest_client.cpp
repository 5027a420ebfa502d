// A game source reaching for the REST client itself, not the client interface.
#include "platform/database/rest_client.h"
