#include "kxmldocumentqt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>
#include <QXmlStreamReader>

#include <atomic>
#include <functional>

#include "kfunctions.h"
#include "kxmlcustomscripts.h"
#include "ksettingsfolders.h"
#include "kvaldrune.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

const char* const kBareDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// File names of the live documents with a use count.
QHash<QString, int>& FileNamesInUse()
{
    static QHash<QString, int> names;
    return names;
}

void ClaimFileName(const QString& name)
{
    if (!name.isEmpty())
        ++FileNamesInUse()[name];
}

void ReleaseFileName(const QString& name)
{
    auto& names = FileNamesInUse();
    auto it = names.find(name);
    if (it == names.end())
        return;
    if (--it.value() <= 0)
        names.erase(it);
}

// What the streaming pass found in a file.
struct ScanResult {
    bool ok = true;
    bool tooDeep = false;
    qint64 offset = 0; // characters read before the damage
    qint64 line = 0;
    qint64 column = 0;
    QString error;
    QString encoding;
    // Start tags with the name QuickScan was asked to count (an upper bound
    // on the elements of that name the tree can hold), and whether the text
    // has a declaration, whose entities could make such elements unseen.
    int counted = 0;
    bool declaration = false;
};

ScanResult Scan(QXmlStreamReader& reader)
{
    // The tree reader recurses once per level and so does the writer: a
    // nesting in the tens of thousands overflows the stack. Our own files
    // are a few levels deep (a shortcut: root, input, action, a few more),
    // so a bound a hundred times deeper refuses nothing we or an editing
    // user would write and keeps both far from the stack's end.
    reader.setNamespaceProcessing(false);
    ScanResult result;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartDocument) {
            result.encoding = reader.documentEncoding().toString();
        } else if (token == QXmlStreamReader::StartElement) {
            if (++depth > XmlDocumentQt::kMaxDepth) {
                result.ok = false;
                result.tooDeep = true;
                result.line = reader.lineNumber();
                result.column = reader.columnNumber();
                result.error = QStringLiteral("elements nested deeper than %1 levels").arg(XmlDocumentQt::kMaxDepth);
                return result;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError()) {
        result.ok = false;
        result.offset = reader.characterOffset();
        result.line = reader.lineNumber();
        result.column = reader.columnNumber();
        result.error = reader.errorString();
    }
    return result;
}

