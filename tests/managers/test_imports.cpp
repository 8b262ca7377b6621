// Importing shortcut and profile files: the questions, the clashes, the
// identities kept or drawn, the names on disk and the package scripts.
#include <QLineEdit>
#include <QPushButton>

#include "kimports.h"
#include "kxmlcustomscripts.h"
#include "managers_test_util.h"

namespace managers_test {
namespace {

// Runs ImportProfile and ImportFunction on files written to a folder outside the store, then
// checks the store, the disk and the dialogs shown. The imports stop in modal dialogs, so each
// test arms its answers before the call: store_test::AnswerBox for message boxes, AnswerRename for
// the rename dialog. An answer that may go unused is cancelled, or it could take a later box. The
// fixture starts with four profiles and three shortcuts, which the list sizes below build on. A
// refused or failed import must leave lists, identities, selection and scripts as they were.
class ImportTest : public ManagersTest {
protected:
    // Writes the data under the given name and returns the path. The name is part of the test: an
    // import can clash by file name as well as by the name inside the file.
    QString Source(const QString& name, const QByteArray& data)
    {
        const QString path = RootPath() + "/incoming/" + name;
        QDir().mkpath(RootPath() + "/incoming");
        Write(path, data);
        return path;
    }
    // Answers the rename dialog: a name to type, or a refusal.
    static std::shared_ptr<bool> AnswerRename(const QString& name)
    {
        // Shared by the timer's callback and the caller, so it stays valid whichever of them ends
        // first.
        auto seen = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, seen, name] {
            // Any other active dialog gives null and the timer goes on polling, so a question
            // shown before the rename dialog is left to its own AnswerBox. The timer fires inside
            // the dialog's event loop, while the import is still waiting.
            auto* dialog = qobject_cast<RenameDlgQt*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            *seen = true;
            // Stopped before the click, so that one call answers one dialog; the timer has no
            // parent and has to delete itself.
            timer->stop();
            timer->deleteLater();
            if (name.isEmpty()) {
                dialog->GetCancelButton()->click();
            } else {
                dialog->GetLineEdit()->setText(name);
                dialog->GetOkButton()->click();
            }
        });
        timer->start(5);
        return seen;
    }
    // An exported package: one shortcut and one script. The values go into the XML unescaped, so
    // they must not contain quotes, "<" or "&". The four are inserted by a single arg() call, so a
    // "%1" inside a body would stay as it is.
    static QString Package(const QString& name, const QString& id, const QString& scriptId, const QString& body)
    {
        return QStringLiteral("<PEXIL_XML_FUNCTION_EXPORT><PEXIL_XML_FUNCTION><properties name=\"%1\" version=\"1003\" "
                              "id=\"%2\" time=\"1\" dependent=\"1107\" forcevi=\"0\"/></PEXIL_XML_FUNCTION>"
                              "<PEXIL_XML_EXPORTSCRIPTS><script id=\"%3\" name=\"Tool\" body=\"%4\"/>"
                              "</PEXIL_XML_EXPORTSCRIPTS></PEXIL_XML_FUNCTION_EXPORT>")
            .arg(name, id, scriptId, body);
    }
};

