/*
 * Plug-in helpers that mostly stand alone: string-table text, ids and file names that do not
 * repeat, screen scaling, document order, and tree, XML and text conversions. GetQString copies
 * what GetString leaves in a rotating buffer, and GetString yields null until hInstance is set.
 * The two identity makers remember what they handed out in function-local statics guarded by
 * mutexes. The comparison functions and NameAndTime read the same two document properties and must
 * stay in step.
 */
#include "kfunctions.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "kvaldrune.h"
#include "kxmldocumentqt.h"
#include "pscene.h"
#include "pshell.h"

namespace ValdruneQt {

HINSTANCE hInstance = nullptr;

namespace {
constexpr int kTextBufferSize = 1024;
wchar_t textBuffers[4][kTextBufferSize];
int textBufferIndex = 0;
} // namespace

// The fourth call after this one reuses the same buffer, so text needed longer must be copied. A
// call that fails still uses up a slot.
const wchar_t* GetString(int id)
{
    wchar_t* buffer = textBuffers[textBufferIndex];
    textBufferIndex = (textBufferIndex + 1) % 4;
    if (!hInstance)
        return nullptr;
    buffer[0] = 0;
    if (LoadStringW(hInstance, UINT(id), buffer, kTextBufferSize) <= 0)
        return nullptr;
    return buffer;
}

QString GetQString(int id)
{
    const wchar_t* text = GetString(id);
    if (!text)
        return QString();
    return QString::fromWCharArray(text);
}

QString GetUniqueId()
{
    static std::mutex idMutex;
    static quint32 lastSeconds = 0;
    // -1 marks that no id has been made yet, so the first call takes its clock values unchanged.
    static qint64 lastMilliseconds = -1;

    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Counter ticks per millisecond: a frequency of 10,000,000 gives 10,000. A result of 0 would
    // divide by zero, so the count is then 0 and the step below keeps ids apart.
    const qint64 perMillisecond = frequency.QuadPart / 1000;
    qint64 milliseconds = perMillisecond > 0 ? counter.QuadPart / perMillisecond : 0;
    quint32 seconds = quint32(std::time(nullptr));

    std::lock_guard<std::mutex> lock(idMutex);
    // Successive ids always differ: within the same second (or when the
    // clock went back) the millisecond part moves on.
    if (lastMilliseconds >= 0 && seconds <= lastSeconds) {
        // If the last id used second 1700000000 and count 5000, a call at second 1699999990 with
        // count 4000 is given 1700000000 and 5001.
        seconds = lastSeconds;
        if (milliseconds <= lastMilliseconds)
            milliseconds = lastMilliseconds + 1;
    }
    lastSeconds = seconds;
    lastMilliseconds = milliseconds;

    char text[64];
    std::snprintf(text, sizeof text, "%u%lld", unsigned(seconds), static_cast<long long>(milliseconds));
    return QString::fromUtf8(text);
}

namespace {

bool FileNameTakenOnDisk(const QString& fileName)
{
    QString folders[4];
    Valdrune::GetSettingsDir(folders[0]);
    Valdrune::GetProfilesDir(folders[1]);
    Valdrune::GetFunctionsDir(folders[2]);
    Valdrune::GetWheelEventsDir(folders[3]);
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + "/" + fileName))
            return true;
    }
    return false;
}

} // namespace

// Draws until a candidate passes every check. The seed adds only its address to the hashed text
// and is not read through, so null will do.
QString GetUniqueFileName(const void* seed, bool withoutExtension)
{
    static QSet<QString> issued;
    static std::mutex issuedMutex;

    for (;;) {
        char text[100];
        std::snprintf(text, sizeof text, "%u %llu %lld", QRandomGenerator::global()->generate(),
                      static_cast<unsigned long long>(reinterpret_cast<quintptr>(seed)),
                      static_cast<long long>(std::time(nullptr)));
        const QString digits =
            QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Md5).toHex());
        const QString name = withoutExtension ? digits : digits + ".xml";
        {
            std::lock_guard<std::mutex> lock(issuedMutex);
            // The digits are remembered without the extension, so a name issued in one form also
            // blocks the other.
            if (issued.contains(digits))
                continue;
        }
        // Only names with the extension are compared with documents and folders. The lock is not
        // held during these slower lookups.
        if (!withoutExtension && (XmlDocumentQt::IsFileNameInUse(name) || FileNameTakenOnDisk(name)))
            continue;
        std::lock_guard<std::mutex> lock(issuedMutex);
        issued.insert(digits);
        return name;
    }
}

