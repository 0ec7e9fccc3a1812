#include <QPointer>
#include <QComboBox>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "service/APIError.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using Shares = QList<AccessSharePicker::Share>;

namespace {

SuitePerson person(const QString &id, const QString &name)
{
    return {id, name};
}

QList<SuitePerson> colleagues(int count)
{
    QList<SuitePerson> list;
    for (int i = 1; i <= count; ++i)
        list.append(person(QStringLiteral("u%1").arg(i), QStringLiteral("Person %1").arg(i)));
    return list;
}

// The owner's side: the colleague source and the save action, each of which can wait for the
// test or fail.
class PickerOwner : public QObject {
    Q_OBJECT

public:
    QList<SuitePerson> people = colleagues(3);
    bool holdLoad = false;
    bool holdSave = false;
    std::exception_ptr loadFailure;
    std::exception_ptr saveFailure;
    int loads = 0;
    QList<Shares> saves;

    QCoro::Task<QList<SuitePerson>> loadPeople()
    {
        ++loads;
        // A load that a test leaves behind may end after its owner.
        const QPointer<PickerOwner> self(this);
        if (holdLoad)
            co_await qCoro(this, &PickerOwner::released);
        else
            co_await QCoro::sleepFor(0ms);
        if (!self)
            co_return {};
        if (loadFailure)
            std::rethrow_exception(loadFailure);
        co_return people;
    }

    QCoro::Task<> save(Shares shares)
    {
        saves.append(shares);
        const QPointer<PickerOwner> self(this);
        if (holdSave)
            co_await qCoro(this, &PickerOwner::released);
        else
            co_await QCoro::sleepFor(0ms);
        if (!self)
            co_return;
        if (saveFailure)
            std::rethrow_exception(saveFailure);
    }

    // A window placed by hand (the offscreen platform warns about a layout's size hints on a
    // top-level widget); a picker made in it comes on screen with show().
    QWidget host;

    std::unique_ptr<AccessSharePicker> make(QList<NoteShare> shares = {})
    {
        host.resize(440, 520);
        host.show();
        auto picker = std::make_unique<AccessSharePicker>(
            QStringLiteral("People you share with see it."), std::move(shares), [this] { return loadPeople(); },
            [this](Shares chosen) { return save(std::move(chosen)); }, &host);
        picker->setGeometry(10, 10, 420, 500);
        return picker;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

QComboBox *pickerFor(AccessSharePicker &view, const QString &userId)
{
    for (QComboBox *combo : view.findChildren<QComboBox *>())
        if (combo->property("userId").toString() == userId)
            return combo;
    return nullptr;
}

// The people of the rows on show, in order.
QStringList shownRows(AccessSharePicker &view)
{
    QStringList ids;
    for (QComboBox *combo : view.findChildren<QComboBox *>())
        if (!combo->isHidden())
            ids.append(combo->property("userId").toString());
    return ids;
}

bool shown(AccessSharePicker &view, const char *name)
{
    QWidget *widget = view.findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isVisibleTo(&view);
}

QPushButton *saveButton(AccessSharePicker &view)
{
    return view.findChild<QPushButton *>(QStringLiteral("saveSharing"));
}

// Shows the picker and waits until its colleagues are in.
void showLoaded(AccessSharePicker &view)
{
    view.show();
    QTRY_VERIFY(view.list().has_value());
}

} // namespace

class TestAccessSharePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suitePersonRecord()
    {
        const SuitePerson ada = JSON::decode<SuitePerson>(R"({"id":"u1","name":"Ada","role":"ignored"})");
        QCOMPARE(ada, person(QStringLiteral("u1"), QStringLiteral("Ada")));
        QCOMPARE(JSON::encode(ada), QByteArray(R"({"id":"u1","name":"Ada"})"));
        QVERIFY(!TestSupport::decodeFailure<SuitePerson>(R"({"id":"u1"})").isEmpty());
        QVERIFY(!TestSupport::decodeFailure<SuitePerson>(R"({"id":7,"name":"Ada"})").isEmpty());
        QVERIFY(ada != person(QStringLiteral("u1"), QStringLiteral("Grace")));
        QCOMPARE(qHash(ada, 0), qHash(person(QStringLiteral("u1"), QStringLiteral("Ada")), 0));
    }

