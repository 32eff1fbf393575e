// A Google Test executable whose outcome the test of the test runner chooses through the
// environment (TESSARO_PROBE): every case passes, one is skipped, one fails, or the program
// crashes after Google Test wrote its summary and report.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

std::string_view sProbeF()
{
    const char* s = std::getenv("TESSARO_PROBE");
    return s ? std::string_view(s) : std::string_view();
}

TEST(Probe, Passes)
{
    SUCCEED();
}

TEST(Probe, SkipsWhenAsked)
{
    if (sProbeF() == "skip" || sProbeF() == "skip-fail" || sProbeF() == "skip-crash")
        GTEST_SKIP() << "asked to skip";
}

TEST(Probe, FailsWhenAsked)
{
    EXPECT_NE(sProbeF(), "skip-fail") << "asked to fail";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int iResult = RUN_ALL_TESTS();
    if (sProbeF() == "skip-crash")
        std::raise(SIGSEGV);
    if (sProbeF() == "exit-77")
        return 77;
    return iResult;
}
