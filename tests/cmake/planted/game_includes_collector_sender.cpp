// A game source reaching for the analytics sender, not the services interface.
#include "platform/analytics/collector_sender.h"
