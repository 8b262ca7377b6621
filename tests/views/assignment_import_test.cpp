// The assignment page's card imports a shortcut file picked in its open
// dialog: an override keeps the loaded shortcut's id, a taken id is given a
// new one, a package's scripts go in only when the import is accepted, and a
// file that cannot be written is said.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "../mainwindow/mainwindow_test_util.h"
#include "kassignmenttab.h"
#include "kassignmenttabcardwidget.h"
#include "krenamedlgqt.h"
#include "kxmlcustomscripts.h"

namespace views_test {
namespace {

using namespace ValdruneQt;
using mainwindow_test::kAlphaTime;
using mainwindow_test::kThetaId;
using mainwindow_test::kZetaId;

// Feeds shortcut files to the card through a scripted file picker, then checks what became of the
// function list, the files' ids, the custom scripts and key 46 of the Alpha profile. LoadDialog
// may stop in a modal dialog, so each test that expects one creates its Answerer before it calls
// Load; the Answerer's timer fires inside the dialog's event loop and closes it. The page under
// test belongs to the fixture and starts on that unassigned key, so an assignment found there
// comes from the import.
const QString kFreshId = QStringLiteral("dddddddddddddddddddddddddddddddd");
constexpr int kPageKey = 46; // "S", unassigned in "Alpha"

// Answers every modal dialog of the given kind that comes up while it lives.
template <typename Dialog>
class Answerer {
public:
    explicit Answerer(std::function<void(Dialog*)> answer) : m_Answer(std::move(answer))
    {
        // Five milliseconds is short enough to answer soon after a dialog opens, and the polling
        // goes on, so a second dialog is answered as well.
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                // Each tick that finds a dialog counts. Asked() equals the number of dialogs only
                // while every answer closes its dialog; one left open would be counted and
                // answered again at the next tick.
                ++m_Asked;
                m_Answer(dialog);
            }
        });
        m_Timer.start();
    }
    int Asked() const { return m_Asked; }

private:
    QTimer m_Timer;
    std::function<void(Dialog*)> m_Answer;
    int m_Asked = 0;
};

// The caller owns the result, and the tests keep it in a unique_ptr for as long as boxes may come
// up. The box must offer the given button, since QMessageBox::button() returns null for one it
// does not have.
Answerer<QMessageBox>* NewBoxAnswer(QMessageBox::StandardButton button)
{
    return new Answerer<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

class AssignmentImportTest : public mainwindow_test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(Open());
        m_Page = std::make_unique<AssignmentTab>();
        m_Page->SetProfileTime(kAlphaTime);
        m_Page->SetKeyId(kPageKey);
        m_Page->show(); // a shown list assigns what it selects
    }

    void TearDown() override
    {
        // The page goes before the base class tears down, the reverse of the order in SetUp.
        m_Page.reset();
        MainWindowTest::TearDown();
    }

    // A shortcut file outside the store, picked in the card's open dialog.
    bool Load(const QString& fileName, const QByteArray& content)
    {
        const QString path = RootPath() + "/outside/" + fileName;
        Write(path, content);
        QStringList captions;
        DialogSeam::SetFileDialogHandler([path, &captions](int kind, const QString& caption, const QString&,
                                                           const QString&) {
            // Only a request to open a file gets the path. Other kinds get an empty string, which
            // is what a cancelled file dialog returns.
            captions << caption;
            return kind == DialogSeam::eOpenFile ? path : QString();
        });
        const bool result = m_Page->GetCard()->LoadDialog();
        // Comparing the whole list proves that exactly one file dialog was asked for, with this
        // caption.
        EXPECT_EQ(captions, QStringList{QStringLiteral("Open Valdrune Shortcut")});
        return result;
    }

    // An export package: the shortcut and one custom script whose body is body.
    static QByteArray Package(const QString& name, const QString& id, const QString& scriptId, const QString& body)
    {
        // The four-argument arg() fills all places in one pass, so a "%1" inside a script body
        // would stay as it is. Nothing is escaped: the values must be free of quotes, ampersands
        // and angle brackets to keep the XML well formed.
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PEXIL_XML_FUNCTION_EXPORT>\n"
                              "<PEXIL_XML_FUNCTION>\n    <properties name=\"%1\" version=\"1003\" id=\"%2\" "
                              "time=\"5\" dependent=\"1105\" forcevi=\"1\"/>\n</PEXIL_XML_FUNCTION>\n"
                              "<PEXIL_XML_EXPORTSCRIPTS><script id=\"%3\" name=\"Packaged\" body=\"%4\"/>"
                              "</PEXIL_XML_EXPORTSCRIPTS>\n</PEXIL_XML_FUNCTION_EXPORT>\n")
            .arg(name, id, scriptId, body)
            .toUtf8();
    }

    // Searches the serialized document, so text in any attribute counts as held. A missing script
    // store also gives false, which is why a test that expects false must first assert that the
    // store exists.
    static bool ScriptsHold(const QString& text)
    {
        XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
        return scripts && scripts->GetDocument().toString().contains(text);
    }

    XmlFunctionQt* PageShortcut() const { return m_Page->GetCurrentFunction(); }
    static XmlProfileQt* Alpha() { return ProfileNamed("Alpha"); }

    std::unique_ptr<AssignmentTab> m_Page;
};

