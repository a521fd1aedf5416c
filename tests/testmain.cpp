// Test main: widget tests run offscreen, and a QApplication exists for
// every test so that GUI-thread deliveries and widgets work.
#include "platform/ui/button_style.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Widgets are measured in the programs' own style.
    QApplication::setStyle(new kv::ButtonStyle);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
