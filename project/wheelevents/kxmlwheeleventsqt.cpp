/*
 * Holds one set of wheel limits as a DOM document and builds from it a table nested as category,
 * subcategory, class, action and modifier. The constructor picks the content from a device, the
 * export file or the built-in text, then parses it into the table. Edits go to the document and
 * mark the set unsaved. They don't touch the table, which follows only when ParseEvents runs
 * again. Saving serializes the document, never the table, so elements the parser skips are still
 * in the document that is written.
 */
#include "kxmlwheeleventsqt.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "kfunctions.h"
#include "ksettingsfolders.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

// These names are matched against set files when reading and partly written back, and XML names
// are case-sensitive. Changing one makes the matching entries of existing files unreadable to the
// parser.
const QString kEvents = QStringLiteral("events");
const QString kCategory = QStringLiteral("category");
const QString kSubcategory = QStringLiteral("subcategory");
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kActive = QStringLiteral("active");
const QString kAttrib = QStringLiteral("attrib");
const QString kLowerLimit = QStringLiteral("lowerLimit");
const QString kUpperLimit = QStringLiteral("upperLimit");
const QString kIncrement = QStringLiteral("increment");
// One mark serves both directions: its presence anywhere in a limit text means screen pixels, and
// SetAttribute appends or cuts it to switch units.
const QString kPixelMark = QStringLiteral("px");
// Same text as the name attribute in the built-in set, so a set that lost its name gets the same
// one as a set started from the template.
const QString kDefaultName = QStringLiteral("Official WheelEvents");
const QString kUpdateScript = QStringLiteral("valdruneUserSet.updateWheelEvents()");

