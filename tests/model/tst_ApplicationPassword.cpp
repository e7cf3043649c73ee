/*
 * Checks setting, matching, changing and removing the application password, and what the
 * application believes when the keyring does not answer. An in-memory store takes the place of the
 * keyring and can be told to be unreachable, to refuse writes or to give a fixed read answer.
 * Beside the keyring item, UserDefaults keeps the account identifier and a yes or no that a
 * password is set. That remembered flag is what separates "there is no password" from "the keyring
 * will not say", so many tests set it first and then disturb the store.
 */
#include "model/ApplicationPassword.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "platform/keychain/PasswordHash.h"
#include "support/SeamGuard.h"

#include <QtTest>

namespace {
// The start's question, asked and answered here as the launch asks it on a thread of its own.
bool lockExpected() {
    // The work is in three steps: lockQuestion() names the store, service and account, the caller
    // does the read, and isLockExpected() judges the answer.
    const ApplicationPassword::LockQuestion question = ApplicationPassword::lockQuestion();
    return ApplicationPassword::isLockExpected(question.store->read(question.service, question.account));
}
} // namespace

class TestApplicationPassword : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;
    // The test shares this object with the code under test, so it can look at the items and change
    // the store's behaviour in the middle of a test.
    std::shared_ptr<InMemoryPasswordStore> store_;

    // Items are keyed by service and account together. A missing item gives an empty string here.
    QString storedSecret() const {
        return store_->items().value(
            {ApplicationPassword::serviceName(), ApplicationPassword::passwordIdentifier()});
    }

