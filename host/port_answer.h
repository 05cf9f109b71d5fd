#pragma once
// Turns a port's one-shot answer into something a coroutine can wait for. An answer that is never
// given (its callback dropped unanswered) counts as false, so every call is answered.

#include "host_ports.h"

#include <QCoroTask>

#include <functional>

QCoro::Task<bool> awaitAnswer(const std::function<void(PortAnswer)>& ask);
