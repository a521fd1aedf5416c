/*
 * Tests portRefusal, which decides whether a path may be opened given the ports that were offered.
 * A pseudo-terminal is allowed only when it, or a link resolving to it, matches an offered port;
 * paths that are not terminals pass, and the serial device itself refuses them later. An allowed
 * path gives an empty reason, a refused one a single fixed message.
 */
#include "platform/port_guard.h"
#include "tests/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
kv::PortInfo Offered(const QString &path) { return {path, QStringLiteral("Offered")}; }
} // namespace

TEST(PortGuard, APseudoTerminalOpensOnlyWhenOffered)
{
    PtyPair offered, stranger;
    ASSERT_TRUE(offered.ok() && stranger.ok());
    const QString pts = QString::fromStdString(offered.path());
    const QString other = QString::fromStdString(stranger.path());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The links let both directions be checked: stored link against offered node, and stored node
    // against offered link.
    const QString link = dir.filePath("instrument"), strangerLink = dir.filePath("stranger"),
                  dangling = dir.filePath("dangling"), plain = dir.filePath("plain");
    ASSERT_TRUE(QFile::link(pts, link));
    ASSERT_TRUE(QFile::link(other, strangerLink));
    // The link points into /dev/pts at the same path the gone-terminal case uses, giving the
    // dangling case.
    ASSERT_TRUE(QFile::link("/dev/pts/999999", dangling));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    struct Case {
        const char *what;
        QString path;
        std::vector<kv::PortInfo> offered;
        bool allowed;
    } cases[] = {
        {"offered pseudo-terminal", pts, {Offered(pts)}, true},
        {"offered link, stored link", link, {Offered(link)}, true},
        {"offered link, stored node", pts, {Offered(link)}, true},
        {"offered node, stored link", link, {Offered(pts)}, true},
        {"another pseudo-terminal", other, {Offered(pts)}, false},
        {"nothing offered", pts, {}, false},
        {"link to another terminal", strangerLink, {Offered(pts), Offered(link)}, false},
        {"dangling link into /dev/pts", dangling, {Offered(pts)}, false},
        {"gone pseudo-terminal", "/dev/pts/999999", {Offered(pts)}, false},
        {"controlling terminal", "/dev/tty", {}, false},
        // Not terminals: the serial device itself refuses what is no tty.
        {"regular file", plain, {}, true},
        {"missing serial node", "/dev/ttyUSB-kv-none", {}, true},
        {"null device", "/dev/null", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString reason = kv::portRefusal(c.path, c.offered);
        if (c.allowed) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        } else {
            // Every refusal uses the same text built from the requested path, whatever the cause.
            EXPECT_EQ(reason, c.path + " is not an offered serial port");
        }
    }
}
