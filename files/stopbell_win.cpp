// Windows: the bell is an event that stays set once it was set.
#include "stopbell.h"

#include <windows.h>

StopBell::StopBell() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

StopBell::~StopBell()
{
    if (m_event)
        CloseHandle(m_event);
}

void StopBell::ring() const
{
    if (m_event)
        SetEvent(m_event);
}
