/*
 * Checks that the running test binary reports a numeric three-part version, while another
 * executable or an empty path gives "<Unknown>".
 */
#include "console/app_resource.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(AppResource, TheProgramHasItsBuildVersionOtherFilesNone)
{
    appresource_t self(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(self.get_version()).hasMatch())
        << self.get_version().toStdString();
    EXPECT_EQ(appresource_t("/bin/sh").get_version(), "<Unknown>");
    EXPECT_EQ(appresource_t("").get_version(), "<Unknown>");
}
