// Fuzz target of the custom scripts document (XmlCustomScripts): any bytes
// as the scripts file, read with Load as at start-up, every script through
// the lookup, a script edited and one added, then Save and Load again.
#include <QDomElement>
#include <QDomNodeList>

#include "fuzz_document.h"
#include "kxmlcustomscripts.h"

using namespace ValdruneQt;

namespace {

struct CustomScriptsRoundTrip : fuzz::StoredRoundTrip<XmlCustomScripts> {
    QString Getters(XmlCustomScripts& scripts) const override
    {
        QStringList lines;
        lines << QString::number(scripts.GetDocType());
        const QDomNodeList found = scripts.GetDocument().elementsByTagName(QStringLiteral("script"));
        for (int i = 0; i < found.size() && i < 64; ++i) {
            const QString id = found.item(i).toElement().attribute(QStringLiteral("id"));
            QString name, body;
            const bool known = scripts.GetScript(id, name, body);
            lines << fuzz::Fields({id, QString::number(known), name, body});
        }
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
    XmlCustomScripts scripts;
    const CustomScriptsRoundTrip roundTrip;
    roundTrip.Load(scripts, fuzz::Bytes(data, size), "scripts");
    roundTrip.Getters(scripts);
    CustomScriptNameMap.clear();
    scripts.CollectScriptNames();

    // What the script editor does: the first script's body changed, a new
    // script added.
    const QDomElement first = scripts.GetDocument().elementsByTagName(QStringLiteral("script")).item(0).toElement();
    if (!first.isNull()) {
        const QString id = first.attribute(QStringLiteral("id"));
        QString name, body;
        if (scripts.GetScript(id, name, body))
            scripts.SetScript(id, name, body + QStringLiteral("\nprint \"edited\""));
    }
    QString id;
    scripts.AddScript(QStringLiteral("Fuzz & <script>"), QStringLiteral("print \"a\" -- \"quoted\"\n\tnext"), id);

    roundTrip.Run(scripts, scripts.GetFullPath());
    return 0;
}