bool IsXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The same bound and the same damage as Scan, for the loader, in one pass
// over the text without tokens (the token reader takes several times as
// long as the tree reader on long escaped values): element nesting, and
// characters and character references XML cannot carry. Anything else is
// for the tree reader to find.
ScanResult QuickScan(const QString& text, QLatin1String countedName = QLatin1String())
{
    ScanResult result;
    const QChar* data = text.constData();
    const int length = text.size();
    int depth = 0;
    auto damage = [&](int at, const QString& what) {
        result.ok = false;
        result.offset = at;
        result.line = 1;
        int lineStart = 0;
        for (int k = 0; k < at; ++k) {
            if (data[k] == QLatin1Char('\n')) {
                ++result.line;
                lineStart = k + 1;
            }
        }
        result.column = at - lineStart + 1;
        result.error = what;
    };
    auto find = [&](int from, const char* end) {
        const int at = text.indexOf(QLatin1String(end), from);
        return at < 0 ? length : at + int(qstrlen(end));
    };
    // Checks the characters of [from, to): false at damage.
    auto check = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const ushort c = data[i].unicode();
            if (c < 0x20 || c >= 0xD800) {
                if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(data[i + 1].unicode())) {
                    ++i;
                    continue;
                }
                if (!IsXmlChar(c) || QChar::isSurrogate(c)) {
                    damage(i, QStringLiteral("a character XML cannot carry"));
                    return false;
                }
            } else if (c == '&' && i + 2 < to && data[i + 1] == QLatin1Char('#')) {
                int k = i + 2;
                const bool hex = data[k] == QLatin1Char('x');
                if (hex)
                    ++k;
                uint value = 0;
                int digits = 0;
                for (; k < to && digits < 9; ++k, ++digits) {
                    const ushort u = data[k].unicode();
                    int d = -1;
                    if (u >= '0' && u <= '9')
                        d = u - '0';
                    else if (hex && u >= 'a' && u <= 'f')
                        d = u - 'a' + 10;
                    else if (hex && u >= 'A' && u <= 'F')
                        d = u - 'A' + 10;
                    if (d < 0)
                        break;
                    value = value * (hex ? 16 : 10) + uint(d);
                }
                if (digits > 0 && k < to && data[k] == QLatin1Char(';') && !IsXmlChar(value)) {
                    damage(i, QStringLiteral("a character reference XML cannot carry"));
                    return false;
                }
            }
        }
        return true;
    };
    int i = 0;
    while (i < length) {
        const int open = text.indexOf(QLatin1Char('<'), i);
        const int textEnd = open < 0 ? length : open;
        if (!check(i, textEnd))
            return result;
        if (open < 0)
            break;
        int end;
        if (text.midRef(open, 4) == QLatin1String("<!--")) {
            end = find(open + 4, "-->");
        } else if (text.midRef(open, 9) == QLatin1String("<![CDATA[")) {
            end = find(open + 9, "]]>");
        } else if (text.midRef(open, 2) == QLatin1String("<?")) {
            end = find(open + 2, "?>");
        } else {
            // A tag (or a declaration): up to its '>' outside quotes and
            // outside a declaration's internal subset.
            QChar quote;
            int brackets = 0;
            end = length;
            for (int k = open + 1; k < length; ++k) {
                const QChar c = data[k];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('[')) {
                    ++brackets;
                } else if (c == QLatin1Char(']')) {
                    --brackets;
                } else if (c == QLatin1Char('>') && brackets <= 0) {
                    end = k + 1;
                    break;
                }
            }
            const QChar second = open + 1 < length ? data[open + 1] : QChar();
            if (second == QLatin1Char('/')) {
                --depth;
            } else if (second == QLatin1Char('!')) {
                result.declaration = true;
            } else {
                if (countedName.size() > 0 && text.midRef(open + 1, countedName.size()) == countedName) {
                    // Unless the name goes on ("<inputs"): what follows a name
                    // is never a name character.
                    const int after = open + 1 + countedName.size();
                    const ushort c = after < length ? data[after].unicode() : ushort(' ');
                    if (!(c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_' || c == ':'))
                        ++result.counted;
                }
                if (++depth > XmlDocumentQt::kMaxDepth) {
                    damage(open, QStringLiteral("elements nested deeper than %1 levels").arg(XmlDocumentQt::kMaxDepth));
                    result.tooDeep = true;
                    return result;
                }
                if (end <= length && end - 2 > open && data[end - 2] == QLatin1Char('/'))
                    --depth;
            }
        }
        if (!check(open, end))
            return result;
        i = end;
    }
    return result;
}

// Builds document from text with the token reader, the reader every save is
// checked with (Scan): the tree holds only what it accepted, up to its first
// error, so whatever a load keeps can be saved again. The tree reader of its
// own accepts names the token reader refuses (":type", "a::b") and would
// keep them, and no save of such a document would ever read back.
bool BuildTree(const QString& text, QDomDocument& document, bool namespaces, QString* error = nullptr,
               int* line = nullptr, int* column = nullptr)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(namespaces);
    return document.setContent(&reader, namespaces, error, line, column);
}

