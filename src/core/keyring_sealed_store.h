#pragma once
// The protected store on Linux: the shared store file (core/sealed_file_store.h) sealed with
// AES-256-GCM under a random 32-byte key that the desktop keyring keeps. Without a keyring every
// operation fails; a file that does not open under the key fails every operation and is left
// exactly as it is.
//
// A first run makes the key while holding the store's lock file across its keyring calls, so a
// process keeps one store object per file (another one's blocking write would wait for itself).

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
    // The file store under the keyring's key, once the key is known.
    QCoro::Task<ProtectedStore*> ensureKey();
    QCoro::Task<void> loadKey();
    // Takes the key from the keyring; false when the keyring holds none.
    QCoro::Task<bool> useKeyringKey();
    void useKey(const QByteArray& key);

    QString m_filePath;
    QString m_service;
    std::unique_ptr<ProtectedStore> m_sealed;
    std::shared_ptr<QCoro::Task<void>> m_keyLoad;
};
