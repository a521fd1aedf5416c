// Files of instrument-sim made without following links: see program_files.h.
#include "sim/program_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

// Stores the message when error is non-null and returns false, so callers can write "return
// fail(...)".
bool fail(std::string *error, const std::string &what)
{
    if (error)
        *error = what;
    return false;
}

std::string reason(const std::string &path, int err)
{
    return "'" + path + "': " + std::strerror(err);
}

// Retries after EINTR and after short writes. A write of 0 bytes counts as failure.
bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

// out is cleared first and again on every failure after reading starts, so a failed call never
// leaves partial contents. Type and size are checked with stat, then checked again after opening.
bool readRegularFile(const std::string &path, std::size_t maxBytes, std::string *out,
                     std::string *error)
{
    out->clear();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return fail(error, reason(path, errno));
    auto refuse = [&](const std::string &why) { return fail(error, "'" + path + "' " + why + ": refused"); };
    const auto tooLarge = [&] { return refuse("is larger than " + std::to_string(maxBytes) + " bytes"); };
    if (S_ISDIR(st.st_mode))
        return refuse("is a folder");
    if (!S_ISREG(st.st_mode))
        return refuse("is not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return tooLarge();
    // Non-blocking, so a FIFO put in its place after the check cannot hold
    // the open; checked again on the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(error, reason(path, errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("is not a regular file");
    }
    // Counted while reading too: a file may grow after the check.
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            out->clear();
            return fail(error, reason(path, err));
        }
        if (n == 0)
            break;
        // Checked before appending. For example, with maxBytes 100, 90 bytes read and a further
        // read of 16, the file is refused.
        if (out->size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            out->clear();
            return tooLarge();
        }
        out->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// An existing non-regular entry, including a symbolic link, is refused; a missing path is fine.
// The temporary file sits beside the target, so rename stays in one folder, and it is removed on
// every failure.
bool writeFileNoFollow(const std::string &path, const std::string &text, std::string *error)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(error, "'" + path + "' is not a regular file: refused");
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return fail(error, reason(tmp, errno));
    ::fchmod(fd, 0644);
    const bool ok = writeAll(fd, text);
    // errno is saved before close, which may change it.
    const int err = errno;
    if (::close(fd) != 0 || !ok) {
        ::unlink(tmp.c_str());
        return fail(error, reason(path, ok ? errno : err));
    }
    // rename() replaces whatever is at path by the new file; it never writes
    // through a link that appeared there meanwhile.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return fail(error, reason(path, e));
    }
    return true;
}

// With O_NOFOLLOW, open fails with ELOOP when the last path component is a symbolic link. An
// existing regular file is truncated. The returned FILE owns the descriptor, and the caller must
// fclose it.
std::FILE *openNoFollow(const std::string &path, std::string *error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, errno == ELOOP ? "'" + path + "' is a symbolic link: refused" : reason(path, errno));
        return nullptr;
    }
    std::FILE *f = ::fdopen(fd, "w");
    if (!f) {
        fail(error, reason(path, errno));
        ::close(fd);
    }
    return f;
}

// Uses XDG_RUNTIME_DIR when it is absolute. Otherwise it uses TMPDIR when absolute, else /tmp,
// with a folder name ending in the effective uid; for example, euid 1000 gives a name ending in
// "-1000". An existing folder is accepted only if lstat shows a real folder owned by this user
// with no group or other permission bits.
std::string privateFolder(std::string *error)
{
    std::string dir;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        dir = std::string(runtime) + "/korvane";
    } else {
        const char *tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/korvane-" + std::to_string(::geteuid());
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(error, "cannot create the folder " + reason(dir, errno));
        return {};
    }
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) {
        fail(error, reason(dir, errno));
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        fail(error, "'" + dir + "' is not a private folder of this user: refused");
        return {};
    }
    return dir;
}

// Any earlier link is removed first. The flock on the lock file is held while lock_ stays open, so
// a second instance using the same folder and name gets EWOULDBLOCK. The temporary name carries
// the pid, so processes do not share it.
bool DeviceLink::create(const std::string &folder, const std::string &name, const std::string &target,
                        std::string *error)
{
    remove();
    const std::string link = folder + "/" + name;
    const std::string lockPath = link + ".lock";
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0)
        return fail(error, reason(lockPath, errno));
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        closeLock();
        return fail(error, e == EWOULDBLOCK ? "another instrument-sim keeps '" + link + "'" : reason(lockPath, e));
    }
    struct stat st{};
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        closeLock();
        return fail(error, "'" + link + "' is there and is not a link: refused");
    }
    // A new link beside the old one, renamed over it: the name never leads
    // anywhere else, not even for a moment.
    const std::string tmp = folder + "/." + name + "." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        closeLock();
        return fail(error, reason(link, e));
    }
    path_ = link;
    target_ = target;
    return true;
}

// The link is removed only while it still points at the recorded target, so a link replaced by
// something else is left alone. The lock is released in every case.
void DeviceLink::remove()
{
    if (!path_.empty()) {
        char buf[4096];
        const ssize_t n = ::readlink(path_.c_str(), buf, sizeof buf);
        if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == target_)
            ::unlink(path_.c_str());
        path_.clear();
        target_.clear();
    }
    closeLock();
}

// -1 marks that no lock is held; closing the descriptor releases the flock.
void DeviceLink::closeLock()
{
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

} // namespace sim
