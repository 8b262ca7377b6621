// The extension module through its six exports, loaded the way the host
// loads it, and the module-wide parts (string table, class descriptor,
// interface list) of the linked library.
#include <gtest/gtest.h>

#include "brannoch.h"
#include "brannochclassdesc.h"
#include "hostrelease.h"
#include "icore.h"
#include "interfaces.h"
#include "module.h"
#include "pfunctionpublish.h"
#include "pplugin.h"
#include "testcontrol.h"

#ifndef BRANNOCH_MODULE_FILE
#define BRANNOCH_MODULE_FILE ""
#endif

namespace {

namespace pt = platform::test;

// Base of the tests that load the built module from disk. Each test calls Load for itself and owns
// the module it gets back, so nothing loaded carries over to the next test. The plain TEST cases
// further down call the copy linked into this program instead and do not go through this fixture.
class ExtensionModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so Load is not reached
        // without a file name. GTEST_SKIP returns at once, which leaves out the reset below as
        // well.
        if (std::string(BRANNOCH_MODULE_FILE).empty())
            GTEST_SKIP() << "the build names no extension module";
        pt::ResetAll();
    }

    // Reports a failed load with EXPECT, because the ASSERT macros cannot be used in a function
    // that returns a value. The test therefore carries on after a failure here, and each caller
    // has to assert IsLoaded again before touching the classes or the handle.
    static platform::LoadedModule Load()
    {
        const std::string file = BRANNOCH_MODULE_FILE;
        platform::LoadedModule module = platform::LoadPluginModule(std::wstring(file.begin(), file.end()));
        EXPECT_TRUE(module.IsLoaded()) << std::string(module.Error().begin(), module.Error().end());
        return module;
    }
};

TEST_F(ExtensionModule, ShowsOneGlobalUtilityClassThroughTheExports)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.Name(), L"Brannoch");
    EXPECT_EQ(module.Description(), L"Valdrune Kestrabox");
    ASSERT_EQ(module.Classes().size(), 1u);
    const platform::LoadedClass& loaded = module.Classes()[0];
    EXPECT_EQ(loaded.superClassId, 0x10E0u);
    EXPECT_EQ(loaded.className, L"Brannoch");
    EXPECT_EQ(loaded.internalName, L"Brannoch");

    // The descriptor is reached through its base class pointer. The cast gives the wider type, and
    // the assert stops the test before a null is used below.
    auto* desc = dynamic_cast<ClassDesc2*>(loaded.desc);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_EQ(desc->OkToCreate(nullptr), 1);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x3cd27844, 0x73c8d837));
    EXPECT_EQ(std::wstring(desc->Category()), L"Valdrune");
    EXPECT_EQ(std::wstring(desc->NonLocalizedClassName()), L"Brannoch");
    EXPECT_EQ(desc->InitialRollupPageState(), 0x7FFFFFFFu);
    // The same library code is also linked into this program, so the descriptor has to answer with
    // the handle of the loaded module.
    EXPECT_EQ(desc->HInstance(), module.Handle());
    // Start gave 0: the object holds nothing and the host keeps none.
    EXPECT_EQ(loaded.startResult, 0u);
    EXPECT_EQ(loaded.gup, nullptr);
}

TEST_F(ExtensionModule, ClassDescriptorsOnlyForIndexZero)
{
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    // Going through void (*)() first avoids the compiler's warning about casting between unrelated
    // function types. The three pointers lead into the module's code and are valid only while it
    // stays loaded.
    auto numberClasses = reinterpret_cast<LibNumberClassesProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.Handle(), "LibNumberClasses")));
    auto classDesc = reinterpret_cast<LibClassDescProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.Handle(), "LibClassDesc")));
    auto initialize = reinterpret_cast<LibInitializeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.Handle(), "LibInitialize")));
    ASSERT_TRUE(numberClasses && classDesc && initialize);
    EXPECT_EQ(numberClasses(), 1);
    EXPECT_NE(classDesc(0), nullptr);
    // Two calls must give the same pointer: the descriptor is one shared object, not a new one for
    // each call.
    EXPECT_EQ(classDesc(0), classDesc(0));
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
    EXPECT_EQ(initialize(), 1);
    // Has to come last, since the function pointers fetched above must not be called once the
    // module is gone.
    EXPECT_EQ(module.Unload(), 1); // LibShutdown
}

