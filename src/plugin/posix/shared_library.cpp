// shared_library.cpp -- libquorvel.so is the whole core, linked whole; this file only gives
// the target a source of its own. The operations are its only exported symbols.
