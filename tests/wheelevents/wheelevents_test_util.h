// A loaded store for the wheel-events page's tests: the keyboard layouts
// and three wheel-event sets, "Fixture" (the built-in set plus a category
// with two-word levels and a category without levels) selected, "Second"
// and "Third" from the built-in set.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "kdialogseam.h"
#include "krenamedlgqt.h"
#include "kvaldrune.h"
#include "kwheeleventseditortabwidget.h"
#include "kwheeleventseditortreewidget.h"
#include "kwheeleventstab.h"
#include "kwheeleventstabcardwidget.h"
#include "kxmlvaldruneqt.h"
#include "kxmlwheeleventsqt.h"
#include "test_files.h"
#include "testcontrol.h"
#include "valdrune_test_env.h"

namespace wheelevents_test {

using namespace ValdruneQt;

// The time serves as the set's identity: the settings name the selected set by it, so the three
// must differ.
inline const QString kFixtureTime = QStringLiteral("1700000000501");
inline const QString kSecondTime = QStringLiteral("1700000000502");
inline const QString kThirdTime = QStringLiteral("1700000000503");
inline const QString kFixtureFile = QStringLiteral("w0000000000000000000000000000001.xml");
inline const QString kSecondFile = QStringLiteral("w0000000000000000000000000000002.xml");
inline const QString kThirdFile = QStringLiteral("w0000000000000000000000000000003.xml");

// The built-in set under another name and time, with extra class elements
// put in before the end of the root.
inline QByteArray SetText(const QString& name, const QString& time, const QString& extra = QString())
{
    QString text = XmlWheelEventsQt::Template();
    text.replace(QStringLiteral("<events active=\"on\" name=\"Official WheelEvents\">"),
                 QStringLiteral("<events active=\"on\" name=\"%1\" time=\"%2\">").arg(name, time));
    text.replace(QStringLiteral("</events>"), extra + QStringLiteral("</events>"));
    return text.toUtf8();
}

// A category whose levels hold two level words and none; a category whose
// only class has no valid action (no levels).
inline const QString kExtraCategories = QStringLiteral(
    "<epoly category=\"Borders\"><action id=\"Loop\" subcategory=\"Vertex Borders\"><ctrl><attrib>loopSteps</attrib>"
    "<lowerLimit>1</lowerLimit><upperLimit>9</upperLimit><increment>1</increment></ctrl></action>"
    "<action id=\"Misc\" subcategory=\"Other\"><alt><attrib>miscAmount</attrib><lowerLimit>0</lowerLimit>"
    "<upperLimit>2</upperLimit><increment>0.5</increment></alt></action></epoly>"
    "<teapot category=\"Empty\"><action id=\"\" subcategory=\"Standard\"/></teapot>");

// Runs what was posted and deleted later.
inline void Flush()
{
    valdrune_test::FlushEvents();
}

// What a message box showed and which button it was answered with.
struct BoxAnswer {
    QString title;
    QString text;
    // Stays false when no box came or none had a button of that text, so a test should check it
    // before it trusts the two texts.
    bool answered = false;
};

// Answers the next modal message box with the button of that text; one
// that does not come within a few seconds is not waited for.
inline std::shared_ptr<BoxAnswer> AnswerBox(const QString& buttonText)
{
    auto answer = std::make_shared<BoxAnswer>();
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    // The slot holds a weak pointer. A shared one would keep the answer alive for as long as the
    // timer and hide that the test has let go of it.
    std::weak_ptr<BoxAnswer> weak = answer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, weak, buttonText, polls] {
        auto answer = weak.lock();
        // At one poll per 5 ms, 1000 polls make about five seconds.
        if (!answer || ++*polls > 1000) {
            timer->deleteLater();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons()) {
            // Button texts may hold a shortcut mark, so "&Yes" has to become "Yes" before it is
            // compared. If no button matches, the box stays open and the polling goes on.
            QString shown = button->text();
            shown.remove(QLatin1Char('&'));
            if (shown != buttonText)
                continue;
            // The timer stops before the click, because the click can open a further box whose
            // event loop would let it fire again.
            timer->stop();
            timer->deleteLater();
            // The texts are copied before the click, which closes the box and may end its life.
            answer->title = box->windowTitle();
            answer->text = box->text();
            answer->answered = true;
            button->click();
            return;
        }
    });
    timer->start();
    return answer;
}

// Answers rename dialogs in turn: each entry is the name to type, or an
// empty text to cancel. Records the title and the proposal of each.
struct RenameAnswers {
    QStringList titles;
    QStringList proposals;
};

