/*
 * Opens and reads operator-chosen files so that only regular files are opened and no more than a
 * set number of bytes is read. openRegularFile checks the path with stat before any open, opens
 * without blocking, checks the opened descriptor again, then turns blocking back on.
 * readRegularFile builds on it: it refuses first by the size the file reports, then by the bytes
 * it actually reads.
 */
#include "platform/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

std::string fileTooLargeText(size_t maxBytes)
{
    return "File is larger than " + std::to_string(maxBytes) + " bytes";
}

int openRegularFile(const std::string &path, std::string *why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = kNotRegularFile;
        return -1;
    }
    // Non-blocking, so a fifo swapped in after the check cannot hold the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    // The path may have been replaced between stat and open, so the opened object itself is
    // checked again.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = kNotRegularFile;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readRegularFile(const std::string &path, size_t maxBytes, std::string *out, std::string *why)
{
    out->clear();
    int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    const std::string tooLarge = fileTooLargeText(maxBytes);
    struct stat st {};
    // Refusing by the stated size saves a read. If fstat fails, the counted loop below still
    // enforces the limit.
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        *why = tooLarge;
        return false;
    }
    // Counted while reading too: some files claim a size they do not hold.
    char buffer[65536];
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (out->size() + static_cast<size_t>(n) > maxBytes) {
            *why = tooLarge;
            ok = false;
        } else {
            out->append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // On any failure out ends empty, never holding part of a file.
    if (!ok)
        out->clear();
    return ok;
}

} // namespace kv