TEST_F(AssignmentImportTest, AnOverrideKeepsTheLoadedIdAndTakesTheContent)
{
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    ASSERT_NE(zeta, nullptr);
    // Name, file and list size are taken before the import, because the override changes the same
    // object in place and there is no old copy to compare with later.
    const QString zetaFile = zeta->GetFileName();
    const int count = Valdrune::GetFunctionsList()->size();
    std::unique_ptr<Answerer<QMessageBox>> yes(NewBoxAnswer(QMessageBox::Yes));
    QByteArray changed = Function("Zeta", kFreshId, "9");
    // The flipped attribute tells the imported content from what Function builds; the property
    // check below looks for this 1.
    changed.replace("forcevi=\"0\"", "forcevi=\"1\"");
    ASSERT_TRUE(Load("zeta.xml", changed));
    EXPECT_EQ(yes->Asked(), 1) << "the override question";
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count) << "nothing registered beside it";
    // The pointer is the same, so pages and lists that hold the shortcut stay valid after an
    // override.
    EXPECT_EQ(FunctionNamed("Zeta"), zeta);
    EXPECT_EQ(zeta->GetId(), kZetaId) << "profiles name it by this id";
    EXPECT_EQ(zeta->GetFileName(), zetaFile);
    EXPECT_EQ(zeta->GetProperty(QStringLiteral("forcevi")), QStringLiteral("1")) << "the imported content";
    EXPECT_EQ(Valdrune::GetFunctionById(kFreshId), nullptr);
    EXPECT_TRUE(zeta->IsClean()) << "saved";
    // The key that held it before still runs it; the page's key now does too.
    EXPECT_EQ(Valdrune::GetFunctionById(Alpha()->GetFunctionOfKey(31)), zeta);
    EXPECT_EQ(PageShortcut(), zeta);
    EXPECT_EQ(Alpha()->GetFunctionOfKey(kPageKey), kZetaId);
}

TEST_F(AssignmentImportTest, ATakenIdIsReplacedAndAFreeOneKept)
{
    // The three cases are an id already in use, a free one and an empty one. Only the free one may
    // survive; the empty one counts as unusable and is replaced like the taken one.
    const struct {
        const char* name;
        QString id;
        bool keepsId;
    } cases[] = {{"Copy of Theta", kThetaId, false}, {"Fresh", kFreshId, true}, {"Nameless id", QString(), false}};
    for (const auto& c : cases) {
        XmlFunctionQt* theta = Valdrune::GetFunctionById(kThetaId);
        ASSERT_NE(theta, nullptr);
        const int count = Valdrune::GetFunctionsList()->size();
        // The list grows by one in each round, so naming the file after its size gives every round
        // its own file.
        ASSERT_TRUE(Load(QStringLiteral("%1.xml").arg(count), Function(c.name, c.id, "9"))) << c.name;
        XmlFunctionQt* imported = FunctionNamed(c.name);
        ASSERT_NE(imported, nullptr) << c.name;
        EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count + 1) << c.name;
        // One comparison serves both outcomes. For "Copy of Theta" the id must differ from
        // Theta's, for "Fresh" it must be equal.
        EXPECT_EQ(imported->GetId() == c.id, c.keepsId) << c.name;
        // For the empty id this shows that a full new one was made, not just that the value
        // changed.
        EXPECT_EQ(imported->GetId().size(), 32) << c.name;
        EXPECT_EQ(Valdrune::GetFunctionById(imported->GetId()), imported) << c.name;
        EXPECT_EQ(Valdrune::GetFunctionById(kThetaId), theta) << c.name << ": the loaded one keeps its id";
        // Every round uses the same page, so key 46 passes from one import to the next.
        EXPECT_EQ(Alpha()->GetFunctionOfKey(kPageKey), imported->GetId()) << c.name;
        EXPECT_EQ(m_Page->GetFunctionsCombobox()->currentText(), QString::fromLatin1(c.name));
    }
}

