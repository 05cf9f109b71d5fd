/*
 * Keeps values in a file sealed with AES-256-GCM, whose key lives in the system keyring. Reading,
 * writing and removing each wait for the key first, then pass the call on to the file-backed store
 * built with it. The key is loaded at the first use, or made when neither a key nor a sealed file
 * exists. Callers that arrive during a load share it, and a failed load is forgotten so that a
 * later call tries again.
 */
#include "core/keyring_sealed_store.h"

#include "core/app_folders.h"
#include "core/errors.h"

#include "core/sealed_file_store.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <qt6keychain/keychain.h>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr QByteArrayView magic = "TQS1";
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
const QString keyName = QStringLiteral("protected-store-key");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// For failures while the key is being obtained; sealedCorrupt() carries the same code and text as
// a StoreFailure, for failures inside the sealing.
[[noreturn]] void corrupt()
{
    throw PlatformFailure("store_corrupt", "the protected store does not open under its key");
}

[[noreturn]] void sealedCorrupt()
{
    throw StoreFailure("store_corrupt", "the protected store does not open under its key");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so `size` must be a multiple of 4: the nonce takes 3
    // words and the key 8.
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(bytes.data()), reinterpret_cast<quint32*>(bytes.data() + size));
    return bytes;
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// magic | nonce | ciphertext | tag; the magic is authenticated with the content.
QByteArray sealBytes(const QByteArray& key, const QByteArray& plain)
{
    // A fresh nonce for each sealing: using one twice under the same key breaks both the secrecy
    // and the authentication of GCM.
    const QByteArray nonce = randomBytes(nonceSize);
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // The chain stops at the first failing step. The update without an output buffer feeds the
    // magic in as authenticated data only. No nonce length is set because 12 bytes is the GCM
    // default. The cipher text is as long as the plain text, so the final step has no bytes to
    // write; the tag can be fetched only after it.
    const bool ok = context
        && EVP_EncryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce))
            == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(magic.data()), int(magic.size()))
            == 1
        && EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()),
               &length, bytesOf(plain), int(plain.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), nullptr, &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) == 1;
    if (!ok)
        throw StoreFailure("store_unwritable", "cannot seal the protected store");
    return magic.toByteArray() + nonce + cipher + tag;
}

QByteArray openBytes(const QByteArray& key, const QByteArray& sealed)
{
    // Empty content seals to 4 + 12 + 16 = 32 bytes, so anything shorter is refused before it is
    // cut up; the length of the cipher text below can then not be negative.
    if (sealed.size() < magic.size() + nonceSize + tagSize || !sealed.startsWith(magic))
        sealedCorrupt();
    const QByteArray nonce = sealed.mid(magic.size(), nonceSize);
    const QByteArray cipher
        = sealed.mid(magic.size() + nonceSize, sealed.size() - magic.size() - nonceSize - tagSize);
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // The final step compares the tag, so the tag must be set before it, and the decrypted bytes
    // may not leave this function until it succeeds. Another key or a changed byte in the nonce,
    // cipher text or tag ends in sealedCorrupt().
    const bool ok = context
        && EVP_DecryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce))
            == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(magic.data()), int(magic.size()))
            == 1
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
               bytesOf(cipher), int(cipher.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), nullptr, &length) == 1;
    if (!ok)
        sealedCorrupt();
    return plain;
}

class KeyringKeySealing final : public StoreSealing
{
public:
    explicit KeyringKeySealing(QByteArray key)
        : m_key(std::move(key))
    { }

    std::string seal(const std::string& plain) const override
    {
        QByteArray bytes = QByteArray::fromStdString(plain);
        const QByteArray sealed = sealBytes(m_key, bytes);
        // Overwrites this function's own copy of the plain text before its memory is released; the
        // caller's string is untouched.
        bytes.fill(0);
        return sealed.toStdString();
    }
    std::string open(const std::string& sealed) const override
    {
        QByteArray plain = openBytes(m_key, QByteArray::fromStdString(sealed));
        std::string text = plain.toStdString();
        plain.fill(0);
        return text;
    }

private:
    QByteArray m_key;
};

