// The card of the Shortcut Editor page: its list of shortcuts after a
// refresh of the page (whatever the store did since the list was filled, the
// list shows the store's shortcuts in its order, each under its current name,
// with the selected one current), and the pictures of its buttons.
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <functional>

#include "editor_test_util.h"
#include "kfunctions.h"
#include "kfunctionstab.h"
#include "kfunctionstabcardwidget.h"

using namespace editor_test;

namespace {

XmlFunctionQt* Named(const QString& name)
{
    for (XmlFunctionQt* function : *Valdrune::GetFunctionsList())
        if (function->GetName() == name)
            return function;
    return nullptr;
}

struct ListChange {
    const char* name;
    std::function<void(QComboBox*)> change;
};

class ListRefresh : public EditorTest, public ::testing::WithParamInterface<ListChange> {};

// The list's entries are the store's shortcuts in its order, each under its
// name with the shortcut as item data, and the selected one is current.
void ExpectListShowsTheStore(QComboBox* list)
{
    const QVector<XmlFunctionQt*>& store = *Valdrune::GetFunctionsList();
    QStringList shownNames, storeNames;
    QList<QObject*> shownData, storeData;
    for (int i = 0; i < list->count(); ++i) {
        shownNames << list->itemText(i);
        shownData << list->itemData(i).value<QObject*>();
    }
    for (XmlFunctionQt* function : store) {
        storeNames << function->GetName();
        storeData << function;
    }
    EXPECT_EQ(shownNames, storeNames);
    EXPECT_EQ(shownData, storeData);
    ASSERT_NE(Valdrune::GetSelectedFunction(), nullptr);
    EXPECT_EQ(list->currentIndex(), store.indexOf(Valdrune::GetSelectedFunction()));
    EXPECT_EQ(list->currentText(), Valdrune::GetSelectedFunction()->GetName());
}

TEST_P(ListRefresh, ShowsTheStoreInItsOrder)
{
    FunctionsTab page;
    QComboBox* list = page.GetCard()->GetFunctionsCombobox();
    ExpectListShowsTheStore(list); // as the card was made
    page.ReInitTab();
    GetParam().change(list);
    page.ReInitTab();
    ExpectListShowsTheStore(list);
}

INSTANTIATE_TEST_SUITE_P(
    EditorCard, ListRefresh,
    ::testing::Values(
        ListChange{"Nothing", [](QComboBox*) {}},
        // Renamed in the store only, the list still holds the old name.
        ListChange{"RenamedInTheStore",
                   [](QComboBox*) { Named("Other")->SetProperty(FUNCTION_PROP_NAME, QStringLiteral("Other renamed")); }},
        // An entry whose text went stale while its shortcut kept its name.
        ListChange{"StaleEntryText", [](QComboBox* list) { list->setItemText(0, QStringLiteral("stale")); }},
        ListChange{"Added",
                   [](QComboBox*) { ASSERT_NE(Valdrune::AddNewFunction(FUNCTION_KIND_CONTEXT), nullptr); }},
        ListChange{"Removed", [](QComboBox*) { Valdrune::RemoveFunction(Named("Other")); }},
        // The same entries in another order.
        ListChange{"EntriesSwapped",
                   [](QComboBox* list) {
                       const QString text = list->itemText(0);
                       const QVariant data = list->itemData(0);
                       list->removeItem(0);
                       list->addItem(text, data);
                   }},
        // The selection moved to another shortcut.
        ListChange{"SelectionMoved", [](QComboBox*) { Valdrune::SetSelectedFunction(Named("Other")); }}),
    [](const ::testing::TestParamInfo<ListChange>& info) { return std::string(info.param.name); });

QImage Normalised(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class CardPictures : public EditorTest {};

TEST_F(CardPictures, ButtonsShowTheirNormalAndActivePictures)
{
    // Made twice: the second card shows what the first one does.
    for (int round = 0; round < 2; ++round) {
        FunctionsTab page;
        FunctionsTabCardWidget* card = page.GetCard();
        const int size = ScaleToScreen(18);
        const struct {
            QToolButton* button;
            const char* picture;
        } buttons[] = {{card->GetSaveButton(), "ValdruneSve"},   {card->GetExportButton(), "ValdruneExp"},
                       {card->GetNewButton(), "ValdrunePls"},    {card->GetDeleteButton(), "ValdruneDel"},
                       {card->GetFolderButton(), "ValdruneDir"}, {card->GetImportButton(), "ValdruneOpn"}};
        for (const auto& b : buttons) {
            const QString base = QStringLiteral(":/Icons/18x18/UI/Icons/") + QString::fromLatin1(b.picture);
            const QImage normal(base + "-18x18n.png");
            const QImage active(base + "-18x18p.png");
            ASSERT_FALSE(normal.isNull()) << b.picture;
            ASSERT_FALSE(active.isNull()) << b.picture;
            EXPECT_EQ(b.button->iconSize(), QSize(size, size)) << b.picture;
            EXPECT_EQ(Normalised(b.button->icon().pixmap(normal.size(), QIcon::Normal).toImage()), Normalised(normal))
                << b.picture;
            EXPECT_EQ(Normalised(b.button->icon().pixmap(active.size(), QIcon::Active).toImage()), Normalised(active))
                << b.picture;
        }
    }
}

} // namespace

namespace {

// The list's size hints are QComboBox's: a plain list beside it on the card,
// given the same entries at each step, answers the same, both while hidden
// (a name made longer changes neither hint, as QComboBox keeps them until
// it is shown) and after the page is shown.
class CardListSize : public EditorTest {};

TEST_F(CardListSize, HintsAreThoseOfAPlainList)
{
    FunctionsTab page;
    page.ReInitTab();
    FunctionsTabCardWidget* card = page.GetCard();
    QComboBox* list = card->GetFunctionsCombobox();
    QComboBox plain(card);
    plain.setMinimumSize(list->minimumSize());
    plain.setSizeIncrement(list->sizeIncrement());
    plain.setBaseSize(list->baseSize());
    auto refill = [&] {
        plain.clear();
        for (int i = 0; i < list->count(); ++i)
            plain.addItem(list->itemText(i), list->itemData(i));
    };
    auto expectSame = [&](const char* when) {
        EXPECT_EQ(list->sizeHint(), plain.sizeHint()) << when;
        EXPECT_EQ(list->minimumSizeHint(), plain.minimumSizeHint()) << when;
    };
    refill();
    expectSame("filled");
    const QSize first = list->sizeHint();
    Named("Other")->SetProperty(FUNCTION_PROP_NAME, QStringLiteral("Other, now with a much longer name than before"));
    page.ReInitTab();
    refill();
    expectSame("renamed while hidden");
    EXPECT_EQ(list->sizeHint(), first);
    page.resize(1000, 600);
    page.show();
    FlushEvents();
    expectSame("shown");
    EXPECT_GT(list->sizeHint().width(), first.width());
}

} // namespace