TEST_F(ImportTest, AProfileIntoAnEmptyStoreIsAddedWithoutAQuestion)
{
    Valdrune::ResetForTests();
    QDir(Valdrune::GetProfilesDir()).removeRecursively();
    QDir(Valdrune::GetProfilesDir()).mkpath(".");
    Valdrune::Init();
    // Loops over a copy, because RemoveProfile changes the list being walked.
    for (XmlProfileQt* p : QVector<XmlProfileQt*>(*Valdrune::GetProfilesList()))
        Valdrune::RemoveProfile(p);
    const QString path = Source("mine.profile", Profile("Mine", "42"));
    auto box = store_test::AnswerBox("Yes");
    // Without a main window the result is false even though the profile is added and selected, as
    // the checks below show; false alone does not mean a refusal.
    EXPECT_FALSE(ImportProfile(path)); // no main window
    box->Cancel();
    // The Yes was armed only to catch an unwanted question; left unused, it proves that none was
    // asked.
    EXPECT_FALSE(box->answered);
    XmlProfileQt* mine = ProfileNamed("Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(Valdrune::GetSelectedProfile(), mine);
    // An added profile gets a new time in place of the one in its file.
    EXPECT_NE(mine->GetProperty("time"), "42");
    // Saved under a ".xml" name that the next start reads.
    EXPECT_TRUE(mine->GetFileName().endsWith(".xml"));
    EXPECT_TRUE(QFile::exists(Valdrune::GetProfilesDir() + "/" + mine->GetFileName()));
}

TEST_F(ImportTest, AProfileNamesakeOverwrittenKeepsItsTime)
{
    Open();
    // The quick slot refers to a profile by its time. If the overwrite took the 77 from the file,
    // slot 0 would no longer lead to Beta.
    Valdrune::GetMainSettings()->SetQuickProfile(0, kBetaTime);
    const QString path = Source("beta.xml", Profile("Beta", "77", "    <assignment key_id=\"12\" virt=\"87\" "
                                                                  "function=\"x\" open=\"0\" learning=\"1\"/>\n"));
    auto yes = store_test::AnswerBox("Yes");
    EXPECT_TRUE(ImportProfile(path));
    EXPECT_TRUE(yes->answered);
    EXPECT_EQ(yes->text, "Override existing profile with the same name? [Yes][No]");
    EXPECT_EQ(yes->title, GetQString(13));
    EXPECT_EQ(Valdrune::GetProfilesList()->size(), 4);
    XmlProfileQt* beta = ProfileNamed("Beta");
    EXPECT_EQ(beta->GetProperty("time"), kBetaTime);
    EXPECT_TRUE(beta->HasAssignment(12));
    EXPECT_EQ(Valdrune::GetQuickProfile(0), beta);
    EXPECT_EQ(Valdrune::GetSelectedProfile(), beta);
    // The new content is already on disk when the import returns, with no separate save.
    EXPECT_TRUE(valdrune_test::ReadAll(Valdrune::GetProfilesDir() + "/" + beta->GetFileName()).contains("key_id=\"12\""));
}

TEST_F(ImportTest, ProfileClashesAnsweredNoProtectedRefused)
{
    Open();
    // Each case must end in the rename dialog. The second shows that Yes does not overwrite a
    // protected profile; the third clashes twice, by the name "Beta" and by the file name of a
    // stored profile; the last gives up at the rename.
    const struct {
        const char* what;
        QString file;
        QString name;
        QString rename; // empty: refused
        bool imported;
    } cases[] = {
        {"namesake, No, renamed", "beta.xml", "Beta", "Beta two", true},
        {"protected namesake, Yes, renamed", "host.xml", "Host Default", "Host two", true},
        {"same file name, renamed", "a0000000000000000000000000000002.xml", "Beta", "Beta three", true},
        {"rename refused", "beta4.xml", "Beta", "", false},
    };
    for (const auto& c : cases) {
        const int before = Valdrune::GetProfilesList()->size();
        const QString path = Source(c.file, Profile(c.name, "5"));
        // The answer is taken from the description, so the word "Yes" in it is not just text:
        // rewording a case can change what is clicked.
        auto answer = store_test::AnswerBox(QString(c.what).contains("Yes") ? "Yes" : "No");
        auto rename = AnswerRename(c.rename);
        EXPECT_EQ(ImportProfile(path), c.imported) << c.what;
        EXPECT_TRUE(*rename) << c.what;
        EXPECT_EQ(Valdrune::GetProfilesList()->size(), before + (c.imported ? 1 : 0)) << c.what;
        if (c.imported) {
            XmlProfileQt* added = ProfileNamed(c.rename);
            ASSERT_NE(added, nullptr) << c.what;
            EXPECT_TRUE(QFile::exists(Valdrune::GetProfilesDir() + "/" + added->GetFileName())) << c.what;
        }
        // Ends the answer before the next case arms its own.
        answer->Cancel();
    }
    // The protected profile and the clashing file stayed as they were.
    EXPECT_EQ(ProfileNamed("Host Default")->GetProperty("time"), "100000000000000003");
    EXPECT_TRUE(valdrune_test::ReadAll(Valdrune::GetProfilesDir() + "/a0000000000000000000000000000002.xml")
                    .contains("name=\"Beta\""));
    // Nothing of the refused import is left holding its file name.
    EXPECT_FALSE(XmlDocumentQt::IsFileNameInUse("beta4.xml"));
}

TEST_F(ImportTest, AProfileWhoseFileCannotBeWrittenIsShownAndNotImported)
{
    Open();
    XmlProfileQt* beta = ProfileNamed("Beta");
    const QString betaPath = beta->GetFilePath();
    XmlProfileQt* selected = Valdrune::GetSelectedProfile();
    ASSERT_NE(selected, nullptr);
    // A plain file where the profiles folder should be: nothing can be
    // written into it.
    const QString folder = Valdrune::GetProfilesDir();
    // The path is taken by a file, so every save into the folder fails, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Write(folder, "not a folder");
    const struct {
        const char* what;
        QString file;
        QString name;
        QString override; // the answer to the override question; empty: none asked
        QString rename;   // the name typed in the rename dialog; empty: none shown
        // The path the failed save was aimed at: an overwrite goes to the namesake's own file, a
        // new or renamed profile to the name of the imported file.
        QString shownPath;
    } cases[] = {
        {"a new name", "gamma.xml", "Gamma", "", "", folder + "/gamma.xml"},
        {"namesake overwritten", "beta.xml", "Beta", "Yes", "", betaPath},
        {"namesake kept, import renamed", "beta5.xml", "Beta", "No", "Beta five", folder + "/beta5.xml"},
    };
    for (const auto& c : cases) {
        // The assignment for key 12 marks the imported content; Beta must not have it after the
        // failure.
        const QString path = Source(c.file, Profile(c.name, "5", "    <assignment key_id=\"12\" virt=\"87\" "
                                                                  "function=\"x\" open=\"0\" learning=\"1\"/>\n"));
        std::shared_ptr<store_test::BoxAnswer> question;
        // Armed ahead of the failure answer, in the order in which the two boxes appear.
        if (!c.override.isEmpty())
            question = store_test::AnswerBox(c.override);
        std::shared_ptr<bool> rename = c.rename.isEmpty() ? nullptr : AnswerRename(c.rename);
        auto failure = store_test::AnswerBox("OK");
        EXPECT_FALSE(ImportProfile(path)) << c.what;
        if (question) {
            EXPECT_TRUE(question->answered) << c.what;
        }
        if (rename) {
            EXPECT_TRUE(*rename) << c.what;
        }
        ASSERT_TRUE(failure->answered) << c.what;
        EXPECT_EQ(failure->title, GetQString(50)) << c.what;
        EXPECT_EQ(failure->text, "Can't save profile: " + c.shownPath) << c.what;
        failure->Cancel();

        // The store holds what it held: no new profile, the namesake with
        // its own content and unchanged, the selection where it was.
        EXPECT_EQ(Valdrune::GetProfilesList()->size(), 4) << c.what;
        EXPECT_EQ(ProfileNamed("Gamma"), nullptr) << c.what;
        EXPECT_EQ(ProfileNamed("Beta five"), nullptr) << c.what;
        EXPECT_FALSE(XmlDocumentQt::IsFileNameInUse(c.file)) << c.what;
        // The same object, not just an equal name: replacing Beta by a restored copy would leave
        // pointers held elsewhere dangling.
        ASSERT_EQ(ProfileNamed("Beta"), beta) << c.what;
        EXPECT_EQ(beta->GetProperty("time"), kBetaTime) << c.what;
        EXPECT_FALSE(beta->HasAssignment(12)) << c.what;
        // Content put back but still marked as changed would fail here.
        EXPECT_TRUE(beta->IsClean()) << c.what;
        EXPECT_EQ(Valdrune::GetSelectedProfile(), selected) << c.what;
    }
}

TEST_F(ImportTest, AShortcutWhoseFileCannotBeWrittenIsShownAndNotImported)
{
    Open();
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    ASSERT_NE(zeta, nullptr);
    const QString zetaFile = zeta->GetFileName();
    const QString zetaTime = zeta->GetProperty("time");
    XmlFunctionQt* selected = Valdrune::GetSelectedFunction();
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    ASSERT_NE(scripts, nullptr);
    // Gives the package case a stored script to clash with: its file brings "print 2" under the
    // same id "s1".
    ASSERT_TRUE(scripts->SetScript("s1", "Tool", "print 1"));
    // A plain file where the shortcuts folder should be: nothing can be
    // written into it.
    const QString folder = Valdrune::GetFunctionsDir();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Write(folder, "not a folder");
    const struct {
        const char* what;
        QString file;
        QByteArray data;
        QString override; // the answer to the override question; empty: none asked
        QString rename;   // the name typed in the rename dialog; empty: none shown
        QString shownName;
        // Only the file name; an overwrite reports Zeta's own file, the other cases the name of
        // the imported one.
        QString shownFile;
    } cases[] = {
        {"a new name", "kappa.xml", Function("Kappa", "dddddddddddddddddddddddddddddddd", "9"), "", "", "Kappa",
         "kappa.xml"},
        {"namesake overwritten", "zeta.xml", Function("Zeta", kEtaId, "9"), "Yes", "", "Zeta", zetaFile},
        {"namesake kept, import renamed", "zeta5.xml", Function("Zeta", kEtaId, "9"), "No", "Zeta five", "Zeta five",
         "zeta5.xml"},
        // A new script, and another body under the id of a custom script.
        {"a package with scripts", "pkg.xml",
         Package("Omega", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "s1", "print 2")
             .replace("</PEXIL_XML_EXPORTSCRIPTS>",
                      "<script id=\"s9\" name=\"Other\" body=\"print 9\"/></PEXIL_XML_EXPORTSCRIPTS>")
             .toUtf8(),
         "", "", "Omega", "pkg.xml"},
    };
    for (const auto& c : cases) {
        const QString path = Source(c.file, c.data);
        std::shared_ptr<store_test::BoxAnswer> question;
        if (!c.override.isEmpty())
            question = store_test::AnswerBox(c.override);
        std::shared_ptr<bool> rename = c.rename.isEmpty() ? nullptr : AnswerRename(c.rename);
        // Without an override question, a Yes would take the clashing script.
        std::shared_ptr<store_test::BoxAnswer> scriptQuestion;
        // Scripts are merged only after the shortcut is saved. The save fails here, so the
        // question about "s1" must not come up and this Yes must stay unused. If it were asked too
        // early, the answer would record it and the check below would print its text.
        if (c.override.isEmpty())
            scriptQuestion = store_test::AnswerBox("Yes");
        auto failure = store_test::AnswerBox("OK");
        EXPECT_FALSE(ImportFunction(path)) << c.what;
        if (question) {
            EXPECT_TRUE(question->answered) << c.what;
        }
        if (rename) {
            EXPECT_TRUE(*rename) << c.what;
        }
        if (scriptQuestion) {
            EXPECT_FALSE(scriptQuestion->answered) << c.what << ": " << scriptQuestion->text.toStdString();
            scriptQuestion->Cancel();
        }
        ASSERT_TRUE(failure->answered) << c.what;
        EXPECT_EQ(failure->title, GetQString(50)) << c.what;
        EXPECT_EQ(failure->text, "Can't save Shortcut: " + c.shownName + "\n" + folder + "/" + c.shownFile) << c.what;
        failure->Cancel();

        // The store holds what it held: no new shortcut, the namesake with
        // its own content and unchanged, the custom scripts untouched, the
        // selection where it was.
        EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3) << c.what;
        for (const char* name : {"Kappa", "Zeta five", "Omega"})
            EXPECT_EQ(FunctionNamed(name), nullptr) << c.what << ": " << name;
        EXPECT_FALSE(XmlDocumentQt::IsFileNameInUse(c.file)) << c.what;
        ASSERT_EQ(FunctionNamed("Zeta"), zeta) << c.what;
        EXPECT_EQ(zeta->GetProperty("time"), zetaTime) << c.what;
        // The imported file carried Eta's id under Zeta's name. Zeta must keep its own id, and the
        // lookup of Eta's id below must still lead to Eta.
        EXPECT_EQ(zeta->GetProperty("id"), kZetaId) << c.what;
        EXPECT_TRUE(zeta->IsClean()) << c.what;
        EXPECT_EQ(Valdrune::GetFunctionById(kEtaId), FunctionNamed("Eta")) << c.what;
        EXPECT_EQ(Valdrune::GetSelectedFunction(), selected) << c.what;
        QString name, body;
        ASSERT_TRUE(scripts->GetScript("s1", name, body)) << c.what;
        EXPECT_EQ(body, "print 1") << c.what;
        // "s9" clashes with nothing and would be taken without a question, so its absence shows
        // that no script was merged at all.
        EXPECT_FALSE(scripts->GetScript("s9", name, body)) << c.what;
    }
}

