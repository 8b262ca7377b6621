// Small services the whole plug-in shares: texts by string id, identities,
// pixel scaling, revealing a path, sort orders and a few conversions.
#pragma once

#include <QDomNodeList>
#include <QString>
#include <QVector>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pmax.h"

class BitArray;
class QDebug;
class QDomNode;
class QModelIndex;
class QStandardItem;
class QTreeView;

namespace ValdruneQt {

class XmlDocumentQt;

// The module handle whose string table GetString reads (set at module load).
extern HINSTANCE hInstance;

// Text of a string id in one of four rotating buffers of 1024 characters;
// null when the module handle is unset or the id has no text.
const wchar_t* GetString(int id);
// The same text as a QString; empty when the id has no text.
QString GetQString(int id);

// A new "time" identity: seconds since 1970 (low 32 bits) followed by a
// millisecond count of the high-resolution counter. Never repeats in a run.
QString GetUniqueId();
// 32 lower-case hexadecimal digits, plus ".xml" unless withoutExtension.
// Never repeats a name in use by a live document, a file in the settings
// folders, or an id drawn before in this run.
QString GetUniqueFileName(const void* seed, bool withoutExtension = false);

int ScaleToScreen(int value);
void ShowInExplorer(const QString& path);

bool FunctionLessThan(const XmlDocumentQt* a, const XmlDocumentQt* b);
bool ProfileLessThan(const XmlDocumentQt* a, const XmlDocumentQt* b);
// What FunctionLessThan compares of a document: its "name", then its "time".
std::pair<QString, QString> NameAndTime(const XmlDocumentQt* document);
// Sorts documents in the order of FunctionLessThan (documents alike in both
// keep their order), reading each one's keys once.
template <class T>
void SortByNameAndTime(QVector<T*>& documents)
{
    std::vector<std::pair<std::pair<QString, QString>, T*>> keyed;
    keyed.reserve(documents.size());
    for (T* document : documents)
        keyed.emplace_back(NameAndTime(document), document);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < documents.size(); ++i)
        documents[i] = keyed[i].second;
}
// The number of set bits of a host bit set, capped at 3 (0 for an empty set).
int CountSetBits(const BitArray& bits);

// Collapses in view every child with children of the item at index, except
// the excepted item, and descends into each collapsed child's children.
void CollapseItemTree(const QModelIndex& index, const QStandardItem* except, QTreeView* view);

int FindNodeIndexByAttribute(const QDomNodeList& nodes, const QString& attribute, const QString& value);

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& bytes);

QDebug operator<<(QDebug stream, const QDomNode& node);
QDebug operator<<(QDebug stream, const QDomNodeList& nodes);

} // namespace ValdruneQt
