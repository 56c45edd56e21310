#include "Platform/QtKeychainCredentialStore.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <optional>

// Only the case without any session bus is checked: a test never touches a
// real keyring. The answer must come back as an error, without hanging.
TEST(QtKeychainCredentialStore, WithoutASessionBusReportsAnErrorInsteadOfASecret)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a session bus is present; the real keyring is left alone";

    QtKeychainCredentialStore store(QStringLiteral("com.kadrel.app.test"));
    std::optional<CredentialResult> result;
    QCoro::connect(store.read(QStringLiteral("probe")), qApp,
                   [&](const CredentialResult &r) { result = r; });
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return result.has_value(); }, 30000)) << "no answer";
    EXPECT_NE(result->status, CredentialResult::Status::ok);
    EXPECT_TRUE(result->secret.isEmpty());
}
