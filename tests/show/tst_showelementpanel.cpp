// The element panel over an editor: the controls of each kind, texts cut at their limits, the
// position and size clamped and fitted with what they keep, the formatting of an empty text, the
// table's limits, stacking and the slide's element limit, the upload indicator and the focus the
// canvas asks for.
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ShowRig.h"
#include "show/ShowControls.h"
#include "show/ShowElementPanel.h"
#include "show/ShowRules.h"
#include "support/Images.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ProgressSpinner.h"

using namespace ShowTests;

namespace {

// A new element of a kind as the workspace adds it; an image spot as an upload places it.
ShowElement elementOf(const QString &kind, const QString &id = QStringLiteral("e1"))
{
    if (kind == u"image")
        return box(id, 400, 175, 800, 550, QStringLiteral("image"));
    return ShowRules::newElement(kind, id);
}

// An editor on one slide holding `elements`, the first one selected, and its panel in a window.
struct PanelRig {
    EditorRig rig;
    QWidget window;
    ShowElementPanel *panel;

    explicit PanelRig(const QList<ShowElement> &elements, qsizetype selected = 0)
        : rig(presentation({slide(QStringLiteral("s0"), elements)}))
    {
        rig->setSelected(elements.at(selected).id);
        panel = new ShowElementPanel(*rig, *rig->element(), &window);
        window.resize(320, 900);
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
    ShowNumberField *number(const QString &name) const { return find<ShowNumberField>(name); }
    // The element as the editor holds it.
    ShowElement held(qsizetype index = 0) const { return rig->deck().slides.first().elements.at(index); }
    // Types `text` over what the field holds and presses Return.
    void commit(const QString &name, const QString &text) const
    {
        QLineEdit *field = number(name)->field();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

class TestShowElementPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind shows its own controls, and an unknown kind the table's.
    void eachKindHasItsControls_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList text {"text", "mark-bold", "bullet", "fontSize", "font", "align", "valign", "color"};
        const QStringList image {"chooseImage", "alt", "fit"};
        const QStringList table {"cells", "addRow", "header"};
        QTest::newRow("text") << "text" << "" << text << (image + table);
        QTest::newRow("image") << "image" << "" << image << (text + table);
        QTest::newRow("rectangle") << "shape" << "rect" << QStringList {"shape", "fill", "stroke", "strokeWidth"}
                                   << (QStringList {"flip"} + text + image);
        QTest::newRow("line") << "shape" << "line" << QStringList {"stroke", "strokeWidth", "flip"}
                              << QStringList {"shape", "fill"};
        QTest::newRow("table") << "table" << "" << (table + QStringList {"fontSize"}) << (image + QStringList {"text"});
        QTest::newRow("unknown") << "chart" << "" << table << image;
    }
    void eachKindHasItsControls()
    {
        QFETCH(QString, type);
        QFETCH(QString, shape);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        ShowElement element = box(QStringLiteral("e1"), 100, 100, 200, 100, type);
        element.shape = shape.isEmpty() ? element.shape : shape;
        PanelRig t({element});
        for (const QString &name : present)
            QVERIFY2(t.find(name), qPrintable(name));
        for (const QString &name : absent)
            QVERIFY2(!t.find(name), qPrintable(name));
        for (const QString name : {"x", "y", "w", "h", "forward", "backward", "duplicate", "delete"})
            QVERIFY2(t.find(name), qPrintable(name));
    }

    // The lines and pickers of a line and of a rectangle, with their ranges and labels.
    void linesAndShapesOfferTheirRoles()
    {
        PanelRig line({elementOf(QStringLiteral("line"))});
        QCOMPARE(line.find<RolePicker>("stroke")->label()->text(), QStringLiteral("Line colour"));
        QVERIFY(!line.find<RolePicker>("stroke")->keys().contains(QStringLiteral("none")));
        QCOMPARE(line.number("strokeWidth")->label()->text(), QStringLiteral("Thickness"));
        QCOMPARE(line.number("strokeWidth")->range().low, qint64(1));
        QCOMPARE(line.number("strokeWidth")->range().high, qint64(40));
        line.find<QCheckBox>("flip")->click();
        QVERIFY(line.held().flip);

        PanelRig rect({elementOf(QStringLiteral("rect"))});
        QCOMPARE(rect.find<RolePicker>("stroke")->label()->text(), QStringLiteral("Outline"));
        QVERIFY(rect.find<RolePicker>("fill")->keys().contains(QStringLiteral("none")));
        QVERIFY(rect.find<RolePicker>("stroke")->keys().contains(QStringLiteral("none")));
        QCOMPARE(rect.number("strokeWidth")->range().low, qint64(0));
        QCOMPARE(rect.find<ShowPicker>("shape")->keys(), (QStringList {"rect", "ellipse"}));
        QComboBox *fill = rect.find<RolePicker>("fill")->menu();
        Q_EMIT fill->activated(fill->findData(QStringLiteral("none")));
        QCOMPARE(rect.held().fill, QStringLiteral("none"));
        QCOMPARE(rect.held().shape, QStringLiteral("rect"));
    }

    // Typed and pasted texts keep their first so many characters, as the user sees them.
    void longTextsAreCut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        QTest::newRow("text") << "text" << "a" << 6000 << 5000;
        QTest::newRow("text of emoji") << "text" << QStringLiteral("👍🏽") << 5001 << 5000;
        QTest::newRow("text within") << "text" << "a" << 5000 << 5000;
        QTest::newRow("alternative text") << "image" << "b" << 400 << 300;
        QTest::newRow("alternative text within") << "image" << "b" << 300 << 300;
        QTest::newRow("cell") << "table" << "c" << 600 << 500;
    }
    void longTextsAreCut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, unit);
        QFETCH(int, typed);
        QFETCH(int, kept);
        PanelRig t({elementOf(kind)});
        const QString text = unit.repeated(typed);
        if (kind == u"table") {
            t.find<QLineEdit>("cell-1-2")->insert(text);
            QCOMPARE(t.held().rows[1][2], unit.repeated(kept));
            QCOMPARE(t.find<QLineEdit>("cell-1-2")->text(), unit.repeated(kept));
            return;
        }
        ShowTextArea *area = t.find<ShowTextArea>(kind == u"text" ? "text" : "alt");
        area->editor()->insertPlainText(text);
        const QString stored = kind == u"text" ? ShowRules::text(t.held()) : t.held().alt;
        QCOMPARE(stored, unit.repeated(kept));
        QCOMPARE(area->text(), stored);
    }

    // A committed position or size is clamped, then fitted keeping the size after a move and
    // the position after a resize; the fitted box is what is stored.
    void positionsAndSizesAreClampedAndFitted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<QString>("keep");
        QTest::newRow("left beyond the slide") << "rect" << "x" << "2000" << qint64(1600) << "size";
        QTest::newRow("top above it") << "rect" << "y" << "-3" << qint64(0) << "size";
        QTest::newRow("a narrow rectangle") << "rect" << "w" << "5" << qint64(20) << "position";
        QTest::newRow("a flat line") << "line" << "h" << "0" << qint64(0) << "position";
        QTest::newRow("a line without width") << "line" << "w" << "0" << qint64(0) << "position";
        QTest::newRow("a tall table") << "table" << "h" << "1000" << qint64(900) << "position";
    }
    void positionsAndSizesAreClampedAndFitted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(qint64, sent);
        QFETCH(QString, keep);
        PanelRig t({elementOf(kind)});
        const QString fitted = QStringLiteral("{\"id\":\"other\",\"type\":\"%1\",\"x\":11,\"y\":12,\"w\":13,\"h\":14}");
        answer(t.rig.logic, "fitBox", fitted.arg(t.held().type).toUtf8());
        calls(t.rig.logic);
        t.commit(field, typed);
        const QJsonArray made = calls(t.rig.logic);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0][0].toString(), QStringLiteral("fitBox"));
        const QJsonObject asked = made[0][1][0].toObject();
        QCOMPARE(asked.value(field).toInteger(), sent);
        QCOMPARE(made[0][1][1].toString(), keep);
        const ShowElement stored = t.held();
        QCOMPARE(stored.id, QStringLiteral("e1"));
        QCOMPARE(QList<qint64>({stored.x, stored.y, stored.w, stored.h}), QList<qint64>({11, 12, 13, 14}));
        QCOMPARE(t.number(field)->field()->text(), QString::number(field == u"x" ? 11 : field == u"y" ? 12
                                                                              : field == u"w" ? 13 : 14));
    }

    // Without the script the typed box is stored as it is.
    void aFailedFitStoresTheTypedBox()
    {
        PanelRig t({elementOf(QStringLiteral("rect"))});
        t.commit(QStringLiteral("x"), QStringLiteral("1400"));
        QCOMPARE(t.held().x, qint64(1400));
        QCOMPARE(t.held().w, qint64(400));
    }

    // An empty text box: no marks to set, a hint instead, the rest usable, the placeholder shown.
    void anEmptyTextCannotBeFormatted()
    {
        PanelRig t({elementOf(QStringLiteral("text"))});
        QVERIFY(!t.find("emptyHint")->isHidden());
        for (const QString &mark : ShowRules::marks())
            QVERIFY(!t.find<QCheckBox>("mark-" + mark)->isEnabled());
        for (const QString name : {"bullet", "fontSize", "font", "align", "valign", "color"})
            QVERIFY(t.find(name)->isEnabled());
        QCOMPARE(t.find<ShowTextArea>("text")->editor()->placeholderText(), QStringLiteral("Type in the panel"));
        QCOMPARE(t.find<ShowPicker>("align")->menu()->itemText(1), QStringLiteral("Centre"));

        t.find<ShowTextArea>("text")->editor()->insertPlainText(QStringLiteral("Hello"));
        QVERIFY(t.find("emptyHint")->isHidden());
        QVERIFY(t.find<QCheckBox>("mark-bold")->isEnabled());
    }

    // Marks set on the whole text stay on it while typing goes on.
    void typingKeepsTheCommonMarks()
    {
        ShowElement element = elementOf(QStringLiteral("text"));
        element = ShowRules::setText(element, QStringLiteral("Hi"));
        PanelRig t({element});
        t.find<QCheckBox>("mark-bold")->click();
        QCOMPARE(ShowRules::marks(t.held()), QStringList {"bold"});
        QVERIFY(t.find<QCheckBox>("mark-bold")->isChecked());
        QPlainTextEdit *editor = t.find<ShowTextArea>("text")->editor();
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral(" there\nand more"));
        QCOMPARE(t.held().paragraphs.size(), 2);
        QCOMPARE(ShowRules::text(t.held()), QStringLiteral("Hi there\nand more"));
        QCOMPARE(ShowRules::marks(t.held()), QStringList {"bold"});
    }

    // The check box shows the first paragraph's bullet and sets every paragraph's.
    void theBulletFollowsTheFirstParagraph()
    {
        ShowElement element = ShowRules::setText(elementOf(QStringLiteral("text")), QStringLiteral("One\nTwo"));
        element.paragraphs[1].bullet = true;
        PanelRig t({element});
        QCheckBox *bullet = t.find<QCheckBox>("bullet");
        QVERIFY(!bullet->isChecked());
        bullet->click();
        QCOMPARE(t.held().paragraphs.size(), 2);
        QVERIFY(t.held().paragraphs[0].bullet && t.held().paragraphs[1].bullet);
        QVERIFY(bullet->isChecked());
    }

    // The row and column buttons stop at the table's limits.
    void theTableStopsAtItsLimits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<bool>>("enabled");  // add row, remove row, add column, remove column
        QTest::newRow("20 rows") << 20 << 3 << QList<bool> {false, true, true, true};
        QTest::newRow("one row") << 1 << 3 << QList<bool> {true, false, true, true};
        QTest::newRow("10 columns") << 3 << 10 << QList<bool> {true, true, false, true};
        QTest::newRow("one column") << 3 << 1 << QList<bool> {true, true, true, false};
        QTest::newRow("no rows") << 0 << 0 << QList<bool> {true, false, true, false};
    }
    void theTableStopsAtItsLimits()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QList<bool>, enabled);
        ShowElement table = elementOf(QStringLiteral("table"));
        table.rows = QList<QStringList>(rows, QStringList(QList<QString>(columns)));
        PanelRig t({table});
        QList<bool> shown;
        for (const QString name : {"addRow", "removeRow", "addColumn", "removeColumn"})
            shown.append(t.find<QPushButton>(name)->isEnabled());
        QCOMPARE(shown, enabled);
        QCOMPARE(t.window.findChildren<QLineEdit *>(QRegularExpression("^cell-")).size(), rows * columns);
    }

    // A new row has as many cells as the first; columns come and go in every row.
    void theTableGrowsAndShrinks()
    {
        ShowElement table = elementOf(QStringLiteral("table"));
        table.rows = {{"a", "b", "c"}, {"d"}, {}};
        PanelRig t({table});
        t.find<QPushButton>("addRow")->click();
        QCOMPARE(t.held().rows.last(), (QStringList {"", "", ""}));
        // Tab goes through the new cells in order, then on to the buttons.
        const auto nextStop = [](QWidget *from) {
            QWidget *next = from->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            return next;
        };
        QVERIFY(t.find<QLineEdit>("cell-1-0") && t.find<QLineEdit>("cell-3-2"));
        QCOMPARE(nextStop(t.find<QLineEdit>("cell-1-0")), t.find<QLineEdit>("cell-3-0"));
        QCOMPARE(nextStop(t.find<QLineEdit>("cell-3-2")), t.find<QPushButton>("addRow"));
        t.find<QPushButton>("addColumn")->click();
        QCOMPARE(t.held().rows, (QList<QStringList> {{"a", "b", "c", ""}, {"d", ""}, {""}, {"", "", "", ""}}));
        t.find<QPushButton>("removeColumn")->click();
        t.find<QPushButton>("removeColumn")->click();
        QCOMPARE(t.held().rows, (QList<QStringList> {{"a", "b"}, {}, {}, {"", ""}}));
        t.find<QPushButton>("removeRow")->click();
        QCOMPARE(t.held().rows.size(), 3);
        // The grid follows: a cell per stored cell, labelled by its place.
        QCOMPARE(t.find<QLineEdit>("cell-0-1")->accessibleName(), QStringLiteral("Row 1, column 2"));
        QVERIFY(!t.find<QLineEdit>("cell-0-2"));
        // A cell that the table no longer has changes nothing.
        QVERIFY(!ShowElementPanel::setCell(t.held(), 1, 0, QStringLiteral("x")));
    }

    // Stacking is offered where the element can move; at the element limit nothing is duplicated.
    void stackingAndTheElementLimit()
    {
        PanelRig top({box("a"), box("b"), box("c")}, 2);
        QVERIFY(!top.find<QPushButton>("forward")->isEnabled());
        QVERIFY(top.find<QPushButton>("backward")->isEnabled());
        top.find<QPushButton>("backward")->click();
        QCOMPARE(top.rig.ids(0), (QStringList {"a", "c", "b"}));
        QVERIFY(top.find<QPushButton>("forward")->isEnabled());

        PanelRig bottom({box("a"), box("b")}, 0);
        QVERIFY(!bottom.find<QPushButton>("backward")->isEnabled());
        QVERIFY(bottom.find("fullHint")->isHidden());
        QVERIFY(bottom.find<QPushButton>("duplicate")->isEnabled());

        QList<ShowElement> many;
        for (int i = 0; i < ShowRules::elementsPerSlide; ++i)
            many.append(box(QStringLiteral("e%1").arg(i)));
        PanelRig full(many);
        QVERIFY(!full.find<QPushButton>("duplicate")->isEnabled());
        QVERIFY(!full.find("fullHint")->isHidden());
        QCOMPARE(full.find<QLabel>("fullHint")->text(),
                 QStringLiteral("This slide holds 50 elements, the most it can. Delete one to duplicate this."));
        full.find<QPushButton>("delete")->click();
        QCOMPARE(full.rig->deck().slides.first().elements.size(), 49);
        QVERIFY(!full.rig->selected());
    }

    // The image button says what it does; the indicator shows while an upload goes into this
    // element, not into a new one.
    void anUploadIntoTheImageShows()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("photo.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(TestSupport::pngOf(QSize(4, 4), Qt::red));
        out.close();
        PanelRig t({elementOf(QStringLiteral("image"))});
        t.rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data("{\"id\":\"img9\"}"); };
        t.rig.transport->hold = [](const HTTPRequest &) { return true; };
        auto *spinner = t.find<ProgressSpinner>("uploading");
        QCOMPARE(t.find<QPushButton>("chooseImage")->text(), QStringLiteral("Choose image"));
        QVERIFY(spinner->isHidden());

        QCoro::Task<> into = t.rig->upload(file, QStringLiteral("e1"));
        QVERIFY(!spinner->isHidden());
        QTRY_COMPARE(t.rig.transport->held(), 1);
        t.rig.transport->release();
        TestSupport::awaitTask(into);
        QVERIFY(spinner->isHidden());
        QCOMPARE(t.held().imageId, QStringLiteral("img9"));
        QCOMPARE(t.find<QPushButton>("chooseImage")->text(), QStringLiteral("Replace image"));

        QCoro::Task<> beside = t.rig->upload(file);
        QVERIFY(t.rig->uploading());
        QVERIFY(spinner->isHidden());
        QTRY_COMPARE(t.rig.transport->held(), 1);
        t.rig.transport->release();
        TestSupport::awaitTask(beside);
    }

    // The canvas's request to edit the content focuses the text, or an image's alternative text.
    void editingTheContentFocusesTheEditor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("editor");
        QTest::newRow("text box") << "text" << "text";
        QTest::newRow("image") << "image" << "alt";
        QTest::newRow("shape") << "rect" << "";
    }
    void editingTheContentFocusesTheEditor()
    {
        QFETCH(QString, kind);
        QFETCH(QString, editor);
        PanelRig t({elementOf(kind)});
        t.window.show();
        t.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.window));
        t.number("x")->field()->setFocus();
        t.rig->requestEditContent();
        if (editor.isEmpty())
            QCOMPARE(QApplication::focusWidget(), t.number("x")->field());
        else
            QCOMPARE(QApplication::focusWidget(), t.find<ShowTextArea>(editor)->editor());
    }
};

IVRA_TEST(TestShowElementPanel)
#include "tst_showelementpanel.moc"
