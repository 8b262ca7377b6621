/*
 * Shows the program's options in a table, one check box row per option title and a last spin box
 * row for the tap window, with buttons that write a key chart, load, save and reset. The window
 * takes input away from the host while it is open and gives it back once, from the close or the
 * destructor. Edits go straight into the shared options object, found again through
 * Valdrune::GetOptions at each use. Load and Reset change that object as a whole and then rebuild
 * the table. The close writes the options to disk and brings the hooks, the wheel events and the
 * cached values in line with them.
 */
#include "koptionswidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <memory>

#include "kdialogseam.h"
#include "kfunctions.h"
#include "khookprocs.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "kxmlwheeleventsqt.h"
#include "pcolors.h"
#include "pmax.h"

namespace ValdruneQt {

namespace {

// The group passed with a title whenever a check box state is read or written, so both sides
// address the same option.
const QString kGeneral = QStringLiteral("general");
// Compared with the option titles character for character; a title worded differently would get an
// ordinary, switchable box.
const QString kOverrideTitle = QStringLiteral("Override Existing Max Shortcut if a Shortcut is assigned to key");
const QString kCheckBoxStyle = QStringLiteral(
    "QCheckBox::indicator:checked{image:url(:/Icons/24x24/UI/Icons/ValdruneState-24x24_n.png);}"
    "QCheckBox::indicator:unchecked{image:url(:/Icons/24x24/UI/Icons/ValdruneState-24x24_a.png);}");

QString Desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// The colour is packed with red in the lowest byte, then green, then blue. The delta moves the
// three channels alike, so 0x444444 (68 each) with 10 gives 78 each; a delta of 0 just converts
// the value to a QColor.
QColor Shifted(unsigned colour, int delta)
{
    // The mask cuts off the higher channels that the shifts below leave in place. The bounds
    // matter because QColor takes 0 to 255: 250 plus 10 stays at 255.
    auto channel = [delta](unsigned value) { return qBound(0, int(value & 0xFF) + delta, 255); };
    return QColor(channel(colour), channel(colour >> 8), channel(colour >> 16));
}

// Copies two options into the values cached outside the options object. CheckBoxStateChanged does
// not call this; a box the user switches is followed by the refresh in closeEvent.
void RefreshCachedOptions()
{
    noVerbosityCached.store(Valdrune::GetNoVerbosityOption());
    allCategoriesCached.store(Valdrune::GetAllCategoriesOption());
}

} // namespace

QColor OptionsWidget::EvenRowColor(unsigned base)
{
    return Shifted(base, 10);
}

QColor OptionsWidget::OddRowColor(unsigned base)
{
    return Shifted(base, -10);
}

// Blocks the host first, then sizes and centres the window, and fills the table last because that
// needs m_Tabs. What is switched off here must be undone by RestoreHost, or the host's main window
// stays without input.
OptionsWidget::OptionsWidget(QWidget* parent) : QWidget(parent)
{
    if (Interface* core = GetCOREInterface()) {
        // Remembered so that RestoreHost turns the accelerators on only if they were on before.
        m_AcceleratorsWereOn = core->AcceleratorsEnabled() != 0;
        if (m_AcceleratorsWereOn)
            core->DisableAccelerators();
        EnableWindow(core->GetMAXHWnd(), FALSE);
    }
    setWindowTitle(tr("Configurations"));
    // With CustomizeWindowHint Qt drops its default title bar buttons, so the window has just what
    // is listed here.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        setMinimumSize(800, 600);
    } else {
        // Half the screen's height at a ratio of 4 to 3: a height of 1080 gives 540, and 540 * 800
        // / 600 gives 720. The multiplication has to come first, since 800 / 600 alone is 1 in
        // integers.
        const int height = screens.first()->size().height() / 2;
        setMinimumSize(height * 800 / 600, height);
    }
    if (QScreen* primary = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, minimumSize(), primary->availableGeometry()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_Tabs = new QTabWidget(this);
    m_Tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_Tabs);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 3, 15, 3);
    // The expanding spacer takes the free width, which pushes the buttons to the right.
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    // One button per entry: its object name, its text and the member function its click calls, so
    // a new button needs just a new line in the array.
    struct Entry {
        const char* name;
        const char* text;
        void (OptionsWidget::*slot)();
    };
    const Entry entries[] = {{"btnChart", "Write Keyboard Chart...", &OptionsWidget::ChartButton},
                             {"btnLoad", "Load...", &OptionsWidget::LoadButton},
                             {"btnSave", "Save...", &OptionsWidget::SaveButton},
                             {"btnReset", "Reset", &OptionsWidget::ResetButton}};
    for (const Entry& entry : entries) {
        auto* button = new QPushButton(QString::fromLatin1(entry.text), this);
        button->setObjectName(QString::fromLatin1(entry.name));
        connect(button, &QPushButton::clicked, this, entry.slot);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    FillOptionsTable();
}