// Whether a tree the token reader built from a whole text without a markup
// declaration ("<!DOCTYPE") is one whose save reads back: the XML
// declaration as its first node (a save writes its own in its place), one
// root element, and under it elements and text alone, no deeper than the
// bound. A save of such a tree writes the element and attribute names the
// reader took (no namespace processing either way, and one attribute of a
// name per element), and values and texts of characters the reader let
// through (it refuses characters and character references XML cannot
// carry, and QuickScan half a surrogate pair), escaped by the writer ("<",
// "&", quotes, "]]>", line ends as references): writing it and reading that
// back would only repeat what the read established. Any other tree
// (comments, character data, instructions, more than one top-level node)
// is written and read back to be sure.
bool WritesBackAsRead(const QDomDocument& document)
{
    QDomNode node = document.firstChild();
    if (node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml"))
        node = node.nextSibling();
    if (!node.isElement() || !node.nextSibling().isNull())
        return false;
    const QDomNode root = node;
    int depth = 1;
    for (;;) {
        QDomNode next = node.firstChild();
        if (!next.isNull()) {
            ++depth;
        } else {
            // Up to the first ancestor with a next sibling; done at the root.
            while (node != root && node.nextSibling().isNull()) {
                node = node.parentNode();
                --depth;
            }
            if (node == root)
                return true;
            next = node.nextSibling();
        }
        node = next;
        if (node.isElement()) {
            if (depth > XmlDocumentQt::kMaxDepth)
                return false;
        } else if (!node.isText() || node.isCDATASection()) {
            return false;
        }
    }
}

void SetError(const ScanResult& scan, QString* error, int* line, int* column)
{
    if (error)
        *error = scan.error;
    if (line)
        *line = int(scan.line);
    if (column)
        *column = int(scan.column);
}

// Text of one attribute value or text node as the tree writer puts it, built
// in one pass (the writer's own escaping copies the rest of the string at
// each escaped character, which grows with the square of the length).
void AppendEscaped(QString& out, const QString& text, const QTextCodec* codec, bool encodeQuotes, bool encodeWhitespace,
                   bool encodeCarriageReturn)
{
    const bool utf8 = codec && codec->mibEnum() == 106;
    const int start = out.size();
    const int length = text.size();
    out.reserve(out.size() + length + length / 8);
    auto reference = [&out](ushort c) {
        out += QLatin1String("&#x");
        out += QString::number(c, 16);
        out += QLatin1Char(';');
    };
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '<') {
            out += QLatin1String("&lt;");
        } else if (encodeQuotes && u == '"') {
            out += QLatin1String("&quot;");
        } else if (u == '&') {
            out += QLatin1String("&amp;");
        } else if (u == '>' && out.size() - start >= 2 && out.at(out.size() - 1) == QLatin1Char(']') &&
                   out.at(out.size() - 2) == QLatin1Char(']')) {
            out += QLatin1String("&gt;");
        } else if (encodeWhitespace && (u == 0xA || u == 0xD || u == 0x9)) {
            reference(u);
        } else if (encodeCarriageReturn && u == 0xD) {
            out += QLatin1String("&#xd;");
        } else if (u < 0x80 || (utf8 && !c.isSurrogate()) || (codec && codec->canEncode(c))) {
            out += c;
        } else {
            reference(u);
        }
    }
}

// Values shorter than this are left to the tree writer.
constexpr int kLongText = 512;

// Whether node is a text node (not character data) straight after a
// processing instruction. The tree writer ends every processing instruction
// with a line break, also before such a text, which would then read back
// with one more line break at each save.
bool FollowsInstruction(const QDomNode& node)
{
    return node.isText() && !node.isCDATASection() && node.previousSibling().isProcessingInstruction();
}

