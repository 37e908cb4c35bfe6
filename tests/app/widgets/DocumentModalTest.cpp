#include "app/widgets/DocumentModalHelper.h"

#include "support/Testing.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

/// A document window with a tool bar, a button, a field and a tall scrolled area, and a helper of two
/// fields.
struct Document {
    Document()
    {
        window.resize(600, 400);
        window.addToolBar("Tools")->addAction("Tool");
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addWidget(scroller);
        auto* tall = new QWidget;
        tall->setMinimumHeight(3000);
        scroller->setWidget(tall);
        window.setCentralWidget(content);
        window.setStyleSheet("QMainWindow, QMainWindow > QWidget { background: white; }");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));

        helper->resize(240, 80);
        auto* fields = new QVBoxLayout(helper);
        fields->addWidget(first);
        fields->addWidget(second);
        field->setFocus();
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // The helper is the caller's, and comes back without a parent when the window goes.
    ~Document() { delete helper; }

    void begin(DocumentModalOptions options = {})
    {
        options.preCompletion = [this](int response) {
            preCompletions.push_back(response);
            // Before the slide: the helper is still in the window.
            EXPECT_TRUE(helper->isVisible());
        };
        options.completion = [this](int response) {
            completions.push_back(response);
            EXPECT_FALSE(hasDocumentModalHelper(window));
            EXPECT_EQ(helper->parentWidget(), nullptr);
        };
        beginDocumentModalHelper(window, *helper, std::move(options));
    }

    QWidget* frame() const { return window.findChild<QWidget*>("documentModalFrame"); }
    bool presented() const
    {
        return frame() && frame()->geometry() == standardDocumentModalPlacement(window, *frame());
    }
    QRgb shadeOfDocument() { return window.grab().toImage().pixel(window.width() - 3, window.height() - 3); }

    QMainWindow window;
    QPushButton* button = new QPushButton("Press");
    QLineEdit* field = new QLineEdit;
    QScrollArea* scroller = new QScrollArea;
    QPointer<QWidget> helper = new QWidget;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    std::vector<int> preCompletions;
    std::vector<int> completions;
};

} // namespace

TEST(DocumentModal, DimsTheDocumentByItsAlphaAndRestsTheHelperTopCentre)
{
    const struct {
        std::optional<double> alpha;
        int shade;
    } cases[] = {
        {{}, 204},
        {0.5, 128},
        {3.0, 0},
        {-1.0, 255},
    };
    for (const auto& [alpha, wantedShade] : cases) {
        SCOPED_TRACE(testing::Message()
                     << "alpha " << (alpha ? QString::number(*alpha) : QString("none")).toStdString());
        const int shade = wantedShade; // clang 14 cannot capture a structured binding
        Document document;
        const QRgb before = document.shadeOfDocument();
        ASSERT_EQ(qRed(before), 255);
        DocumentModalOptions options;
        if (alpha)
            options.alpha = *alpha;
        document.begin(std::move(options));
        EXPECT_TRUE(hasDocumentModalHelper(document.window));
        EXPECT_TRUE(eventually([&] { return document.presented(); })) << alpha.value_or(0.2);
        EXPECT_TRUE(eventually([&] { return std::abs(qRed(document.shadeOfDocument()) - shade) <= 1; }))
            << alpha.value_or(0.2) << ": " << qRed(document.shadeOfDocument());

        const QRect resting = document.frame()->geometry();
        EXPECT_EQ(resting.center().x(), document.window.rect().center().x());
        EXPECT_EQ(resting.top(), document.window.centralWidget()->y());
        EXPECT_EQ(resting.size(), QSize(242, 82)) << "the helper's own size in its frame";

        document.window.resize(800, 400);
        EXPECT_TRUE(eventually([&] { return document.frame()->x() == (800 - 242) / 2; }));
    }
}

