#include "kkeyboardlayoutqt.h"

#include <QDomDocument>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QResizeEvent>

#include "kfunctions.h"
#include "kvaldrune.h"
#include "kvaldrunepushbuttonqt.h"
#include "kxmlfunctionqt.h"
#include "kxmlprofileqt.h"
#include "kxmlvaldruneqt.h"

namespace ValdruneQt {

QMap<int, KeyGridButton> KeyGridTable;

namespace {

// The empty columns before the block that starts at column 93 and before
// the numeric keypad; each keeps a filler as wide as one and a half keys.
constexpr int kFirstGapColumn = 90;
constexpr int kSecondGapColumn = 113;
constexpr int kMinimumGridButtons = 104;
bool settingKeyTexts = false;

int IntAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt();
}

// The selected profile as the keyboard sees it: none without the main
// settings, without any loaded profile or without a profile of the
// selected time id.
XmlProfileQt* KeyboardProfile()
{
    XmlValdruneQt* settings = Valdrune::GetMainSettings();
    const QVector<XmlProfileQt*>* profiles = Valdrune::GetProfilesList();
    if (!settings || !profiles || profiles->isEmpty())
        return nullptr;
    return Valdrune::GetProfileByTime(settings->GetSelectedProfile());
}

// The label of an assigned key.
QString AssignedLabel(XmlProfileQt* profile, int keyId)
{
    const QString functionId = profile->GetFunctionOfKey(keyId);
    if (profile->GetProperty(QStringLiteral("time")) == HostDefaultProfileId)
        return functionId;
    if (!functionId.isEmpty()) {
        if (XmlFunctionQt* function = Valdrune::GetFunctionById(functionId))
            return function->GetName();
    }
    return GetQString(46);
}

} // namespace

KeyboardLayoutQt::KeyboardLayoutQt(int layoutType, const QMap<int, QString>& keyTexts, QWidget* parent)
    : KeyboardLayoutQt(GridResource(layoutType), layoutType, parent)
{
    SetKeyTexts(keyTexts);
}

KeyboardLayoutQt::KeyboardLayoutQt(const QString& gridPath, int layoutType, QWidget* parent)
    : QWidget(parent), m_LayoutType(layoutType)
{
    ReadGrid(gridPath);
}

QString KeyboardLayoutQt::GridResource(int layoutType)
{
    return layoutType == 0 ? QStringLiteral(":/keyboards/Resources/us_keyboard_grid.xml")
                           : QStringLiteral(":/keyboards/Resources/uk_keyboard_grid.xml");
}

namespace {

// What one grid document holds: whether it could be opened, and its keys.
struct GridRead {
    bool opened = false;
    QMap<int, KeyGridButton> keys;
};

GridRead ParseGrid(const QString& path)
{
    GridRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return read;
    read.opened = true;
    QDomDocument document;
    // A parse error leaves what was read before it.
    document.setContent(&file);
    file.close();
    const QDomNodeList buttons = document.elementsByTagName(QStringLiteral("button"));
    if (buttons.count() < kMinimumGridButtons)
        return read;
    for (int i = 0; i < buttons.count(); ++i) {
        const QDomElement element = buttons.at(i).toElement();
        KeyGridButton record;
        record.text = element.attribute(QStringLiteral("text"));
        record.id = IntAttribute(element, QStringLiteral("id"));
        record.virt = IntAttribute(element, QStringLiteral("virt"));
        record.minwidth = IntAttribute(element, QStringLiteral("minwidth"));
        record.minheight = IntAttribute(element, QStringLiteral("minheight"));
        record.group = IntAttribute(element, QStringLiteral("group"));
        record.layout = IntAttribute(element, QStringLiteral("layout"));
        record.rowinlayout = IntAttribute(element, QStringLiteral("rowinlayout"));
        record.columninlayout = IntAttribute(element, QStringLiteral("columninlayout"));
        record.sizepolicy = IntAttribute(element, QStringLiteral("sizepolicy"));
        record.rowspan = IntAttribute(element, QStringLiteral("rowspan"));
        record.columnspan = IntAttribute(element, QStringLiteral("columnspan"));
        // A later element with the same id replaces the earlier one.
        read.keys.insert(record.id, record);
    }
    return read;
}

// The embedded grids never change while the process runs: each is parsed
// once, not on every rebuild of the keyboard. Files are read every time.
const GridRead& ReadOf(const QString& path, GridRead& scratch)
{
    if (!path.startsWith(QLatin1Char(':'))) {
        scratch = ParseGrid(path);
        return scratch;
    }
    static QHash<QString, GridRead> embedded;
    auto it = embedded.find(path);
    if (it == embedded.end())
        it = embedded.insert(path, ParseGrid(path));
    return it.value();
}

} // namespace

