// The pack's list file: a NUL byte inside a line is part of the name, which
// is then not bare and is refused; the name before it is not run in its
// place.
#include "list_file_test.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

class ListNulTest : public ListFileTest {};

TEST_F(ListNulTest, NulInsideANameDoesNotCutIt)
{
    struct Case {
        std::string list;
        bool runs;    // Present.ms runs
        int refusals; // refusals reported
    } cases[] = {
        {std::string("Present.ms\0/../x.ms\n", 20), false, 1},
        {std::string("Present.ms\r\0\0\n", 14), false, 1},
        {std::string("Present.ms\0", 11), false, 1},
        {std::string("\0Present.ms\n", 12), false, 1},
        {std::string("Present.ms\n\0\n", 13), true, 1},
        {std::string("Present.ms\n", 11), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        RunList(c.list);
        EXPECT_EQ(Ran(L"present"), c.runs);
        EXPECT_EQ(Refusals(), c.refusals) << testing::PrintToString(Listener());
    }
}

} // namespace
