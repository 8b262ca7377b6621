// Fuzz target of the options document (XmlOptionsQt): any bytes as the
// options file in the settings folder, read with Load as at start-up, the
// option getters, a few edits, then Save and Load again.
#include "fuzz_document.h"
#include "kxmloptionsqt.h"

using namespace ValdruneQt;

namespace {

const QString kFileName = QStringLiteral("PexilOptions.xml");
const QString kGeneral = QStringLiteral("general");

// Getters turns the document's answers into one string, so two documents can be compared as text;
// Make supplies a document built with the same kFileName as the one under test.
struct OptionsRoundTrip : fuzz::StoredRoundTrip<XmlOptionsQt> {
    std::unique_ptr<XmlOptionsQt> Make() const override { return std::make_unique<XmlOptionsQt>(kFileName); }
    QString Getters(XmlOptionsQt& options) const override
    {
        QStringList lines;
        lines << QString::number(options.IsDeactivated()) << QString::number(options.IsWheelEventsDeactivated())
              << QString::number(options.GetTapThreshold()) << QString::number(options.GetDocType());
        // Each known option is asked for twice, by name and by title, so both lookup paths go into
        // the answers.
        for (auto it = OptionNamesByTitle.constBegin(); it != OptionNamesByTitle.constEnd(); ++it)
            lines << fuzz::Fields({it.key(), QString::number(options.HasOption(kGeneral, it.value())),
                                   QString::number(options.GetOptionActive(kGeneral, it.value())),
                                   QString::number(options.HasOptionByTitle(kGeneral, it.key())),
                                   QString::number(options.GetOptionActiveByTitle(kGeneral, it.key()))});
        const QMap<QString, QDomElement>& byTitle = options.GetOptionElementsByTitle();
        // The map is walked in key order, so the text does not depend on insertion order. The
        // limit of 64 counts the lines already added: with 10 known titles, 14 lines are taken and
        // at most 50 titles follow.
        for (auto it = byTitle.constBegin(); it != byTitle.constEnd() && lines.size() < 64; ++it)
            lines << fuzz::Fields({QStringLiteral("title"), it.key(), it.value().attribute(QStringLiteral("name"))});
        return fuzz::Lines(lines);
    }
};

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built anew for each input, so no options carry over in memory.
    XmlOptionsQt options(kFileName);
    const OptionsRoundTrip roundTrip;
    roundTrip.Load(options, fuzz::Bytes(data, size), "options");
    // The answers are dropped here: the call only runs the getters on the tree as read, before the
    // edits change it.
    roundTrip.Getters(options);

    // What the options dialog does: switches flipped, the tap threshold set.
    options.SetOptionActiveByTitle(kGeneral, QStringLiteral("Open All Categories"),
                                   !options.GetOptionActiveByTitle(kGeneral, QStringLiteral("Open All Categories")));
    options.SetOptionActiveByTitle(kGeneral, QStringLiteral("No Verbosity in listener"), true);
    options.SetTapThreshold(options.GetTapThreshold() + 10);

    roundTrip.Run(options, options.GetFullPath());
    return 0;
}
