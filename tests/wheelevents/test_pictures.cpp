// The pictures a page shows are its image files, for a fresh page and for
// tabs made again (the icons are read once and then shared), and the trees'
// sheet and fixed columns are the same from build to build.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <QTreeView>

#include "kpicturemulti.h"
#include "wheelevents_test_util.h"

namespace wheelevents_test {
namespace {

// QImage compares formats as well as pixels, so both sides are brought to one format first. With
// premultiplied alpha, fully transparent pixels are equal whatever colour lay beneath them.
QImage Normalised(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The check for a null image matters because two null images compare equal: with a wrong path and
// an empty icon a test would otherwise pass.
QImage FileImage(const QString& path)
{
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return Normalised(image);
}

// Renders the icon at the size of its file, so that no scaling comes between the two and the
// pixels can be compared exactly.
QImage IconImage(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return Normalised(icon.pixmap(QSize(size, size), mode, QIcon::Off).toImage());
}

const QString k26 = QStringLiteral(":/Icons/26x26/UI/Icons/");
const QString k32 = QStringLiteral(":/Icons/32x32/UI/Icons/");
const QString k18 = QStringLiteral(":/Icons/18x18/UI/Icons/");

class Pictures : public WheelEventsPageTest {
protected:
    // What the EPoly Op tab shows of its files, at its first level and the next.
    void ExpectEPolyPictures(WheelEventsEditorTabWidget* tab);
};

// Expects a tab of the fixture's own page at its first level and leaves it at Edges, because
// ShowLevel works on that page. A failed ASSERT ends just this helper; the calling test goes on.
void Pictures::ExpectEPolyPictures(WheelEventsEditorTabWidget* tab)
{
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(IconImage(tab->GetPrevButton()->icon(), 26), FileImage(k26 + "ValdruneBck-26x26.png"));
    EXPECT_EQ(IconImage(tab->GetNextButton()->icon(), 26), FileImage(k26 + "ValdruneFrw-26x26.png"));
    EXPECT_EQ(tab->GetPrevButton()->iconSize(), QSize(26, 26));
    // The sizes must agree before the loop, which uses one index for both lists. The order counts
    // too, since the label's state is an index into these icons.
    ASSERT_EQ(tab->GetPicture()->icons.size(), WheelEventsEditorTabWidget::PictureNames().size());
    for (int i = 0; i < tab->GetPicture()->icons.size(); ++i)
        EXPECT_EQ(IconImage(tab->GetPicture()->icons.at(i), 32),
                  FileImage(k32 + WheelEventsEditorTabWidget::PictureNames().at(i) + ".png"))
            << i;
    EXPECT_EQ(Normalised(tab->GetPicture()->pixmap(Qt::ReturnByValue).toImage()),
              FileImage(k32 + "ValdrunePolyVertex-32x32.png"));
    ASSERT_NE(ShowLevel("EPoly Op", "Edges"), nullptr);
    EXPECT_EQ(Normalised(tab->GetPicture()->pixmap(Qt::ReturnByValue).toImage()),
              FileImage(k32 + "ValdrunePolyEdge-32x32.png"));
}

TEST_F(Pictures, FreshAndRebuiltTabsShowTheirFiles)
{
    ExpectEPolyPictures(CategoryTab("EPoly Op"));
    // The first call left the tab at Edges. Making the tabs again puts EPoly Op back at Vertices,
    // which the second call needs, and the tab is looked up again because the old pointer belongs
    // to the earlier set of tabs.
    Page()->ReInitTab();
    ExpectEPolyPictures(CategoryTab("EPoly Op"));
    // A second page shows the same pictures.
    WheelEventsTab second;
    // CategoryTab searches the fixture's page, so the tab of the second page has to be found by
    // hand.
    QTabWidget* tabs = second.GetCategoryTabs();
    WheelEventsEditorTabWidget* other = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "EPoly Op")
            other = static_cast<WheelEventsEditorTabWidget*>(tabs->widget(i));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Normalised(other->GetPicture()->pixmap(Qt::ReturnByValue).toImage()),
              FileImage(k32 + "ValdrunePolyVertex-32x32.png"));
    EXPECT_EQ(other->GetPicture()->state, 0);
}

// Each button has two files, the n picture for the normal mode and the p picture for the active
// one. If the second were not set, Qt would derive the active picture from the normal one and the
// comparison would fail.
TEST_F(Pictures, CardButtonsShowTheirNormalAndActivePictures)
{
    const struct {
        QToolButton* button;
        const char* picture;
    } buttons[] = {{Card()->GetSaveButton(), "ValdruneSve"},
                   {Card()->GetExportButton(), "ValdruneExp"},
                   {Card()->GetPlusButton(), "ValdrunePls"},
                   {Card()->GetDeleteButton(), "ValdruneDel"},
                   {Card()->GetOpenButton(), "ValdruneOpn"}};
    for (const auto& b : buttons) {
        const QString base = k18 + QString::fromLatin1(b.picture);
        EXPECT_EQ(b.button->iconSize(), QSize(18, 18)) << b.picture;
        EXPECT_EQ(IconImage(b.button->icon(), 18), FileImage(base + "-18x18n.png")) << b.picture;
        EXPECT_EQ(IconImage(b.button->icon(), 18, QIcon::Active), FileImage(base + "-18x18p.png")) << b.picture;
    }
}

// The view's sheet and its fixed columns, for a fresh tree, a tree built
// again for another level and the trees of a re-initialised page; a
// category without levels keeps a plain empty view.
TEST_F(Pictures, TreesKeepTheirSheetAndColumnsFromBuildToBuild)
{
    const QString sheet = "QTreeView::item:hover{background: transparent;}";
    // Column 2 is as wide as this text, and the blanks around it are part of the width. The
    // measure is taken in the font the application gives to such a view.
    const QString widest = " vertexExtrudeHeight+extrudeVertexHeight   ";
    // The text passed as when names the build in a failure message. A failed ASSERT leaves just
    // the lambda, so the later builds are still checked.
    auto expectTree = [&](WheelEventsEditorTabWidget* tab, const char* when) {
        ASSERT_NE(tab, nullptr) << when;
        QTreeView* view = tab->GetTree()->GetView();
        EXPECT_EQ(view->styleSheet(), sheet) << when;
        EXPECT_EQ(view->header()->sectionSize(2),
                  QFontMetrics(QApplication::font(view)).horizontalAdvance(widest))
            << when;
        EXPECT_EQ(view->header()->sectionSize(0), 30) << when;
        EXPECT_TRUE(view->isColumnHidden(1)) << when;
        EXPECT_TRUE(view->isHeaderHidden()) << when;
    };
    expectTree(CategoryTab("EPoly Op"), "fresh");
    expectTree(CategoryTab("Geometry"), "fresh, one level");
    expectTree(ShowLevel("EPoly Op", "Polygons"), "another level");
    Page()->ReInitTab();
    expectTree(CategoryTab("EPoly Op"), "re-initialised");
    WheelEventsEditorTabWidget* empty = CategoryTab("Empty");
    ASSERT_NE(empty, nullptr);
    // Without a level no tree is built, so the sheet is not set either.
    EXPECT_TRUE(empty->GetTree()->GetView()->styleSheet().isEmpty());
}

// A missing file is no error for LoadIcons: it returns 0 and keeps an empty icon in that place.
// The indexes therefore still match the list of names.
TEST(PictureMultiFiles, LoadsTheSameIconsEveryTimeAndNoPictureForAMissingFile)
{
    PictureMulti first;
    PictureMulti second;
    ASSERT_EQ(first.LoadIcons(k32, {"ValdrunePolyFace-32x32", "NoSuchPicture"}, "png"), 0);
    ASSERT_EQ(second.LoadIcons(k32, {"ValdrunePolyFace-32x32", "NoSuchPicture"}, "png"), 0);
    for (const PictureMulti* picture : {&first, &second}) {
        ASSERT_EQ(picture->icons.size(), 2);
        EXPECT_EQ(IconImage(picture->icons.at(0), 32), FileImage(k32 + "ValdrunePolyFace-32x32.png"));
        EXPECT_TRUE(picture->icons.at(1).pixmap(QSize(32, 32)).isNull());
    }
    // State 1 is the place of the missing file, so the label accepts the state and shows no
    // pixmap.
    second.SetState(1);
    EXPECT_EQ(second.state, 1);
    EXPECT_TRUE(second.pixmap(Qt::ReturnByValue).isNull());
}

} // namespace
} // namespace wheelevents_test
