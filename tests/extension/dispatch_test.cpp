// The conventions every published interface follows, through the host's
// dispatch and through the script engine's side of a call: unknown ids,
// missing arguments, index shifts (tables too), keyword defaults, enum
// names, undefined and null, by-reference values, validators, host
// exceptions as script errors, and who owns what a call made.
#include <gtest/gtest.h>

#include "brannochclassdesc.h"
#include "icore.h"
#include "interfaces.h"
#include "ipolyvalidator.h"
#include "pfunctionpublish.h"
#include "testcontrol.h"

namespace {

namespace pt = platform::test;

// A point that counts the live copies made for calls.
struct CountedPoint : Point3 {
    // Each object built for a Made call raises the count and its destructor lowers it, so a
    // nonzero count after a call means that the result was not freed.
    CountedPoint() : Point3(1, 2, 3) { ++live; }
    ~CountedPoint() { --live; }
    static int live;
};
int CountedPoint::live = 0;

// The id that ties the enum parameters and results below to the names given to AppendEnum.
enum : EnumID { kProbeModes = 0 };

// A small interface of every kind of parameter the conventions cover.
class ProbeInterface : public FPInterfaceDesc {
public:
    // The ids run from 0 to 10 in this order, so 99, -1 and 5000 in the tests are unknown to this
    // interface.
    enum : FunctionID {
        kIndexOf, kIndices, kOptions, kTwice, kMade, kStrict, kEcho, kReadsTooFar, kTabTooFar, kMode, kAddrTooFar
    };
    ProbeInterface() : FPInterfaceDesc(Interface_ID(0x1234, 0x5678), L"Probe", 0, nullptr, FP_CORE, p_end)
    {
        // These are variadic calls: the number before the parameters must match the parameters
        // listed, since the compiler checks neither count nor types. The argument is a plain
        // integer and only the result is an index, so the shift is seen on the way out alone.
        AppendFunction(kIndexOf, L"IndexOf", 0, TYPE_INDEX, 0, 1, L"n", 0, TYPE_INT);
        AppendFunction(kIndices, L"Indices", 0, TYPE_INDEX + TYPE_TAB, 0, 1, L"given", 0, TYPE_INDEX + TYPE_TAB);
        // Only count is required. A parameter with f_keyArgDefault becomes a keyword argument, and
        // the value after the flag is used when a script leaves it out; for mode that is 1, the
        // value named second.
        AppendFunction(kOptions, L"Options", 0, TYPE_STRING, 0, 4,
                       L"count", 0, TYPE_INT,
                       L"scale", 0, TYPE_FLOAT, f_keyArgDefault, 2.5f,
                       L"mode", 0, TYPE_ENUM, kProbeModes, f_keyArgDefault, 1,
                       L"label", 0, TYPE_STRING, f_keyArgDefault, L"none");
        // Without a direction flag, value goes in and comes back; FPP_OUT_PARAM makes out a result
        // only.
        AppendFunction(kTwice, L"Twice", 0, TYPE_VOID, 0, 2,
                       L"value", 0, TYPE_INT + TYPE_BY_REF,
                       L"out", 0, TYPE_FLOAT + TYPE_BY_REF, f_inOut, FPP_OUT_PARAM);
        AppendFunction(kMade, L"Made", 0, TYPE_POINT3, 0, 0);
        // The cast to FPValidator matters because a variadic argument gets no conversion to its
        // base class.
        AppendFunction(kStrict, L"Strict", 0, TYPE_BOOL, 0, 1,
                       L"target", 0, TYPE_REFTARG, f_validator, static_cast<FPValidator*>(Valdrune::GetPolyValidator()));
        AppendFunction(kEcho, L"Echo", 0, TYPE_STRING, 0, 1, L"text", 0, TYPE_STRING);
        AppendFunction(kReadsTooFar, L"ReadsTooFar", 0, TYPE_INT, 0, 1, L"a", 0, TYPE_INT);
        AppendFunction(kTabTooFar, L"TabTooFar", 0, TYPE_INT, 0, 0);
        // An enum type is followed by its enum id, for the result as well as for the parameter.
        AppendFunction(kMode, L"Mode", 0, TYPE_ENUM, kProbeModes, 0, 1, L"mode", 0, TYPE_ENUM, kProbeModes);
        AppendFunction(kAddrTooFar, L"AddrTooFar", 0, TYPE_INT, 0, 0);
        // The third value is 7 and not 2, so a mix-up of a name's position with its value would
        // show.
        AppendEnum(kProbeModes, 3, L"first", 0, L"second", 1, L"third", 7);
    }

