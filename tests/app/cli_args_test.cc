/*
 * Checks how a command line is split into the front's own options and the words left for a run.
 * Each test hands parseCliArgs a list of words without the program name and reads the fields of
 * the CliArgs that comes back. A refused line shows up as text in the error field, which stays
 * empty when the words are accepted. The tests share no state and can run in any order.
 */
#include "app/cli_args.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CliArgs, OwnOptionsAreTakenOutAndTheRestJoinedWithBlanks) {
    const CliArgs a = parseCliArgs({"-if", "my file.dat", "--jobs", "3", "-dy", "500"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.jobs, 3);
    // The two words of --jobs 3 are gone, and the blank inside my file.dat looks just like the
    // blanks that join the words.
    EXPECT_EQ(a.commandLine, "-if my file.dat -dy 500");
    EXPECT_FALSE(a.noArguments);
    EXPECT_EQ(parseCliArgs({"--jobs=8", "-if", "x"}).jobs, 8);
}

TEST(CliArgs, HelpVersionAndNothingAtAll) {
    EXPECT_TRUE(parseCliArgs({"--help"}).help);
    EXPECT_TRUE(parseCliArgs({"--version"}).version);
    EXPECT_TRUE(parseCliArgs({}).noArguments);
}

TEST(CliArgs, ShardsAndTheMergeOfTheirReports) {
    EXPECT_EQ(parseCliArgs({"--shard", "2/5", "-if", "x"}).shard, (Shard{2, 5}));
    EXPECT_EQ(parseCliArgs({"--shard=1/3"}).shard, (Shard{1, 3}));
    const CliArgs automatic = parseCliArgs({"--shard", "auto", "-if", "x"});
    EXPECT_TRUE(automatic.shardAuto);
    EXPECT_EQ(automatic.commandLine, "-if x");
    // After --merge-reports every word is a file, one that looks like an option too.
    const CliArgs merge = parseCliArgs({"--merge-reports", "all.jsonl", "a.jsonl", "--jobs"});
    EXPECT_EQ(merge.error, "");
    EXPECT_EQ(merge.mergeOut, "all.jsonl");
    EXPECT_EQ(merge.mergeParts, (std::vector<std::string>{"a.jsonl", "--jobs"}));
    EXPECT_TRUE(parseCliArgs({"-if", "x"}).mergeParts.empty());
}

TEST(CliArgs, BadOptionsAreRefused) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--jobs"}, "--jobs needs a number"},
        {{"--jobs", "0"}, "--jobs needs a whole number from 1 to 1024, not '0'"},
        {{"--jobs=x"}, "--jobs needs a whole number from 1 to 1024, not 'x'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--shard"}, "--shard needs I/N or auto"},
        {{"--shard", "3/2"},
         "--shard needs I/N, two whole numbers with 1 <= I <= N <= 100000, not '3/2'"},
        {{"--merge-reports", "out.jsonl"},
         "--merge-reports needs the merged report's name and the shards' reports"},
        // Only first on the line: elsewhere it is no option of a run.
        {{"-if", "x", "--merge-reports", "a", "b"}, "unknown option '--merge-reports'"},
    };
    // Whole messages are compared, so a change of wording in the parser has to be made here too.
    for (const auto& [args, error] : cases) EXPECT_EQ(parseCliArgs(args).error, error);
}

}  // namespace
}  // namespace qm
