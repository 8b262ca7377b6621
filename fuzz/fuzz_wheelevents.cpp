// Fuzz target of the wheel-event set document (XmlWheelEventsQt): any bytes
// through the constructor the store reads set files with, the set parsed
// into its table, its name and switches, a few edits, then the round trip.
#include <QDomElement>

#include "fuzz_document.h"
#include "kxmlwheeleventsqt.h"

using namespace ValdruneQt;

namespace {

// The constructor below hands this name to the base class, which supplies Load(), SavePath() and
// Run() for the target.
const QString kFileName = QStringLiteral("fuzzwheelevents.xml");

// Tells the base's round trip how to read this kind of document: its content as text, whether it
// has a root, and a listing of what its getters return. The overrides are const, so one const
// instance serves a whole input.
struct WheelEventsRoundTrip : fuzz::DeviceRoundTrip<XmlWheelEventsQt> {
    WheelEventsRoundTrip() : DeviceRoundTrip(kFileName) {}
    // The set lives in its own tree, not in the base's.
    QString Text(const XmlWheelEventsQt& events) const override
    {
        return fuzz::Content(events.GetEventsDocument());
    }
    bool HasRoot(const XmlWheelEventsQt& events) const override { return events.HasEventsRoot(); }
    QString Getters(XmlWheelEventsQt& events) const override
    {
        QStringList lines;
        lines << events.GetName() << QString::number(events.IsActive())
              << QString::number(events.ParseEvents());
        // Fetched after ParseEvents() above, since parsing is what puts the set's entries into the
        // table that the loops walk.
        const WheelEventsTable* table = events.GetEventTable();
        lines << QString::number(table->CountLimits());
        for (auto c = table->constBegin(); c != table->constEnd(); ++c)
            for (auto s = (*c)->subcategories.constBegin(); s != (*c)->subcategories.constEnd(); ++s)
                for (auto k = (*s)->classes.constBegin(); k != (*s)->classes.constEnd(); ++k)
                    for (auto a = (*k)->actions.constBegin(); a != (*k)->actions.constEnd(); ++a)
                        for (auto m = (*a)->modifiers.constBegin(); m != (*a)->modifiers.constEnd(); ++m) {
                            // Bounds the listing for inputs with huge tables. The test comes
                            // before the append, so the list stops at 65 lines; later modifier
                            // loops then end at their first entry.
                            if (lines.size() > 64)
                                break;
                            const WheelEventsLimits* limits = m.value();
                            // The five keys spell out the path to the entry, so equal limits under
                            // two different modifiers still give two different lines.
                            lines << fuzz::Fields({c.key(), s.key(), k.key(), a.key(), m.key(), limits->attrib,
                                                   QString::number(limits->unit),
                                                   QString::number(double(limits->increment)),
                                                   QString::number(double(limits->lowerLimit)),
                                                   QString::number(double(limits->upperLimit))});
                        }
        for (auto it = events.GetCategoryIcons().constBegin(); it != events.GetCategoryIcons().constEnd(); ++it)
            lines << fuzz::Fields({QStringLiteral("icon"), it.key(), it.value()});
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
    const WheelEventsRoundTrip roundTrip;
    std::unique_ptr<XmlWheelEventsQt> events = roundTrip.Load(fuzz::Bytes(data, size));
    // The returned text is dropped. The call is needed for its parsing, without which the edits
    // below would have no table entries to work on.
    roundTrip.Getters(*events);

    // What the wheel-events tab does: the set renamed and switched, the first
    // class's first action set to screen pixels.
    events->SetRootAttribute(QStringLiteral("name"), events->GetName() + QStringLiteral(" 2"));
    events->SetRootAttribute(QStringLiteral("active"), events->IsActive() ? QStringLiteral("off") : QStringLiteral("on"));
    WheelEventsTable* table = events->GetEventTable();
    // Each level is tested before its first() is taken, because an input may hold a category
    // without subcategories, a subcategory without classes or a class without actions.
    if (!table->isEmpty()) {
        WheelEventsCategory* category = table->first();
        if (!category->subcategories.isEmpty() && !category->subcategories.first()->classes.isEmpty()) {
            WheelEventsClass* wheelClass = category->subcategories.first()->classes.first();
            if (!wheelClass->actions.isEmpty())
                events->SetAttribute(wheelClass->actions.first()->node, false);
        }
    }
    events->SetModified();

    // Comes after the edits, so the changed set goes through the round trip, not the one just
    // loaded.
    roundTrip.Run(*events, roundTrip.SavePath());
    return 0;
}