// Adjacent literals join into one string, so each piece must leave the XML well formed when read
// end to end. The defaults element has no category attribute, so ParseEvents passes over it. Units
// are decided per modifier: Inset uses pixels for shift (0px to 50px) and world units for alt (0
// to 50). An attrib holding a plus sign is kept by the parser as one text, not split.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<events active=\"on\" name=\"Official WheelEvents\">"
    "<defaults><worldunits><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></worldunits><pixels><lowerLimit>-1000</lowerLimit><upperLimit>1000</upperLimit><increment>5</increment></pixels></defaults>"
    "<ngon category = \"Splines\"><action id = \"Create\" subcategory = \"Standard\"><ctrl><attrib>nsides</attrib><lowerLimit>3</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl></action></ngon>"
    "<point category = \"Helpers\"><action id = \"Create\" subcategory = \"Standard\"><shift><attrib>size</attrib><lowerLimit>0</lowerLimit><upperLimit>100</upperLimit><increment>0.2</increment></shift></action></point>"
    "<plane category = \"Geometry\"><action id = \"Create\" subcategory = \"Standard Primitives\"><ctrl><attrib>widthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><alt><attrib>lengthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></alt></action></plane>"
    "<box category = \"Geometry\"><action id = \"Create\" subcategory = \"Standard Primitives\"><ctrl><attrib>widthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><alt><attrib>lengthSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></alt><shift><attrib>heightSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></shift></action></box>"
    "<cylinder category = \"Geometry\"><action id = \"Create\" subcategory = \"Standard Primitives\"><ctrl><attrib>sides</attrib><lowerLimit>3</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><alt><attrib>capSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>20</upperLimit><increment>1</increment></alt><shift><attrib>heightSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></shift></action></cylinder>"
    "<tube category = \"Geometry\"><action id = \"Create\" subcategory = \"Standard Primitives\"><ctrl><attrib>sides</attrib><lowerLimit>3</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><alt><attrib>capSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>20</upperLimit><increment>1</increment></alt><shift><attrib>heightSegs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></shift></action></tube>"
    "<sphere category = \"Geometry\"><action id = \"Create\" subcategory = \"Standard Primitives\"><ctrl><attrib>segs</attrib><lowerLimit>4</lowerLimit><upperLimit>200</upperLimit><increment>1</increment></ctrl><shift><attrib>hemisphere</attrib><lowerLimit>0</lowerLimit><upperLimit>1</upperLimit><increment>0.05</increment></shift></action></sphere>"
    "<screenMesh category = \"Quenmark\"><action id = \"Create\" subcategory = \"Cutters\"><ctrl><attrib>segs</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl></action></screenMesh>"
    "<epoly category = \"EPoly Op\"><action id = \"Relax\" subcategory = \"Geometry (All)\"><ctrl><attrib>relaxIterations</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><shift><attrib>relaxAmount</attrib><lowerLimit>0</lowerLimit><upperLimit>1</upperLimit><increment>0.1</increment></shift></action><action id = \"MeshSmooth\" subcategory = \"Subdivision\"><alt><attrib>smoothness</attrib><lowerLimit>0</lowerLimit><upperLimit>1</upperLimit><increment>0.1</increment></alt></action><action id = \"Tesselate\" subcategory = \"Subdivision\"><alt><attrib>tessTension</attrib><lowerLimit>-5000</lowerLimit><upperLimit>5000</upperLimit><increment>5</increment></alt></action><action id = \"WeldVertex\" subcategory = \"Vertices\"><shift><attrib>weldThreshold+weldVertexThreshold</attrib><lowerLimit>0.001</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift></action><action id = \"ExtrudeVertex\" subcategory = \"Vertices\"><shift><attrib>vertexExtrudeHeight+extrudeVertexHeight</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift><alt><attrib>vertexExtrudeWidth+extrudeVertexWidth</attrib><lowerLimit>0</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></alt></action><action id = \"ChamferVertex\" subcategory = \"Vertices\"><shift><attrib>vertexChamfer+chamferVertexAmount</attrib><lowerLimit>0.02</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift></action><action id = \"ChamferEdge\" subcategory = \"Edges\"><shift><attrib>edgeChamfer+chamferEdgeAmount</attrib><lowerLimit>0.01</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift><ctrl><attrib>edgeChamferSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><alt><attrib>edgeChamferTension</attrib><lowerLimit>0</lowerLimit><upperLimit>1</upperLimit><increment>-0.1</increment></alt></action><action id = \"ConnectEdges\" subcategory = \"Edges\"><ctrl><attrib>connectEdgeSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><alt><attrib>connectEdgeSlide</attrib><lowerLimit>-500</lowerLimit><upperLimit>500</upperLimit><increment>5</increment></alt><shift><attrib>connectEdgePinch</attrib><lowerLimit>-500</lowerLimit><upperLimit>500</upperLimit><increment>5</increment></shift></action><action id = \"BridgeEdge\" subcategory = \"Edges\"><ctrl><attrib>bridgeSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><alt><attrib>bridgeAdjacentAngle+bridgeEdgeAdjacent</attrib><lowerLimit>0</lowerLimit><upperLimit>180</upperLimit><increment>15</increment></alt><shift><attrib>bridgeSmoothThreshold</attrib><lowerLimit>0</lowerLimit><upperLimit>180</upperLimit><increment>5</increment></shift></action><action id = \"WeldEdge\" subcategory = \"Edges\"><shift><attrib>weldThreshold+weldEdgeThreshold</attrib><lowerLimit>0.001</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift></action><action id = \"ExtrudeEdge\" subcategory = \"Edges\"><shift><attrib>edgeExtrudeHeight+extrudeEdgeHeight</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift><alt><attrib>edgeExtrudeWidth+extrudeEdgeWidth</attrib><lowerLimit>0</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></alt></action><action id = \"BridgeBorder\" subcategory = \"Edges\"><ctrl><attrib>bridgeSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><shift><attrib>bridgeTaper</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>0.5</increment></shift><alt><attrib>bridgeBias</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>5</increment></alt></action><action id = \"ExtrudeFace\" subcategory = \"Polygons\"><shift><attrib>faceExtrudeHeight+extrudeFaceHeight</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift></action><action id = \"BridgePolygon\" subcategory = \"Polygons\"><ctrl><attrib>bridgeSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><shift><attrib>bridgeTaper</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>0.5</increment></shift><alt><attrib>bridgeBias</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>5</increment></alt></action><action id = \"Outline\" subcategory = \"Polygons\"><shift><attrib>outlineAmount</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift></action><action id = \"Inset\" subcategory = \"Polygons\"><shift><attrib>insetAmount</attrib><lowerLimit>0px</lowerLimit><upperLimit>50px</upperLimit><increment>5px</increment></shift><alt><attrib>insetAmount</attrib><lowerLimit>0</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></alt></action><action id = \"Bevel\" subcategory = \"Polygons\"><shift><attrib>bevelHeight</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></shift><alt><attrib>bevelOutline</attrib><lowerLimit>-50</lowerLimit><upperLimit>50</upperLimit><increment>0.02</increment></alt></action><action id = \"HingeFromEdge\" subcategory = \"Polygons\"><ctrl><attrib>hingeSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>50</upperLimit><increment>1</increment></ctrl><shift><attrib>hingeAngle</attrib><lowerLimit>-360</lowerLimit><upperLimit>360</upperLimit><increment>5</increment></shift></action><action id = \"ExtrudeAlongSpline\" subcategory = \"Polygons\"><ctrl><attrib>extrudeAlongSplineSegments</attrib><lowerLimit>1</lowerLimit><upperLimit>100</upperLimit><increment>1</increment></ctrl><shift><attrib>extrudeAlongSplineTaper</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>0.5</increment></shift><alt><attrib>bridgeBias</attrib><lowerLimit>-100</lowerLimit><upperLimit>100</upperLimit><increment>5</increment></alt></action></epoly>"
    "</events>"
    ;

