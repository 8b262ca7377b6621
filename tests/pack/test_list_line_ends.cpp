// The pack's list file: a carriage return is a line end only before "\n";
// one inside a line leaves the name not bare, and it is refused as such.
#include "kkestraboxpackloader.h"
#include "pack_test_util.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

class ListLineEndsTest : public PackTest {};

TEST_F(ListLineEndsTest, CarriageReturnInsideANameIsNotDropped)
{
    WriteFile(HostScriptsDir(), "Present.ms", Framed("", "\r\nprint \"present\"", ""));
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
        platform::test::ClearListener();
        platform::test::ClearScriptRuns();
        WriteFile(ListFileDir(), "log.txt", c.list);
        RunKestraboxListedScripts();
        EXPECT_EQ(Ran(L"present"), c.runs);
        EXPECT_FALSE(Ran(L"other"));
        EXPECT_EQ(Listener().find(L"bare file name is required") != std::wstring::npos, c.refused);
    }
}

} // namespace
