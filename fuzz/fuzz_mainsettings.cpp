// Fuzz target of the main settings document (XmlValdruneQt): any bytes as
// the settings file, read with Load as at start-up, the selections and
// quick-profile slots, a few edits, then Save and Load again.
#include "fuzz_document.h"
#include "kxmlvaldruneqt.h"

using namespace ValdruneQt;

namespace {

struct MainSettingsRoundTrip : fuzz::StoredRoundTrip<XmlValdruneQt> {
    QString Getters(XmlValdruneQt& settings) const override
    {
        QStringList lines;
        lines << settings.GetSelectedProfile() << settings.GetSelectedFunction() << settings.GetSelectedWheelEvents()
              << settings.GetActiveQuickProfile() << QString::number(settings.GetMainTopmost())
              << QString::number(settings.GetMainTabsSync()) << QString::number(settings.GetDocType());
        for (int slot = 0; slot <= 10; ++slot)
            lines << fuzz::Fields({QString::number(slot), settings.GetQuickProfile(slot),
                                   QString::number(settings.IsQuickProfileActive(slot))});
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
    XmlValdruneQt settings;
    const MainSettingsRoundTrip roundTrip;
    roundTrip.Load(settings, fuzz::Bytes(data, size), "settings");
    roundTrip.Getters(settings);

    // What the main window does: selections made, a quick slot filled and
    // switched on, the window switches flipped.
    settings.SetSelectedProfile(QStringLiteral("1700000000101"));
    settings.SetSelectedFunction(settings.GetSelectedFunction() + QStringLiteral("1"));
    settings.SetQuickProfile(1, QStringLiteral("1700000000102"));
    settings.SetQuickProfileActive(1, true);
    settings.SetQuickProfileActive(2, false);
    settings.SetMainTopmost(!settings.GetMainTopmost());
    settings.SetMainTabsSync(true);

    roundTrip.Run(settings, settings.GetFullPath());
    return 0;
}