// Writes document through save (the tree writer) into a string stream with
// codec (none: the stream's default). Long attribute values and text nodes,
// and text nodes straight after a processing instruction, go through a copy
// of the document in which each is a marker, and are put in their place
// afterwards with the same escaping done in one pass (and without the line
// break the writer puts after a processing instruction). False
// when the document is nested deeper than the bound (the writer would
// overflow the stack) or holds text XML cannot carry.
bool WriteDocument(const QDomDocument& document, const char* codec,
                   const std::function<void(const QDomDocument&, QTextStream&)>& save, bool verify, QString& out)
{
    // The markup as written must read back; long texts put in afterwards
    // were checked above and are escaped here, so reading the rest is enough.
    auto readsBack = [verify](const QString& text) {
        if (!verify)
            return true;
        QXmlStreamReader reader(text);
        return Scan(reader).ok;
    };
    // One pass over the tree without recursion: the depth, and whether any
    // text is long or follows a processing instruction (to be marked).
    bool anyLong = false;
    {
        int depth = 0;
        QDomNode node = document.firstChild();
        while (!node.isNull()) {
            if (node.isElement()) {
                if (depth + 1 > XmlDocumentQt::kMaxDepth)
                    return false;
                const QDomNamedNodeMap attributes = node.attributes();
                for (int i = 0; i < attributes.count(); ++i) {
                    const QString value = attributes.item(i).nodeValue();
                    if (!IsStorableXmlText(value))
                        return false;
                    anyLong = anyLong || value.size() >= kLongText;
                }
            } else if (node.isCharacterData()) {
                // Text, character data and comments. Half a surrogate pair
                // would be written as "?": the text would come back changed.
                const QString value = node.nodeValue();
                if (!IsStorableXmlText(value))
                    return false;
                anyLong = anyLong || (node.isText() && !node.isCDATASection() && value.size() >= kLongText) ||
                          FollowsInstruction(node);
            }
            if (node.hasChildNodes()) {
                node = node.firstChild();
                ++depth;
                continue;
            }
            while (!node.isNull() && node.nextSibling().isNull()) {
                node = node.parentNode();
                --depth;
                if (depth < 0)
                    node = QDomNode();
            }
            if (!node.isNull())
                node = node.nextSibling();
        }
    }

    auto saveTo = [&](const QDomDocument& source, QString& text) -> const QTextCodec* {
        QTextStream stream(&text, QIODevice::WriteOnly);
        if (codec)
            stream.setCodec(codec);
        save(source, stream);
        stream.flush();
        return stream.codec();
    };
    if (!anyLong) {
        out.clear();
        saveTo(document, out);
        return readsBack(out);
    }

    struct Marked {
        QString value;
        bool attribute;
        bool afterInstruction;
    };
    QVector<Marked> marked;
    const QString nonce = QStringLiteral("vdrtext") + QString::number(QRandomGenerator::global()->generate64(), 36) +
                          QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1Char('n');
    QDomDocument copy = document.cloneNode(true).toDocument();
    auto mark = [&](QDomNode node, bool attribute) {
        const QString value = node.nodeValue();
        const bool afterInstruction = !attribute && FollowsInstruction(node);
        if (value.size() < kLongText && !afterInstruction)
            return;
        node.setNodeValue(nonce + QString::number(marked.size()) + QLatin1Char('z'));
        marked.append({value, attribute, afterInstruction});
    };
    for (QDomNode node = copy.firstChild(); !node.isNull();) {
        if (node.isElement()) {
            const QDomNamedNodeMap attributes = node.attributes();
            for (int i = 0; i < attributes.count(); ++i)
                mark(attributes.item(i), true);
        } else if (node.isText() && !node.isCDATASection()) {
            mark(node, false);
        }
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }

    QString skeleton;
    const QTextCodec* used = saveTo(copy, skeleton);
    if (!readsBack(skeleton))
        return false;
    out.clear();
    out.reserve(skeleton.size() + [&marked] {
        int total = 0;
        for (const Marked& m : marked)
            total += m.value.size();
        return total;
    }());
    int put = 0;
    int from = 0;
    for (;;) {
        const int at = skeleton.indexOf(nonce, from);
        if (at < 0)
            break;
        const int digits = at + nonce.size();
        const int end = skeleton.indexOf(QLatin1Char('z'), digits);
        bool ok = false;
        const int index = end < 0 ? -1 : skeleton.midRef(digits, end - digits).toInt(&ok);
        if (!ok || index < 0 || index >= marked.size())
            break;
        out += skeleton.midRef(from, at - from);
        const Marked& m = marked.at(index);
        if (m.afterInstruction && out.endsWith(QLatin1String("?>\n")))
            out.chop(1);
        // As the writer escapes them: attribute values with quotes and
        // whitespace as references, text with carriage returns only.
        AppendEscaped(out, m.value, used, m.attribute, m.attribute, !m.attribute);
        ++put;
        from = end + 1;
    }
    if (put != marked.size()) {
        // A marker went missing (text of the document that looks like one):
        // the tree writer alone, slow but sure.
        out.clear();
        saveTo(document, out);
        return readsBack(out);
    }
    out += skeleton.midRef(from);
    return true;
}

} // namespace