// Like AnswerBox, this must be set up before the dialogs open, and the result has to be kept. One
// timer serves the whole list, and its 2000 polls, about ten seconds, are shared by all the
// dialogs.
inline std::shared_ptr<RenameAnswers> AnswerRenames(QStringList names)
{
    auto answers = std::make_shared<RenameAnswers>();
    auto* timer = new QTimer;
    auto left = std::make_shared<QStringList>(names);
    auto polls = std::make_shared<int>(0);
    std::weak_ptr<RenameAnswers> weak = answers;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, weak, left, polls] {
        auto answers = weak.lock();
        if (!answers || left->isEmpty() || ++*polls > 2000) {
            timer->deleteLater();
            return;
        }
        // Other modal windows, such as a message box between two renames, are passed over, so
        // AnswerBox can run beside this.
        auto* dialog = qobject_cast<RenameDlgQt*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answers->titles.append(dialog->windowTitle());
        answers->proposals.append(dialog->GetLineEdit()->text());
        // The name is taken off the list before the click, which may open the next dialog while
        // this call is still running. A dialog that stays open after its click gets the next name
        // on a later poll.
        const QString name = left->takeFirst();
        if (name.isEmpty()) {
            dialog->GetCancelButton()->click();
        } else {
            dialog->GetLineEdit()->setText(name);
            dialog->GetOkButton()->click();
        }
    });
    timer->start();
    return answers;
}