OptionsWidget::~OptionsWidget()
{
    // Also when the window goes without its close (its parent deleted it).
    RestoreHost();
}

// Reached from closeEvent and again from the destructor; the flag makes the second call do
// nothing, so it cannot re-enable a host window that something else has disabled in between.
void OptionsWidget::RestoreHost()
{
    if (m_HostRestored)
        return;
    m_HostRestored = true;
    if (Interface* core = GetCOREInterface()) {
        if (m_AcceleratorsWereOn)
            core->EnableAccelerators();
        EnableWindow(core->GetMAXHWnd(), TRUE);
    }
}

// Builds the rows from the current options. The first call creates the table and its tab, later
// calls empty it and start over. Values are set before signals are connected, so filling the table
// writes nothing back into the options.
void OptionsWidget::FillOptionsTable()
{
    if (!m_Table) {
        m_Table = new QTableWidget(this);
        m_Tabs->addTab(m_Table, QStringLiteral("Options"));
    } else {
        m_Table->clearContents();
        // Removing the rows also removes their cell widgets, and the old boxes' connections end
        // with them.
        while (m_Table->rowCount() > 0)
            m_Table->removeRow(0);
    }
    m_Table->setColumnCount(2);
    QFont font = m_Table->font();
    font.setPointSize(10);
    m_Table->setFont(font);

    XmlOptionsQt* options = Valdrune::GetOptions();
    // Without options the table stays empty, without the tap window row too.
    if (!options || options->GetOptionElementsByTitle().isEmpty())
        return;

    unsigned base = 0;
    unsigned text = 0;
    if (IColorManager* colours = GetColorManager()) {
        base = colours->GetColor(0);
        text = colours->GetColor(20);
    }
    const QColor textColour = Shifted(text, 0);

    // A QMap iterates in key order, so the rows come sorted by title.
    const QMap<QString, QDomElement>& titles = options->GetOptionElementsByTitle();
    QList<QCheckBox*> boxes;
    int row = 0;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        // This option gets no row. The row number is counted apart from the iterator, so skipping
        // it leaves no gap.
        if (it.value().attribute(QStringLiteral("name")) == QStringLiteral("learningoff"))
            continue;
        m_Table->insertRow(row);
        // CheckBoxStateChanged reads this text back as the option's title, so it must stay the
        // exact key; switching off the edit triggers below keeps the user from changing it.
        m_Table->setItem(row, 0, new QTableWidgetItem(it.key()));
        // The holder centres the box in its cell. It is also how CheckBoxStateChanged finds the
        // row, by comparing the box's parent with the cell widgets, so the box must stay its
        // direct child.
        auto* holder = new QWidget;
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(holder);
        box->setObjectName(QStringLiteral("m_checkBox") + QString::number(row));
        box->setFocusPolicy(Qt::NoFocus);
        box->setStyleSheet(kCheckBoxStyle);
        if (it.key() == kOverrideTitle) {
            // Always on: the user cannot turn it off here.
            box->setChecked(true);
            box->setEnabled(false);
        } else {
            box->setChecked(options->GetOptionActiveByTitle(kGeneral, it.key()));
        }
        holderLayout->addWidget(box, 0, Qt::AlignCenter);
        m_Table->setCellWidget(row, 1, holder);
        boxes.append(box);
        ++row;
    }
    m_Table->insertRow(row);
    m_Table->setItem(row, 0, new QTableWidgetItem(GetQString(148)));
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("m_spinBox") + QString::number(row));
    // The range has to precede the value: a new spin box ends at 99 and would cut 200 down to
    // that. A running value outside 50 to 1000 is shown clamped but not changed, as the signal is
    // not connected yet.
    spin->setRange(50, 1000);
    spin->setValue(tapWindowMs.load());
    spin->setFont(m_Table->font());
    m_Table->setCellWidget(row, 1, spin);
    // Connected after all states are set; otherwise setChecked above, the forced one included,
    // would call the handler and write to the options.
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::stateChanged, this, &OptionsWidget::CheckBoxStateChanged);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &OptionsWidget::SpinSetValue);

    // Colours the title cell through its item and the second cell through a style sheet. With a
    // base of 68 per channel, row 0 gets 78 (background:#4e4e4e) and row 1 gets 58.
    for (int r = 0; r < m_Table->rowCount(); ++r) {
        const QColor back = (r % 2 == 0) ? EvenRowColor(base) : OddRowColor(base);
        if (QTableWidgetItem* item = m_Table->item(r, 0)) {
            item->setBackground(back);
            item->setForeground(textColour);
        }
        if (QWidget* widget = m_Table->cellWidget(r, 1))
            widget->setStyleSheet(widget->styleSheet() + QStringLiteral("background:") + back.name() +
                                  QStringLiteral(";color:") + textColour.name());
    }
    m_Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_Table->setSelectionMode(QAbstractItemView::NoSelection);
    m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Table->setFocusPolicy(Qt::NoFocus);
    m_Table->viewport()->setFocusPolicy(Qt::NoFocus);
    m_Table->setAttribute(Qt::WA_Hover, false);
    m_Table->setMouseTracking(false);
    m_Table->setAttribute(Qt::WA_UnderMouse, false);
    m_Table->viewport()->setAttribute(Qt::WA_Hover, false);
    m_Table->viewport()->setMouseTracking(false);
    m_Table->horizontalHeader()->hide();
    m_Table->verticalHeader()->hide();
    m_Table->resizeColumnsToContents();
    // Sized once more while hidden. isHidden tells the table's own state, where isVisible would
    // also be false while the window is not yet shown and would leave the table hidden.
    const bool wasHidden = m_Table->isHidden();
    m_Table->hide();
    m_Table->resizeColumnsToContents();
    if (!wasHidden)
        m_Table->show();
}

