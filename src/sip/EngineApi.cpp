// SIP engine: the module's one exported symbol, its table of operations.
#include "EngineApi.h"
#include "ParserGuard.h"

extern "C" __attribute__((visibility("default"))) const zuvi::sip::EngineApi* zuvi_sip_engine_api()
{
    using namespace zuvi::sip;
#define ZUVI_SIP_ADDRESS(result, name, none, params, args) &name,
    static const EngineApi api{&create, &post, &messageParserGuarded, ZUVI_SIP_FORWARDED(ZUVI_SIP_ADDRESS)};
#undef ZUVI_SIP_ADDRESS
    return &api;
}
