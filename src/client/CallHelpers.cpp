// Main window: the hand-over of call events to the UI thread.
#include "CallHelpers.h"

#include "platform/ui/Forms.h"

CallEventGate::Hold::Hold(CallEventGate& gate)
    : m_gate(gate)
{
    ++m_gate.m_holds;
}

CallEventGate::Hold::~Hold()
{
    if (--m_gate.m_holds == 0)
        m_gate.release();
}

void CallEventGate::deliver(std::function<void()> effect)
{
    if (m_holds > 0 || m_releasing || !m_pending.empty()) {
        m_pending.push_back(std::move(effect));
        if (m_holds == 0)
            release();
        return;
    }
    zuvi::ui::Guard(effect);
}

void CallEventGate::release()
{
    if (m_releasing)
        return;
    m_releasing = true;
    // An escaping error is reported like any other event's (message box) and the rest still
    // run; effects delivered meanwhile join the end of the list.
    while (!m_pending.empty() && m_holds == 0) {
        std::function<void()> fn = std::move(m_pending.front());
        m_pending.pop_front();
        zuvi::ui::Guard(fn);
    }
    m_releasing = false;
}
