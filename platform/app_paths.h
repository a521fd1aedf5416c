#pragma once
// Per-user folders for files the programs write on their own (serial I/O
// logs): the user's data location, or a private folder under the temp
// folder when that cannot be had.
#include <string>

namespace kv {

// "<data location>/<name>/", created with missing parents; empty on failure.
std::string userDataSubfolder(const std::string &name);

// Creates path/prefix<n>suffix for the first n from 0 that does not exist,
// exclusively and without following links. Returns the descriptor (-1 on
// failure) and the name in *created.
int createNumberedFile(const std::string &folder, const std::string &prefix,
                       const std::string &suffix, std::string *created);

} // namespace kv
