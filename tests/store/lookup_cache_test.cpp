// The store's quick answers for the selected profile and for shortcuts by
// id stay what a scan of the documents gives, whatever changed after the
// last lookup.
#include <functional>

#include "store_test_util.h"

namespace store_test {
namespace {

// Compares the store's answers with plain scans of its lists, which keep no state and so cannot go
// stale. A case starts from the same fresh load and makes a lookup so that there is an answer to
// remember, then changes a document, a list or the settings and asks again. The lookup before the
// change is essential: without it the second answer would be worked out anew and a missed update
// would go unnoticed.
class LookupCacheTest : public StoreTest {
protected:
    // Two profiles, the first selected, and two shortcuts, freshly loaded.
    static void Start()
    {
        // The reset comes before the files are rewritten, so documents and answers left from the
        // previous case are gone when Init() reads the five files again.
        Valdrune::ResetForTests();
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p1.xml", ProfileText("One", "1")));
        ASSERT_TRUE(WriteAll(ProfilesDir() + "/p2.xml", ProfileText("Two", "2")));
        ASSERT_TRUE(WriteAll(FunctionsDir() + "/f1.xml", FunctionText("F1", "id1", "11")));
        ASSERT_TRUE(WriteAll(FunctionsDir() + "/f2.xml", FunctionText("F2", "id2", "12")));
        // Selections are stored as times: "1" is profile One and "11" is shortcut F1.
        WriteMainSettings(MainSettingsText("1", "11", "0"));
        Valdrune::Init();
    }