// Shared by all boxes: sender() tells which one changed, so this works only as a slot called by a
// box's signal. The new state goes into the options object at once; the disk follows at the close.
void OptionsWidget::CheckBoxStateChanged(int state)
{
    XmlOptionsQt* options = Valdrune::GetOptions();
    auto* box = qobject_cast<QWidget*>(sender());
    if (!options || !box)
        return;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        if (m_Table->cellWidget(row, 1) == box->parentWidget()) {
            if (QTableWidgetItem* item = m_Table->item(row, 0))
                options->SetOptionActiveByTitle(kGeneral, item->text(), state == Qt::Checked);
            return;
        }
    }
}

// Changes the stored threshold and the running one together, so a new value takes effect while the
// window is still open. Without options neither changes.
void OptionsWidget::SpinSetValue(int value)
{
    XmlOptionsQt* options = Valdrune::GetOptions();
    if (!options)
        return;
    options->SetTapThreshold(value);
    tapWindowMs.store(value);
}

void OptionsWidget::ChartButton()
{
    const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Write Keyboard Chart..."), Desktop(),
                                                     QStringLiteral("Txt files (*.txt)"));
    if (path.isEmpty())
        return;
    // Without a profile the chosen file is left as it is.
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    if (!profile)
        return;
    QFile file(path);
    // Opening truncates the file, so the checks that can give up come before it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QChar quote(QLatin1Char('"'));
    stream << "Current Profile Name:   " << quote << profile->GetName() << quote << '\t' << "Layout:   " << quote
           << profile->GetProperty(QStringLiteral("layout")) << quote << ' ' << Qt::endl
           << Qt::endl;
    XmlLayoutQt* layout = Valdrune::GetCurrentLayout();
    // The last key index depends on the layout: 104 for a type other than 0, 103 for type 0 or no
    // layout.
    const int last = (layout && layout->GetType() != 0) ? 104 : 103;
    for (int key = 0; key <= last; ++key) {
        if (!profile->HasAssignment(key))
            continue;
        const QString keyText = layout ? layout->GetKeyText(key) : QString();
        // Pads the key text to 12 characters, the quotes not counted: a text of 3 gets 9 spaces.
        // qMax keeps the count from going negative for longer texts, which get none.
        stream << "Key:" << '\t' << quote << keyText << quote << QString(qMax(0, 12 - keyText.size()), QLatin1Char(' '))
               << '\t' << "Function:" << '\t';
        // An assigned key whose function is not found still gets its line, with nothing after
        // "Function:".
        if (XmlFunctionQt* function = Valdrune::GetFunctionById(profile->GetFunctionOfKey(key)))
            stream << quote << function->GetProperty(QStringLiteral("name")) << quote << ' ';
        stream << Qt::endl;
    }
    file.close();
}

