// Fuzz target of the profile document (XmlProfileQt): any bytes through the
// constructor the store reads profile files with, its key lookups, a few
// assignment edits, then the round trip.
#include "fuzz_document.h"
#include "kxmlprofileqt.h"

using namespace ValdruneQt;

namespace {

const QString kFileName = QStringLiteral("fuzzprofile.xml");

struct ProfileRoundTrip : fuzz::DeviceRoundTrip<XmlProfileQt> {
    ProfileRoundTrip() : DeviceRoundTrip(kFileName) {}
    QString Getters(XmlProfileQt& profile) const override
    {
        QStringList lines;
        lines << profile.GetName() << profile.GetLayout() << QString::number(profile.IsValid())
              << QString::number(profile.GetDocType()) << profile.GetProperty(QStringLiteral("time"));
        const QVector<int> assigned = profile.GetAssignedKeys();
        for (int i = 0; i < assigned.size() && i < 64; ++i) {
            const int key = assigned[i];
            const QString function = profile.GetFunctionOfKey(key);
            QStringList keys;
            for (int other : profile.GetKeysOfFunction(function))
                keys << QString::number(other);
            lines << fuzz::Fields({QString::number(key), QString::number(profile.HasAssignment(key)), function,
                                   keys.join(QLatin1Char(',')), QString::number(profile.HasVisualAssignment(key))});
        }
        QStringList open;
        for (int key : profile.GetOpenKeys())
            open << QString::number(key);
        lines << open.join(QLatin1Char(','));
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
    const ProfileRoundTrip roundTrip;
    std::unique_ptr<XmlProfileQt> profile = roundTrip.Load(fuzz::Bytes(data, size));
    roundTrip.Getters(*profile);

    // What the views do: a key given a shortcut, another taken away, one
    // opened and shown, the profile renamed.
    const QVector<int> assigned = profile->GetAssignedKeys();
    profile->SetAssignment(65, 0x41, QStringLiteral("0123456789abcdef0123456789abcdef"), 1);
    profile->SetVisualAssignment(65);
    if (!assigned.isEmpty()) {
        profile->RemoveAssignment(assigned.first());
        profile->SetOpen(assigned.last(), true);
        profile->SetFunctionOfKey(assigned.last(), QStringLiteral("fedcba9876543210fedcba9876543210"));
    }
    profile->RemoveVisualAssignment(66);
    profile->SetName(profile->GetName() + QStringLiteral(" (2)"));

    roundTrip.Run(*profile, roundTrip.SavePath());
    return 0;
}
