// A game source reaching for SQLite, which only the platform's store may use.
#include <sqlite3.h>
