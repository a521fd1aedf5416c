// Two copies of the program itself: the second one must end at once and
// leave the first running.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the pendrik binary that sits next to the test executable, using a private config folder
// and runtime folder. It waits until the first copy has created its socket file, then starts a
// second copy with the same environment. The second copy must exit normally with code 0 within 20
// s, and the first must still be running 300 ms later. The first copy is then killed.
TEST(PendrikProgram, ASecondCopyEndsAndLeavesTheFirstRunning)
{
    QString program = QCoreApplication::applicationDirPath() + "/pendrik";
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    QTemporaryDir config, runtime;
    // The runtime folder is limited to owner read, write and execute before either copy starts.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(config.filePath("Korvane"));
    QFile ini(config.filePath("Korvane/DO_DER.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A port that is not there: the copy just reports the failed check.
    ini.write("[CTS]\nVarnel_COM_Device=/dev/kv-no-such-port\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform both copies can run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("KORVANE_EXTRA_PORTS");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy counts as ready once this file exists in the runtime folder.
    QString socket = runtime.filePath("CTS_GUI_KORVANE080417");
    QDeadlineTimer ready(20000);
    // waitForFinished(50) acts as a 50 ms pause that also returns early if the first copy exits.
    // The loop therefore stops on the file appearing, the 20 s deadline or the first copy ending.
    while (!QFile::exists(socket) && !ready.hasExpired() && first.state() == QProcess::Running)
        first.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(socket)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // A false result means the first copy survived the second one's exit for 300 ms.
    EXPECT_FALSE(first.waitForFinished(300));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

} // namespace