TEST_F(ImportTest, AShortcutFileOfAnotherKindIsRefused)
{
    // Well-formed, but a profile: the refusal comes from the kind of content and not from broken
    // XML.
    const QString path = Source("profile.xml", Profile("P", "1"));
    auto ok = store_test::AnswerBox("OK");
    EXPECT_FALSE(ImportFunction(path));
    EXPECT_TRUE(ok->answered);
    EXPECT_EQ(ok->text, "Error reading file");
    EXPECT_EQ(ok->title, GetQString(50));
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3);
    // A file that was read and then refused must give its name back, or a later import under that
    // name would clash with nothing.
    EXPECT_FALSE(XmlDocumentQt::IsFileNameInUse("profile.xml"));
    EXPECT_FALSE(ImportFunction(RootPath() + "/missing.xml"));
}

TEST_F(ImportTest, AShortcutNamesakeOverwrittenKeepsItsId)
{
    Open();
    // The name points to Zeta and the id to Eta. The name decides which shortcut is overwritten,
    // and the id in the file is dropped, so the two stored ids stay distinct.
    const QString path = Source("zeta.xml", Function("Zeta", kEtaId, "9"));
    auto yes = store_test::AnswerBox("Yes");
    EXPECT_TRUE(ImportFunction(path));
    EXPECT_EQ(yes->text, "Override existing function with the same name? [Yes][No]");
    XmlFunctionQt* zeta = FunctionNamed("Zeta");
    EXPECT_EQ(zeta->GetProperty("id"), kZetaId);
    EXPECT_EQ(Valdrune::GetFunctionById(kEtaId), FunctionNamed("Eta"));
    EXPECT_EQ(Valdrune::GetSelectedFunction(), zeta);
    EXPECT_EQ(Valdrune::GetFunctionsList()->size(), 3);
}

