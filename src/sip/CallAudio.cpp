// SIP engine: each call's audio: its routes to the sound device, its levels and the volumes.
#include "Engine.h"

#include <algorithm>

namespace zuvi::sip {

void Engine::applyAudio(int slot)
{
    CallSlot& c = calls[size_t(slot)];
    if (!c.call)
        return;
    linphone_call_set_speaker_muted(c.call, !c.speakerConnected);
    linphone_call_set_microphone_muted(c.call, !c.micConnected);
    if (c.media == MediaStatus::Active && !fileAudio) {
        linphone_call_set_speaker_volume_gain(c.call, std::max(0.0f, outVolume / 100.0f * c.rxLevel));
        linphone_call_set_microphone_volume_gain(c.call, std::max(0.0f, inVolume / 100.0f * c.txLevel));
    }
}

namespace {
Status connectSlots(int source, int sink, bool on)
{
    return onStarted([&](Engine& e) -> Status {
        auto callSlot = [&](int s) -> CallSlot* {
            int i = s - 1;
            return i >= 0 && i < MaxCalls && e.calls[size_t(i)].call ? &e.calls[size_t(i)] : nullptr;
        };
        if (source == 0 && sink == 0)
            return Success; // device to itself: nothing to route
        CallSlot* c = nullptr;
        if (sink == 0 && (c = callSlot(source)))
            c->speakerConnected = on;
        else if (source == 0 && (c = callSlot(sink)))
            c->micConnected = on;
        else
            return EInvalidArg;
        e.applyAudio((source == 0 ? sink : source) - 1);
        return Success;
    });
}

Status adjustLevel(int slot, float level, bool tx)
{
    if (!(level >= 0.0f))
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        if (slot == 0) {
            for (int i = 0; i < MaxCalls; ++i)
                if (e.calls[size_t(i)].call) {
                    // The device's tx is what it plays (each call's rx), its rx what it captures.
                    (tx ? e.calls[size_t(i)].rxLevel : e.calls[size_t(i)].txLevel) = level;
                    e.applyAudio(i);
                }
            return Success;
        }
        int i = slot - 1;
        if (i < 0 || i >= MaxCalls || !e.calls[size_t(i)].call)
            return EInvalidArg;
        (tx ? e.calls[size_t(i)].txLevel : e.calls[size_t(i)].rxLevel) = level;
        e.applyAudio(i);
        return Success;
    });
}
} // namespace

Status confConnect(int source, int sink) { return connectSlots(source, sink, true); }
Status confDisconnect(int source, int sink) { return connectSlots(source, sink, false); }
Status confAdjustTxLevel(int slot, float level) { return adjustLevel(slot, level, true); }
Status confAdjustRxLevel(int slot, float level) { return adjustLevel(slot, level, false); }

Status sndSetSetting(AudDevCap cap, int value, bool keep)
{
    if (cap != AudDevCap::OutputVolume && cap != AudDevCap::InputVolume)
        return ENotSupported;
    if (value < 0)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        bool out = cap == AudDevCap::OutputVolume;
        bool running = false;
        for (const CallSlot& c : e.calls)
            running = running || (c.call && c.media == MediaStatus::Active);
        if (!running && !keep)
            return EInvalidState; // no open sound device to set it on
        (out ? e.outVolume : e.inVolume) = value;
        (out ? e.outKept : e.inKept) = keep;
        for (int i = 0; i < MaxCalls; ++i)
            e.applyAudio(i);
        return Success;
    });
}

Status sndGetSetting(AudDevCap cap, int* value)
{
    if (!value)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        if (cap == AudDevCap::OutputVolume)
            *value = e.outVolume;
        else if (cap == AudDevCap::InputVolume)
            *value = e.inVolume;
        else
            return ENotSupported;
        return Success;
    });
}

} // namespace zuvi::sip
