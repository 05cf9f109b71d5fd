#pragma once
// The protected store on Linux: one file holding a UTF-8 JSON object of every key and value,
// sealed with AES-256-GCM under a random 32-byte key that the desktop keyring keeps. Without a
// keyring every operation fails; a file that does not open under the key fails every operation
// and is left exactly as it is.

#include "core/json.h"
#include "core/session_store.h"

#include <QByteArray>
#include <QString>

#include <memory>

class KeyringSealedStore final : public ProtectedStore
{
public:
    // The sealed file, and the keyring service whose entry holds the key.
    explicit KeyringSealedStore(QString filePath, QString keyringService = defaultService());

    static QString defaultService();
    // "protected-store.sealed" in the application-support folder.
    static QString defaultPath();

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string value) override;
    QCoro::Task<void> remove(std::string key) override;

    const QString& filePath() const { return m_filePath; }

private:
    QCoro::Task<void> ensureKey();
    QCoro::Task<void> loadKey();
    // The stored object; an empty one when there is no file yet.
    Json open() const;
    void seal(const Json& entries) const;

    QString m_filePath;
    QString m_service;
    QByteArray m_key;
    std::shared_ptr<QCoro::Task<void>> m_keyLoad;
};
