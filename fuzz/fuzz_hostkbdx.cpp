// Fuzz target of the host's hotkey file (XmlMaxKbdx): any bytes as a
// hotkey file read with LoadFile, its bindings looked up, then the round
// trip (saved, read with LoadFile again, the same bindings).
#include <QDomElement>
#include <QDomNodeList>

#include "fuzz_document.h"
#include "kxmlmaxkbdx.h"

using namespace ValdruneQt;

namespace {

struct HostKbdxRoundTrip : fuzz::RoundTrip<XmlMaxKbdx> {
    std::unique_ptr<XmlMaxKbdx> Reload(const QString& path) const override
    {
        auto kbdx = std::make_unique<XmlMaxKbdx>(QStringLiteral("fuzz.kbdx"));
        return kbdx->LoadFile(path) ? std::move(kbdx) : nullptr;
    }
    QString Getters(XmlMaxKbdx& kbdx) const override
    {
        // Every key and modifier pair the file names (also in groups, also
        // unreadable numbers), and their neighbours.
        QStringList lines;
        const QDomNodeList shortcuts = kbdx.GetDocument().elementsByTagName(QStringLiteral("shortcut"));
        for (int i = 0; i < shortcuts.size() && i < 64; ++i) {
            const QDomElement shortcut = shortcuts.item(i).toElement();
            const int key = shortcut.attribute(QStringLiteral("accleleratorKey")).toInt();
            const int virt = shortcut.attribute(QStringLiteral("fVirt")).toInt();
            lines << fuzz::Fields({QString::number(key), QString::number(virt),
                                   QString::number(kbdx.HasShortcut(key, virt)),
                                   QString::number(kbdx.HasShortcut(key, virt ^ 1)),
                                   QString::number(kbdx.HasShortcut(key + 1, virt))});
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
    const QString input = fuzz::ScratchFile(QStringLiteral("input.kbdx"));
    fuzz::Check(fuzz::WriteFile(input, fuzz::Bytes(data, size)), "the hotkey file was not written");
    XmlMaxKbdx kbdx(QStringLiteral("fuzz.kbdx"));
    fuzz::Check(kbdx.LoadFile(input), "the hotkey file was not opened");
    const HostKbdxRoundTrip roundTrip;
    roundTrip.Run(kbdx, fuzz::ScratchFile(QStringLiteral("saved.kbdx")));
    return 0;
}
