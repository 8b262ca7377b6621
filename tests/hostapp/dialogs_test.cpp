// Modal dialogs in a run without a person are answered, never waited for.
#include <QDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

#include "hostdialogs.h"

namespace {

// Runs modal message boxes and a plain dialog through exec and checks the result that the
// installed answerer gives them. Tests may choose a button by its text; without a match the box
// gets its Esc answer. SetUp and TearDown both reset the chosen answer, so one test's choice does
// not reach the next.
class DialogAnswererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Answerer = host::DialogAnswerer::Install();
        m_Answerer->SetAnswer(QString());
    }
    void TearDown() override { m_Answerer->SetAnswer(QString()); }

    static QMessageBox::StandardButton Ask(QMessageBox::StandardButtons buttons)
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Host"), QStringLiteral("Save the changes?"), buttons);
        box.setDefaultButton(static_cast<QPushButton*>(nullptr));
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    host::DialogAnswerer* m_Answerer = nullptr;
};

TEST_F(DialogAnswererTest, MessageBoxesGetTheEscAnswerByDefault)
{
    EXPECT_EQ(host::DialogAnswerer::Instance(), m_Answerer);
    // There is no Cancel button here, so No takes the Esc role; in the last case the lone Ok does.
    EXPECT_EQ(Ask(QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
    EXPECT_EQ(Ask(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel), QMessageBox::Cancel);
    EXPECT_EQ(Ask(QMessageBox::Ok), QMessageBox::Ok);
}

TEST_F(DialogAnswererTest, TheChosenButtonIsPressed)
{
    // The button is matched without regard to case, and the mnemonic mark in "&Save" below does
    // not hinder the match.
    m_Answerer->SetAnswer(QStringLiteral("YES"));
    EXPECT_EQ(Ask(QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes);
    // A box without that button still gets an answer.
    EXPECT_EQ(Ask(QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Cancel);
    m_Answerer->SetAnswer(QStringLiteral("&Save"));
    EXPECT_EQ(Ask(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel), QMessageBox::Save);
}

TEST_F(DialogAnswererTest, OtherModalDialogsAreCancelled)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Options"));
    // The dialog has no buttons at all, so it must be rejected from outside or exec would not
    // return.
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
}

} // namespace