int ScaleToScreen(int value)
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return value;
    const QRect geometry = screens.first()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1: rows 0 to 1079 make 1080.
    const qint64 height = qint64(geometry.bottom()) - geometry.top() + 1;
    // Sizes are relative to a height of 1024: 100 on a 1080-row screen gives 108000 / 1024, cut to
    // 105. The 64-bit product cannot overflow for int values.
    return int(qint64(value) * height / 1024);
}

void ShowInExplorer(const QString& path)
{
    const QFileInfo info(path);
    const QString native = QDir::toNativeSeparators(path);
    std::vector<std::wstring> arguments;
    if (info.isDir()) {
        arguments.push_back(native.toStdWString());
    } else {
        // A path that is not a folder, including one that does not exist, is shown selected in its
        // parent. If explorer does not start, that parent is opened below.
        arguments.push_back(L"/select," + native.toStdWString());
    }
    if (platform::StartDetachedProgram(L"explorer", arguments))
        return;
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool FunctionLessThan(const XmlDocumentQt* a, const XmlDocumentQt* b)
{
    const QString nameA = a->GetProperty("name");
    const QString nameB = b->GetProperty("name");
    if (nameA != nameB)
        return nameA < nameB;
    // Times compare as text, so "10" sorts before "9". SortByNameAndTime relies on NameAndTime
    // giving this same order.
    return a->GetProperty("time") < b->GetProperty("time");
}

bool ProfileLessThan(const XmlDocumentQt* a, const XmlDocumentQt* b)
{
    return FunctionLessThan(a, b);
}

std::pair<QString, QString> NameAndTime(const XmlDocumentQt* document)
{
    return {document->GetProperty("name"), document->GetProperty("time")};
}

int CountSetBits(const BitArray& bits)
{
    // Variants tell apart no selection, one, two, and three or more; the
    // count stops there, whatever the size of the set.
    int count = 0;
    // With bits 1, 4, 7 and 9 set, the loop ends after bit 7 and returns 3.
    for (int i = 0; i < bits.GetSize() && count < 3; ++i) {
        if (bits[i])
            ++count;
    }
    return count;
}

void CollapseItemTree(const QModelIndex& index, const QStandardItem* except, QTreeView* view)
{
    if (!view || !index.isValid())
        return;
    // An index from another kind of model, such as a proxy, ends the call here.
    const auto* model = qobject_cast<const QStandardItemModel*>(index.model());
    if (!model)
        return;
    QStandardItem* item = model->itemFromIndex(index);
    if (!item)
        return;
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* child = item->child(row);
        // Skipping the excepted item also skips the recursion, so its whole subtree keeps its
        // state.
        if (!child || child == except || !child->hasChildren())
            continue;
        view->collapse(child->index());
        CollapseItemTree(child->index(), except, view);
    }
}

int FindNodeIndexByAttribute(const QDomNodeList& nodes, const QString& attribute, const QString& value)
{
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomElement element = nodes.item(i).toElement();
        // The returned position counts every node in the list, elements or not. Testing
        // hasAttribute keeps a missing attribute from matching an empty value.
        if (!element.isNull() && element.hasAttribute(attribute) && element.attribute(attribute) == value)
            return i;
    }
    return -1;
}

std::string WideToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    return QString::fromStdWString(text).toStdString();
}

std::wstring Utf8ToWide(const std::string& bytes)
{
    if (bytes.empty())
        return std::wstring();
    return QString::fromStdString(bytes).toStdWString();
}

QDebug operator<<(QDebug stream, const QDomNode& node)
{
    QString text;
    QTextStream out(&text);
    node.save(out, 2);
    // Without noquote the XML would be printed with its quotes and line breaks escaped. The
    // setting stays on for later output to this stream.
    stream.noquote() << text;
    return stream;
}

QDebug operator<<(QDebug stream, const QDomNodeList& nodes)
{
    for (int i = 0; i < nodes.count(); ++i)
        stream << nodes.item(i);
    return stream;
}

} // namespace ValdruneQt