    // The indices as the last Indices call received them, after the shift to 0-based.
    std::vector<int> lastIndices;
    // What the last Strict call received, after the validator had its chance to replace it.
    ReferenceTarget* lastTarget = nullptr;
    int calls = 0;

protected:
    // Arguments arrive already converted to their declared types, so each case reads the matching
    // field directly. An unknown id returns before the result is touched, and exceptions from the
    // cases that read too far are left to the caller.
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override
    {
        (void)t;
        switch (fid) {
        case kIndexOf:
            result.Load(TYPE_INDEX, p->params[0].i);
            break;
        case kIndices: {
            auto* given = static_cast<Tab<int>*>(p->params[0].ptr);
            lastIndices.clear();
            // The test of given comes first, so a null table counts as an empty one.
            for (int k = 0; given && k < given->Count(); ++k)
                lastIndices.push_back((*given)[k]);
            // The table must outlive this function, so it is made on the heap and its ownership
            // moves into the result. Its 0-based values -1, 0 and 4 are shown to a script as 0, 1
            // and 5.
            auto out = std::make_unique<Tab<int>>();
            const int values[] = {-1, 0, 4};
            out->Append(3, values);
            result.LoadOwned(TYPE_INDEX + TYPE_TAB, std::move(out));
            break;
        }
        case kOptions: {
            const int count = p->params[0].i;
            const float scale = p->params[1].f;
            const int mode = p->params[2].i;
            // Null when the script passed undefined, which is not the same as leaving the keyword
            // out.
            const MCHAR* label = p->params[3].Text();
            // The float is printed with six decimals and cut to four characters: 2.5 gives
            // 2.500000 and then 2.50. With count 3 and all defaults the text is "3 2.50 1 none".
            const std::wstring text = std::to_wstring(count) + L" " + std::to_wstring(scale).substr(0, 4) + L" " +
                                      std::to_wstring(mode) + L" " + (label ? label : L"(null)");
            result.Load(TYPE_STRING, text.c_str());
            break;
        }
        case kTwice: {
            // By-reference parameters arrive as pointers to the caller's storage, so writing
            // through them is what sends the values back.
            int* value = static_cast<int*>(p->params[0].ptr);
            float* out = static_cast<float*>(p->params[1].ptr);
            *value *= 2;
            *out = 1.5f;
            break;
        }
        case kMade:
            result.LoadOwned(TYPE_POINT3, std::make_unique<CountedPoint>());
            break;
        case kStrict:
            lastTarget = static_cast<ReferenceTarget*>(p->params[0].ptr);
            result.Load(TYPE_BOOL, 1);
            break;
        case kEcho:
            // Undefined arrives as a null text, and loading that null makes the result undefined
            // again.
            result.Load(TYPE_STRING, p->params[0].Text());
            break;
        case kReadsTooFar: {
            // One argument satisfies the declared count, so the call gets this far and the next
            // read raises the exception.
            const int a = p->params[0].i;
            const int b = p->params[1].i; // more than was declared
            result.Load(TYPE_INT, a + b);
            break;
        }
        case kTabTooFar: {
            Tab<int> one;
            // Index 0 is the only valid one in a table of one, so reading index 3 must throw.
            one.SetCount(1);
            result.Load(TYPE_INT, one[3]);
            break;
        }
        case kAddrTooFar: {
            // In an empty table even the address of element 0 is out of range.
            Tab<int> none;
            result.Load(TYPE_INT, *none.Addr(0));
            break;
        }
        case kMode:
            result.Load(TYPE_ENUM, p->params[0].i);
            break;
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
        ++calls;
        return FPS_OK;
    }
};

// One object serves all the tests, so lastIndices and lastTarget keep their values from one call
// to the next until another call replaces them.
ProbeInterface& Probe()
{
    static ProbeInterface probe;
    return probe;
}

FPValue Int(int n)
{
    FPValue v;
    v.LoadInt(n);
    return v;
}

FPValue Name(const wchar_t* name)
{
    FPValue v;
    v.type = TYPE_NAME;
    v.s = name;
    return v;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetAll();
        // The first call constructs the interface; scripts and Call find it by the name Probe
        // after that.
        Probe();
        Valdrune::PublishInterfaces();
    }

