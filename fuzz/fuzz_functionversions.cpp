// Fuzz target of the shortcut version conversion (kfunctionversions): any
// bytes read as a shortcut, converted to the current form as a shortcut
// taken in from outside is, then the round trip of the converted shortcut.
// A converted shortcut is in the current form: converting it again changes
// nothing.
#include "fuzz_document.h"
#include "kfunctionversions.h"
#include "kxmlfunctionqt.h"

using namespace ValdruneQt;

namespace {

const QString kFileName = QStringLiteral("fuzzconverted.xml");

struct ConvertedRoundTrip : fuzz::DeviceRoundTrip<XmlFunctionQt> {
    ConvertedRoundTrip() : DeviceRoundTrip(kFileName) {}
    QString Getters(XmlFunctionQt& function) const override
    {
        QStringList lines;
        lines << function.GetName() << function.GetId() << function.GetVersion()
              << QString::number(function.GetDependent()) << QString::number(function.GetFunctionKind());
        QList<ScriptRecord> scripts;
        function.CollectScripts(scripts);
        for (const ScriptRecord& s : scripts)
            lines << fuzz::Fields({s.input, s.mode, QString::number(s.selection), QString::number(s.press),
                                   QString::number(s.modifiers), s.name, s.text});
        return fuzz::Lines(lines);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ConvertedRoundTrip roundTrip;
    std::unique_ptr<XmlFunctionQt> function = roundTrip.Load(fuzz::Bytes(data, size));
    function->GetExportText();
    UpgradeDependent(*function);
    const bool converted = ConvertToCurrentVersion(*function);
    RenameObjectsModeToGlobal(*function);
    EnsureOverrideMode(*function);
    EnsureDefaultModes(*function);
    function->GetExportText();
    // Only a shortcut converts; the version is a property, so a shortcut
    // without a properties element stays without one.
    fuzz::Check(!converted || function->GetDocument().documentElement().tagName() == QLatin1String("PEXIL_XML_FUNCTION"), "a document without a shortcut root converted",
                function->ToString());
    if (converted) {
        fuzz::Check(function->GetVersion() == FUNCTION_VERSION_CURRENT || function->GetPropertiesElement().isNull(),
                    "a converted shortcut is not current", function->ToString());
        const QString once = fuzz::Content(function->GetDocument());
        XmlFunctionQt again(QStringLiteral("fuzzconvertedtwice.xml"));
        again.CopyContent(function.get());
        ConvertToCurrentVersion(again);
        const QString twice = fuzz::Content(again.GetDocument());
        fuzz::Check(twice == once, "converting a current shortcut changed it", fuzz::Difference(once, twice));
    }
    roundTrip.Run(*function, roundTrip.SavePath());
    return 0;
}