TEST_F(ImportTest, AnAddedShortcutWithATakenIdGetsAFreshOne)
{
    Open();
    // Clashes by name and by id. Answering No and renaming settles only the name; the import has
    // to replace the id itself, as two shortcuts under one id could not both be found by
    // GetFunctionById.
    const QString path = Source("zeta.txt", Function("Zeta", kZetaId, "9"));
    auto no = store_test::AnswerBox("No");
    auto rename = AnswerRename("Zeta again");
    EXPECT_TRUE(ImportFunction(path));
    EXPECT_TRUE(*rename);
    XmlFunctionQt* again = FunctionNamed("Zeta again");
    ASSERT_NE(again, nullptr);
    const QString id = again->GetProperty("id");
    EXPECT_NE(id, kZetaId);
    // A drawn id has the same length as the fixture ids, 32 characters.
    EXPECT_EQ(id.size(), 32);
    EXPECT_EQ(Valdrune::GetFunctionById(kZetaId), FunctionNamed("Zeta"));
    // Saved as a ".xml" file of the shortcuts folder.
    EXPECT_TRUE(again->GetFileName().endsWith(".xml"));
    EXPECT_TRUE(QFile::exists(Valdrune::GetFunctionsDir() + "/" + again->GetFileName()));
    EXPECT_FALSE(QFile::exists(Valdrune::GetFunctionsDir() + "/zeta.txt"));
}