    // One call through the script engine's side; the error, or "".
    std::wstring Call(const std::wstring& fn, std::vector<FPValue> args, FPValue& result,
                      std::vector<platform::KeywordArgument> keywords = {})
    {
        // The arguments are this function's own copies, so values written by reference don't reach
        // the test. The by-reference test therefore calls the platform function itself.
        std::wstring error;
        if (platform::CallPublishedFunction(L"Probe", fn, args, keywords, result, error))
            return L"";
        // An empty string means success here, so a failure without a message needs a text of its
        // own.
        return error.empty() ? L"(failed without a message)" : error;
    }

    // A listener line and what the listener shows for it.
    static std::wstring Line(const std::wstring& line)
    {
        pt::ClearListener();
        pt::RunListenerLine(line);
        return pt::ListenerText();
    }
};

TEST_F(Dispatch, AnUnknownIdGivesMinusOneAndLeavesTheResultAlone)
{
    auto* core = dynamic_cast<FPInterfaceDesc*>(GetBrannochClassDesc()->GetInterface(CORE_INTERFACE_ID));
    ASSERT_NE(core, nullptr);
    // The plug-in's own interface and the probe must both keep the same convention.
    for (FPInterfaceDesc* desc : std::vector<FPInterfaceDesc*>{core, &Probe()}) {
        for (FunctionID fid : {FunctionID(99), FunctionID(-1), FunctionID(5000)}) {
            FPValue result;
            // A marker value: a dispatch that cleared or loaded the result for an unknown id would
            // destroy it.
            result.LoadString(L"untouched");
            FPParams params;
            EXPECT_EQ(desc->Invoke(fid, 0, result, &params), FPS_NO_SUCH_FUNCTION);
            EXPECT_EQ(result.type, TYPE_STRING);
            EXPECT_EQ(result.s, L"untouched");
        }
    }
}

TEST_F(Dispatch, OneArgumentFewerIsRefusedWithTheHostTextBeforeAnyWork)
{
    auto* core = dynamic_cast<ICore*>(GetBrannochClassDesc()->GetInterface(CORE_INTERFACE_ID));
    ASSERT_NE(core, nullptr);
    const std::string text = "Argument index out of bounds, passed into a MaxSDK::Array::operator[]";
    // SetSnapAngle without its value: nothing set.
    FPValue result;
    FPParams none;
    // Caught by hand because the exact text is checked as well as the type.
    try {
        core->Invoke(ICore::kSetSnapAngle, 0, result, &none);
        ADD_FAILURE() << "no exception";
    } catch (const MaxSDK::Util::OutOfRangeException& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
    // Still the angle after the reset, so the missing argument was noticed before anything was
    // set.
    EXPECT_EQ(core->GetSnapAngle(), 5.0f);
    // SetManipTooltip with the node only: the manipulator keeps its tip.
    SimpleManipulator manipulator;
    manipulator.mToolTip = L"before";
    FPParams one;
    FPValue node;
    // The pointer becomes a ReferenceTarget before it becomes void. The receiver casts back from
    // void to ReferenceTarget, and skipping the first step could give a wrong address if the base
    // lies at an offset.
    node.Load(TYPE_REFTARG, static_cast<void*>(static_cast<ReferenceTarget*>(&manipulator)));
    one.params.append(node);
    EXPECT_THROW(core->Invoke(ICore::kSetManipTooltip, 0, result, &one), MaxSDK::Util::OutOfRangeException);
    EXPECT_EQ(manipulator.mToolTip.str(), L"before");

    // A host caller short of arguments: the script error carries the text.
    FPValue r;
    EXPECT_EQ(Call(L"ReadsTooFar", {Int(1)}, r),
              L"Argument index out of bounds, passed into a MaxSDK::Array::operator[]");
    EXPECT_EQ(Call(L"TabTooFar", {}, r), L"Invalid index passed into a Max SDK Tab::operator[]");
    EXPECT_EQ(Call(L"AddrTooFar", {}, r), L"Invalid index passed into a Max SDK Tab::Addr(const INT_PTR i)");
    // None of the three failed calls loaded a result.
    EXPECT_TRUE(r.IsUndefined());
    // And through a script: a script error in the listener.
    EXPECT_EQ(Line(L"Probe.ReadsTooFar 1"),
              L"-- Argument index out of bounds, passed into a MaxSDK::Array::operator[]\n");
}

TEST_F(Dispatch, IndicesAreOneBasedInScriptsAndZeroBasedInThePlugin)
{
    struct Case {
        int returned; // by the plug-in
        int shown;    // to the script
    };
    // The argument is passed unshifted and the result gains one: -1 is shown as 0, and 6 as 7.
    // Thus a plug-in's "not found" of -1 reads as 0 in a script.
    for (const Case& c : {Case{-1, 0}, Case{-2, -1}, Case{0, 1}, Case{6, 7}}) {
        FPValue result;
        ASSERT_EQ(Call(L"IndexOf", {Int(c.returned)}, result), L"");
        EXPECT_EQ(result.type, TYPE_INT);
        EXPECT_EQ(result.i, c.shown) << c.returned;
    }
    // Tables of indices both ways.
    FPValue given;
    // Each element is shifted by one on its own: 1, 2 and 10 reach the plug-in as 0, 1 and 9.
    given.LoadArray({Int(1), Int(2), Int(10)});
    FPValue result;
    ASSERT_EQ(Call(L"Indices", {given}, result), L"");
    EXPECT_EQ(Probe().lastIndices, (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(platform::FormatScriptValue(result), L"#(0, 1, 5)");
    EXPECT_EQ(Line(L"Probe.Indices #(3)"), L"#(0, 1, 5)\n");
    EXPECT_EQ(Probe().lastIndices, (std::vector<int>{2}));
    // Core's undo index arrives 0-based: index 0 is refused as -1.
    EXPECT_EQ(Line(L"Probe.IndexOf -1"), L"0\n");
}

TEST_F(Dispatch, KeywordParametersTakeTheirDefaultsWhenLeftOut)
{
    struct Case {
        std::vector<platform::KeywordArgument> keywords;
        std::wstring text;
    };
    // Covers an integer converted to the float parameter, a keyword matched without regard to
    // case, an enum name turned into its value 7, and an undefined label, which arrives as null
    // and does not bring back the default.
    const std::vector<Case> cases = {
        {{}, L"3 2.50 1 none"},
        {{{L"scale", Int(4)}}, L"3 4.00 1 none"},
        {{{L"MODE", Name(L"third")}, {L"label", FPValue()}}, L"3 2.50 7 (null)"},
        {{{L"label", FPValue()}}, L"3 2.50 1 (null)"},
    };
    for (const Case& c : cases) {
        FPValue result;
        ASSERT_EQ(Call(L"Options", {Int(3)}, result, c.keywords), L"");
        EXPECT_EQ(result.s, c.text);
    }
    FPValue result;
    // Keyword parameters don't count towards the number wanted, so only count is missing.
    EXPECT_EQ(Call(L"Options", {}, result), L"Argument count error: Options wanted 1, got 0");
    EXPECT_EQ(Call(L"Options", {Int(1)}, result, {{L"speed", Int(2)}}),
              L"Unknown keyword argument: speed: for Probe.Options");
    // An unknown name is answered with the list of the names allowed.
    EXPECT_NE(Call(L"Options", {Int(1)}, result, {{L"mode", Name(L"fourth")}}).find(L"#first, #second, #third"),
              std::wstring::npos);
    // The same from the listener line.
    EXPECT_EQ(Line(L"Probe.Options 2 mode:#second label:\"x\""), L"\"2 2.50 1 x\"\n");
    EXPECT_EQ(Line(L"Probe.Options 2"), L"\"2 2.50 1 none\"\n");
}

TEST_F(Dispatch, EnumerationsAreNamesInScripts)
{
    // The name is matched without its case, becomes 7 for the plug-in, and comes back in the
    // spelling that AppendEnum was given.
    EXPECT_EQ(Line(L"Probe.Mode #THIRD"), L"#third\n");
    EXPECT_EQ(Line(L"Probe.Mode #first"), L"#first\n");
    // The number is refused although 1 is the value of a declared name.
    EXPECT_NE(Line(L"Probe.Mode 1").find(L"Unable to convert: 1 to type: Name"), std::wstring::npos);
}

TEST_F(Dispatch, UndefinedIsNullAndNullIsUndefined)
{
    FPValue result;
    ASSERT_EQ(Call(L"Echo", {FPValue()}, result), L"");
    EXPECT_TRUE(result.IsUndefined());
    FPValue text;
    text.LoadString(L"kept");
    ASSERT_EQ(Call(L"Echo", {text}, result), L"");
    EXPECT_EQ(result.s, L"kept");
    EXPECT_EQ(Line(L"Probe.Echo undefined"), L"undefined\n");
    EXPECT_NE(Line(L"Probe.Echo 5").find(L"Unable to convert: 5 to type: String"), std::wstring::npos);
}

TEST_F(Dispatch, ByReferenceValuesGoInAndComeBack)
{
    std::vector<FPValue> args = {Int(21), Int(99)};
    std::vector<platform::KeywordArgument> keywords;
    FPValue result;
    std::wstring error;
    // Called directly, since the test needs the argument list that the call changes in place.
    ASSERT_TRUE(platform::CallPublishedFunction(L"Probe", L"Twice", args, keywords, result, error)) << error.c_str();
    EXPECT_EQ(args[0].type, TYPE_INT);
    EXPECT_EQ(args[0].i, 42);
    // Out only: what the script passed is not read, what the call wrote is.
    EXPECT_EQ(args[1].type, TYPE_FLOAT);
    EXPECT_EQ(args[1].f, 1.5f);
    // Twice is declared void, so its values come back through the arguments alone.
    EXPECT_TRUE(result.IsUndefined());
}

TEST_F(Dispatch, WhatACallMakesIsFreedWithTheCall)
{
    ASSERT_EQ(CountedPoint::live, 0);
    // Many calls, each with a fresh result, so that even one object left behind per call would
    // show in the count.
    for (int k = 0; k < 100; ++k) {
        FPValue result;
        ASSERT_EQ(Call(L"Made", {}, result), L"");
        EXPECT_EQ(platform::FormatScriptValue(result), L"[1.0,2.0,3.0]");
        EXPECT_EQ(result.ptr, nullptr); // the script gets a copy
    }
    EXPECT_EQ(CountedPoint::live, 0);
    EXPECT_EQ(Line(L"Probe.Made()"), L"[1.0,2.0,3.0]\n");
    EXPECT_EQ(CountedPoint::live, 0);
}

// ---- the validator ---------------------------------------------------------------
class EditableMesh : public Object {
public:
    explicit EditableMesh(std::wstring name) : m_name(std::move(name)) {}
    Class_ID ClassID() override { return Class_ID(0xe44f10b3, 0); }
    // The validator's message for a refused node ends with this name.
    void GetClassName(WStr& name, bool localized) override
    {
        (void)localized;
        name = m_name;
    }
    std::wstring m_name;
};

// It overrides the class id alone, so that id is the only thing that sets it apart from a plain
// object.
class PolyObject : public Object {
public:
    Class_ID ClassID() override { return POLYOBJ_CLASS_ID; }
};

TEST_F(Dispatch, TheValidatorTakesLivePolyNodesAndPolyObjects)
{
    Object* poly = pt::NewEditablePoly(pt::MakeBox());
    pt::AddNode(L"PolyBox", poly);
    EditableMesh mesh(L"Editable Mesh");
    pt::AddNode(L"MeshBox", &mesh);
    INode* gone = pt::AddNode(L"Gone", pt::NewEditablePoly(pt::MakeBox()));
    PolyObject polyObject;
    EditableMesh bare(L"Editable Mesh");

    struct Case {
        const char* what;
        ReferenceTarget* value;
        bool accepted;
        std::wstring message;
        // What the value must hold after an acceptance: for a node this is the object it carries,
        // for an object the object itself.
        ReferenceTarget* replacedBy;
    };
    // The pointer is used again after the delete, since the validator has to tell a dead node from
    // a live one.
    pt::DeleteNode(gone);
    // The node was added as PolyBox, so the lookup must ignore case.
    INode* polyNode = GetINodeByName(GetCOREInterface(), L"polybox");
    INode* meshNode = GetINodeByName(GetCOREInterface(), L"MeshBox");
    // A null here would turn the node cases into copies of the last case, which passes nothing.
    ASSERT_TRUE(polyNode && meshNode);
    const Case cases[] = {
        {"an Editable Poly node", polyNode, true, L"", poly},
        {"an Editable Mesh node", meshNode, false, L"EPoly operation on non-Editable Poly: Editable Mesh", nullptr},
        {"a deleted node", gone, false, L"Invalid or deleted node.", nullptr},
        {"a poly object", &polyObject, true, L"", &polyObject},
        {"an Editable Poly object", poly, true, L"", poly},
        {"a mesh object", &bare, false, L"EPoly operation on non-Editable Poly", nullptr},
        {"nothing", nullptr, false, L"EPoly operation on non-Editable Poly", nullptr},
    };
    for (const Case& c : cases) {
        FPValue value;
        value.Load(TYPE_REFTARG, static_cast<void*>(c.value));
        // Fresh for each case, so an accepted value must leave it empty.
        WStr message;
        EXPECT_EQ(Valdrune::GetPolyValidator()->Validate(&Probe(), ProbeInterface::kStrict, 0, value, message),
                  c.accepted)
            << c.what;
        EXPECT_EQ(message.str(), c.message) << c.what;
        // For a refusal the table says nothing about the value, so it is not compared.
        if (c.accepted) {
            EXPECT_EQ(value.ptr, static_cast<void*>(c.replacedBy)) << c.what;
        }
    }
    // The probe's descriptor was given this pointer once, when it was built, so later calls must
    // return the same object.
    EXPECT_EQ(Valdrune::GetPolyValidator(), Valdrune::GetPolyValidator());

    // Through a call: a refusal is the script error, an acceptance hands
    // over the replaced value.
    EXPECT_EQ(Line(L"Probe.Strict $MeshBox"), L"-- EPoly operation on non-Editable Poly: Editable Mesh\n");
    EXPECT_EQ(Line(L"Probe.Strict undefined"), L"-- EPoly operation on non-Editable Poly\n");
    EXPECT_EQ(Line(L"Probe.Strict $PolyBox"), L"true\n");
    // The script passed the node, but the function received its object.
    EXPECT_EQ(Probe().lastTarget, static_cast<ReferenceTarget*>(poly));
}

TEST_F(Dispatch, TheObjectNameIsNeverTheFormatOfTheMessage)
{
    // If the name were used as a format, %s and %d would read arguments that don't exist, and %n
    // could write to memory. The name must come out character for character.
    EditableMesh tricky(L"Mesh %s %d %n 100%");
    pt::AddNode(L"Tricky", &tricky);
    FPValue value;
    value.Load(TYPE_REFTARG, static_cast<void*>(static_cast<ReferenceTarget*>(
                                 GetINodeByName(GetCOREInterface(), L"Tricky"))));
    WStr message;
    EXPECT_FALSE(Valdrune::GetPolyValidator()->Validate(&Probe(), ProbeInterface::kStrict, 0, value, message));
    EXPECT_EQ(message.str(), L"EPoly operation on non-Editable Poly: Mesh %s %d %n 100%");
}

} // namespace