const int XmlDocumentQt::kMaxDepth = 256;

quint64 XmlDocumentQt::NextRevision()
{
    // Documents live on the UI thread; the counter is atomic all the same,
    // so that a number is never handed out twice.
    static std::atomic<quint64> clock{0};
    return ++clock;
}

bool XmlDocumentQt::CheckXml(const QByteArray& bytes, QString* error, qint64* line, qint64* column)
{
    QXmlStreamReader reader(bytes);
    const ScanResult scan = Scan(reader);
    if (error)
        *error = scan.error;
    if (line)
        *line = scan.line;
    if (column)
        *column = scan.column;
    return scan.ok;
}

bool XmlDocumentQt::ReadXml(const QByteArray& bytes, QDomDocument& document, QString* error, int* line, int* column,
                            QLatin1String countedName, int* counted)
{
    // The text as the tree reader will see it: the file's marked (or
    // declared) encoding, else UTF-8.
    QXmlStreamReader head(bytes);
    head.setNamespaceProcessing(false);
    head.readNext();
    const QString declared = head.documentEncoding().toString();
    QTextCodec* codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared.toLatin1());
    codec = QTextCodec::codecForUtfText(bytes, codec ? codec : QTextCodec::codecForMib(106));
    QString text = codec->toUnicode(bytes);
    if (!text.isEmpty() && text.at(0) == QChar(QChar::ByteOrderMark))
        text.remove(0, 1);
    return ReadXml(text, document, error, line, column, countedName, counted);
}

bool XmlDocumentQt::ReadXml(const QString& text, QDomDocument& document, QString* error, int* line, int* column,
                            QLatin1String countedName, int* counted)
{
    document = QDomDocument();
    const ScanResult scan = QuickScan(text, countedName);
    if (counted)
        *counted = scan.declaration ? -1 : scan.counted;
    bool whole = false;
    if (scan.ok) {
        whole = BuildTree(text, document, false, error, line, column);
        // Every settings file we write, and nearly every one a user edits,
        // is of this kind; a save of it reads back (see WritesBackAsRead).
        if (whole && !scan.declaration && WritesBackAsRead(document))
            return true;
    } else {
        // Too deep: refused whole. Damage: the tree is built from the text
        // before it.
        if (!scan.tooDeep)
            BuildTree(text.left(int(scan.offset)), document, false);
        SetError(scan, error, line, column);
    }
    // The token reader hands the tree builder a few things it then refuses
    // when it reads them back (a processing instruction named like the
    // declaration, or with a name that is no XML name, reported before the
    // error is): the tree is written as a save writes it, and where that
    // would not read back, it is built again from the written text up to
    // the markup that failed. What is kept can always be saved.
    for (int round = 0; round < 8 && !document.firstChild().isNull(); ++round) {
        QString written;
        if (!WriteDocument(document, "UTF-8",
                           [](const QDomDocument& d, QTextStream& s) { d.save(s, 4, QDomNode::EncodingFromTextStream); },
                           false, written))
            break;
        QXmlStreamReader reader(written);
        const ScanResult back = Scan(reader);
        if (back.ok)
            return whole;
        if (whole) {
            whole = false;
            SetError(back, error, line, column);
        }
        const int failed = written.lastIndexOf(QLatin1Char('<'), int(qMax<qint64>(back.offset, 1)) - 1);
        BuildTree(written.left(qMax(failed, 0)), document, false);
    }
    if (!document.firstChild().isNull())
        document = QDomDocument();
    return whole;
}

XmlDocumentQt::XmlDocumentQt(const QString& fileName, QIODevice* content)
    : QObject(nullptr), m_FileName(fileName), m_Clean(true)
{
    if (m_FileName.isEmpty())
        m_FileName = GetUniqueFileName(this, false);
    ClaimFileName(m_FileName);
    LoadContent(content);
}

XmlDocumentQt::~XmlDocumentQt()
{
    ReleaseFileName(m_FileName);
}

