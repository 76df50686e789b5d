// SIP engine: the sound device: whether there is one, the silence played without it, and the device list.
#pragma once

#include <filesystem>

namespace zuvi::sip {

bool soundCardPresent();
// Writes a 16-bit mono WAV of `seconds` of silence at 8 kHz.
bool writeSilenceWav(const std::filesystem::path& path, int seconds);

} // namespace zuvi::sip