    // The selected profile and the shortcuts of the ids, found by a scan.
    static XmlProfileQt* ScannedSelection()
    {
        if (!Valdrune::GetMainSettings() || Valdrune::GetProfilesList()->isEmpty())
            return nullptr;
        // The main settings hold the time of the selected profile and not a pointer, so changing
        // either side can change the answer.
        const QString time = Valdrune::GetMainSettings()->GetSelectedProfile();
        // The cast makes name lookup for GetProperty start in the base class. If several profiles
        // share the time, the first in the list is returned.
        for (XmlProfileQt* profile : *Valdrune::GetProfilesList())
            if (static_cast<XmlDocumentQt*>(profile)->GetProperty("time") == time)
                return profile;
        return nullptr;
    }
    static XmlFunctionQt* ScannedFunction(const QString& id)
    {
        // If several shortcuts share an id, the one with the smallest file name wins, whatever the
        // list order. With id2 on both f1.xml and f2.xml the result is f1.xml; an unknown id gives
        // null.
        XmlFunctionQt* found = nullptr;
        for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
            if (function->GetProperty("id") == id && (!found || found->GetFileName() > function->GetFileName()))
                found = function;
        return found;
    }
    static void ExpectAnswersAsScanned(const char* edit)
    {
        // Pointers are compared, so an equal copy of the right document would not pass.
        EXPECT_EQ(Valdrune::GetSelectedProfile(), ScannedSelection()) << edit;
        // The ids include id3, which is unknown until some edits bring it in, and an empty one, so
        // answers of "not found" are compared as well.
        for (const QString& id : {QString("id1"), QString("id2"), QString("id3"), QString("")})
            EXPECT_EQ(Valdrune::GetFunctionById(id), ScannedFunction(id)) << edit << " id " << id.toStdString();
    }
};

TEST_F(LookupCacheTest, AnswersFollowEveryChangeAfterALookup)
{
    struct Case {
        const char* edit;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"another profile selected", [] { Valdrune::SetSelectedProfile(Valdrune::GetProfileByTime("2")); }},
        {"the selection changed in the main settings",
         [] { Valdrune::GetMainSettings()->SetSelectedProfile("2"); }},
        {"the selection changed to nothing", [] { Valdrune::GetMainSettings()->SetSelectedProfile("9"); }},
        {"the main settings read again from a file",
         [] {
             // Rewriting the file changes nothing in the store yet; the selection moves to profile
             // 2 when Load() reads it.
             WriteMainSettings(MainSettingsText("2", "11", "0"));
             Valdrune::GetMainSettings()->Load();
         }},
        {"the selected profile's time changed", [] { Valdrune::GetProfileByTime("1")->SetProperty("time", "7"); }},
        {"the selected profile given another's time",
         [] {
             // Profile 1 gives up its time before profile 2 takes it over. In the other order both
             // would hold "1" for a moment and the second lookup by time could return either.
             Valdrune::GetProfileByTime("1")->SetProperty("time", "8");
             Valdrune::GetProfileByTime("2")->SetProperty("time", "1");
         }},
        {"the selected profile removed", [] { Valdrune::RemoveProfile(Valdrune::GetProfileByTime("1")); }},
        {"a profile added with the selected time",
         [] {
             // Moving the old holder to "5" first leaves the added profile as the sole one with
             // the selected time.
             Valdrune::GetProfileByTime("1")->SetProperty("time", "5");
             auto* profile = new XmlProfileQt();
             profile->SetProperty("time", "1");
             Valdrune::AddProfile(profile);
         }},
        {"a shortcut added", [] {
             auto* function = new XmlFunctionQt("f3.xml");
             function->SetProperty("id", "id3");
             Valdrune::AddFunction(function);
         }},
        {"a shortcut removed", [] { Valdrune::RemoveFunction(Valdrune::GetFunctionById("id1")); }},
        {"a shortcut's id changed", [] { Valdrune::GetFunctionById("id1")->SetProperty("id", "id3"); }},
        {"a shortcut's content replaced",
         [] {
             XmlFunctionQt* function = Valdrune::GetFunctionById("id2");
             function->SetContent(QString::fromUtf8(FunctionText("F2", "id3", "12")));
         }},
        {"a shortcut's id changed elsewhere, then announced",
         [] {
             // This lookup makes f2.xml the current answer for id2. F1 is then given the same id,
             // and since f1.xml sorts before f2.xml the right answer changes although F2 itself
             // was not touched.
             Valdrune::GetFunctionById("id2");
             // F1 is found by name, because another lookup by id at this point would itself be
             // part of what is tested.
             for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
                 if (function->GetName() == "F1")
                     function->SetProperty("id", "id2");
             Valdrune::InvalidateLookups();
         }},
    };
    for (const Case& c : cases) {
        Start();
        // The first comparison also gives the store its chance to remember answers; the second
        // one, after the edit, is the actual test.
        ExpectAnswersAsScanned(c.edit);
        c.apply();
        ExpectAnswersAsScanned(c.edit);
    }
}

// An id given through the document's own members is found at once, before
// any lookup of the old id could notice the change.
TEST_F(LookupCacheTest, ANewIdIsFoundAsTheFirstLookupAfterTheEdit)
{
    struct Case {
        const char* edit;
        std::function<void(XmlFunctionQt*)> apply;
    };
    const Case cases[] = {
        {"SetProperty", [](XmlFunctionQt* f) { ASSERT_TRUE(f->SetProperty("id", "idNew")); }},
        {"SetNodeAttribute on the properties",
         [](XmlFunctionQt* f) { ASSERT_TRUE(f->SetNodeAttribute(f->GetPropertiesElement(), "id", "idNew")); }},
        {"SetContent", [](XmlFunctionQt* f) { f->SetContent(QString::fromUtf8(FunctionText("F1", "idNew", "11"))); }},
        {"CopyContent",
         [](XmlFunctionQt* f) {
             // The source is a local document that was never added to the store, so the new id can
             // be found only through f.
             XmlFunctionQt source("source.xml");
             source.SetContent(QString::fromUtf8(FunctionText("F1", "idNew", "11")));
             f->CopyContent(&source);
         }},
    };
    for (const Case& c : cases) {
        Start();
        XmlFunctionQt* f1 = Valdrune::GetFunctionById("id1");
        ASSERT_NE(f1, nullptr);
        // Asking for the new id before the edit also covers a remembered "not found", which must
        // be dropped along with the old hit.
        ASSERT_EQ(Valdrune::GetFunctionById("idNew"), nullptr);
        c.apply(f1);
        // This check has to stay ahead of the one for id1, as a lookup of the old id might bring
        // the store up to date by itself.
        EXPECT_EQ(Valdrune::GetFunctionById("idNew"), f1) << c.edit;
        EXPECT_EQ(Valdrune::GetFunctionById("id1"), nullptr) << c.edit;
        EXPECT_EQ(Valdrune::GetFunctionById("id2"), ScannedFunction("id2")) << c.edit;
    }
}

} // namespace
} // namespace store_test