    void peopleShownAreTheListThenMissingShares()
    {
        const QList<NoteShare> shares {{QStringLiteral("u9"), QStringLiteral("Gone"), QStringLiteral("view")},
                                       {QStringLiteral("u1"), QStringLiteral("Other name"), QStringLiteral("edit")},
                                       {QStringLiteral("u9"), QStringLiteral("Gone again"), QStringLiteral("edit")},
                                       {QStringLiteral("u7"), QStringLiteral("Left"), QStringLiteral("edit")}};
        QCOMPARE(AccessSharePicker::shownPeople(colleagues(2), shares),
                 (QList<SuitePerson> {person("u1", "Person 1"), person("u2", "Person 2"), person("u9", "Gone"),
                                      person("u7", "Left")}));
        const QMap<QString, QString> chosen = AccessSharePicker::initialChoices(shares);
        QCOMPARE(chosen.value("u9"), QStringLiteral("view"));  // the first share counts
        QCOMPARE(chosen.size(), 3);
    }

    void filterMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty matches all") << "Ada Lovelace" << "" << "C" << true;
        QTest::newRow("part of the name") << "Ada Lovelace" << "love" << "C" << true;
        QTest::newRow("case ignored") << "Ada Lovelace" << "LOVE" << "C" << true;
        QTest::newRow("blanks trimmed") << "Ada Lovelace" << " \tlove  " << "C" << true;
        QTest::newRow("inner blank kept") << "Ada Lovelace" << "a l" << "C" << true;
        QTest::newRow("spaces only") << "Ada Lovelace" << "   " << "C" << false;
        QTest::newRow("tab only") << "Ada Lovelace" << "\t" << "C" << false;
        QTest::newRow("newline is not trimmed") << "Ada Lovelace" << "\nlove" << "C" << false;
        QTest::newRow("other name") << "Ada Lovelace" << "grace" << "C" << false;
        QTest::newRow("dotless i, Turkish") << "IŞIK" << "ışık" << "tr_TR" << true;
        QTest::newRow("dotless i, no Turkish") << "IŞIK" << "ışık" << "C" << false;
    }

