// gtest main for the tray window's tests: the program's own application object, so that
// exceptions in event handlers and termination requests take the program's roads.

#include "platform/widgets/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication xApp(argc, argv);
    TApplication::setApplicationName(QStringLiteral("tessaro"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
