#pragma once
// For a program that must show the same moment on every run (tools/page_pictures.cpp): makes
// systemClock() give another clock, for every part that asks for it from then on. Set it before
// anything is built, and keep the clock alive for as long as the program runs.

class Clock;

void replaceSystemClock(Clock& clock);