// Reads the text of the first child element with this name. A missing element, an empty one, or
// one whose first child is another element gives an empty string, which lets ParseEvents treat all
// of these as an incomplete modifier.
QString ChildText(const QDomNode& parent, const QString& name)
{
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        return QString();
    // nodeValue looks at the first child only, so text that follows a comment or a nested element
    // is not picked up.
    return child.firstChild().nodeValue();
}

// Turns a limit text into a number. With unit 1, "50px" is cut at the mark to "50" and gives 50,
// while a text without the mark is converted whole. Text that is no number gives 0 rather than an
// error.
float NumberOf(const QString& text, int unit)
{
    QString number = text;
    if (unit == 1) {
        const int at = text.indexOf(kPixelMark);
        if (at >= 0)
            number = text.left(at);
    }
    bool ok = false;
    const float value = number.toFloat(&ok);
    // The conversion must cover the whole text: "5 units" gives 0, not 5.
    return ok ? value : 0.0f;
}

// Moves the children of from into into, a child that into has already under
// its key going to mergeChild with into's, then deletes from.
template <typename Parent, typename Child>
void MergeChildren(Parent* into, Parent* from, QMap<QString, Child*> Parent::*children,
                   void (*mergeChild)(Child*, Child*))
{
    // The member pointer picks which child map to join, so one template serves the category,
    // subcategory and class levels. Both parents must be distinct heap records, since from is
    // deleted at the end.
    QMap<QString, Child*>& target = into->*children;
    QMap<QString, Child*>& source = from->*children;
    for (auto it = source.begin(); it != source.end(); ++it) {
        // On a key clash, mergeChild takes over the child from the source and must delete it or
        // move its contents. The target's own child keeps its place.
        auto known = target.find(it.key());
        if (known != target.end())
            mergeChild(known.value(), it.value());
        else
            target.insert(it.key(), it.value());
    }
    // The map has to be emptied before the delete. Its children now belong to the target or are
    // already deleted, and the parent's destructor would delete whatever pointers are still in the
    // map.
    source.clear();
    delete from;
}

// The first action in document order wins.
void DropAction(WheelEventsAction*, WheelEventsAction* from)
{
    // The destructor also deletes the action's limit records, which is what makes CountLimits fall
    // below the number created. Modifiers of the two actions are not combined: if the first has
    // only ctrl and the second only alt, the alt is lost.
    delete from;
}

void MergeClass(WheelEventsClass* into, WheelEventsClass* from)
{
    MergeChildren(into, from, &WheelEventsClass::actions, DropAction);
}

