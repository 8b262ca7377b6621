// The pack's list file read with one list after another: a host script
// "Present.ms" that prints "present", and the refusals of names that are
// not bare file names, counted in the listener.
#pragma once

#include <string>

#include "kkestraboxpackloader.h"
#include "pack_test_util.h"

namespace pack_test {

class ListFileTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        WriteFile(HostScriptsDir(), "Present.ms", Framed("", "\r\nprint \"present\"", ""));
    }

    // Runs the listed scripts with the list file holding list, from a clear
    // listener and no script runs.
    static void RunList(const std::string& list)
    {
        platform::test::ClearListener();
        platform::test::ClearScriptRuns();
        WriteFile(ListFileDir(), "log.txt", list);
        ValdruneQt::RunKestraboxListedScripts();
    }

    // How many refusals of a name that is not bare the listener shows.
    static int Refusals()
    {
        int refusals = 0;
        const std::wstring listener = Listener();
        for (size_t at = listener.find(L"bare file name is required"); at != std::wstring::npos;
             at = listener.find(L"bare file name is required", at + 1))
            ++refusals;
        return refusals;
    }
};

} // namespace pack_test
