// A stand-in for the instrument maker's updater `varnhalt`, for Solvard's
// firmware-update tests. It meets the updater's interface and nothing more:
//
//   varnhalt-standin -m VARNHALT.<H> <H> -d <device> -f <script>
//
// Any other argument vector ends with exit code 97. When VARNHALT_STANDIN_RECORD
// names a file, it records there (one item a line) its arguments ("arg ..."),
// its open descriptors ("fds ..."), where its output goes ("stdout ..."), its
// working folder ("cwd ...") and whether it could open and lock the device
// ("port free", "port busy" or "port unopenable"). Then it connects to the
// local socket <temporary folder>/VARNHALT.<H> and runs the "firmware" file
// as a script, one command a line:
//   msg K V       one message: K and V as two little-endian int32
//   bytes HH ...  raw bytes on the socket
//   sleep MS
//   await         wait (at most 10 s) until the file <record>.go exists
//   exit N
//   crash         killed by SIGKILL
// The script's end exits with 0. Plain POSIX, no Qt.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

bool isToken(const std::string &h)
{
    if (h.size() != 8)
        return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

void sleepMs(long ms)
{
    timespec t {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::string openDescriptors()
{
    std::string out = "fds";
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return out + " ?";
    std::vector<int> fds;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const int fd = std::atoi(e->d_name);
        if (fd != dirfd(d))
            fds.push_back(fd);
    }
    closedir(d);
    std::sort(fds.begin(), fds.end());
    for (int fd : fds)
        out += " " + std::to_string(fd);
    return out;
}

std::string linkTarget(const char *path)
{
    char buf[4096];
    const ssize_t n = readlink(path, buf, sizeof buf - 1);
    return n < 0 ? std::string("?") : std::string(buf, static_cast<size_t>(n));
}

const char *portState(const char *device)
{
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "port unopenable";
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked ? "port free" : "port busy";
}

int connectTo(const std::string &name)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string path = dir + "/" + name;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void putInt32(std::vector<uint8_t> &out, long v)
{
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 8)
        return 97;
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a[0] != "-m" || !isToken(a[2]) || a[1] != "VARNHALT." + a[2] || a[3] != "-d" || a[5] != "-f")
        return 97;

    const char *recordPath = std::getenv("VARNHALT_STANDIN_RECORD");
    if (recordPath && *recordPath) {
        const std::string fds = openDescriptors(); // before the record is open
        std::ofstream record(recordPath);
        for (const std::string &arg : a)
            record << "arg " << arg << "\n";
        record << fds << "\n";
        record << "stdout " << linkTarget("/proc/self/fd/1") << "\n";
        char cwd[4096];
        record << "cwd " << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
        record << portState(a[4].c_str()) << "\n";
    }

    const int sock = connectTo(a[1]);
    std::ifstream script(a[6]);
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "msg") {
            long kind = 0, value = 0;
            in >> kind >> value;
            std::vector<uint8_t> m;
            putInt32(m, kind);
            putInt32(m, value);
            send(sock, m);
        } else if (cmd == "bytes") {
            std::vector<uint8_t> raw;
            unsigned b;
            while (in >> std::hex >> b)
                raw.push_back(static_cast<uint8_t>(b));
            send(sock, raw);
        } else if (cmd == "sleep") {
            long ms = 0;
            in >> ms;
            sleepMs(ms);
        } else if (cmd == "await") {
            const std::string go = std::string(recordPath ? recordPath : "") + ".go";
            struct stat st;
            for (int i = 0; i < 1000 && stat(go.c_str(), &st) != 0; ++i)
                sleepMs(10);
        } else if (cmd == "exit") {
            int code = 0;
            in >> code;
            return code;
        } else if (cmd == "crash") {
            kill(getpid(), SIGKILL);
        }
    }
    return 0;
}
