// SIP engine: the scratch folder each engine keeps for what the library needs on disk.
#pragma once

#include <filesystem>

namespace zuvi::sip {

std::filesystem::path scratchBase();
// Locks a fresh file and only then names it "lock", so that no sweeper ever sees it unlocked.
int lockScratch(const std::filesystem::path& dir);
void sweepStaleScratch(const std::filesystem::path& base);

} // namespace zuvi::sip
