// The environment guards every test folder relies on: a test that stops at a
// failed assertion must not leave its variables behind for the next test.
#include "tests/test_support.h"

#include <QDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

const char kName[] = "KV_ENV_GUARD_TEST";

// Changes the variable, then leaves through a failed assertion.
void SetThenFail()
{
    kvtest::EnvGuard guard(kName, QByteArray("inside"));
    ASSERT_EQ(qgetenv(kName), "inside");
    ASSERT_TRUE(false) << "left early";
}

void UnsetThenFail()
{
    kvtest::EnvGuard guard(kName, std::nullopt);
    ASSERT_FALSE(qEnvironmentVariableIsSet(kName));
    ASSERT_TRUE(false) << "left early";
}

QString folderSeen;

void FolderThenFail()
{
    kvtest::TempEnvFolder home(kName);
    ASSERT_TRUE(home.isValid());
    folderSeen = QString::fromLocal8Bit(qgetenv(kName));
    ASSERT_EQ(folderSeen, home.path());
    ASSERT_TRUE(QDir(folderSeen).exists());
    ASSERT_TRUE(false) << "left early";
}

} // namespace

TEST(EnvGuard, AFailedAssertionStillRestoresTheOldValue)
{
    ASSERT_FALSE(qEnvironmentVariableIsSet(kName));
    EXPECT_FATAL_FAILURE(SetThenFail(), "left early");
    EXPECT_FALSE(qEnvironmentVariableIsSet(kName)); // unset again, not set empty

    kvtest::EnvGuard outer(kName, QByteArray("before"));
    EXPECT_FATAL_FAILURE(SetThenFail(), "left early");
    EXPECT_EQ(qgetenv(kName), "before");
    EXPECT_FATAL_FAILURE(UnsetThenFail(), "left early");
    EXPECT_EQ(qgetenv(kName), "before");
}

TEST(EnvGuard, ATemporaryFolderGoesAndTheVariableNamesTheOldOneAgain)
{
    kvtest::EnvGuard outer(kName, QByteArray("/home/before"));
    EXPECT_FATAL_FAILURE(FolderThenFail(), "left early");
    EXPECT_EQ(qgetenv(kName), "/home/before");
    ASSERT_FALSE(folderSeen.isEmpty());
    EXPECT_FALSE(QDir(folderSeen).exists());
}
