/*
 * Connects the process to a console and ties COM initialisation to an object's lifetime; that
 * object must be destroyed on the thread that created it.
 */
#include "win32_process.h"

#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>

void attachConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachDebugConsole();
}

void attachDebugConsole()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (!AllocConsole())
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
    : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{ }

ComApartment::~ComApartment()
{
    // Every successful initialisation, S_FALSE included, needs its own uninitialisation.
    if (SUCCEEDED(m_result))
        CoUninitialize();
}