TEST_F(AssignmentImportTest, APackagesScriptsGoInOnlyWithAnAcceptedImport)
{
    // Without a store ScriptsHold would be false anyway, and the declined case would pass without
    // proving anything.
    ASSERT_NE(Valdrune::GetCustomScripts(), nullptr);
    const int count = Valdrune::GetFunctionsList()->size();
    {
        // A name clash, no override, and the rename dialog cancelled.
        std::unique_ptr<Answerer<QMessageBox>> no(NewBoxAnswer(QMessageBox::No));
        // Runs beside the box answerer: each reacts only to its own dialog type, so No leads on to
        // the rename dialog, which is then rejected.
        Answerer<RenameDlgQt> cancel([](RenameDlgQt* dialog) { dialog->reject(); });
        EXPECT_FALSE(Load("declined.xml", Package("Zeta", kFreshId, QString(32, QLatin1Char('1')), "print 1111")));
        EXPECT_EQ(no->Asked(), 1);
        EXPECT_EQ(cancel.Asked(), 1);
    }
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), count);
    // Each package has its own script id and body, so a hit for one text cannot come from another
    // package.
    EXPECT_FALSE(ScriptsHold("print 1111")) << "a declined import merged its scripts";
    EXPECT_EQ(Alpha()->GetFunctionOfKey(kPageKey), QString());
    {
        // The same clash overridden: the scripts come with it.
        std::unique_ptr<Answerer<QMessageBox>> yes(NewBoxAnswer(QMessageBox::Yes));
        EXPECT_TRUE(Load("accepted.xml", Package("Zeta", kFreshId, QString(32, QLatin1Char('2')), "print 2222")));
    }
    EXPECT_TRUE(ScriptsHold("print 2222"));
    EXPECT_EQ(FunctionNamed("Zeta")->GetId(), kZetaId);
    // Without a clash the package is registered with its scripts.
    EXPECT_TRUE(Load("new.xml", Package("Packaged shortcut", kFreshId, QString(32, QLatin1Char('3')), "print 3333")));
    EXPECT_TRUE(ScriptsHold("print 3333"));
    ASSERT_NE(FunctionNamed("Packaged shortcut"), nullptr);
    // The fresh id is still free at this point: the declined import registered nothing, and the
    // override kept Zeta's own id. The third package can therefore keep it.
    EXPECT_EQ(FunctionNamed("Packaged shortcut")->GetId(), kFreshId);
}

TEST_F(AssignmentImportTest, AShortcutWhoseFileCannotBeWrittenIsShownAndStaysUnsaved)
{
    // A plain file where the shortcuts folder should be.
    const QString folder = Valdrune::GetFunctionsDir();
    // The folder has to go first, since a file cannot be written under the name of an existing
    // folder. The file then blocks the creation of any shortcut file below it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Write(folder, "not a folder");
    QStringList texts;
    Answerer<QMessageBox> ok([&texts](QMessageBox* box) {
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // False here does not mean that nothing was imported: the shortcut is registered and assigned
    // to the key, and only its saving failed.
    EXPECT_FALSE(Load("unsaved.xml", Function("Unwritten", kFreshId, "9")));
    ASSERT_EQ(texts.size(), 1);
    // Only the start is compared, so the rest of the message may vary.
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Can't save Shortcut: Unwritten\n"))) << texts.first().toStdString();
    XmlFunctionQt* imported = FunctionNamed("Unwritten");
    ASSERT_NE(imported, nullptr);
    // Staying not clean marks the shortcut as still having changes to save.
    EXPECT_FALSE(imported->IsClean());
    EXPECT_EQ(Alpha()->GetFunctionOfKey(kPageKey), imported->GetId());
}

} // namespace
} // namespace views_test