    void filterMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, locale);
        QFETCH(bool, matches);
        QCOMPARE(AccessSharePicker::matches(name, filter, QLocale(locale)), matches);
    }

    void savedSharesLeaveOutNoneAndSortById()
    {
        const QMap<QString, QString> chosen {{"u3", "edit"}, {"u1", "view"}, {"u2", "none"}, {"U9", "view"}};
        QCOMPARE(AccessSharePicker::savedShares(chosen),
                 (Shares {{"U9", "view"}, {"u1", "view"}, {"u3", "edit"}}));
    }

    void loadingThenRows()
    {
        PickerOwner owner;
        owner.holdLoad = true;
        const auto picker = owner.make({{"u2", "Person 2", "edit"}, {"u9", "Gone", "view"}});
        picker->show();
        QTRY_COMPARE(owner.loads, 1);
        QVERIFY(shown(*picker, "loading"));
        QCOMPARE(picker->findChild<ProgressSpinner *>()->accessibleName(), QStringLiteral("Loading colleagues"));
        QVERIFY(!saveButton(*picker)->isEnabled());
        QVERIFY(shownRows(*picker).isEmpty());

        owner.release();
        QTRY_VERIFY(picker->list().has_value());
        QVERIFY(!shown(*picker, "loading"));
        QCOMPARE(shownRows(*picker), (QStringList {"u1", "u2", "u3", "u9"}));
        QCOMPARE(pickerFor(*picker, "u1")->currentText(), QStringLiteral("No access"));
        QCOMPARE(pickerFor(*picker, "u2")->currentText(), QStringLiteral("Can edit"));
        QCOMPARE(pickerFor(*picker, "u9")->currentText(), QStringLiteral("Can view"));
        QCOMPARE(pickerFor(*picker, "u9")->accessibleName(), QStringLiteral("Gone"));
        QVERIFY(saveButton(*picker)->isEnabled());
    }

    void searchFieldFromNineColleagues_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("field");
        QTest::newRow("8") << 8 << false;
        QTest::newRow("9") << 9 << true;
    }

    void searchFieldFromNineColleagues()
    {
        QFETCH(int, count);
        QFETCH(bool, field);
        PickerOwner owner;
        owner.people = colleagues(count);
        // A share of someone not in the list adds a row but does not count.
        const auto picker = owner.make({{"u99", "Gone", "view"}});
        showLoaded(*picker);
        QCOMPARE(shown(*picker, "filter"), field);
        QCOMPARE(shownRows(*picker).size(), count + 1);
        if (field)
            QCOMPARE(picker->findChild<QLineEdit *>("filter")->placeholderText(), QStringLiteral("Find a colleague"));
    }

    void filteringRows()
    {
        PickerOwner owner;
        owner.people = colleagues(12);
        owner.people[4].name = QStringLiteral("Ada Lovelace");
        const auto picker = owner.make();
        showLoaded(*picker);
        auto *field = picker->findChild<QLineEdit *>("filter");
        QTest::keyClicks(field, QStringLiteral("  LOVE  "));
        QCOMPARE(picker->filter(), QStringLiteral("  LOVE  "));
        QCOMPARE(shownRows(*picker), QStringList {"u5"});
        QVERIFY(!shown(*picker, "nobodyMatches"));

        field->clear();
        QTest::keyClicks(field, QStringLiteral("   "));
        QVERIFY(shownRows(*picker).isEmpty());
        QVERIFY(shown(*picker, "nobodyMatches"));

        field->clear();
        QTest::keyClick(field, Qt::Key_X);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(shownRows(*picker).size(), 12);
        QVERIFY(!shown(*picker, "nobodyMatches"));
    }

    void nobodyToShareWith()
    {
        PickerOwner owner;
        owner.people = {};
        const auto picker = owner.make();
        showLoaded(*picker);
        QVERIFY(shown(*picker, "noColleagues"));
        QCOMPARE(picker->findChild<QLabel *>("noColleagues")->text(),
                 QStringLiteral("Nobody else in this organization can be shared with yet."));
        QVERIFY(!shown(*picker, "nobodyMatches"));
        QVERIFY(!shown(*picker, "filter"));
        QVERIFY(shownRows(*picker).isEmpty());
    }

    void aFailedLoadShowsItsProblemAndLoadsAgainNextTime()
    {
        PickerOwner owner;
        owner.loadFailure = std::make_exception_ptr(APIError(500, "X", "Colleagues are unavailable."));
        const auto picker = owner.make();
        picker->show();
        QTRY_VERIFY(picker->problem().has_value());
        QCOMPARE(*picker->problem(), QStringLiteral("Colleagues are unavailable."));
        QVERIFY(!picker->list());
        QVERIFY(!shown(*picker, "loading"));
        QVERIFY(picker->findChild<ErrorText *>()->isVisibleTo(picker.get()));
        QVERIFY(!saveButton(*picker)->isEnabled());

        owner.loadFailure = nullptr;
        picker->hide();
        picker->show();
        QTRY_VERIFY(picker->list().has_value());
        QCOMPARE(owner.loads, 2);
        QCOMPARE(picker->problem(), std::nullopt);  // the old failure no longer holds
        QVERIFY(!picker->findChild<ErrorText *>()->isVisibleTo(picker.get()));
    }

    void aLoadEndsWhenTheViewGoesAway()
    {
        PickerOwner owner;
        owner.holdLoad = true;
        const auto picker = owner.make();
        picker->show();
        QTRY_COMPARE(owner.loads, 1);
        picker->hide();
        owner.release();
        QTest::qWait(10);
        QVERIFY(!picker->list());

        QPointer<AccessSharePicker> gone = owner.make().release();
        gone->show();
        QTRY_COMPARE(owner.loads, 2);
        delete gone;
        owner.release();  // the result finds no view and touches nothing
        QTest::qWait(10);
    }

    void savingSendsChosenSharesAndSaysSo()
    {
        PickerOwner owner;
        owner.holdSave = true;
        const auto picker = owner.make({{"u3", "Person 3", "edit"}, {"u9", "Gone", "view"}, {"u3", "Again", "view"}});
        showLoaded(*picker);
        QComboBox *first = pickerFor(*picker, "u1");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);  // No access -> Can view
        QCOMPARE(picker->chosen().value("u1"), QStringLiteral("view"));
        QComboBox *gone = pickerFor(*picker, "u9");
        QTest::keyClick(gone, Qt::Key_Up);  // Can view -> No access, kept as a choice
        QCOMPARE(picker->chosen().value("u9"), QStringLiteral("none"));

        saveButton(*picker)->click();
        QTRY_COMPARE(owner.saves.size(), 1);
        QCOMPARE(owner.saves.at(0), (Shares {{"u1", "view"}, {"u3", "edit"}}));
        QVERIFY(picker->busy());
        QVERIFY(!saveButton(*picker)->isEnabled());
        saveButton(*picker)->click();  // no second save while one runs
        QCOMPARE(owner.saves.size(), 1);

        owner.release();
        QTRY_VERIFY(!picker->busy());
        QCOMPARE(picker->done(), std::optional<QString>(QStringLiteral("Sharing saved.")));
        QCOMPARE(picker->problem(), std::nullopt);
        QVERIFY(shown(*picker, "done"));
        QCOMPARE(picker->findChild<QLabel *>("doneSymbol")->property("symbol").toString(), QStringLiteral("checkmark.circle"));
        QVERIFY(saveButton(*picker)->isEnabled());
    }

    void aFailedSaveKeepsTheChoices_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("problem");
        QTest::newRow("service error") << true << "You can't share this.";
        QTest::newRow("other error") << false << "disk on fire";
    }

    void aFailedSaveKeepsTheChoices()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, problem);
        PickerOwner owner;
        const auto picker = owner.make();
        showLoaded(*picker);
        saveButton(*picker)->click();
        QTRY_VERIFY(picker->done().has_value());  // a first save that works

        owner.saveFailure = apiError ? std::make_exception_ptr(APIError(403, "FORBIDDEN", problem))
                                     : std::make_exception_ptr(std::runtime_error(problem.toStdString()));
        QTest::keyClick(pickerFor(*picker, "u2"), Qt::Key_Down);
        saveButton(*picker)->click();
        QVERIFY(!picker->done());  // cleared as the save starts
        QTRY_VERIFY(!picker->busy());
        QCOMPARE(picker->problem(), std::optional<QString>(problem));
        QCOMPARE(picker->findChild<ErrorText *>()->text(), problem);
        QCOMPARE(picker->done(), std::nullopt);
        QCOMPARE(picker->access("u2"), QStringLiteral("view"));
        QVERIFY(saveButton(*picker)->isEnabled());
    }

    void comingBackDropsUnsavedChoices()
    {
        PickerOwner owner;
        const auto picker = owner.make({{"u1", "Person 1", "edit"}});
        showLoaded(*picker);
        QTest::keyClick(pickerFor(*picker, "u1"), Qt::Key_Up);
        QCOMPARE(picker->access("u1"), QStringLiteral("view"));
        picker->hide();
        picker->show();
        QCOMPARE(picker->access("u1"), QStringLiteral("edit"));
        QCOMPARE(pickerFor(*picker, "u1")->currentText(), QStringLiteral("Can edit"));
        QTRY_COMPARE(owner.loads, 2);
    }

    void aSaveOutlivingTheViewTouchesNothing()
    {
        PickerOwner owner;
        owner.holdSave = true;
        auto picker = owner.make();
        showLoaded(*picker);
        saveButton(*picker)->click();
        QTRY_COMPARE(owner.saves.size(), 1);
        picker.reset();
        owner.release();
        QTest::qWait(10);
    }
};

IVRA_TEST(TestAccessSharePicker)
#include "tst_accesssharepicker.moc"
