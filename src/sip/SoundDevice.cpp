// SIP engine: the sound device: whether there is one, the silence played without it, and the device list.
#include "Engine.h"
#include "SoundDevice.h"
#include "Text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace zuvi::sip {

bool soundCardPresent()
{
    if (const char* force = std::getenv("ZUVI_SIP_FILE_AUDIO"); force && *force)
        return std::string(force) == "0";
    if (const char* ps = std::getenv("PULSE_SERVER"); ps && *ps)
        return true;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
        std::error_code ec;
        if (fs::exists(fs::path(rt) / "pulse" / "native", ec))
            return true;
    }
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line)) {
        size_t i = line.find_first_not_of(' ');
        if (i != std::string::npos && std::isdigit(static_cast<unsigned char>(line[i])))
            return true;
    }
    return false;
}

// Writes a 16-bit mono WAV of `seconds` of silence at 8 kHz.
bool writeSilenceWav(const fs::path& path, int seconds)
{
    const std::uint32_t rate = 8000, samples = rate * static_cast<std::uint32_t>(seconds);
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        f.put(char(v & 0xff)).put(char((v >> 8) & 0xff)).put(char((v >> 16) & 0xff)).put(char(v >> 24));
    };
    auto u16 = [&](std::uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); };
    f.write("RIFF", 4);
    u32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    std::string zeros(dataBytes, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    return static_cast<bool>(f);
}

bool usesFileAudio()
{
    return onEngine<bool>(false, [](Engine& e) { return e.core && e.fileAudio; });
}

Status enumAudioDevices(std::vector<AudioDevInfo>* devices)
{
    if (!devices)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        devices->clear();
        bctbx_list_t* list = linphone_core_get_extended_audio_devices(e.core);
        for (bctbx_list_t* it = list; it; it = bctbx_list_next(it)) {
            auto* d = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
            AudioDevInfo info;
            info.name = fromUtf8(str(linphone_audio_device_get_device_name(d)));
            info.driver = str(linphone_audio_device_get_driver_name(d));
            info.inputCount = linphone_audio_device_has_capability(d, LinphoneAudioDeviceCapabilityRecord) ? 1 : 0;
            info.outputCount = linphone_audio_device_has_capability(d, LinphoneAudioDeviceCapabilityPlay) ? 1 : 0;
            devices->push_back(info);
        }
        bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_audio_device_unref));
        return Success;
    });
}

} // namespace zuvi::sip
