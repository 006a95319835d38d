/*
 * Checks how hits per row are gathered from single files into totals for the run. A file's counts
 * come either as a vector indexed from row 1 or as pairs of row and hits. The totals add them up,
 * count the files that hit a row, and give one record for each row of the list, including rows
 * without a hit.
 */
#include "run/row_totals.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qm {
namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

TEST(RowTotals, AFilesRowsAreTheRowsThatHit) {
    // Position i stands for row i + 1, and zeros are dropped: {2, 0, 5} gives rows 1 and 3, with 7
    // hits in total.
    const struct {
        std::vector<uint64_t> perRow;
        RowHits rows;
        uint64_t total;
    } cases[] = {
        {{}, {}, 0},
        {{0, 0, 0}, {}, 0},
        {{2, 0, 5}, {{1, 2}, {3, 5}}, 7},
        {{0, 0, 0, 1}, {{4, 1}}, 1},
        {{kMax64, 1}, {{1, kMax64}, {2, 1}}, kMax64},  // the sum stops at the top
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowHitsOf(c.perRow), c.rows);
        EXPECT_EQ(totalHits(c.rows), c.total);
    }
}

TEST(RowTotals, RecordsOfEveryRowOverTheFiles) {
    RowTotals totals(4);
    // Shorter than the list of four rows: the rows it does not reach count as not hit.
    totals.add(std::vector<uint64_t>{2, 0, 1});     // a file that hit rows 1 and 3
    totals.add(std::vector<uint64_t>{0, 0, 0, 0});  // one with no hit
    totals.add(std::vector<uint64_t>{3, 0, 0, 1});
    totals.add(RowHits{{3, 4}});
    EXPECT_EQ(totals.records(), (std::vector<RowRecord>{
                                    {1, 5, 2},
                                    {2, 0, 0},
                                    {3, 5, 2},
                                    {4, 1, 1},
                                }));
}

TEST(RowTotals, RowsPastTheListAndEmptyCountsAreLeftOut) {
    RowTotals totals(2);
    // Row 0 does not exist, row 3 lies past the list, and a count of 0 makes no file. Just {2, 1}
    // counts here, and the next file adds 1 more, so row 2 ends with 2 hits in 2 files.
    totals.add(RowHits{{0, 9}, {2, 0}, {3, 7}, {2, 1}});
    totals.add(std::vector<uint64_t>{0, 1, 5});
    EXPECT_EQ(totals.records(), (std::vector<RowRecord>{{1, 0, 0}, {2, 2, 2}}));
    EXPECT_EQ(RowTotals(0).records(), std::vector<RowRecord>{});
}

TEST(RowTotals, SumsStopAtTheLargestCount) {
    RowTotals totals(1);
    totals.add(RowHits{{1, kMax64 - 1}});
    // A plain sum would wrap round to 3. The hits stay at the largest value, while the file count
    // still goes up to 2.
    totals.add(RowHits{{1, 5}});
    EXPECT_EQ(totals.records(), (std::vector<RowRecord>{{1, kMax64, 2}}));
}

TEST(RowTotals, RecordLines) {
    RowTotals totals(2);
    totals.add(std::vector<uint64_t>{0, 3});
    std::vector<std::string> lines;
    for (const RowRecord& r : totals.records()) lines.push_back(rowLine(r));
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"type":"row","row":1,"hits":0,"files":0})",
                                               R"({"type":"row","row":2,"hits":3,"files":1})"}));
}

}  // namespace
}  // namespace qm
