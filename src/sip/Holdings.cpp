// SIP engine: what the library holds (calls, call logs, live objects), for the benchmarks and tests.
#include "Engine.h"

#include <belle-sip/object.h>

namespace zuvi::sip {

Status libraryHoldings(LibraryHoldings* holdings)
{
    if (!holdings)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        holdings->calls = linphone_core_get_calls_nb(e.core);
        holdings->callLogs = static_cast<int>(bctbx_list_size(linphone_core_get_call_logs(e.core)));
        holdings->objects = g_countObjects ? belle_sip_object_get_object_count() : -1;
        holdings->udpChannels = e.udpChannelCount();
        return Success;
    });
}

} // namespace zuvi::sip
