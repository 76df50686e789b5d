// SIP engine: the life cycle: create, init, start and destroy.
#include "Callbacks.h"
#include "Engine.h"
#include "ParserGuard.h"
#include "ResponseGuard.h"
#include "Scratch.h"
#include "SoundDevice.h"

#include <belle-sip/object.h>
#include <linphone/logging.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace zuvi::sip {
namespace {

void silenceLogs()
{
    LinphoneLoggingService* log = linphone_logging_service_get();
    const char* want = std::getenv("ZUVI_SIP_LOG");
    linphone_logging_service_set_log_level(log, want && *want == '1' ? LinphoneLogLevelMessage : LinphoneLogLevelFatal);
}

} // namespace

std::mutex g_lifecycle;
bool g_countObjects = false; // belle-sip's count of live objects is on (see libraryHoldings)
// Never freed at exit: a process that ends without destroy() leaves the library alone (its
// own statics may be gone by then) and only its throwaway folder is removed.
Engine* g_engine = nullptr;

Engine* engine()
{
    std::lock_guard l(g_lifecycle);
    return g_engine;
}

Status create()
{
    std::lock_guard l(g_lifecycle);
    if (g_engine)
        return EInvalidState;
    // Objects are counted from their creation: the count starts before the first core.
    if (const char* count = std::getenv("ZUVI_SIP_COUNT_OBJECTS");
        count && std::string(count) == "1" && !g_countObjects) {
        belle_sip_object_enable_leak_detector(1);
        g_countObjects = true;
    }
    try {
        auto e = std::make_unique<Engine>();
        fs::path base = scratchBase();
        sweepStaleScratch(base);
        std::string tmpl = (base / "zuvi-sip-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            return EFailed;
        e->dir = tmpl;
        std::error_code ec;
        fs::permissions(e->dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        e->lockFd = lockScratch(e->dir);
        e->worker.start([raw = e.get()] {
            if (!raw->core)
                return milliseconds(1000); // nothing runs but commands, and they wake the worker
            linphone_core_iterate(raw->core);
            raw->flushPublishes();
            raw->releaseFreedMemory();
            raw->boundPeerConnections();
            raw->releaseIdleChannels();
            return raw->nextWait();
        });
        g_engine = e.release();
        return Success;
    } catch (...) {
        return EFailed;
    }
}

Status init(const Config& cfg, const MediaConfig* mediaCfg)
{
    MediaConfig media = mediaCfg ? *mediaCfg : MediaConfig{};
    return onEngine<Status>(ENotInit, [&](Engine& e) -> Status {
        if (e.core)
            return EInvalidState;
        if (cfg.useSrtp || !cfg.stunServers.empty() || media.enableIce || cfg.maxCalls == 0)
            return ENotSupported;
        silenceLogs();
        e.fileAudio = !soundCardPresent();
        e.maxCalls = std::min<unsigned>(cfg.maxCalls, MaxCalls);

        // libpulse creates ~/.config/pulse/cookie when it has none; keep it in our folder.
        if (!std::getenv("PULSE_COOKIE")) {
            const char* home = std::getenv("HOME");
            std::error_code ec;
            if (!home || !fs::exists(fs::path(home) / ".config" / "pulse" / "cookie", ec))
                setenv("PULSE_COOKIE", (e.dir / "pulse-cookie").c_str(), 0);
        }

        // The library's configuration lives in memory only: it receives the accounts' passwords,
        // and a configuration without a file name is never written.
        // No databases (the library's chat is off, the program keeps its own call history) and
        // history_max_size=0: the library keeps no call log, in a file or in memory, where every
        // call used to add one; nor would each call write its log and a ZRTP cache between the
        // button and the INVITE.
        std::string rc = "[sip]\nsip_port=0\nsip_tcp_port=0\nsip_tls_port=0\nuse_ipv6=0\n"
                         "register_only_when_network_is_up=0\nping_with_options=0\nbind_address="
            + e.bindAddr + "\n[rtp]\nbind_address=" + e.bindAddr
            + "\n[net]\nenable_nat_helper=0\n[misc]\nstore_friends=0\nhistory_max_size=0\n[sound]\ntone_indications="
              "0\n[storage]\nuri=null\ncall_logs_db_uri=null\nzrtp_secrets_db_uri=null\n";
        LinphoneConfig* config = linphone_config_new_from_buffer(rc.c_str());
        if (!config)
            return EFailed;
        LinphoneFactory* factory = linphone_factory_get();
        // The factory joins file names to these folders without a separator.
        std::string folder = e.dir.string() + "/";
        linphone_factory_set_config_dir(factory, folder.c_str());
        linphone_factory_set_data_dir(factory, folder.c_str());
        linphone_factory_set_download_dir(factory, folder.c_str());
        // No mediastreamer plugins: the only one installed is a video display that brings a
        // second Qt; audio runs through the built-in sound-card filters.
        fs::path plugins = e.dir / "msplugins";
        std::error_code pluginsEc;
        fs::create_directory(plugins, pluginsEc);
        linphone_factory_set_msplugins_dir(factory, plugins.c_str());
        e.core = linphone_factory_create_core_with_config_3(factory, config, nullptr);
        linphone_config_unref(config);
        if (!e.core)
            return EFailed;
        // The parser guard drops CANCELs for calls the library does not hold (see ParserGuard.cpp).
        setCallLookup(
            [](void* core, const char* callId) {
                return callId && linphone_core_get_call_by_callid(static_cast<LinphoneCore*>(core), callId) != nullptr;
            },
            e.core);
        // The response guard tells the engine of an answer without a Contact (see ResponseGuard.cpp).
        ResponseScreen screen;
        screen.answeredWithoutContact = [](void* engine, const char* callId) {
            Engine* self = static_cast<Engine*>(engine);
            if (int slot = self->slotOfCallId(callId); slot != InvalidId)
                self->calls[size_t(slot)].answeredWithoutContact = true;
        };
        screen.context = &e;
        setResponseScreen(screen);
        e.cb = cfg.cb;
        e.cbs = linphone_factory_create_core_cbs(factory);
        linphone_core_cbs_set_user_data(e.cbs, &e);
        linphone_core_cbs_set_call_state_changed(e.cbs, cbCallState);
        linphone_core_cbs_set_registration_state_changed(e.cbs, cbRegState);
        linphone_core_cbs_set_message_received(e.cbs, cbMessage);
        linphone_core_cbs_set_transfer_state_changed(e.cbs, cbTransfer);
        linphone_core_cbs_set_publish_state_changed(e.cbs, cbPublishState);
        linphone_core_add_callbacks(e.core, e.cbs);

        // No SIP socket until transportCreate asks for one.
        e.applyTransports(0, 0);
        linphone_core_set_user_agent(e.core, cfg.userAgent.empty() ? "zuvi" : cfg.userAgent.c_str(), nullptr);
        // A registrar's GRUU would replace our Contact and lose in-dialog requests.
        linphone_core_remove_supported_tag(e.core, "gruu");
        // An incoming call gets 100 Trying only and waits until its caller gives up.
        linphone_core_enable_auto_send_ringing(e.core, FALSE);
        linphone_core_set_inc_timeout(e.core, 7 * 24 * 3600);
        linphone_core_set_ring(e.core, nullptr); // and it is not rung on our side either
        // Instant messages are declined: the library's chat needs grammar files that Debian's
        // package lacks, and an incoming MESSAGE would otherwise end the process.
        linphone_core_disable_chat(e.core, LinphoneReasonDeclined);
        // A second call must not put the first on hold.
        linphone_core_set_media_resource_mode(e.core, LinphoneSharedMediaResources);
        linphone_core_set_max_calls(e.core, static_cast<int>(e.maxCalls));
        linphone_core_enable_ipv6(e.core, FALSE);
        linphone_core_set_media_encryption(e.core, LinphoneMediaEncryptionNone);
        // Voice activity detection: silence is sent as RFC 3389 comfort noise (payload 13) on the
        // 8 kHz codecs, the library's only VAD; no_vad turns it off.
        linphone_core_enable_generic_comfort_noise(e.core, media.noVad ? FALSE : TRUE);
        linphone_core_set_audio_port(e.core, -1);
        linphone_core_enable_video_capture(e.core, FALSE);
        linphone_core_enable_video_display(e.core, FALSE);
        LinphoneVideoActivationPolicy* vp = linphone_factory_create_video_activation_policy(factory);
        linphone_video_activation_policy_set_automatically_initiate(vp, FALSE);
        linphone_video_activation_policy_set_automatically_accept(vp, FALSE);
        linphone_core_set_video_activation_policy(e.core, vp);
        linphone_video_activation_policy_unref(vp);

        if (e.fileAudio) {
            fs::path play = e.dir / "play.wav";
            if (const char* p = std::getenv("ZUVI_SIP_PLAY_FILE"); p && *p)
                play = p;
            else
                writeSilenceWav(play, 2);
            fs::path rec = e.dir / "record.wav";
            if (const char* r = std::getenv("ZUVI_SIP_RECORD_FILE"); r && *r)
                rec = r;
            linphone_core_set_use_files(e.core, TRUE);
            linphone_core_set_play_file(e.core, play.c_str());
            linphone_core_set_record_file(e.core, rec.c_str());
        }
        e.initialised = true;
        return Success;
    });
}

Status start()
{
    return onEngine<Status>(ENotInit, [](Engine& e) -> Status {
        if (!e.core || !e.initialised)
            return ENotInit;
        if (e.started)
            return EInvalidState;
        if (linphone_core_start(e.core) != 0)
            return EFailed;
        // No ringback tone (the engine plays no tones; start read the default from the
        // configuration): its stream would be stopped between a 2xx and its ACK.
        linphone_core_set_ringback(e.core, nullptr);
        e.useStackLoop();
        e.applyTransports(0, 0);
        e.loadCodecs();
        e.started = true;
        return Success;
    });
}

namespace {

// destroy, with a bound on the wait for the worker to take the shut-down up when one is given.
Status shutDown(std::optional<milliseconds> bound)
{
    Engine* e = engine();
    if (!e)
        return ENotInit;
    if (e->worker.onWorker())
        return EBusy;
    try {
        const std::function<int()> stop = [e]() -> int {
            if (e->core) {
                if (e->started)
                    linphone_core_terminate_all_calls(e->core);
                for (auto& c : e->calls)
                    if (c.call) {
                        linphone_call_set_user_data(c.call, nullptr);
                        linphone_call_unref(c.call);
                        c.call = nullptr;
                    }
                for (auto& a : e->accounts)
                    if (a.acc) {
                        e->unpublish(a);
                        linphone_proxy_config_unref(a.acc);
                        a.acc = nullptr;
                    }
                // Close the SIP sockets now, so that the ports are free once destroy returns.
                e->applyTransports(0, 0);
                for (int i = 0; i < 5; ++i)
                    linphone_core_iterate(e->core);
                e->leaveStackLoop();
                linphone_core_stop(e->core);
                linphone_core_remove_callbacks(e->core, e->cbs);
                setCallLookup(nullptr, nullptr);
                setResponseScreen({});
                linphone_core_unref(e->core);
                linphone_core_cbs_unref(e->cbs);
                e->core = nullptr;
                e->cbs = nullptr;
            }
            return 0;
        };
        if (!bound)
            e->worker.call<int>(stop);
        else if (!e->worker.callFor<int>(stop, *bound))
            return ETimedOut;
        e->worker.stop();
        std::error_code ec;
        fs::remove_all(e->dir, ec);
        if (e->lockFd >= 0)
            close(e->lockFd);
    } catch (...) { }
    std::lock_guard l(g_lifecycle);
    delete g_engine;
    g_engine = nullptr;
    return Success;
}

} // namespace

Status destroy() { return shutDown(std::nullopt); }

Status destroyFor(milliseconds bound) { return shutDown(bound); }

} // namespace zuvi::sip