TEST_F(ExtensionModule, ReportsTheVersionConstantOfItsHostRelease)
{
    // The table of host releases, and the build's own.
    struct Release {
        int release;
        DWORD version;
    };
    // The upper 16 bits of each constant are the release number itself: 22000 is 0x55F0 and 26000
    // is 0x6590.
    const Release releases[] = {
        {22000, 0x55F03700}, {24000, 0x5DC03C00}, {25000, 0x61A83E00}, {26000, 0x65904000}};
    // Stays 0 when the build's release is not in the table. HostVersionConstant also answers 0 for
    // a release it does not know, such as 23000, so the assert on this value keeps an unlisted
    // build from passing by comparing 0 with 0.
    DWORD expected = 0;
    for (const Release& r : releases) {
        EXPECT_EQ(Valdrune::HostVersionConstant(r.release), r.version) << r.release;
        if (r.release == BRANNOCH_HOST_RELEASE)
            expected = r.version;
    }
    EXPECT_EQ(Valdrune::HostVersionConstant(23000), 0u);
    // This flag decides whether slices and retriangulations pass a triangulation type, which the
    // mesh tests expect as 2 for release 26000 and as -1 otherwise.
    EXPECT_EQ(Valdrune::kPassTriangulationType, BRANNOCH_HOST_RELEASE == 26000);
    ASSERT_NE(expected, 0u) << "the build's release " << BRANNOCH_HOST_RELEASE;
    platform::LoadedModule module = Load();
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.Version(), expected);
}

TEST_F(ExtensionModule, TheLoadedModulePublishesCoreAndTakesItBackAtUnload)
{
    // Taken as a baseline rather than assumed to be 0, because the linked copy may already have
    // published its own interfaces in this process. The inner block ends the module's lifetime, so
    // the last check sees the count after unloading.
    const std::size_t before = platform::PublishedInterfaces().size();
    {
        platform::LoadedModule module = Load();
        ASSERT_TRUE(module.IsLoaded());
        ClassDesc* desc = module.Classes()[0].desc;
        EXPECT_NE(desc, GetBrannochClassDesc()); // the module's own copy
        ASSERT_GE(desc->NumInterfaces(), 1);
        EXPECT_EQ(platform::PublishedInterfaces().size(), before + static_cast<std::size_t>(desc->NumInterfaces()));
        FPInterface* core = desc->GetInterfaceAt(0);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->GetID(), Interface_ID(0x642c508c, 0x6a8f3728));
        EXPECT_EQ(desc->GetInterface(Interface_ID(0x642c508c, 0x6a8f3728)), core);
        // Found under a lower-case name although the interface is called Core, so the lookup does
        // not depend on case.
        EXPECT_EQ(platform::FindPublishedInterface(L"core"), core);
        pt::ClearListener();
        ASSERT_TRUE(pt::RunListenerLine(L"Core.SetSnapAngle 12.5"));
        ASSERT_TRUE(pt::RunListenerLine(L"Core.GetSnapAngle()"));
        // The first line comes from the setter, which prints 5.0 and not the 12.5 it was given;
        // the second is the getter reading the new angle.
        EXPECT_EQ(pt::ListenerText(), L"5.0\n12.5\n");
    }
    // Unloaded: its interface is gone from the script engine.
    EXPECT_EQ(platform::PublishedInterfaces().size(), before);
}

// ---- the linked library ----------------------------------------------------------
TEST(ExtensionLibrary, StringsLoadIntoOneSharedBuffer)
{
    // No loader attaches the linked copy, so the test registers a module and attaches it before
    // asking for strings.
    Valdrune::AttachModule(platform::RegisterModule(L"BrannochUnderTest"));
    const MCHAR* first = GetString(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first), L"Valdrune Kestrabox");
    const MCHAR* third = GetString(3);
    // The second load overwrites the first: the pointer that read "Valdrune Kestrabox" now reads
    // "Brannoch". A caller that needs a string beyond the next GetString call has to copy it.
    EXPECT_EQ(third, first);
    EXPECT_EQ(std::wstring(first), L"Brannoch");
    EXPECT_EQ(std::wstring(GetString(2)), L"Valdrune");
    EXPECT_EQ(GetString(99), nullptr);
    EXPECT_EQ(GetString(0), nullptr);
}

TEST(ExtensionLibrary, InterfacesAreListedInTheirFixedOrder)
{
    Valdrune::PublishInterfaces();
    Valdrune::PublishInterfaces(); // a second call makes nothing
    BrannochClassDesc* desc = GetBrannochClassDesc();
    // The eleven interfaces, in their order.
    const std::vector<std::pair<const wchar_t*, Interface_ID>> order = {
        {L"Core", Interface_ID(0x642c508c, 0x6a8f3728)},
        {L"Hooks", Interface_ID(0x4aafdbb3, 0x34093519)},
        {L"Node", Interface_ID(0x099aa7d0, 0x2714f5f7)},
        {L"Input", Interface_ID(0x1f79ca5f, 0x3cdc1a88)},
        {L"Mapping", Interface_ID(0x09c68a76, 0x2976ba78)},
        {L"Mesh", Interface_ID(0x445ddd85, 0x24dd2aa1)},
        {L"ModStack", Interface_ID(0x18f62f8e, 0x3d6bc192)},
        {L"Poly", Interface_ID(0x1c1c38dc, 0x79738057)},
        {L"View", Interface_ID(0x4e98ae72, 0x03c689d2)},
        {L"Windows", Interface_ID(0x262ff61e, 0x47716c87)},
        {L"WrapConform", Interface_ID(0x4f529aba, 0x5715a1ad)},
    };
    // Eleven, not twenty-two, after two publish calls. This must be an assert, since the loop runs
    // to NumInterfaces and indexes the expected list with the same number.
    ASSERT_EQ(desc->NumInterfaces(), static_cast<int>(order.size()));
    for (int k = 0; k < desc->NumInterfaces(); ++k) {
        auto* fpi = dynamic_cast<FPInterfaceDesc*>(desc->GetInterfaceAt(k));
        ASSERT_NE(fpi, nullptr);
        EXPECT_EQ(fpi->internal_name.str(), order[static_cast<std::size_t>(k)].first);
        EXPECT_EQ(fpi->GetID(), order[static_cast<std::size_t>(k)].second);
        EXPECT_EQ(fpi->flags, FP_STATIC_METHODS);
        EXPECT_EQ(fpi->cd, desc);
        EXPECT_EQ(fpi->description, 0);
    }
    // Both ends are checked: an index equal to the count and a negative one give null.
    EXPECT_EQ(desc->GetInterfaceAt(desc->NumInterfaces()), nullptr);
    EXPECT_EQ(desc->GetInterfaceAt(-1), nullptr);
    // Taken when the interfaces were made: the host process and this thread.
    EXPECT_EQ(Valdrune::HostProcessModule(), GetModuleHandleW(nullptr));
    EXPECT_EQ(Valdrune::HostMainThreadId(), GetCurrentThreadId());
}

