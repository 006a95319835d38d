#include "app/cli_args.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CliArgs, OwnOptionsAreTakenOutAndTheRestJoinedWithBlanks) {
    const CliArgs a = parseCliArgs({"-if", "my file.dat", "--jobs", "3", "-dy", "500"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.jobs, 3);
    EXPECT_EQ(a.commandLine, "-if my file.dat -dy 500");
    EXPECT_FALSE(a.noArguments);
    EXPECT_EQ(parseCliArgs({"--jobs=8", "-if", "x"}).jobs, 8);
}

TEST(CliArgs, HelpVersionAndNothingAtAll) {
    EXPECT_TRUE(parseCliArgs({"--help"}).help);
    EXPECT_TRUE(parseCliArgs({"--version"}).version);
    EXPECT_TRUE(parseCliArgs({}).noArguments);
}

TEST(CliArgs, BadOptionsAreRefused) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--jobs"}, "--jobs needs a number"},
        {{"--jobs", "0"}, "--jobs needs a whole number from 1 to 1024, not '0'"},
        {{"--jobs=x"}, "--jobs needs a whole number from 1 to 1024, not 'x'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const auto& [args, error] : cases) EXPECT_EQ(parseCliArgs(args).error, error);
}

}  // namespace
}  // namespace qm
