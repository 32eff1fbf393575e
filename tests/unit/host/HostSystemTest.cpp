// The system's answers about the program's place: the user's name comes from the system, not
// from the environment a caller hands the program (the name of the user's own socket is made
// of it, so an environment must not choose whose program a caller reaches); the data root is
// an absolute folder.

#include "platform/HostSystem.h"
#include "tests/support/EnvGuard.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(HostSystem, TheUserNameIsTheSystemsNotTheEnvironments)
{
    const QString sUser = sHostUserNameF();
    ASSERT_FALSE(sUser.isEmpty());
    const char* Names[] = {"USER", "LOGNAME", "USERNAME"};
    std::vector<std::unique_ptr<EnvGuard>> Guards;
    for (const char* sName : Names) {
        Guards.push_back(std::make_unique<EnvGuard>(sName));
        qputenv(sName, "mallory-not-me");
    }
    EXPECT_EQ(sHostUserNameF(), sUser);
}

TEST(HostSystem, TheDataRootIsAnAbsoluteFolder)
{
    const QString sRoot = sDataRootF();
    EXPECT_TRUE(QDir::isAbsolutePath(sRoot)) << sRoot.toStdString();
    EXPECT_FALSE(sRoot.endsWith(u'/')) << sRoot.toStdString();
}

} // namespace