// Each test gets a freshly written store and a page that is built when first asked for. The
// helpers look things up by the names shown and return null or an invalid index when nothing fits,
// and the pointers they hand out belong to the page or the store.
class WheelEventsPageTest : public valdrune_test::PluginTest {
protected:
    // The order matters: old state is dropped, the files are written, and Init then loads them.
    // Script runs are cleared last, so that a test counts just those it causes itself.
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        WriteStore();
        Valdrune::Init();
        platform::test::ClearScriptRuns();
    }

    void TearDown() override
    {
        // The page goes first, and its deferred deletions are run, while the sets its widgets show
        // still exist.
        m_Page.reset();
        Flush();
        // An empty handler takes away one that a test has set, so it does not answer the dialogs
        // of the next test.
        DialogSeam::SetFileDialogHandler({});
        Valdrune::ResetForTests();
        PluginTest::TearDown();
    }

    // A failed ASSERT leaves just this function; WriteStore carries on with the other files.
    static void Write(const QString& path, const QByteArray& data) { ASSERT_TRUE(valdrune_test::WriteAll(path, data)); }

    static void WriteStore()
    {
        const QString layouts = QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts");
        // The names follow the layouts folder directly, so its path must end with a slash. The
        // other two folders get theirs added below.
        for (const QString& name : QDir(layouts).entryList(QDir::Files))
            Write(Valdrune::GetLayoutsDir() + name, valdrune_test::ReadAll(layouts + "/" + name));
        QString settings = XmlValdruneQt::Template();
        // Selects Fixture by its time. The replacement depends on the template's exact text, as in
        // SetText.
        settings.replace(QStringLiteral("<wheelevents selected=\"0\">"),
                         QStringLiteral("<wheelevents selected=\"%1\">").arg(kFixtureTime));
        Write(Valdrune::GetSettingsDir() + "/Pexil.xml", settings.toUtf8());
        const QString folder = Valdrune::GetWheelEventsDir() + "/";
        Write(folder + kFixtureFile, SetText("Fixture", kFixtureTime, kExtraCategories));
        Write(folder + kSecondFile, SetText("Second", kSecondTime));
        Write(folder + kThirdFile, SetText("Third", kThirdTime));
    }

    static QString ExportFile()
    {
        QString path;
        Valdrune::GetWheelEventsExportFile(path);
        return path;
    }

    static QDomDocument ReadDocument(const QString& path)
    {
        // The result of the parse is not checked. A missing or broken file gives an empty
        // document, in which the lookups find null elements and empty texts, so the failure shows
        // up in the test's comparison.
        QDomDocument document;
        document.setContent(valdrune_test::ReadAll(path));
        return document;
    }

    static XmlWheelEventsQt* SetNamed(const QString& name)
    {
        for (XmlWheelEventsQt* set : *Valdrune::GetWheelEventsList())
            if (set->GetName() == name)
                return set;
        return nullptr;
    }

    // Counts just the runs with exactly this text; other scripts are left out.
    static int UpdateRuns()
    {
        int runs = 0;
        for (const std::wstring& text : platform::test::ScriptTexts())
            if (text == L"valdruneUserSet.updateWheelEvents()")
                ++runs;
        return runs;
    }

    // Built on the first call, so a test can change the selection or the theme beforehand. After
    // m_Page is reset the next call makes a new page.
    WheelEventsTab* Page()
    {
        if (!m_Page) {
            m_Page = std::make_unique<WheelEventsTab>();
            m_Page->resize(1200, 800);
            m_Page->show();
        }
        return m_Page.get();
    }

    WheelEventsTabCardWidget* Card() { return Page()->GetCard(); }

    // The cast relies on the category tabs holding widgets of this one type. The pointer is good
    // until the tabs are made again or the page goes.
    WheelEventsEditorTabWidget* CategoryTab(const QString& category)
    {
        QTabWidget* tabs = Page()->GetCategoryTabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == category)
                return static_cast<WheelEventsEditorTabWidget*>(tabs->widget(i));
        return nullptr;
    }

    // The category's tab stepped forward to the level.
    WheelEventsEditorTabWidget* ShowLevel(const QString& category, const QString& level)
    {
        WheelEventsEditorTabWidget* tab = CategoryTab(category);
        if (!tab)
            return nullptr;
        // Brought to the front so that the tree is on screen when a test opens an editor in it.
        Page()->GetCategoryTabs()->setCurrentWidget(tab);
        // Ten steps are two rounds of the five levels of EPoly Op, and the bound ends the loop for
        // a level that does not exist. Of two levels with the same name the first one met is
        // taken.
        for (int i = 0; i < 10 && tab->CurrentLevel() != level; ++i)
            tab->GetNextButton()->click();
        return tab->CurrentLevel() == level ? tab : nullptr;
    }

    // Column 0 of the action row of the shown level.
    static QModelIndex ActionRow(WheelEventsEditorTabWidget* tab, const QString& className, const QString& actionId)
    {
        QTreeView* view = tab->GetTree()->GetView();
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int c = 0; c < model->rowCount(root); ++c) {
            // Below the root come the classes and below them the actions. Children hang on column
            // 0, while the names are compared in column 2.
            const QModelIndex cls = model->index(c, 0, root);
            if (model->index(c, 2, root).data().toString() != className)
                continue;
            for (int a = 0; a < model->rowCount(cls); ++a)
                if (model->index(a, 2, cls).data().toString() == actionId)
                    return model->index(a, 0, cls);
        }
        return QModelIndex();
    }

    // A cell of the modifier row with that key ("CTRL") under the action.
    static QModelIndex Cell(WheelEventsEditorTabWidget* tab, const QString& className, const QString& actionId,
                            const QString& key, int column)
    {
        // An action that was not found gives an invalid index, whose model is null, and the check
        // below turns that into an invalid cell.
        const QModelIndex action = ActionRow(tab, className, actionId);
        const QAbstractItemModel* model = action.model();
        if (!model)
            return QModelIndex();
        for (int r = 0; r < model->rowCount(action); ++r)
            if (model->index(r, 4, action).data().toString() == key)
                return model->index(r, column, action);
        return QModelIndex();
    }

    // Opens the cell's editor the way a click does.
    static QWidget* OpenEditor(WheelEventsEditorTabWidget* tab, const QModelIndex& cell)
    {
        QTreeView* view = tab->GetTree()->GetView();
        // edit opens the editor in code, without a mouse event. If the cell cannot be edited no
        // widget is placed on it, and the null returned is what tests for a read-only cell look
        // for.
        view->edit(cell);
        return view->indexWidget(cell);
    }

    // The shown set's action record.
    static WheelEventsAction* Action(const QString& category, const QString& level, const QString& className,
                                     const QString& actionId)
    {
        WheelEventsTable* table = Valdrune::GetSelectedWheelEvents()->GetEventTable();
        // A missing key gives a null pointer at each step, and the checks pass it on, so a wrong
        // name ends in null and not in a crash here.
        WheelEventsCategory* c = table->value(category);
        WheelEventsSubcategory* s = c ? c->subcategories.value(level) : nullptr;
        WheelEventsClass* k = s ? s->classes.value(className) : nullptr;
        return k ? k->actions.value(actionId) : nullptr;
    }

    // The action element in a document read from a file.
    static QDomElement ActionElement(const QDomDocument& document, const QString& className, const QString& actionId)
    {
        // Searches the whole document in its order, whatever the category or level, so of several
        // actions with the same class and id the first one is returned.
        const QDomNodeList classes = document.elementsByTagName(className);
        for (int i = 0; i < classes.count(); ++i)
            for (QDomElement a = classes.at(i).firstChildElement(); !a.isNull(); a = a.nextSiblingElement())
                if (a.attribute("id") == actionId)
                    return a;
        return QDomElement();
    }

    static QString LimitText(const QDomElement& action, const QString& key, const QString& limit)
    {
        // Null elements can be chained, so a missing key or limit gives an empty text and the
        // comparison fails in the test.
        return action.firstChildElement(key).firstChildElement(limit).text();
    }

    // Owns the page. Resetting it ends the tabs, trees and editors taken from it, so they must be
    // looked up again.
    std::unique_ptr<WheelEventsTab> m_Page;
};

} // namespace wheelevents_test
