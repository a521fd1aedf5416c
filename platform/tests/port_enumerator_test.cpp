/*
 * Tests how serial ports are listed for the user to pick from. It covers parsing a
 * semicolon-separated list of extra ports, each either a bare path or a name=path pair, and adding
 * those extras after whatever ports the system reports, with unique names. It also covers
 * preferring udev's stable by-id links over kernel device names. The fixture builds a small device
 * tree of empty files and links in a temporary folder, so describePorts, stablePortPath and
 * samePort run against known links rather than real hardware.
 */
#include "platform/port_enumerator.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PortEnumerator, ParsesExtraPorts)
{
    // Entries are trimmed. An entry without '=' gives a path that also serves as its name. The
    // test expects three ports, so the empty entry and 'name= ' (empty path) give nothing, while
    // '=/x' keeps its path and falls back to it as the name.
    auto ports = kv::parseExtraPorts(QStringLiteral(" /dev/pts/7 ;Simulated instrument=/dev/pts/9;;=/x; name= "));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].devicePath, "/dev/pts/7");
    EXPECT_EQ(ports[0].friendlyName, "/dev/pts/7");
    EXPECT_EQ(ports[1].devicePath, "/dev/pts/9");
    EXPECT_EQ(ports[1].friendlyName, "Simulated instrument");
    EXPECT_EQ(ports[2].devicePath, "/x");
    EXPECT_EQ(ports[2].friendlyName, "/x");
    // A null string gives an empty list, not one empty entry.
    EXPECT_TRUE(kv::parseExtraPorts(QString()).empty());
}

TEST(PortEnumerator, ExtraPortsFollowTheSystemPortsWithUniqueNames)
{
    // The guard puts the variable back when it leaves scope, so the extras do not reach later
    // tests. The third entry repeats both the name and the path of the second on purpose.
    kvtest::EnvGuard ports_("KORVANE_EXTRA_PORTS", "Sim=/dev/pts/90;Sim=/dev/pts/91;Sim=/dev/pts/91");
    auto ports = kv::enumeratePorts();
    // Any number of system ports may come first, so the extras are checked from the end of the
    // list.
    ASSERT_GE(ports.size(), 3u);
    auto n = ports.size();
    EXPECT_EQ(ports[n - 3].devicePath, "/dev/pts/90");
    EXPECT_EQ(ports[n - 3].friendlyName, "Sim");
    // The naming rule traced: the first 'Sim' is free and kept. The second clashes and gets its
    // path in brackets. The third clashes even with that, so ' #2' is added.
    EXPECT_EQ(ports[n - 2].friendlyName, "Sim (/dev/pts/91)");
    EXPECT_EQ(ports[n - 1].friendlyName, "Sim (/dev/pts/91) #2");
    // Names must be distinct across the whole list, system ports included, so a set of them is as
    // long as the list.
    QSet<QString> names;
    for (const auto &p : ports)
        names.insert(p.friendlyName);
    EXPECT_EQ(static_cast<size_t>(names.size()), ports.size());
}

// udev's stable links stand in as symlinks to stand-in device nodes.
class StablePortNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Three empty files serve as device nodes. Most links are relative, one is absolute, and
        // one points at a node that is never created, so it dangles.
        QDir(root.path()).mkpath("serial/by-id");
        QDir(root.path()).mkpath("serial/by-path");
        for (const char *node : {"ttyUSB0", "ttyUSB1", "ttyACM0"})
            Touch(node);
        // As udev writes them: relative to the folder.
        Link("../../ttyUSB1", "serial/by-id/usb-Korvane_Probe_A17-if00-port0");
        Link(root.filePath("ttyUSB0"), "serial/by-id/usb-Korvane_Varnel_0042-if00-port0");
        Link("../../ttyUSB0", "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
        Link("../../ttyUSB7", "serial/by-id/usb-Korvane_Unplugged_0001-if00-port0");
        // Not a link at all: never taken.
        Touch("serial/by-id/stray-file");
    }
    void Touch(const QString &name)
    {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void Link(const QString &target, const QString &name) { ASSERT_TRUE(QFile::link(target, root.filePath(name))); }
    QString Path(const QString &name) const { return root.filePath(name); }
    // The by-id folder is the one searched; the by-path link exists only to show it is not chosen.
    QString ById() const { return root.filePath("serial/by-id"); }

    QTemporaryDir root;
};

TEST_F(StablePortNames, SystemPortsAreOfferedByTheirByIdLinks)
{
    std::vector<kv::SystemPort> system = {
        {Path("ttyUSB0"), "ttyUSB0", "Varnel instrument"},
        {Path("ttyACM0"), "ttyACM0", ""},
        {Path("ttyUSB1"), "ttyUSB1", "Probe"},
    };
    // describePorts takes the system ports, the folder to search and the extra-port text. The
    // result keeps the system order and puts the extras last.
    auto ports = kv::describePorts(system, ById(), "Simulated instrument=/dev/pts/90");
    ASSERT_EQ(ports.size(), 4u);
    // by-id over by-path; a port without a by-id link keeps its kernel name;
    // the friendly names still say which node each one is now.
    EXPECT_EQ(ports[0].devicePath, Path("serial/by-id/usb-Korvane_Varnel_0042-if00-port0"));
    // The link replaces the kernel path, while the friendly name adds the kernel node name in
    // brackets.
    EXPECT_EQ(ports[0].friendlyName, "Varnel instrument (ttyUSB0)");
    EXPECT_EQ(ports[1].devicePath, Path("ttyACM0"));
    // An empty description falls back to 'Serial port' in the friendly name.
    EXPECT_EQ(ports[1].friendlyName, "Serial port (ttyACM0)");
    EXPECT_EQ(ports[2].devicePath, Path("serial/by-id/usb-Korvane_Probe_A17-if00-port0"));
    EXPECT_EQ(ports[2].friendlyName, "Probe (ttyUSB1)");
    EXPECT_EQ(ports[3].devicePath, "/dev/pts/90");
    EXPECT_EQ(ports[3].friendlyName, "Simulated instrument");
}

TEST_F(StablePortNames, MissingFoldersAndNodesLeaveTheKernelName)
{
    // With a folder that does not exist, the kernel path comes back unchanged.
    EXPECT_EQ(kv::stablePortPath(Path("ttyUSB0"), Path("no-such-folder")), Path("ttyUSB0"));
    // The dangling link names ttyUSB7; a node that is not there has no link.
    EXPECT_EQ(kv::stablePortPath(Path("ttyUSB7"), ById()), Path("ttyUSB7"));
}

TEST_F(StablePortNames, AStoredKernelNameIsTheSamePortAsItsLink)
{
    const QString link = Path("serial/by-id/usb-Korvane_Varnel_0042-if00-port0");
    // Links are resolved on either side, so a stored kernel path and a stored by-id link for the
    // same node compare equal in both argument orders.
    EXPECT_TRUE(kv::samePort(Path("ttyUSB0"), link));
    EXPECT_TRUE(kv::samePort(link, Path("ttyUSB0")));
    EXPECT_TRUE(kv::samePort("/dev/PTS/90", "/dev/pts/90")); // as stored ports always compared
    EXPECT_FALSE(kv::samePort(Path("ttyUSB1"), link));
    // A dangling link and the missing node it names do not match, since there is nothing to
    // resolve either to.
    EXPECT_FALSE(kv::samePort(Path("ttyUSB7"), Path("serial/by-id/usb-Korvane_Unplugged_0001-if00-port0")));
    EXPECT_FALSE(kv::samePort("/dev/kv-none-a", "/dev/kv-none-b"));
}
