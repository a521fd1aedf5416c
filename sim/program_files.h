// The files instrument-sim makes beside its pseudo-terminal: the path file,
// the transcript and a stable link to the device. The start script runs as
// whoever starts it (root on a fresh machine) and keeps such files in shared
// temporary folders, so none of them follows a link planted at its place.
// And the files it reads (scenarios, EDID files): only regular files of a
// bounded size, so a folder, a FIFO or /dev/zero named there cannot hang or
// exhaust it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace sim {

// Writes text to path through a new temporary file beside it (created
// exclusively) renamed over it. A symbolic link, or anything but a regular
// file, at path is refused and left as it is.
bool writeFileNoFollow(const std::string &path, const std::string &text, std::string *error);

// Opens path for writing ("w") without following a symbolic link at its
// place; nullptr with the reason in error otherwise.
std::FILE *openNoFollow(const std::string &path, std::string *error);

// The whole of path when it is a regular file (a link to one is followed)
// of at most maxBytes; false with "'<path>' <reason>: refused" or the
// system's reason in error otherwise. A device or FIFO is never opened.
bool readRegularFile(const std::string &path, std::size_t maxBytes, std::string *out,
                     std::string *error);

// The folder for the stable link: $XDG_RUNTIME_DIR/korvane, or
// korvane-<uid> in the temporary folder ($TMPDIR, else /tmp). It is created
// 0700 when missing; one that is a link, belongs to another user or is open
// to others is refused.
std::string privateFolder(std::string *error);

// A symbolic link that leads to the simulator's device for as long as the
// object lives. One simulator at a time holds a folder's link (a lock file
// beside it says which); a link left by one that ended without removing it is
// replaced atomically.
class DeviceLink
{
public:
    DeviceLink() = default;
    ~DeviceLink() { remove(); }
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    // Makes folder/name lead to target. False with a reason when another
    // simulator holds the link, or something other than a link is there.
    bool create(const std::string &folder, const std::string &name, const std::string &target,
                std::string *error);
    // Removes the link when it still leads to the target.
    void remove();
    const std::string &path() const { return path_; }

private:
    void closeLock();

    std::string path_;
    std::string target_;
    int lock_ = -1;
};

} // namespace sim
