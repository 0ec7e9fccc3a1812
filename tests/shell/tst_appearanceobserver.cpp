/*
 * Checks that an appearance observer applies the stored setting as soon as it is made and again
 * after each change, judged by the application's style and palette.
 */
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "session/AppSettings.h"
#include "shell/AppearanceObserver.h"
#include "support/TestMain.h"
#include "viewkit/AppStyle.h"
#include "viewkit/Theme.h"

class TestAppearanceObserver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appliesTheSettingNowAndOnEveryChange()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        // Stored before the settings and the observer exist, so the dark palette below comes from
        // construction and not from a change.
        store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
        AppSettings settings(&store, LoginItem(QStringLiteral("ivra-connect-test"), QStringLiteral("IVRA Connect"),
                                               QStringLiteral("/usr/bin/ivra-connect")));
        AppearanceObserver observer(&settings);
        QVERIFY(AppStyle::isCurrent(QApplication::style()));
        QVERIFY(Theme::isDark(QApplication::palette()));
        settings.setAppearance(AppSettings::Appearance::light);
        QVERIFY(!Theme::isDark(QApplication::palette()));
        settings.setAppearance(AppSettings::Appearance::system);
        // The desktop may be dark or light, so the expected value is taken from its palette.
        QCOMPARE(Theme::isDark(QApplication::palette()), Theme::isDark(Theme::desktopPalette()));
    }
};

IVRA_TEST(TestAppearanceObserver)
#include "tst_appearanceobserver.moc"
