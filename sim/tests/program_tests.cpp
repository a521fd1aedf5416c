// The program instrument-sim: its path, scenario and transcript files, its
// stable link to the device, and the files it refuses to write through a
// planted link.
#include "sim/tests/raw_client.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::frame;
using simtest::payload;
using simtest::RawClient;

// environ is handed to posix_spawn so the program inherits the environment, including any
// XDG_RUNTIME_DIR set by TempEnvFolder.
extern char **environ;

namespace {

// Q is the first payload byte of every reply these tests check.
constexpr std::uint8_t Q = 0x71;

// Reads the whole file; a file that is missing gives an empty string.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder of the test's own, removed with what it holds.
struct TempFolder
{
    std::string path;
    TempFolder()
    {
        std::string t = ::testing::TempDir() + "sim_program_XXXXXX";
        // mkdtemp replaces XXXXXX in place and creates the folder; on failure path stays empty,
        // which tests assert against.
        path = ::mkdtemp(t.data()) ? t : std::string();
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing inside the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

std::string linkTarget(const std::string &path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    // readlink adds no terminator, so only the n bytes returned are used; a path that is not a
    // link gives an empty string.
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

bool exists(const std::string &path)
{
    struct stat st{};
    // lstat reports the link itself, so even a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

struct Program
{
    pid_t pid = -1;
    int out = -1;

    explicit Program(std::vector<std::string> args)
    {
        // The pipe carries the child's standard output: p[1] is duplicated onto descriptor 1 and
        // p[0] stays with the test.
        int p[2];
        if (::pipe(p) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, p[1], 1);
        posix_spawn_file_actions_addclose(&fa, p[0]);
        std::vector<char *> argv;
        // argv points into prog and args, which stay alive until posix_spawn returns.
        std::string prog = KV_INSTRUMENT_SIM;
        argv.push_back(prog.data());
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn leaves pid at -1, so ASSERT_GT fails and the destructor does not signal.
        if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(p[1]);
        out = p[0];
    }
    ~Program()
    {
        // A program still running is killed and reaped so that it does not outlive the test.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
    // Reads one byte at a time until a newline, end-of-file or the deadline; each 100 ms poll lets
    // the deadline be checked, and a partial line is returned on timeout.
    std::string readLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        const auto end = simtest::Clock::now() + timeout;
        while (simtest::Clock::now() < end) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char ch;
            if (::read(out, &ch, 1) != 1)
                break;
            if (ch == '\n')
                return line;
            line.push_back(ch);
        }
        return line;
    }
    // Waits for the program to end by itself; its exit code.
    int exitCode()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // A program ended by a signal gives 128 plus the signal number, so such an end is never
        // mistaken for exit code 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Sends the signal and reaps the program; 0 means it exited by itself on receiving the signal.
    int stop(int sig)
    {
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

} // namespace

TEST(SimProgram, PrintsThePathServesAndStops)
{
    const std::string dir = ::testing::TempDir();
    const std::string pathFile = dir + "sim_program_path.txt";
    const std::string scenario = dir + "sim_program.scenario";
    const std::string transcript = dir + "sim_program_transcript.txt";
    // The path file is removed first so that old content cannot pass the check.
    std::remove(pathFile.c_str());
    {
        std::ofstream f(scenario);
        // The scenario sets version 412 in place of the default 339.
        f << "version 412\n";
    }
    Program prog({"--path-file", pathFile, "--scenario", scenario, "--transcript", transcript, "--quiet"});
    ASSERT_GT(prog.pid, 0);
    // The program's first line on standard output is the device path.
    const std::string path = prog.readLine(10s);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(slurp(pathFile), path + "\n");
    {
        RawClient c(path);
        ASSERT_TRUE(c.ok());
        EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x1C, '4', '1', '2'}));
    }
    // SIGTERM must end the program with code 0; only then is the transcript read.
    EXPECT_EQ(prog.stop(SIGTERM), 0);
    const std::string t = slurp(transcript);
    EXPECT_NE(t.find("host->inst  frame  04 71 1C 6F  ; QUERY_FW_VER1"), std::string::npos) << t;
    EXPECT_NE(t.find("reply QUERY_FW_VER1"), std::string::npos);
    std::remove(pathFile.c_str());
    std::remove(scenario.c_str());
    std::remove(transcript.c_str());
}

TEST(SimProgram, StopsOnSigint)
{
    Program prog({"--quiet"});
    ASSERT_GT(prog.pid, 0);
    ASSERT_FALSE(prog.readLine(10s).empty());
    EXPECT_EQ(prog.stop(SIGINT), 0);
}

// A bad line ends the program with 2, a file it cannot read with 1.
TEST(SimProgram, RefusesABadScenario)
{
    const std::string dir = ::testing::TempDir();
    const std::string scenario = dir + "sim_program_bad.scenario";
    const struct
    {
        // An empty text means the folder itself is passed as the scenario.
        std::string text; // the scenario file's lines; empty: the folder as the scenario
        int exit;
    } cases[] = {
        {"version 412\nbogus\n", 2},
        {"version 412\nedid-file " + dir + "\n", 1},
        {"", 1},
    };
    for (const auto &c : cases) {
        {
            std::ofstream f(scenario);
            f << c.text;
        }
        // A folder cannot be read as a scenario, so that case ends with 1.
        Program prog({"--scenario", c.text.empty() ? dir : scenario, "--quiet"});
        ASSERT_GT(prog.pid, 0);
        EXPECT_EQ(prog.exitCode(), c.exit) << c.text;
    }
    std::remove(scenario.c_str());
}

// --- the stable link -------------------------------------------------------------------

TEST(SimProgram, LinkLeadsToTheDeviceWhileItRunsAndIsGoneAfterSigterm)
{
    // TempEnvFolder points XDG_RUNTIME_DIR at a fresh folder, and the link is created below it.
    const kvtest::TempEnvFolder runtimeHome("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtimeHome.isValid());
    const std::string runtime = runtimeHome.path().toStdString();
    const std::string link = runtime + "/korvane/instrument-sim";
    const std::string pathFile = runtime + "/path.txt";
    // Two runs show that the link keeps the same name and is cleaned up between runs.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Program prog({"--link", "--path-file", pathFile, "--quiet"});
        ASSERT_GT(prog.pid, 0);
        EXPECT_EQ(prog.readLine(10s), link); // the same name on every run
        EXPECT_EQ(slurp(pathFile), link + "\n");
        // The link must lead to a /dev/pts/ device.
        EXPECT_EQ(linkTarget(link).rfind("/dev/pts/", 0), 0u) << linkTarget(link);
        struct stat st{};
        ASSERT_EQ(::stat((runtime + "/korvane").c_str(), &st), 0);
        // The folder holding the link must be created with mode 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        {
            RawClient c(link);
            ASSERT_TRUE(c.ok());
            EXPECT_EQ(payload(c.transact(frame({Q, 0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
        }
        // One simulator at a time keeps the link.
        Program second({"--link", "--quiet"});
        ASSERT_GT(second.pid, 0);
        // While the first program holds the link, a second one exits with 1.
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_EQ(prog.stop(SIGTERM), 0);
        // After SIGTERM the link is removed.
        EXPECT_FALSE(exists(link));
    }
}

TEST(SimProgram, StaleLinkIsReplacedAndAFolderOpenToOthersRefused)
{
    const kvtest::TempEnvFolder runtimeHome("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtimeHome.isValid());
    const std::string runtime = runtimeHome.path().toStdString();
    const std::string folder = runtime + "/korvane";
    const std::string link = folder + "/instrument-sim";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // A dangling link stands where the program wants its own.
    ASSERT_EQ(::symlink("/dev/pts/nowhere", link.c_str()), 0); // left by a killed simulator
    {
        Program prog({"--link", "--quiet"});
        ASSERT_GT(prog.pid, 0);
        EXPECT_EQ(prog.readLine(10s), link);
        EXPECT_EQ(linkTarget(link).rfind("/dev/pts/", 0), 0u) << linkTarget(link);
        // The stale target has been replaced by the live device.
        EXPECT_NE(linkTarget(link), "/dev/pts/nowhere");
        EXPECT_EQ(prog.stop(SIGTERM), 0);
    }
    // A folder others may write into, and a regular file where the link goes.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    Program open({"--link", "--quiet"});
    ASSERT_GT(open.pid, 0);
    EXPECT_EQ(open.exitCode(), 1);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    // A regular file in the link's place is refused and left untouched.
    std::ofstream(link) << "not a link";
    Program file({"--link", "--quiet"});
    ASSERT_GT(file.pid, 0);
    EXPECT_EQ(file.exitCode(), 1);
    EXPECT_EQ(slurp(link), "not a link");
}

// --- files never written through a link ------------------------------------------------

TEST(SimProgram, APlantedLinkAtThePathFileOrTranscriptIsRefused)
{
    // Both options are checked the same way, each in a fresh folder.
    for (const char *option : {"--path-file", "--transcript"}) {
        SCOPED_TRACE(option);
        TempFolder dir;
        ASSERT_FALSE(dir.path.empty());
        const std::string victim = dir.path + "/victim";
        const std::string planted = dir.path + "/planted";
        // The victim's content must survive the refused run.
        std::ofstream(victim) << "precious";
        ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
        Program prog({option, planted, "--quiet"});
        ASSERT_GT(prog.pid, 0);
        EXPECT_EQ(prog.exitCode(), 1);
        EXPECT_EQ(slurp(victim), "precious");
        EXPECT_EQ(linkTarget(planted), victim);
        // Nothing left beside it either.
        std::size_t entries = 0;
        // Only victim and planted may remain, so the program left no other file behind.
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path))
            ++entries;
        EXPECT_EQ(entries, 2u);
    }
}