void MergeSubcategory(WheelEventsSubcategory* into, WheelEventsSubcategory* from)
{
    MergeChildren(into, from, &WheelEventsSubcategory::classes, MergeClass);
}

void MergeCategory(WheelEventsCategory* into, WheelEventsCategory* from)
{
    MergeChildren(into, from, &WheelEventsCategory::subcategories, MergeSubcategory);
}

} // namespace

// ---- event table ----------------------------------------------------------

WheelEventsAction::~WheelEventsAction()
{
    // The maps hold plain pointers and QMap does not delete what they point at, so each level
    // deletes its own children. Deleting one record thus removes the whole branch below it.
    qDeleteAll(modifiers);
}

WheelEventsClass::~WheelEventsClass()
{
    qDeleteAll(actions);
}

WheelEventsSubcategory::~WheelEventsSubcategory()
{
    qDeleteAll(classes);
}

WheelEventsCategory::~WheelEventsCategory()
{
    qDeleteAll(subcategories);
}

WheelEventsTable::~WheelEventsTable()
{
    // Has to happen here, because the QMap base destructor frees only the map's nodes and would
    // leave the category records behind.
    Clear();
}

void WheelEventsTable::Clear()
{
    // qDeleteAll leaves the deleted pointers in the map, so clear must follow before anything
    // looks at the table again.
    qDeleteAll(*this);
    clear();
}

int WheelEventsTable::CountLimits() const
{
    int count = 0;
    // Range loops over a QMap yield the values, not the keys. An action without any complete
    // modifier adds 0, so the result counts limits rather than actions.
    for (const WheelEventsCategory* category : *this)
        for (const WheelEventsSubcategory* sub : category->subcategories)
            for (const WheelEventsClass* cls : sub->classes)
                for (const WheelEventsAction* action : cls->actions)
                    count += action->modifiers.size();
    return count;
}

// ---- the set ----------------------------------------------------------------

XmlWheelEventsQt::XmlWheelEventsQt(const QString& fileName, QIODevice* device)
    : XmlDocumentQt(fileName, nullptr)
{
    m_EventsClean = true;
    // The base is constructed with a null device, so the content is read here into m_Events. The
    // device must already be open for reading. After a failed read the set has no root, is not
    // replaced by the template, and its own flag stays clean.
    if (device) {
        // Through the base's reader: the depth bound, and damage as every
        // settings document meets it; a damaged set keeps nothing.
        m_ReadError = !ReadXml(device->readAll(), m_Events);
        if (m_ReadError)
            m_Events = QDomDocument();
    } else {
        QString exportPath;
        SettingsFolders::GetWheelEventsExportFile(exportPath);
        QFile file(exportPath);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // A failed read is not noted in m_ReadError as it is for a device, because the
            // fallback below still gives the set usable content.
            if (!ReadXml(file.readAll(), m_Events))
                m_Events = QDomDocument();
            file.close();
        }
        // An export file that holds no set (missing, damaged, without
        // "events") is no start for a new one: the built-in set is.
        if (!HasEventsRoot()) {
            // A missing export file goes unreported; only a file that is there but unusable is
            // worth a message.
            if (file.exists())
                DebugPrint(L"Valdrune: the wheel-event export file %s holds no set, a new set starts from the "
                           L"built-in one\n",
                           exportPath.toStdWString().c_str());
            m_Events = QDomDocument();
            m_Events.setContent(Template(), false);
        }
        // The content was copied from elsewhere and has not been written under this set's own file
        // name, so it counts as unsaved.
        SetClean(false);
    }

    // The key is category and subcategory joined without a separator, such as "GeometryStandard
    // Primitives", and a lookup must build it the same way. Only the pairs listed here have an
    // entry; a set file can bring other pairs, which have none. "undefined" is stored as ordinary
    // text.
    m_CategoryIcons.insert(QStringLiteral("Splines") + QStringLiteral("Standard"), QStringLiteral("undefined"));
    m_CategoryIcons.insert(QStringLiteral("Helpers") + QStringLiteral("Standard"), QStringLiteral("undefined"));
    m_CategoryIcons.insert(QStringLiteral("Geometry") + QStringLiteral("Standard Primitives"),
                           QStringLiteral("undefined"));
    m_CategoryIcons.insert(QStringLiteral("Quenmark") + QStringLiteral("Cutters"), QStringLiteral("undefined"));
    m_CategoryIcons.insert(QStringLiteral("EPoly Op") + QStringLiteral("Vertices"),
                           QStringLiteral("ValdrunePolyVertex-32x32"));
    m_CategoryIcons.insert(QStringLiteral("EPoly Op") + QStringLiteral("Edges"), QStringLiteral("ValdrunePolyEdge-32x32"));
    m_CategoryIcons.insert(QStringLiteral("EPoly Op") + QStringLiteral("Polygons"),
                           QStringLiteral("ValdrunePolyFace-32x32"));
    m_CategoryIcons.insert(QStringLiteral("EPoly Op") + QStringLiteral("Geometry (All)"),
                           QStringLiteral("ValdrunePolyGeometry-32x32"));
    m_CategoryIcons.insert(QStringLiteral("EPoly Op") + QStringLiteral("Subdivision"), QStringLiteral("undefined"));

    // Runs last, once m_Events has its final content. The result is not kept, so a caller that
    // wants to know about dropped duplicates has to call ParseEvents itself, which gives the same
    // answer for an unchanged document.
    ParseEvents();
}

