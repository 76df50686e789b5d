// SIP engine: the audio codecs, their names and their order.
#include "Engine.h"
#include "Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zuvi::sip {
namespace {

// Codec id of a payload type as the engine names it: mime/rate/channels, with G.722 at its
// real sampling rate.
std::string codecIdOf(LinphonePayloadType* pt)
{
    std::string mime = str(linphone_payload_type_get_mime_type(pt));
    int rate = linphone_payload_type_get_clock_rate(pt);
    int ch = linphone_payload_type_get_channels(pt);
    if (iequalsPrefix(mime, "G722") && mime.size() == 4)
        rate = 16000;
    return mime + "/" + std::to_string(rate) + "/" + std::to_string(ch > 0 ? ch : 1);
}

// Default ranking: the three speex codecs, then opus, then GSM, PCMU, PCMA and G.722; every
// other codec of the build is disabled.
int defaultPriority(const std::string& id)
{
    static const std::array<std::pair<const char*, int>, 8> table{{
        {"speex/16000/", 130},
        {"speex/8000/", 129},
        {"speex/32000/", 128},
        {"opus/48000/", 128},
        {"GSM/8000/", 128},
        {"PCMU/8000/", 128},
        {"PCMA/8000/", 128},
        {"G722/16000/", 128},
    }};
    for (auto& [prefix, prio] : table)
        if (iequalsPrefix(id, prefix))
            return prio;
    return 0;
}

int rankOf(const std::string& id)
{
    static const std::array<const char*, 8> order{"speex/16000/", "speex/8000/", "speex/32000/", "opus/48000/",
        "GSM/8000/", "PCMU/8000/", "PCMA/8000/", "G722/16000/"};
    for (size_t i = 0; i < order.size(); ++i)
        if (iequalsPrefix(id, order[i]))
            return static_cast<int>(i);
    return static_cast<int>(order.size());
}

} // namespace

void Engine::loadCodecs()
{
    codecs.clear();
    bctbx_list_t* list = linphone_core_get_audio_payload_types(core);
    for (bctbx_list_t* it = list; it; it = bctbx_list_next(it)) {
        auto* pt = static_cast<LinphonePayloadType*>(bctbx_list_get_data(it));
        std::string id = codecIdOf(pt);
        codecs.push_back({id, defaultPriority(id)});
    }
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_payload_type_unref));
    std::stable_sort(codecs.begin(), codecs.end(), [](const CodecInfo& a, const CodecInfo& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return rankOf(a.codecId) < rankOf(b.codecId);
    });
    applyCodecs();
}

void Engine::applyCodecs()
{
    bctbx_list_t* list = linphone_core_get_audio_payload_types(core);
    bctbx_list_t* ordered = nullptr;
    for (const CodecInfo& ci : codecs) {
        for (bctbx_list_t* it = list; it; it = bctbx_list_next(it)) {
            auto* pt = static_cast<LinphonePayloadType*>(bctbx_list_get_data(it));
            if (codecIdOf(pt) == ci.codecId) {
                linphone_payload_type_enable(pt, ci.priority > 0);
                ordered = bctbx_list_append(ordered, pt);
                break;
            }
        }
    }
    linphone_core_set_audio_payload_types(core, ordered);
    bctbx_list_free(ordered);
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_payload_type_unref));
}

Status enumCodecs(std::vector<CodecInfo>* out, unsigned max)
{
    if (!out)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        out->clear();
        for (const CodecInfo& c : e.codecs) {
            if (max && out->size() >= max)
                break;
            out->push_back(c);
        }
        return Success;
    });
}

Status codecSetPriority(const std::string& codecId, std::uint8_t priority)
{
    return onStarted([&](Engine& e) -> Status {
        bool found = false;
        for (CodecInfo& c : e.codecs)
            if (iequalsPrefix(c.codecId, codecId)) {
                c.priority = priority;
                found = true;
            }
        if (!found)
            return ENotFound;
        std::stable_sort(e.codecs.begin(), e.codecs.end(),
            [](const CodecInfo& a, const CodecInfo& b) { return a.priority > b.priority; });
        e.applyCodecs();
        return Success;
    });
}

} // namespace zuvi::sip