TEST(DocumentModal, SwallowsTheDocumentsInputButScrollingAndKeepsTheKeyboardInTheHelper)
{
    Document document;
    int presses = 0;
    QObject::connect(document.button, &QPushButton::clicked, [&] { ++presses; });
    document.begin();
    EXPECT_TRUE(eventually([&] { return document.presented(); }));
    EXPECT_EQ(QApplication::focusWidget(), document.first);

    document.second->setFocus();
    QTest::mouseClick(document.button, Qt::LeftButton);
    QTest::keyClicks(document.field, "abc");
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(document.field->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), document.second)
        << "the helper's last field has the keyboard back";

    // Tab goes round the helper's fields and never into the document.
    QTest::keyClick(document.second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), document.first);
    QTest::keyClick(document.first, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), document.second);
    document.field->setFocus();
    EXPECT_TRUE(document.frame()->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClicks(document.second, "typed");
    EXPECT_EQ(document.second->text(), "typed");

    QWheelEvent wheel(QPointF(50, 50), document.scroller->viewport()->mapToGlobal(QPointF(50, 50)), {},
                      {0, -240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(document.scroller->viewport(), &wheel);
    EXPECT_GT(document.scroller->verticalScrollBar()->value(), 0);

    endDocumentModalHelper(document.window, *document.helper, 5);
    ASSERT_TRUE(eventually([&] { return !document.completions.empty(); }));
    QTest::mouseClick(document.button, Qt::LeftButton);
    EXPECT_EQ(presses, 1) << "the document takes input again";
}

TEST(DocumentModal, EndsOnceWithItsResponseAndGivesTheDocumentItsFocusBack)
{
    Document document;
    document.begin();
    endDocumentModalHelper(document.window, *document.first, 7);
    auto* stranger = new QWidget(&document.window);
    endDocumentModalHelper(document.window, *stranger, 7);
    EXPECT_TRUE(document.preCompletions.empty()) << "only the session's own helper ends it";

    endDocumentModalHelper(document.window, *document.helper, 7);
    endDocumentModalHelper(document.window, *document.helper, 8);
    document.helper->close();
    EXPECT_EQ(document.preCompletions, std::vector{7});
    EXPECT_TRUE(document.completions.empty()) << "not before the slide";
    EXPECT_TRUE(hasDocumentModalHelper(document.window));
    ASSERT_TRUE(eventually([&] { return !document.completions.empty(); }));
    EXPECT_EQ(document.preCompletions, std::vector{7});
    EXPECT_EQ(document.completions, std::vector{7});
    EXPECT_FALSE(document.helper->isVisible());
    EXPECT_EQ(document.window.findChild<QWidget*>("documentModalFrame"), nullptr);
    EXPECT_EQ(document.window.findChild<QWidget*>("documentModalDimming"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), document.field);

    // The helper may come again, and closing it is a response of 0.
    document.begin();
    EXPECT_TRUE(eventually([&] { return document.presented(); }));
    document.helper->close();
    ASSERT_TRUE(eventually([&] { return document.completions.size() == 2; }));
    EXPECT_EQ(document.completions.back(), 0);
    EXPECT_EQ(document.preCompletions.back(), 0);
}

TEST(DocumentModal, RefusesASecondSessionWithoutTouchingTheFirst)
{
    Document document;
    document.begin();
    QWidget other;
    std::vector<int> refusals;
    beginDocumentModalHelper(document.window, other,
                             {.preCompletion = [&](int response) { refusals.push_back(response); },
                              .completion = [&](int response) { refusals.push_back(-response); }});
    EXPECT_EQ(refusals, (std::vector{-1001, 1001}));
    EXPECT_EQ(other.parentWidget(), nullptr);
    EXPECT_TRUE(eventually([&] { return document.presented(); }));
    EXPECT_TRUE(document.preCompletions.empty());
    EXPECT_EQ(document.helper->window(), &document.window);
}

TEST(DocumentModal, ADestroyedDocumentLeavesTheHelperToItsCaller)
{
    auto document = std::make_unique<Document>();
    bool called = false;
    beginDocumentModalHelper(
        document->window, *document->helper,
        {.preCompletion = [&](int) { called = true; }, .completion = [&](int) { called = true; }});
    const std::unique_ptr<QWidget> helper(document->helper.data());
    document->helper = nullptr;
    document.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(helper->parentWidget(), nullptr);
    EXPECT_FALSE(helper->isVisible());
    EXPECT_FALSE(called);
}
