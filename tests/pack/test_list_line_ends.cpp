// The pack's list file: a carriage return is a line end only before "\n";
// one inside a line leaves the name not bare, and it is refused as such.
#include "list_file_test.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

class ListLineEndsTest : public ListFileTest {};

TEST_F(ListLineEndsTest, CarriageReturnInsideANameIsNotDropped)
{
    WriteFile(HostScriptsDir(), "Other.ms", Framed("", "\r\nprint \"other\"", ""));
    struct Case {
        const char* list;
        bool runs;        // Present.ms runs
        bool refused;     // a refusal is reported
    } cases[] = {
        {"Pres\rent.ms\n", false, true},  // not Present.ms
        {"Present.ms\r\n", true, false},  // a CR-LF end
        {"Present.ms\r\rOther.ms\n", false, true},
        {"\rPresent.ms", false, true},
        {"Present.ms", true, false},      // no line end at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        RunList(c.list);
        EXPECT_EQ(Ran(L"present"), c.runs);
        EXPECT_FALSE(Ran(L"other"));
        EXPECT_EQ(Refusals() > 0, c.refused);
    }
}

} // namespace