// Nothing to release by hand: m_Table is a member and its destructor deletes all the records.
XmlWheelEventsQt::~XmlWheelEventsQt() = default;

QString XmlWheelEventsQt::Template()
{
    return QString::fromUtf8(kTemplate);
}

void XmlWheelEventsQt::SetClean(bool clean)
{
    // The own flag and the base's flag are set together so that they agree after every call.
    // IsClean of this class reads only the own one.
    m_EventsClean = clean;
    XmlDocumentQt::SetClean(clean);
}

QDomElement XmlWheelEventsQt::EventsElement() const
{
    // Finds the first match in document order at any depth. Without a match, item gives a null
    // node and the result is a null element, which callers must test. A returned element is a
    // shared handle, so changes made through it land in m_Events.
    return m_Events.elementsByTagName(kEvents).item(0).toElement();
}

QString XmlWheelEventsQt::GetName()
{
    const QDomElement events = EventsElement();
    if (events.isNull())
        return QString("");
    if (!events.hasAttribute(kName)) {
        // Asking for the name can change the document, which is why this getter is not const.
        // SetRootAttribute also marks the set unsaved when the default is added.
        SetRootAttribute(kName, kDefaultName);
        return kDefaultName;
    }
    return events.attribute(kName);
}

QString XmlWheelEventsQt::GetRootAttribute(const QString& name) const
{
    const QDomElement events = EventsElement();
    if (events.isNull())
        return QString("");
    return events.attribute(name, QString(""));
}

bool XmlWheelEventsQt::SetRootAttribute(const QString& name, const QString& value)
{
    QDomElement events = EventsElement();
    if (events.isNull())
        return false;
    // An equal value leaves the clean flag as it is. The separate test for presence matters for an
    // empty value: a missing attribute also reads as empty, so comparing alone would never add it.
    if (!events.hasAttribute(name) || events.attribute(name) != value) {
        events.setAttribute(name, value);
        SetClean(false);
    }
    return true;
}

bool XmlWheelEventsQt::IsActive() const
{
    // Only the exact text "on" counts; a missing attribute, "On" or "true" means inactive.
    return GetRootAttribute(kActive) == QLatin1String("on");
}

bool XmlWheelEventsQt::HasEventsRoot() const
{
    return m_Events.elementsByTagName(kEvents).count() > 0;
}