private slots:
    void init() {
        // The guard must exist before the calls below: cleanup() empties the optional, and using
        // it empty would be undefined behaviour.
        seams_.emplace();
        seams_->setPasswordHashIterations(1000);
        store_ = std::make_shared<InMemoryPasswordStore>();
        seams_->setPasswordStore(store_);
    }
    void cleanup() { seams_.reset(); }

    void withoutPasswordNothingMatches() {
        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::None);
        QVERIFY(!ApplicationPassword::hasPassword());
        // Null and empty input must not match merely because nothing is stored.
        QVERIFY(!ApplicationPassword::passwordMatches(QString()));
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("")));
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("anything")));
    }

    void keepsAHashUnderTheServiceAndAccount() {
        // setPassword() and removePassword() return an error only on failure, so a negated
        // has_value() means success.
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("Secret 1")).has_value());
        QVERIFY(ApplicationPassword::hasPassword());
        QCOMPARE(store_->items().size(), 1);
        const auto key = store_->items().keys().first();
        QCOMPARE(key.first, ApplicationPassword::bundleIdentifier + QStringLiteral(".password"));
        // The account name is a UUID in upper case. QUuid::fromString() gives a null UUID for
        // anything it cannot parse.
        QVERIFY(!QUuid::fromString(key.second).isNull());
        QCOMPARE(key.second, key.second.toUpper());
        QVERIFY(PasswordHash::isWellFormed(storedSecret()));
        QVERIFY(!storedSecret().contains(QLatin1String("Secret 1")));

        QVERIFY(ApplicationPassword::passwordMatches(QStringLiteral("Secret 1")));
        // Case and trailing blanks count: what is typed is neither folded nor trimmed.
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("secret 1")));
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("Secret 1 ")));
    }

    void changingAndRemovingKeepTheSameAccount() {
        // Asking for the identifier is enough to create and record it, before any password is set.
        const QString identifier = ApplicationPassword::passwordIdentifier();
        // Written out at once, so it survives a crash right after.
        QCOMPARE(UserDefaults::standard().stringForKey(ApplicationPassword::passwordIdentifierKey),
                 identifier);

        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("first")).has_value());
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("second")).has_value());
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("first")));
        QVERIFY(ApplicationPassword::passwordMatches(QStringLiteral("second")));
        QCOMPARE(store_->items().size(), 1);

        QVERIFY(!ApplicationPassword::removePassword().has_value());
        QVERIFY(!ApplicationPassword::hasPassword());
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("second")));
        QVERIFY(store_->items().isEmpty());
        // Removing a password that is not there is no error.
        QVERIFY(!ApplicationPassword::removePassword().has_value());

        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("third")).has_value());
        // The identifier outlives the removal. A new one each time could leave items behind under
        // old accounts.
        QCOMPARE(ApplicationPassword::passwordIdentifier(), identifier);
        QCOMPARE(store_->items().keys().first().second, identifier);
    }

    void anUnreachableKeyringMakesTheFeatureUnavailable() {
        store_->setAvailable(false);
        QString problem;
        QCOMPARE(ApplicationPassword::state(&problem), ApplicationPassword::State::Unavailable);
        QVERIFY(!problem.isEmpty());
        // hasPassword() is false here as well, so it cannot tell "none" from "unreachable";
        // state() can.
        QVERIFY(!ApplicationPassword::hasPassword());
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("x")));

        std::optional<Error> error = ApplicationPassword::setPassword(QStringLiteral("x"));
        QVERIFY(error.has_value());
        QCOMPARE(error->domain, ApplicationPassword::errorDomain);
        QCOMPARE(error->code, int(ApplicationPassword::KeyringUnavailable));
        QVERIFY(error->localizedDescription.contains(QLatin1String("no keyring")));
        QVERIFY(ApplicationPassword::removePassword().has_value());

        // The store is made reachable again to see that the failed call left no item behind.
        store_->setAvailable(true);
        QVERIFY(store_->items().isEmpty());
    }

    void anUnreachableKeyringKeepsTheLockThatWasLastSeen() {
        QVERIFY(!lockExpected());
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("Secret 1")).has_value());
        // The keyring can no longer be asked, so the answer comes from the flag that setting the
        // password left behind.
        store_->setAvailable(false);
        QVERIFY(lockExpected());
        store_->setAvailable(true);
        QVERIFY(!ApplicationPassword::removePassword().has_value());
        // Removing the password has cleared the flag, so an unreachable keyring does not lock an
        // application that has no password.
        store_->setAvailable(false);
        QVERIFY(!lockExpected());
        // A password set by another copy of the application is seen at the next answer.
        store_->setAvailable(true);
        // Writing to the store directly goes round setPassword(), so the flag still says no at
        // this point.
        store_->write(ApplicationPassword::serviceName(), ApplicationPassword::passwordIdentifier(),
                      PasswordHash::make(QStringLiteral("Secret 2"), 1000));
        // This successful read also updates the flag. That is why the next question, with the
        // keyring gone again, is still answered with yes.
        QVERIFY(lockExpected());
        store_->setAvailable(false);
        QVERIFY(lockExpected());
        // Only a yes or no is kept outside the keyring.
        QCOMPARE(UserDefaults::standard().objectForKey(ApplicationPassword::passwordIsSetKey).toBool(), true);
    }

    void aKeyringThatWillNotSayNeverForgetsThePassword_data() {
        QTest::addColumn<int>("answer");
        // A locked keyring whose unlock prompt was dismissed answers as if there were no item.
        QTest::newRow("unlock cancelled") << int(PasswordStore::Status::NotFound);
        QTest::newRow("keyring error") << int(PasswordStore::Status::Failed);
        QTest::newRow("no keyring") << int(PasswordStore::Status::Unavailable);
    }
    void aKeyringThatWillNotSayNeverForgetsThePassword() {
        QFETCH(int, answer);
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("Secret 1")).has_value());
        // The item stays in the store; only what a read reports is replaced, until std::nullopt
        // ends the override.
        store_->setReadAnswer(PasswordStore::Status(answer));
        // Two rounds are needed: if the first bad answer cleared the flag, only the second would
        // see the password as gone.
        for (int read = 0; read < 2; ++read) {
            QString problem;
            QCOMPARE(ApplicationPassword::state(&problem), ApplicationPassword::State::Unavailable);
            QVERIFY(!problem.isEmpty());
            QVERIFY(lockExpected());
            // check() keeps "unreachable" apart from "wrong password", while passwordMatches()
            // folds both into false.
            QCOMPARE(ApplicationPassword::check(QStringLiteral("Secret 1")),
                     ApplicationPassword::Verdict::Unreachable);
            QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("Secret 1")));
            QVERIFY(UserDefaults::standard().boolForKey(ApplicationPassword::passwordIsSetKey));
        }
        // With true answers back, the password set at the start still matches, so nothing was lost
        // in between.
        store_->setReadAnswer(std::nullopt);
        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::Set);
        QCOMPARE(ApplicationPassword::check(QStringLiteral("Secret 1")),
                 ApplicationPassword::Verdict::Matches);
        QCOMPARE(ApplicationPassword::check(QStringLiteral("Secret 2")),
                 ApplicationPassword::Verdict::DoesNotMatch);
    }

    void withoutAPasswordAKeyringThatSaysNoneIsBelieved() {
        // No lock was ever set, so "no item" cannot hide one: the application stays open.
        store_->setReadAnswer(PasswordStore::Status::NotFound);
        // This is the same answer as in the "unlock cancelled" row, but with no flag set it is
        // taken at its word.
        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::None);
        QVERIFY(!lockExpected());
        // Removing a password is the one way back to that state.
        store_->setReadAnswer(std::nullopt);
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("Secret 1")).has_value());
        QVERIFY(!ApplicationPassword::removePassword().has_value());
        store_->setReadAnswer(PasswordStore::Status::NotFound);
        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::None);
    }

    void aRefusedWriteKeepsTheEarlierPassword() {
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("earlier")).has_value());
        // Only writes fail now. Reads still work, so the error is KeyringFailed and not
        // KeyringUnavailable.
        store_->setRefusesWrites(true);
        std::optional<Error> error = ApplicationPassword::setPassword(QStringLiteral("later"));
        QVERIFY(error.has_value());
        QCOMPARE(error->code, int(ApplicationPassword::KeyringFailed));
        QVERIFY(error->localizedDescription.startsWith(QLatin1String("An internal error has occurred")));
        // Removal counts as a write and is refused too, so the earlier password has to go on
        // matching.
        QVERIFY(ApplicationPassword::removePassword().has_value());
        QVERIFY(ApplicationPassword::passwordMatches(QStringLiteral("earlier")));
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("later")));
    }

    void aStoredTextThatIsNoHashMatchesNothing() {
        // An item written by hand, or damaged: the text as typed must not become a way in.
        store_->write(ApplicationPassword::serviceName(), ApplicationPassword::passwordIdentifier(),
                      QStringLiteral("plain"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WARNING: ")));
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("plain")));
        // The damaged item still counts as a password: the application stays locked instead of
        // opening as if none were set.
        QVERIFY(ApplicationPassword::hasPassword());
    }
};

QTEST_GUILESS_MAIN(TestApplicationPassword)
#include "tst_ApplicationPassword.moc"