void XmlDocumentQt::SetFileName(const QString& fileName)
{
    if (fileName == m_FileName)
        return;
    ReleaseFileName(m_FileName);
    m_FileName = fileName;
    ClaimFileName(m_FileName);
}

bool XmlDocumentQt::IsFileNameInUse(const QString& fileName)
{
    return FileNamesInUse().contains(fileName);
}

void XmlDocumentQt::LoadContent(QIODevice* content, QLatin1String countedName, int* counted)
{
    Touch();
    m_Document = QDomDocument();
    m_ReadError = false;
    if (counted)
        *counted = 0;
    if (content) {
        // Damage keeps what was read before it.
        m_ReadError = !ReadXml(content->readAll(), m_Document, nullptr, nullptr, nullptr, countedName, counted);
    } else {
        m_Document.setContent(QString::fromLatin1(kBareDeclaration), false);
    }
}

void XmlDocumentQt::LoadContent(const QString& text)
{
    Touch();
    m_ReadError = !ReadXml(text, m_Document);
}

QDomElement XmlDocumentQt::GetPropertiesElement() const
{
    static const QString properties = QStringLiteral("properties");
    // In document order the root comes first and its first child element
    // second, which is where every document of ours keeps its properties.
    const QDomElement root = m_Document.firstChildElement();
    if (root.isNull())
        return QDomElement();
    if (root.tagName() == properties)
        return root;
    const QDomElement first = root.firstChildElement();
    if (!first.isNull() && first.tagName() == properties)
        return first;
    return m_Document.elementsByTagName(properties).item(0).toElement();
}

QString XmlDocumentQt::GetProperty(const QString& name) const
{
    const QDomElement properties = GetPropertiesElement();
    if (properties.isNull())
        return QString("");
    return properties.attribute(name, QString(""));
}

bool XmlDocumentQt::SetProperty(const QString& name, const QString& value)
{
    QDomElement properties = GetPropertiesElement();
    if (properties.isNull())
        return false;
    // A value the XML file cannot carry would make the saved document
    // unreadable from that point on: refused.
    if (!IsStorableXmlText(value))
        return false;
    if (!properties.hasAttribute(name) || properties.attribute(name) != value) {
        properties.setAttribute(name, value);
        m_Clean = false;
        Touch();
        // The store finds shortcuts by "id" and profiles by "time".
        if (name == QLatin1String("id") || name == QLatin1String("time"))
            Valdrune::InvalidateLookups();
    }
    return true;
}

bool XmlDocumentQt::SetNodeAttribute(QDomNode node, const QString& name, const QString& value)
{
    QDomElement element = node.toElement();
    if (element.isNull())
        return false;
    if (element.hasAttribute(name) && element.attribute(name) == value)
        return false;
    if (!IsStorableXmlText(value))
        return false;
    element.setAttribute(name, value);
    m_Clean = false;
    InvalidateLookups();
    if (element.tagName() == QLatin1String("properties") &&
        (name == QLatin1String("id") || name == QLatin1String("time")))
        Valdrune::InvalidateLookups();
    return true;
}

int XmlDocumentQt::GetDocType() const
{
    struct Kind {
        int stringId;
        int kind;
    };
    static const Kind kinds[] = {
        {53, DOC_TYPE_PROFILE}, {54, DOC_TYPE_FUNCTION},       {51, DOC_TYPE_FUNCTION_EXPORT},
        {57, DOC_TYPE_CUSTOM_SCRIPTS}, {55, DOC_TYPE_3},       {56, DOC_TYPE_OPTIONS},
        {58, DOC_TYPE_6},
    };
    const QDomElement root = m_Document.firstChildElement();
    if (root.isNull())
        return DOC_TYPE_UNKNOWN;
    const QString rootName = root.tagName();
    for (const Kind& k : kinds) {
        const QString text = GetQString(k.stringId);
        if (!text.isEmpty() && text == rootName)
            return k.kind;
    }
    return DOC_TYPE_UNKNOWN;
}

bool XmlDocumentQt::Serialize(QByteArray& bytes) const
{
    return Serialize(m_Document, 4, bytes);
}