TEST(ExtensionLibrary, CoreDeclaresItsFiveFunctionsInIdOrder)
{
    Valdrune::PublishInterfaces();
    auto* core = dynamic_cast<FPInterfaceDesc*>(GetBrannochClassDesc()->GetInterface(CORE_INTERFACE_ID));
    ASSERT_NE(core, nullptr);
    struct Expected {
        const wchar_t* name;
        int result;
        std::vector<std::pair<const wchar_t*, int>> params;
    };
    const std::vector<Expected> expected = {
        {L"GetUndoName", TYPE_STRING, {{L"index", TYPE_INDEX}}},
        {L"GetActiveGripName", TYPE_STRING, {}},
        {L"GetSnapAngle", TYPE_FLOAT, {}},
        {L"SetSnapAngle", TYPE_FLOAT, {{L"newVal", TYPE_FLOAT}}},
        {L"SetManipTooltip", TYPE_BOOL, {{L"node", TYPE_REFTARG}, {L"tooltip", TYPE_STRING}}},
    };
    ASSERT_EQ(core->functions.Count(), 5);
    EXPECT_EQ(core->enumerations.Count(), 0);
    for (int k = 0; k < 5; ++k) {
        const FPFunctionDef* def = core->functions[k];
        const Expected& e = expected[static_cast<std::size_t>(k)];
        // A function's ID equals its position in the list, so SetSnapAngle at index 3 has ID 3.
        // Inserting or reordering functions shifts the IDs after that point.
        EXPECT_EQ(def->ID, k);
        EXPECT_EQ(def->internal_name.str(), e.name);
        EXPECT_EQ(def->result_type, e.result);
        EXPECT_EQ(def->flags, FP_NO_REDRAW);
        EXPECT_EQ(def->description, 0);
        // Guards the indexing of the parameters in the loop below.
        ASSERT_EQ(def->params.size(), e.params.size());
        for (std::size_t p = 0; p < e.params.size(); ++p) {
            EXPECT_EQ(def->params[p].internal_name.str(), e.params[p].first);
            EXPECT_EQ(def->params[p].type, e.params[p].second);
            // All parameters of Core are positional, unlike the offsetUVW and mapChannel keywords
            // of TransformMesh.
            EXPECT_FALSE(def->params[p].keyArg);
            EXPECT_EQ(def->params[p].validator, nullptr);
        }
    }
}

TEST(ExtensionLibrary, TheGlobalUtilityDoesNothing)
{
    Valdrune::PublishInterfaces();
    // Both counts are taken after publishing, so the comparison at the end shows whether the
    // object's own calls add or remove an interface.
    const std::size_t published = platform::PublishedInterfaces().size();
    const int listed = GetBrannochClassDesc()->NumInterfaces();
    auto* gup = static_cast<GUP*>(GetBrannochClassDesc()->Create(FALSE));
    ASSERT_NE(gup, nullptr);
    // The static_cast above checks nothing at run time; this confirms that the object really is a
    // Brannoch.
    ASSERT_NE(dynamic_cast<Brannoch*>(gup), nullptr);
    EXPECT_EQ(gup->Start(), 0u);
    EXPECT_EQ(gup->Control(7), 0u);
    // Save and Load report success even with a null stream, as there is no state to write or read.
    EXPECT_EQ(gup->Save(nullptr), IO_OK);
    EXPECT_EQ(gup->Load(nullptr), IO_OK);
    gup->Stop();
    EXPECT_EQ(platform::PublishedInterfaces().size(), published);
    EXPECT_EQ(GetBrannochClassDesc()->NumInterfaces(), listed);
    // The object frees itself here, so gup must not be used afterwards.
    gup->DeleteThis();
}

} // namespace
