// Fuzz target of the keyboard layout reader (XmlLayoutQt): any bytes through
// the constructor the layout list reads layout files with, every key through
// the getters, the key texts filled in. Layouts are never saved by the
// plug-in, so the round trip writes the tree as read to a temporary file (in
// UTF-8, as every settings file) and requires a layout read from it to give
// the same answers.
#include <QDomElement>
#include <QDomNodeList>

#include "fuzz_document.h"
#include "kxmllayoutqt.h"

using namespace ValdruneQt;

namespace {

const QString kFileName = QStringLiteral("fuzzlayout.xml");

QString Getters(const XmlLayoutQt& layout)
{
    QStringList lines;
    lines << layout.GetName() << QString::number(layout.GetType()) << QString::number(layout.IsValid());
    const QDomNodeList keys = layout.GetDocument().elementsByTagName(QStringLiteral("key"));
    for (int i = 0; i < keys.size() && i < 128; ++i) {
        const QDomElement key = keys.item(i).toElement();
        const int id = key.attribute(QStringLiteral("id")).toInt();
        const int virt = layout.GetVirtByKeyId(id);
        lines << fuzz::Fields({QString::number(id), layout.GetKeyText(id), layout.GetKeyExt(id), QString::number(virt),
                               QString::number(layout.GetKeyIdByVirt(virt))});
    }
    return fuzz::Lines(lines);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeHost(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(fuzz::Bytes(data, size));
    buffer.open(QIODevice::ReadOnly);
    XmlLayoutQt layout(&buffer, kFileName);
    const QString answers = Getters(layout);
    KeyTextTable.clear();
    layout.FillKeyTexts();

    if (layout.GetDocument().documentElement().isNull())
        return 0;
    const QString path = fuzz::ScratchFile(kFileName);
    // Written as the settings documents write their files: UTF-8 with a
    // declaration saying so (the tree's own declaration could name another
    // encoding than the bytes are in).
    QString text;
    {
        QTextStream stream(&text);
        stream.setCodec("UTF-8");
        layout.GetDocument().save(stream, 4, QDomNode::EncodingFromTextStream);
    }
    fuzz::Check(fuzz::WriteFile(path, text.toUtf8()), "the layout was not written");
    QFile file(path);
    fuzz::Check(file.open(QIODevice::ReadOnly), "the written layout was not opened");
    const XmlLayoutQt again(&file, kFileName);
    const QString answersAgain = Getters(again);
    fuzz::Check(answersAgain == answers, "the written layout reads back with other answers",
                fuzz::Difference(answers, answersAgain));
    return 0;
}