bool XmlWheelEventsQt::ParseEvents()
{
    // Other child elements of an action are ignored. The order here has no effect on the table,
    // since QMap sorts by key.
    static const QString modifierNames[] = {QStringLiteral("shift"), QStringLiteral("alt"), QStringLiteral("ctrl")};

    // Deletes all earlier records, so pointers to them taken from GetEventTable must not be used
    // after a new parse. The table object itself stays the same.
    m_Table.Clear();
    const QDomElement events = m_Events.firstChildElement(kEvents);
    // No root means an empty table with nothing dropped, hence true.
    if (events.isNull())
        return true;

    // Counts limit records as they are created, before any merge can delete one, to compare with
    // what is left at the end.
    int made = 0;
    for (QDomNode classNode = events.firstChild(); !classNode.isNull(); classNode = classNode.nextSibling()) {
        const QDomElement classElement = classNode.toElement();
        // Skips comments, text and elements without a category.
        if (classElement.isNull() || classElement.attribute(kCategory).isEmpty())
            continue;
        auto* category = new WheelEventsCategory;
        category->name = classElement.attribute(kCategory);

        for (QDomNode actionNode = classElement.firstChild(); !actionNode.isNull();
             actionNode = actionNode.nextSibling()) {
            const QDomElement actionElement = actionNode.toElement();
            // Both attributes become keys in the table, so an action lacking either has no place
            // in it and is skipped.
            if (actionElement.isNull() || actionElement.attribute(kId).isEmpty() ||
                actionElement.attribute(kSubcategory).isEmpty())
                continue;

            // Each action first gets its own chain of subcategory, class and action, which is then
            // merged into the category. In the file the class element encloses the subcategory
            // attribute, but in the table the subcategory is above the class: Create of box ends
            // up under Geometry, Standard Primitives, box, Create.
            auto* subcategory = new WheelEventsSubcategory;
            subcategory->name = actionElement.attribute(kSubcategory);
            auto* cls = new WheelEventsClass;
            cls->name = classElement.tagName();
            auto* action = new WheelEventsAction;
            action->id = actionElement.attribute(kId);
            // QDomNode is a shared handle, not a copy, so an edit through this node changes
            // m_Events and is included in the next save.
            action->node = actionNode;

            for (const QString& modifierName : modifierNames) {
                // Takes the first element of that name; a second shift in the same action is
                // neither read nor counted.
                const QDomElement modifier = actionElement.firstChildElement(modifierName);
                if (modifier.isNull())
                    continue;
                const QString attrib = ChildText(modifier, kAttrib);
                const QString lower = ChildText(modifier, kLowerLimit);
                const QString upper = ChildText(modifier, kUpperLimit);
                const QString increment = ChildText(modifier, kIncrement);
                // A modifier counts only when all four texts are there. The action is still
                // recorded without it, possibly with no modifiers at all.
                if (attrib.isEmpty() || lower.isEmpty() || upper.isEmpty() || increment.isEmpty())
                    continue;
                auto* limits = new WheelEventsLimits;
                limits->attrib = attrib;
                // One mark in any of the three texts makes the whole modifier pixels. For "0",
                // "50px" and "5" the unit is 1, and the values become 0, 50 and 5.
                limits->unit = (lower + upper + increment).contains(kPixelMark) ? 1 : 0;
                limits->lowerLimit = NumberOf(lower, limits->unit);
                limits->upperLimit = NumberOf(upper, limits->unit);
                limits->increment = NumberOf(increment, limits->unit);
                delete action->modifiers.value(modifier.tagName(), nullptr);
                action->modifiers.insert(modifier.tagName(), limits);
                ++made;
            }

            cls->actions.insert(action->id, action);
            subcategory->classes.insert(cls->name, cls);
            // The map takes ownership of the new chain, or the merge consumes it, so subcategory,
            // cls and action must not be used after this point. The record already there is passed
            // as the target, which is what lets the earlier action win.
            auto known = category->subcategories.find(subcategory->name);
            if (known != category->subcategories.end())
                MergeSubcategory(known.value(), subcategory);
            else
                category->subcategories.insert(subcategory->name, subcategory);
        }

        // Several class elements can share a category, as plane, box and tube share Geometry, so
        // their branches are joined here under one record.
        auto known = m_Table.find(category->name);
        if (known != m_Table.end())
            MergeCategory(known.value(), category);
        else
            m_Table.insert(category->name, category);
    }
    // If two box elements of the same category each define Create in the same subcategory with
    // ctrl and alt, 4 limits are made but 2 remain, and the result is false.
    return m_Table.CountLimits() == made;
}

