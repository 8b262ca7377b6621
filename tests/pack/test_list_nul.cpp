// The pack's list file: a NUL byte inside a line is part of the name, which
// is then not bare and is refused; the name before it is not run in its
// place.
#include "kkestraboxpackloader.h"
#include "pack_test_util.h"

using namespace ValdruneQt;
using namespace pack_test;

namespace {

class ListNulTest : public PackTest {};

TEST_F(ListNulTest, NulInsideANameDoesNotCutIt)
{
    WriteFile(HostScriptsDir(), "Present.ms", Framed("", "\r\nprint \"present\"", ""));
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
        platform::test::ClearListener();
        platform::test::ClearScriptRuns();
        WriteFile(ListFileDir(), "log.txt", c.list);
        RunKestraboxListedScripts();
        EXPECT_EQ(Ran(L"present"), c.runs);
        int refusals = 0;
        const std::wstring listener = Listener();
        for (size_t at = listener.find(L"bare file name is required"); at != std::wstring::npos;
             at = listener.find(L"bare file name is required", at + 1))
            ++refusals;
        EXPECT_EQ(refusals, c.refusals) << testing::PrintToString(listener);
    }
}

} // namespace