bool XmlDocumentQt::Serialize(const QDomDocument& document, int indent, QByteArray& bytes)
{
    QString text;
    if (!WriteDocument(document, "UTF-8",
                       [indent](const QDomDocument& d, QTextStream& s) {
                           d.save(s, indent, QDomNode::EncodingFromTextStream);
                       },
                       true, text))
        return false;
    bytes = text.toUtf8();
    return true;
}

int XmlDocumentQt::SaveToFile(const QString& path) const
{
    QByteArray bytes;
    if (!Serialize(bytes)) {
        DebugPrint(L"Valdrune: %s not saved: the document would not read back\n",
                   reinterpret_cast<const wchar_t*>(path.toStdWString().c_str()));
        return int(QFileDevice::WriteError);
    }
    SettingsFolders::CreateFolders();
    return WriteBytes(path, bytes);
}

int XmlDocumentQt::WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Written to a temporary file and committed, so a failed write leaves the
    // old file whole and is reported.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        const int error = file.error();
        return error != QFileDevice::NoError ? error : int(QFileDevice::OpenError);
    }
    if (file.write(bytes) != bytes.size())
        file.cancelWriting();
    if (!file.commit()) {
        const int error = file.error();
        return error != QFileDevice::NoError ? error : int(QFileDevice::WriteError);
    }
    return 0;
}

QString XmlDocumentQt::ToString() const
{
    QString text;
    if (!WriteDocument(m_Document, nullptr, [](const QDomDocument& d, QTextStream& s) { d.save(s, 1); }, false, text))
        return QString();
    return text;
}

QDomNode XmlDocumentQt::GetRootElement() const
{
    return m_Document.firstChildElement();
}

bool XmlDocumentQt::SetContent(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (QuickScan(text).tooDeep)
        return false;
    QDomDocument parsed;
    BuildTree(text, parsed, true);
    m_Document = parsed;
    InvalidateLookups();
    Valdrune::InvalidateLookups();
    return true;
}

bool XmlDocumentQt::CopyContent(const XmlDocumentQt* source)
{
    if (!source)
        return false;
    const QString text = source->ToString();
    if (text.isEmpty() && !source->GetDocument().firstChild().isNull())
        return false;
    QDomDocument parsed;
    BuildTree(text, parsed, false);
    m_Document = parsed;
    InvalidateLookups();
    Valdrune::InvalidateLookups();
    return true;
}

bool XmlDocumentQt::SaveInFolder(const QString& folder)
{
    if (SaveToFile(PathIn(folder)) != 0)
        return false;
    m_Clean = true;
    return true;
}

void XmlDocumentQt::TakeChildShape(const QDomNode& root, bool withFirstChild, QVector<QDomNode>& shape)
{
    shape.clear();
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        shape.append(child);
        if (withFirstChild)
            shape.append(child.firstChild());
        shape.append(child.lastChild());
    }
}

bool XmlDocumentQt::HasChildShape(const QDomNode& root, bool withFirstChild, const QVector<QDomNode>& shape)
{
    const int stride = withFirstChild ? 3 : 2;
    int i = 0;
    const int size = shape.size();
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (i + stride > size || shape[i] != child || (withFirstChild && shape[i + 1] != child.firstChild()) ||
            shape[i + stride - 1] != child.lastChild())
            return false;
        i += stride;
    }
    return i == size;
}

void XmlDocumentQt::DeleteDocFile()
{
    QString folder;
    switch (GetDocType()) {
    case DOC_TYPE_PROFILE:
        SettingsFolders::GetProfilesDir(folder);
        break;
    case DOC_TYPE_FUNCTION:
        SettingsFolders::GetFunctionsDir(folder);
        break;
    default:
        return;
    }
    const QString path = QFileInfo(PathIn(folder)).absoluteFilePath();
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    file.remove();
    DebugPrint(L"Valdrune: delete %s: error %d\n", reinterpret_cast<const wchar_t*>(path.toStdWString().c_str()),
               int(file.error()));
}

} // namespace ValdruneQt