// The codes are QFileDevice error values as int, where 0 is NoError. Failures found before the
// file is touched are reported as WriteError too, so callers need only compare with 0.
int XmlWheelEventsQt::SaveToFile(const QString& path) const
{
    // A document without its "events" root holds no set: writing it would
    // put nothing over a file that may hold one (the export file above all).
    if (!HasEventsRoot())
        return int(QFileDevice::WriteError);
    // The base's checked writer: a set that would not read back (too deep,
    // text XML cannot carry) is refused and the old file stays.
    QByteArray bytes;
    if (!Serialize(m_Events, 1, bytes))
        return int(QFileDevice::WriteError);
    return WriteBytes(path, bytes);
}

bool XmlWheelEventsQt::Save()
{
    // Comes first because SaveToFile expects the target folder to exist.
    SettingsFolders::CreateFolders();
    if (SaveToFile(GetFullPath()) == 0)
        SetClean(true);
    else
        return m_EventsClean;
    return true;
}

QString XmlWheelEventsQt::GetFolder() const
{
    QString folder;
    SettingsFolders::GetWheelEventsDir(folder);
    return folder;
}

QString XmlWheelEventsQt::GetFullPath() const
{
    // GetFolder is virtual, so a subclass that overrides it also moves the file that Save and
    // Update write.
    return GetFolder() + "/" + GetFileName();
}

bool XmlWheelEventsQt::Update()
{
    // The script runs only after the file has been written, so a failed write never triggers it.
    // Unlike Save, this leaves the clean flag alone and creates no folders.
    if (SaveToFile(GetFullPath()) != 0)
        return false;
    FPValue result;
    // Kept in a named variable because c_str points into it and must stay valid for the whole
    // call.
    const std::wstring script = kUpdateScript.toStdWString();
    return ExecuteMAXScriptScript(script.c_str(), false, &result, true);
}

WheelEventsTable* XmlWheelEventsQt::GetEventTable()
{
    // The set keeps ownership. The pointer is valid as long as the set lives, but the records
    // behind it only until the next parse.
    return &m_Table;
}

void XmlWheelEventsQt::SetModified()
{
    // Marks the set only; the table is not rebuilt, so an edit of the document shows there after
    // ParseEvents.
    SetClean(false);
}

// Expects a limit element of this set's own document, since new text nodes are created from
// m_Events and this set is the one marked unsaved. It rewrites the element's text only; the unit
// and numbers in the table keep their old values until the next parse.
void XmlWheelEventsQt::SetAttribute(QDomNode& node, const bool worldUnits)
{
    if (node.isNull())
        return;
    QDomNode textNode = node.firstChild();
    const QString text = textNode.nodeValue();
    const int pixelAt = text.indexOf(kPixelMark);
    QString changed;
    if (pixelAt >= 0 && worldUnits) {
        // "50px" becomes "50": the number itself is kept, with no conversion between pixels and
        // world units.
        changed = text.left(pixelAt);
        qDebug() << "XmlWheelEventsQt setNodeValue ----  " << text;
    } else if (pixelAt < 0 && !worldUnits) {
        changed = text;
        // Pixels are whole numbers here, and the fraction is cut, not rounded: "2.75" becomes
        // "2px" and "0.02" becomes "0px". Switching back gives "2", so the fraction is lost for
        // good.
        const int dotAt = changed.indexOf(QLatin1Char('.'));
        if (dotAt >= 0)
            changed = changed.left(dotAt);
        changed += kPixelMark;
        qDebug() << node.toElement().text();
        qDebug() << "XmlWheelEventsQt setNodeValue ----  " << changed;
    } else {
        // The text already has the wanted unit, so the document and the clean flag stay untouched.
        return;
    }
    // An element without text has no node to change and gets a new one. This happens only on a
    // switch to pixels, as an empty text already counts as world units.
    if (textNode.isNull())
        node.appendChild(m_Events.createTextNode(changed));
    else
        textNode.setNodeValue(changed);
    SetModified();
}

} // namespace ValdruneQt
