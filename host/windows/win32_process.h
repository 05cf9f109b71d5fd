#pragma once
// Preparing the process: its console and the UI thread's COM apartment.

#include <windows.h>

// Attaches to the parent's console; a program started under a debugger without one gets a new
// console. A program started from the desktop stays without a console.
void attachConsole();
// Opens a console and sends standard output and error to it.
void attachDebugConsole();

// The calling thread's single-threaded COM apartment, for as long as the object lives.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();

    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};
