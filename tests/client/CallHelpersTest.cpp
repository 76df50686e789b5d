// Main window's call-event gate: effects wait for the call and hang-up handlers and keep their order.
#include "client/CallHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CallEventGate, EffectsWaitForTheHandlerAndKeepTheirOrder)
{
    CallEventGate gate;
    std::vector<int> ran;
    gate.deliver([&] { ran.push_back(1); });
    EXPECT_EQ(ran, (std::vector<int>{1}));
    {
        CallEventGate::Hold hold(gate);
        gate.deliver([&] { ran.push_back(2); });
        {
            CallEventGate::Hold inner(gate); // a nested handler run does not release early
            gate.deliver([&] { ran.push_back(3); });
        }
        EXPECT_EQ(ran, (std::vector<int>{1}));
        EXPECT_EQ(gate.pending(), 2u);
        ran.push_back(0); // the handler's own last step
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(gate.pending(), 0u);

    // An effect that delivers another one: the new one runs after those already waiting.
    ran.clear();
    {
        CallEventGate::Hold hold(gate);
        gate.deliver([&] {
            ran.push_back(1);
            gate.deliver([&] { ran.push_back(3); });
        });
        gate.deliver([&] { ran.push_back(2); });
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
