/*
 * Tests SingleInstance, which claims a name in a given folder. A second copy's acquire fails and
 * asks the first, through onRaiseRequest, to come forward. Once the first copy is gone the name
 * can be claimed again, even with a stale file of that name left in the folder.
 */
#include "platform/single_instance.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kvtest::pumpUntil;

TEST(SingleInstance, ASecondCopyIsRefusedAndRaisesTheFirst)
{
    QTemporaryDir dir;
    kv::SingleInstance first("CTS_GUI_KORVANE080417", dir.path());
    int raised = 0;
    first.onRaiseRequest = [&] { ++raised; };
    ASSERT_TRUE(first.acquire());

    kv::SingleInstance second("CTS_GUI_KORVANE080417", dir.path());
    EXPECT_FALSE(second.acquire());
    // The raise request arrives through the event loop, so events are pumped until the callback
    // has run.
    EXPECT_TRUE(pumpUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, TheNameIsFreeAgainOnceTheFirstCopyEnds)
{
    QTemporaryDir dir;
    {
        kv::SingleInstance first("CTS_GUI_KORVANE080417", dir.path());
        ASSERT_TRUE(first.acquire());
    }
    // A socket file left behind (as by a crashed copy) does not stand in the way.
    QFile stale(dir.filePath("CTS_GUI_KORVANE080417"));
    stale.open(QIODevice::WriteOnly);
    stale.close();
    kv::SingleInstance again("CTS_GUI_KORVANE080417", dir.path());
    int raised = 0;
    again.onRaiseRequest = [&] { ++raised; };
    ASSERT_TRUE(again.acquire());
    // The new holder must behave as the first did: refuse a later copy and be raised by it.
    kv::SingleInstance third("CTS_GUI_KORVANE080417", dir.path());
    EXPECT_FALSE(third.acquire());
    EXPECT_TRUE(pumpUntil([&] { return raised == 1; }));
}

} // namespace
