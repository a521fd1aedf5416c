#include "platform/port_enumerator.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(PortEnumerator, ParsesExtraPorts)
{
    auto ports = kv::parseExtraPorts(QStringLiteral(" /dev/pts/7 ;Simulated instrument=/dev/pts/9;;=/x; name= "));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].devicePath, "/dev/pts/7");
    EXPECT_EQ(ports[0].friendlyName, "/dev/pts/7");
    EXPECT_EQ(ports[1].devicePath, "/dev/pts/9");
    EXPECT_EQ(ports[1].friendlyName, "Simulated instrument");
    EXPECT_EQ(ports[2].devicePath, "/x");
    EXPECT_EQ(ports[2].friendlyName, "/x");
    EXPECT_TRUE(kv::parseExtraPorts(QString()).empty());
}

TEST(PortEnumerator, ExtraPortsFollowTheSystemPortsWithUniqueNames)
{
    qputenv("KORVANE_EXTRA_PORTS", "Sim=/dev/pts/90;Sim=/dev/pts/91;Sim=/dev/pts/91");
    auto ports = kv::enumeratePorts();
    qunsetenv("KORVANE_EXTRA_PORTS");
    ASSERT_GE(ports.size(), 3u);
    auto n = ports.size();
    EXPECT_EQ(ports[n - 3].devicePath, "/dev/pts/90");
    EXPECT_EQ(ports[n - 3].friendlyName, "Sim");
    EXPECT_EQ(ports[n - 2].friendlyName, "Sim (/dev/pts/91)");
    EXPECT_EQ(ports[n - 1].friendlyName, "Sim (/dev/pts/91) #2");
    QSet<QString> names;
    for (const auto &p : ports)
        names.insert(p.friendlyName);
    EXPECT_EQ(static_cast<size_t>(names.size()), ports.size());
}
