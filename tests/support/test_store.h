#pragma once
// A protected store for tests: in memory, with failures and pauses on demand, and a log of every
// operation in the order it started ("write tq.mobile.session", "read …", "remove …").

#include "core/session_store.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <string>

class TestStore : public QObject, public ProtectedStore
{
    Q_OBJECT

public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string value) override;
    QCoro::Task<void> remove(std::string key) override;

    std::map<std::string, std::string> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    QStringList log;

    // While held, every operation waits (after it is logged) until release().
    void hold() { m_held = true; }
    void release();

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> pass(QString entry, bool fail);

    bool m_held = false;
};
