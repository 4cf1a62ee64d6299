#include "TestSupport.h"
#include "crypto/SettingsCipher.h"
#include "settings/CredentialStore.h"
#include "settings/ProgramSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Passwords and tokens: in the keyring where one runs (run under with-keyring.sh), else in the
// settings file in the enciphered form it always had; a password already in the file is read
// from there either way.
class TestCredentialStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath(QStringLiteral("settings.reg")); }
    QByteArray text() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool keyringExpected() { return qEnvironmentVariableIsSet("NORVANE_EXPECT_KEYRING"); }

private slots:
    void init() { QFile::remove(file()); }

    void backendAsTheMachineOffers() {
        QCOMPARE(CredentialStore::backend(), keyringExpected()
                                                 ? CredentialStore::Backend::Keyring
                                                 : CredentialStore::Backend::SettingsFile);
        SettingsStore store(file());
        QVERIFY(CredentialStore::whereText(store).contains(
            keyringExpected() ? QLatin1String("system keyring") : QLatin1String("settings file")));
    }

    void passwordAndTokensRoundTrip() {
        {
            SettingsStore store(file());
            TSettingsRecord s;
            bool incomplete = false;
            LoadWriterSettings(store, s, incomplete);
            s.Password = QStringLiteral("pw-round-trip");
            s.SignIn = QStringLiteral("oauth2");
            s.OAuthRefreshToken = QStringLiteral("rt-round-trip-0123456789");
            s.OAuthAccessToken = QString(3000, u'a'); // tokens are long
            SaveWriterSettings(store, s);
        }
        const QByteArray saved = text();
        QVERIFY(!saved.contains("pw-round-trip"));
        QVERIFY(!saved.contains("rt-round-trip"));
        QCOMPARE(saved.contains(EncryptSettingString(QStringLiteral("pw-round-trip")).toUtf8()),
                 !keyringExpected());
        SettingsStore store(file());
        TSettingsRecord back;
        bool incomplete = false;
        LoadWriterSettings(store, back, incomplete);
        QCOMPARE(back.Password.text(), QStringLiteral("pw-round-trip"));
        QCOMPARE(back.OAuthRefreshToken, QStringLiteral("rt-round-trip-0123456789"));
        QCOMPARE(back.OAuthAccessToken, QString(3000, u'a'));
        QCOMPARE(back.SignIn.text(), QStringLiteral("oauth2"));
    }

    // Settings written before: the enciphered password in the file still reads, with or
    // without a keyring; the sign-in is "password".
    void existingSettingsKeepWorking() {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"Cashel Password\"=\"" +
                EncryptSettingString(QStringLiteral("old-secret")).toUtf8() + "\"\n");
        f.close();
        SettingsStore store(file());
        TSettingsRecord s;
        LoadReceiverSettings(store, s);
        QCOMPARE(s.Password.text(), QStringLiteral("old-secret"));
        QCOMPARE(s.SignIn.text(), QStringLiteral("password"));
    }
};

QTEST_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
