#pragma once
// Seals a short private text so that only this device, for this account, can open it again. The
// key is made on the device on first use, kept per account in the protected store, and never
// leaves the device; the service only ever sees the sealed text and its envelope.

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

class SecureSessionStore;

// AES-256-GCM with 32-byte keys, 12-byte nonces and 16-byte tags, and the secure random source
// that keys and nonces come from.
class AesGcmCipher
{
public:
    virtual ~AesGcmCipher() = default;
    virtual QByteArray randomBytes(int count) const = 0;
    // The ciphertext followed by the tag.
    virtual QByteArray seal(
        const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext) const = 0;
    // None when the tag does not verify.
    virtual std::optional<QByteArray> open(
        const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed) const = 0;
};

// OpenSSL's AES-GCM and the system's random source.
std::shared_ptr<const AesGcmCipher> systemCipher();

class DeviceVault
{
public:
    DeviceVault(SecureSessionStore& store, std::string accountId,
        std::shared_ptr<const AesGcmCipher> cipher = systemCipher());

    // {"reason_ciphertext": …, "vault_envelope": …}; fails when the key cannot be read, made or
    // stored, or when the stored key record is malformed.
    QCoro::Task<Json> encrypt(QString text) const;
    // The text of a record holding "reason_ciphertext" and "vault_envelope", or none when this
    // device cannot open it. Never fails.
    QCoro::Task<std::optional<QString>> decrypt(Json record) const;

    // The key record's storage key, inside the store's prefix.
    std::string storageKey() const;

private:
    SecureSessionStore& m_store;
    std::string m_accountId;
    std::shared_ptr<const AesGcmCipher> m_cipher;
};