// Runs a keychain job to its end. The start is queued so that a job that fails at once still
// finds us waiting for it.
QCoro::Task<void> run(QKeychain::Job& job)
{
    // The jobs are local variables of the callers, so they must not delete themselves when
    // finished.
    job.setAutoDelete(false);
    // Without a usable keyring the job ends with an error instead of storing the key unencrypted.
    // run() does not look at the error; each caller checks it afterwards.
    job.setInsecureFallback(false);
    job.setKey(keyName);
    QMetaObject::invokeMethod(&job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void keyringFailed(const QKeychain::Job& job)
{
    throw PlatformFailure("keyring_unavailable", job.errorString().toStdString());
}

} // namespace

KeyringSealedStore::KeyringSealedStore(QString filePath, QString keyringService)
    : m_filePath(std::move(filePath))
    , m_service(std::move(keyringService))
{ }

QString KeyringSealedStore::defaultService()
{
    return QStringLiteral("tavrinapp.tavrin");
}

QString KeyringSealedStore::defaultPath()
{
    return applicationSupportFolder() + QStringLiteral("/protected-store.sealed");
}

QCoro::Task<std::optional<std::string>> KeyringSealedStore::read(std::string key)
{
    // The pointer is borrowed: m_sealed keeps owning the store, so this object must outlive the
    // call.
    ProtectedStore* sealed = co_await ensureKey();
    QCoro::Task<std::optional<std::string>> reading = sealed->read(std::move(key));
    co_return co_await std::move(reading);
}

QCoro::Task<void> KeyringSealedStore::write(std::string key, std::string value)
{
    ProtectedStore* sealed = co_await ensureKey();
    QCoro::Task<void> writing = sealed->write(std::move(key), std::move(value));
    co_await std::move(writing);
}

QCoro::Task<void> KeyringSealedStore::remove(std::string key)
{
    ProtectedStore* sealed = co_await ensureKey();
    QCoro::Task<void> removal = sealed->remove(std::move(key));
    co_await std::move(removal);
}

QCoro::Task<ProtectedStore*> KeyringSealedStore::ensureKey()
{
    if (m_sealed)
        co_return m_sealed.get();
    if (!m_keyLoad)
        m_keyLoad = std::make_shared<QCoro::Task<void>>(loadKey());
    // A share of its own keeps the task alive while this caller waits, even when another waiter
    // clears m_keyLoad first.
    const std::shared_ptr<QCoro::Task<void>> load = m_keyLoad;
    std::exception_ptr failure;
    try {
        co_await *load;
    } catch (...) {
        // The failure is held back so that m_keyLoad is cleared before it is thrown; otherwise
        // later calls would keep meeting the same failed task.
        failure = std::current_exception();
    }
    // Clears only the load waited for here: after a failure, another waiter may already have
    // started a new one, which must stay shared.
    if (m_keyLoad == load)
        m_keyLoad.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return m_sealed.get();
}

QCoro::Task<bool> KeyringSealedStore::useKeyringKey()
{
    QKeychain::ReadPasswordJob reading(m_service);
    co_await run(reading);
    // Only a missing entry counts as "no key yet". Any other error is thrown, so a keyring that
    // cannot be read is not mistaken for a first run.
    if (reading.error() == QKeychain::EntryNotFound)
        co_return false;
    if (reading.error() != QKeychain::NoError)
        keyringFailed(reading);
    useKey(reading.binaryData());
    co_return true;
}

QCoro::Task<void> KeyringSealedStore::loadKey()
{
    QCoro::Task<bool> reading = useKeyringKey();
    if (co_await std::move(reading))
        co_return;

    // A first run. Another process may be making the key at this moment (two copies started at
    // once): only one may make it, under the store's lock, and the others find it in the keyring
    // once they hold the lock in turn. The lock is waited for off the UI thread.
    const std::filesystem::path file = nativePath(m_filePath);
    QFuture<std::shared_ptr<StoreFileLock>> locking = QtConcurrent::run(
        [lockPath = SealedFileStore::lockPathFor(file)]() -> std::shared_ptr<StoreFileLock> {
            // A failed lock is handed back as null and becomes a PlatformFailure in the coroutine,
            // like the keyring's own failures.
            try {
                return std::make_shared<StoreFileLock>(lockPath);
            } catch (const StoreFailure&) {
                return nullptr;
            }
        });
    // Held until the coroutine ends, so the second look, the file check and the writing of the key
    // all happen under the lock.
    const std::shared_ptr<StoreFileLock> lock = co_await locking;
    if (!lock)
        throw PlatformFailure("store_unwritable", "cannot lock the protected store");

    QCoro::Task<bool> again = useKeyringKey();
    if (co_await std::move(again))
        co_return;
    // A sealed file whose key is gone cannot be opened again; a new key must not replace it.
    if (QFileInfo::exists(m_filePath))
        corrupt();

    const QByteArray key = randomBytes(keySize);
    QKeychain::WritePasswordJob writing(m_service);
    writing.setBinaryData(key);
    co_await run(writing);
    if (writing.error() != QKeychain::NoError)
        keyringFailed(writing);
    // The key is put to use only once the keyring has stored it; if storing fails, m_sealed stays
    // empty and nothing is sealed under a key that would be lost.
    useKey(key);
}

void KeyringSealedStore::useKey(const QByteArray& key)
{
    // The cipher reads 32 bytes from the key's pointer whatever its length, so an entry of another
    // size must be stopped here.
    if (key.size() != keySize)
        corrupt();
    // Setting m_sealed is what marks the key as loaded; from then on ensureKey() returns at once.
    m_sealed = std::make_unique<SealedFileProtectedStore>(std::make_shared<SealedFileStore>(
        nativePath(m_filePath), std::make_shared<KeyringKeySealing>(key)));
}