void KeyboardLayoutQt::ReadGrid(const QString& path)
{
    KeyGridTable.clear();
    GridRead scratch;
    const GridRead& read = ReadOf(path, scratch);
    if (!read.opened)
        return;
    KeyGridTable = read.keys;
    BuildKeys();
}

void KeyboardLayoutQt::BuildKeys()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KeyboardLayoutQt"));
    auto* grid = new QGridLayout(this);
    grid->setMargin(0);
    grid->setContentsMargins(0, 0, 3, 2);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setSpacing(1);

    // The filler row: only the fillers that stay are made. Fillers of the
    // other columns would leave as soon as the event loop runs and their
    // removal would lay out and paint the whole keyboard a second time,
    // ending where it starts now.
    const int gapWidth = KeyGridTable.contains(0) ? KeyGridTable.value(0).minwidth * 3 / 2 : 0;
    for (int column : {kFirstGapColumn, kSecondGapColumn}) {
        auto* filler = new QWidget;
        filler->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        filler->setMinimumSize(gapWidth, 2);
        grid->addWidget(filler, 1, column, 1, 1);
    }

    XmlProfileQt* profile = KeyboardProfile();
    for (auto it = KeyGridTable.constBegin(); it != KeyGridTable.constEnd(); ++it) {
        const KeyGridButton& record = it.value();
        if (record.id < 0)
            continue;
        QString label;
        int state = 0;
        bool assigned = false;
        if (profile) {
            if (profile->HasAssignment(record.id)) {
                label = AssignedLabel(profile, record.id);
                assigned = true;
            }
            if (profile->HasVisualAssignment(record.id)) {
                state = 2;
                label = GetQString(47);
            }
        }
        // Made as the keyboard's child: moved into it afterwards, the key
        // and its styled label strip would be set up a second time.
        auto* key = new ValdrunePushButtonQt(record.text, label, record.id, record.virt, state, assigned, this);
        key->setAcceptDrops(true);
        if (state == 2)
            Valdrune::SetVisualKeyButton(key);
        key->setObjectName(QStringLiteral("pushButton_") + record.text);
        key->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        key->setMinimumSize(record.minwidth, record.minheight);
        grid->addWidget(key, record.rowinlayout, record.columninlayout, record.rowspan, record.columnspan);
        m_Buttons.insert(record.id, key);
    }
    setAcceptDrops(false);
}

void KeyboardLayoutQt::SetKeyTexts(const QMap<int, QString>& keyTexts)
{
    if (settingKeyTexts)
        return;
    settingKeyTexts = true;
    m_KeyTexts = keyTexts;
    for (auto it = keyTexts.constBegin(); it != keyTexts.constEnd(); ++it) {
        ValdrunePushButtonQt* key = m_Buttons.value(it.key());
        if (!key)
            continue;
        key->setText(it.value());
        XmlProfileQt* profile = KeyboardProfile();
        if (!profile)
            continue;
        if (profile->HasAssignment(it.key())) {
            key->m_label = AssignedLabel(profile, it.key());
            key->UpdateLabel();
            key->SetAssigned(true);
        }
        if (profile->HasVisualAssignment(it.key())) {
            key->SetKeyState(2);
            key->update();
            Valdrune::SetVisualKeyButton(key);
            key->m_label = GetQString(47);
            key->UpdateLabel();
        }
    }
    settingKeyTexts = false;
}

void KeyboardLayoutQt::SetFunctionKeysLabel(const QString& functionId, const QString& label)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    for (int keyId : profile->GetKeysOfFunction(functionId)) {
        if (ValdrunePushButtonQt* key = m_Buttons.value(keyId)) {
            key->m_label = label;
            key->UpdateLabel();
        }
    }
}

QString KeyboardLayoutQt::GetKeyLabel(int keyId) const
{
    ValdrunePushButtonQt* key = m_Buttons.value(keyId);
    return key ? key->m_label : QString();
}

void KeyboardLayoutQt::mousePressEvent(QMouseEvent* event)
{
    (void)event;
}

void KeyboardLayoutQt::dragEnterEvent(QDragEnterEvent* event)
{
    (void)event;
}

void KeyboardLayoutQt::dropEvent(QDropEvent* event)
{
    (void)event;
}

void KeyboardLayoutQt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setFixedHeight(int(float(event->size().width()) * 0.32885f));
}

} // namespace ValdruneQt
