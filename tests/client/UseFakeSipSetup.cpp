// Client suites that never reach the SIP engine: their windows get a fake SIP set-up before main, so they bind no SIP
// port.
#include "FakeSipSetup.h"

#include "client/SipStack.h"

namespace {

struct UseFake {
    zuvi::test::FakeSipSetup fake;
    UseFake() { UseSipSetup(&fake); }
    ~UseFake() { UseSipSetup(nullptr); }
};

UseFake g_useFake;

} // namespace