TEST_F(ImportTest, PackageScriptsMergeOnlyAfterTheImportIsAccepted)
{
    Open();
    XmlCustomScripts* scripts = Valdrune::GetCustomScripts();
    ASSERT_NE(scripts, nullptr);
    ASSERT_TRUE(scripts->SetScript("s1", "Tool", "print 1"));

    // Refused rename: no script is taken.
    const QString refused = Source("pkg1.xml", Package("Eta", "dddddddddddddddddddddddddddddddd", "s2", "print 2").toUtf8());
    // The package's name is that of the stored "Eta", so the override question comes first; No
    // leads to the rename dialog, and the empty name below cancels it.
    auto no = store_test::AnswerBox("No");
    auto cancel = AnswerRename("");
    EXPECT_FALSE(ImportFunction(refused));
    QString name, body;
    EXPECT_FALSE(scripts->GetScript("s2", name, body));

    // Another body under a script id in use: asked, and No keeps the old.
    const QString asked = Source("pkg2.xml", Package("Omega", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "s1", "print 3").toUtf8());
    auto keep = store_test::AnswerBox("No");
    // Keeping the old script does not refuse the import: the shortcut is still added and the
    // result is true.
    EXPECT_TRUE(ImportFunction(asked));
    EXPECT_TRUE(keep->answered);
    EXPECT_TRUE(keep->text.contains("Tool"));
    ASSERT_TRUE(scripts->GetScript("s1", name, body));
    EXPECT_EQ(body, "print 1");
    ASSERT_NE(FunctionNamed("Omega"), nullptr);

    // Yes replaces it.
    const QString replaced = Source("pkg3.xml", Package("Psi", "ffffffffffffffffffffffffffffffff", "s1", "print 4").toUtf8());
    auto take = store_test::AnswerBox("Yes");
    EXPECT_TRUE(ImportFunction(replaced));
    ASSERT_TRUE(scripts->GetScript("s1", name, body));
    EXPECT_EQ(body, "print 4");
}

} // namespace
} // namespace managers_test