// The current options are replaced only if the chosen file turns out to be an options document;
// otherwise the loaded one is dropped with its unique_ptr.
void OptionsWidget::LoadButton()
{
    const QString path = DialogSeam::GetOpenFileName(this, QStringLiteral("Open Valdrune Options"), Desktop(),
                                                     QStringLiteral("Xml, All (*.xml;*.*)"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        auto loaded = std::make_unique<XmlOptionsQt>(QFileInfo(path).fileName(), &file);
        file.close();
        if (loaded->GetDocType() == DOC_TYPE_OPTIONS) {
            // The loaded options take the place and the file of the current
            // ones: the close writes them where the next start reads them,
            // never over another settings file.
            XmlOptionsQt* current = Valdrune::GetOptions();
            // Copied before the current options are given up on the next line, since the pointer
            // should not be used after that.
            const QString storeName = current ? current->GetFileName() : QStringLiteral("PexilOptions.xml");
            Valdrune::SetOptions(nullptr);
            loaded->SetFileName(storeName);
            // The file now named still holds the previous options, so the loaded ones count as
            // unsaved.
            loaded->SetClean(false);
            // release() hands the ownership over; nothing here may delete the object afterwards.
            Valdrune::SetOptions(loaded.release());
            FillOptionsTable();
        }
    }
    RefreshCachedOptions();
}

// Writes to a file the user picks; the close still saves the options to their own file.
void OptionsWidget::SaveButton()
{
    XmlOptionsQt* options = Valdrune::GetOptions();
    if (!options)
        return;
    const QString path = DialogSeam::GetSaveFileName(this, QStringLiteral("Save Current Options"), Desktop(),
                                                     QStringLiteral("Xml files (*.xml)"));
    if (!path.isEmpty())
        options->SaveToFile(path);
}

void OptionsWidget::ResetButton()
{
    if (XmlOptionsQt* options = Valdrune::GetOptions())
        options->ResetToDefaults();
    // The boxes do not follow the options by themselves, so the rows are made anew from the
    // defaults.
    FillOptionsTable();
    RefreshCachedOptions();
}

void OptionsWidget::closeEvent(QCloseEvent* event)
{
    // Comes first because Windows may activate another application when a window closes while its
    // owner is still disabled.
    RestoreHost();
    // What could not be written is shown once the close sequence is done
    // (the host script runs also after a failed export).
    QStringList failures;
    if (XmlOptionsQt* options = Valdrune::GetOptions()) {
        if (!options->Save())
            failures.append(QStringLiteral("Can't save the options to %1.")
                                .arg(QDir::toNativeSeparators(Valdrune::GetSettingsDir() + "/" +
                                                              options->GetFileName())));
        if (options->IsDeactivated())
            UninstallHooks();
        else
            InstallHooks();
        XmlWheelEventsQt* wheelEvents = Valdrune::GetSelectedWheelEvents();
        // Equal values mean the two disagree: active while wheel events are deactivated, or
        // inactive while they are not. Flipping the attribute settles both cases; when the values
        // differ, nothing is written or exported.
        if (wheelEvents && wheelEvents->IsActive() == options->IsWheelEventsDeactivated()) {
            wheelEvents->SetRootAttribute(QStringLiteral("active"),
                                          wheelEvents->IsActive() ? QStringLiteral("off") : QStringLiteral("on"));
            // The attribute changed, so the set is unsaved and Save answers
            // with the write's own result.
            if (!wheelEvents->Save())
                failures.append(QStringLiteral("Can't save the wheel events \"%1\" to %2.")
                                    .arg(wheelEvents->GetName(), QDir::toNativeSeparators(wheelEvents->GetFullPath())));
            QString exportPath;
            Valdrune::GetWheelEventsExportFile(exportPath);
            // Makes the folders for the export file, which may not exist yet.
            QDir().mkpath(QFileInfo(exportPath).absolutePath());
            const int exportError = wheelEvents->SaveToFile(exportPath);
            FPValue result;
            const bool ok = ExecuteMAXScriptScript(L"valdruneUserSet.updateWheelEvents()", false, &result, true);
            DebugPrint(L"ExecuteMAXScriptScript   ---   %d\n", ok ? 1 : 0);
            if (exportError != 0)
                failures.append(QStringLiteral("Can't export the wheel events to %1 (error %2).")
                                    .arg(QDir::toNativeSeparators(exportPath))
                                    .arg(exportError));
        }
        // LoadButton and ResetButton do not store the threshold themselves, so a loaded or reset
        // one is put to use here.
        tapWindowMs.store(options->GetTapThreshold());
        RefreshCachedOptions();
    }
    if (!failures.isEmpty())
        QMessageBox::warning(this, GetQString(13), failures.join(QLatin1Char('\n')), QMessageBox::Ok);
    QWidget::closeEvent(event);
    // Kept last, since it gives this widget up for deletion; the destructor then finds the host
    // already restored.
    RecipientEventQt::postDeleteObject(this);
}

} // namespace ValdruneQt
