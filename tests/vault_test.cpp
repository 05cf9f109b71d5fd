// The device vault: one key per account made on first use (also when two first uses race), the
// sealed text's shape, and every way an opening gives none instead of failing.

#include "core/session_store.h"
#include "core/vault.h"

#include "support/settle.h"
#include "support/test_store.h"

#include <QTest>

namespace {

// The store is built from the backend, so the backend must stay declared first. Sharing it lets a
// test edit the raw entries or switch on failures underneath a store already in use.
struct Harness
{
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};

    // Every call builds a new vault, so a key can carry over from one call to the next through the
    // store alone. A failed sealing comes back as a null Json, which has no envelope to read.
    Json seal(const QString& text, const std::string& account = "42")
    {
        const auto sealed = settle(DeviceVault(store, account).encrypt(text));
        if (!sealed.ok())
            return Json();
        return sealed.value();
    }
    // The result is unwrapped without asking whether it is ok, so decrypt has to report an
    // unreadable record as an empty optional and not as a failure.
    std::optional<QString> open(const Json& record, const std::string& account = "42")
    {
        return settle(DeviceVault(store, account).decrypt(record)).value();
    }
};

// Dereferences the parse result, so the text must be valid JSON.
Json keyRecord(const std::string& text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

class VaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstUseMakesOneKeyRecord()
    {
        Harness h;
        const Json first = h.seal(QStringLiteral("I was travelling"));
        // This is a copy, so the comparison after the second sealing notices any rewrite of the
        // record.
        const std::string stored = h.backend->entries.at("tq.mobile.vault.device_key.v1.42");
        const Json record = keyRecord(stored);
        const std::string keyId = record["key_id"];
        // The prefix takes 4 of the 20 characters. The other 16 are the base64 length of 12 bytes,
        // which needs no padding.
        QCOMPARE(keyId.size(), size_t(20));
        QVERIFY(keyId.starts_with("dev-"));
        QVERIFY(keyId.find_first_of("+/=") == std::string::npos);
        // 44 base64 characters, padding included, hold 32 bytes: the key size of AES-256.
        QCOMPARE(record["k"].get<std::string>().size(), size_t(44));

        const Json second = h.seal(QStringLiteral("again"));
        QCOMPARE(h.backend->entries.at("tq.mobile.vault.device_key.v1.42"), stored);
        QVERIFY(second["vault_envelope"]["key_id"] == record["key_id"]);
        // Comparing the dumped text fixes the order of the envelope's fields as well as their
        // values.
        QCOMPARE(QString::fromStdString(dumpJson(first["vault_envelope"])),
            QStringLiteral(R"({"alg":"A256GCM","key_id":"%1","v":1,"mode":"device_only"})")
                .arg(QString::fromStdString(keyId)));
        QCOMPARE(h.open(first), std::optional<QString>("I was travelling"));
    }

    void concurrentFirstUsesShareTheKey()
    {
        Harness h;
        // Both sealings begin while the backend is held, so the second starts before the first can
        // have stored its key. The tasks also outlive the temporary vaults that made them.
        h.backend->hold();
        auto one = DeviceVault(h.store, "42").encrypt(QStringLiteral("one"));
        auto two = DeviceVault(h.store, "42").encrypt(QStringLiteral("two"));
        h.backend->release();
        const auto first = settle(std::move(one));
        const auto second = settle(std::move(two));
        QVERIFY(first.ok() && second.ok());
        QVERIFY(first.value()["vault_envelope"]["key_id"]
            == second.value()["vault_envelope"]["key_id"]);
        // A second write would replace the first key, and the text sealed with that one could no
        // longer be opened.
        QCOMPARE(h.backend->log.filter(QStringLiteral("write")).size(), 1);
        QCOMPARE(h.open(first.value()), std::optional<QString>("one"));
        QCOMPARE(h.open(second.value()), std::optional<QString>("two"));
    }

    void theEmptyTextSealsToATagAlone()
    {
        Harness h;
        const Json sealed = h.seal(QString());
        const std::string text = sealed["reason_ciphertext"];
        QVERIFY(text.starts_with("e2ee:"));
        // After the five characters of "e2ee:" come a 12-byte nonce and, past the dot, the sealed
        // bytes. GCM output is as long as its input plus a 16-byte tag, so an empty text leaves
        // 16.
        const QList<QByteArray> parts = QByteArray::fromStdString(text.substr(5)).split('.');
        QCOMPARE(parts.size(), 2);
        QCOMPARE(QByteArray::fromBase64(parts[0]).size(), 12);
        QCOMPARE(QByteArray::fromBase64(parts[1]).size(), 16);
        // An optional holding an empty string is not an empty optional: the empty text must stay
        // distinct from a failed opening.
        QCOMPARE(h.open(sealed), std::optional<QString>(QString()));
    }

    void openingGivesNone_data()
    {
        QTest::addColumn<QString>("change");
        // clang-format off
        QTest::newRow("another account") << "account";
        QTest::newRow("key record lost") << "lost";
        QTest::newRow("version 2") << "v";
        QTest::newRow("other mode") << "mode";
        QTest::newRow("other algorithm") << "alg";
        QTest::newRow("other key id") << "key_id";
        QTest::newRow("three parts") << "three";
        QTest::newRow("fifteen bytes") << "short";
        QTest::newRow("no prefix") << "prefix";
        QTest::newRow("bad base64") << "base64";
        QTest::newRow("tampered") << "tamper";
        QTest::newRow("not text") << "number";
        QTest::newRow("store fails") << "store";
        QTest::newRow("envelope missing") << "envelope";
        // clang-format on
    }
    void openingGivesNone()
    {
        QFETCH(QString, change);
        Harness h;
        Json sealed = h.seal(QStringLiteral("private"));
        // The untouched record has to open first, so that the refusal below can be put down to the
        // change.
        QVERIFY(h.open(sealed));
        // A reference into the record, so edits to text change what is opened. The "number" case
        // replaces that string, after which text must not be used.
        std::string& text = sealed["reason_ciphertext"].get_ref<std::string&>();
        // The second part starts at dot + 1. "short" gives it 15 bytes, one less than a tag.
        // "tamper" changes its second character, where all six bits count because more characters
        // follow, and the A/B choice guarantees a different letter.
        const auto dot = text.find('.');
        std::string account = "42";
        if (change == "account")
            account = "43";
        else if (change == "lost")
            h.backend->entries.clear();
        else if (change == "v")
            sealed["vault_envelope"]["v"] = 2;
        else if (change == "mode")
            sealed["vault_envelope"]["mode"] = "shared";
        else if (change == "alg")
            sealed["vault_envelope"]["alg"] = "A128GCM";
        else if (change == "key_id")
            sealed["vault_envelope"]["key_id"] = "dev-AAAAAAAAAAAAAAAA";
        else if (change == "three")
            text += ".AAAA";
        else if (change == "short")
            text = text.substr(0, dot + 1) + QByteArray(15, 'x').toBase64().toStdString();
        else if (change == "prefix")
            text = text.substr(5);
        else if (change == "base64")
            text = text.substr(0, dot + 1) + "!!!!";
        else if (change == "tamper")
            text[dot + 2] = text[dot + 2] == 'A' ? 'B' : 'A';
        else if (change == "number")
            sealed["reason_ciphertext"] = 7;
        else if (change == "store")
            h.backend->failReads = true;
        else if (change == "envelope")
            sealed.erase("vault_envelope");
        QVERIFY(!h.open(sealed, account));
        // Opening never makes a key.
        if (change == "account")
            QVERIFY(!h.backend->entries.contains("tq.mobile.vault.device_key.v1.43"));
    }

    void aBrokenKeyRecordFailsSealing()
    {
        Harness h;
        h.backend->entries["tq.mobile.vault.device_key.v1.42"] = "{not json";
        QVERIFY(!settle(DeviceVault(h.store, "42").encrypt(QStringLiteral("x"))).ok());
        // With the broken record gone, sealing has to make a key again and so reaches the write
        // that now fails. Until here writes worked, so the first failure came from the record.
        h.backend->entries.clear();
        h.backend->failWrites = true;
        QVERIFY(!settle(DeviceVault(h.store, "42").encrypt(QStringLiteral("x"))).ok());
    }
};

QTEST_GUILESS_MAIN(VaultTest)
#include "vault_test.moc"
