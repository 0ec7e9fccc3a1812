/*
 * Loads the bundle's script text, evaluates it in a fresh JavaScript context, looks up
 * IVRALogic.call there and checks that a "ping" with JSON arguments comes back as the same JSON
 * text; both helpers convert between C or Qt strings and the engine's own.
 */
#include <JavaScriptCore/JavaScript.h>
#include <QFile>
#include <QTest>

#include "support/TestMain.h"

namespace {

QString toQString(JSContextRef context, JSValueRef value)
{
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    const size_t size = JSStringGetMaximumUTF8CStringSize(text);
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    const size_t written = JSStringGetUTF8CString(text, buffer.data(), size);
    JSStringRelease(text);
    // The written size counts the closing null byte, so it is taken off again: "ab" is written as
    // 3 bytes and read back as 2.
    return QString::fromUtf8(buffer.constData(), qsizetype(written) - 1);
}

JSStringRef jsString(const char *text)
{
    return JSStringCreateWithUTF8CString(text);
}

} // namespace

// The built bundle runs in a real JavaScriptCore context, the engine the client hosts it in.
class TestLogicBundle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pingAnswersItsArguments()
    {
        QFile file(QStringLiteral(IVRA_LOGIC_BUNDLE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray script = file.readAll();

        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        JSValueRef exception = nullptr;
        JSStringRef source = JSStringCreateWithUTF8CString(script.constData());
        JSEvaluateScript(context, source, nullptr, nullptr, 1, &exception);
        JSStringRelease(source);
        QVERIFY2(!exception, qPrintable(toQString(context, exception)));

        JSObjectRef global = JSContextGetGlobalObject(context);
        JSStringRef logicName = jsString("IVRALogic");
        JSStringRef callName = jsString("call");
        // A missing global reads as undefined, which cannot become an object, so the conversion
        // gives null and the check below stops the test before the null is used.
        JSObjectRef logic = JSValueToObject(context, JSObjectGetProperty(context, global, logicName, nullptr), nullptr);
        QVERIFY(logic);
        JSObjectRef call = JSValueToObject(context, JSObjectGetProperty(context, logic, callName, nullptr), nullptr);
        QVERIFY(call && JSObjectIsFunction(context, call));

        JSStringRef op = jsString("ping");
        // The answer is compared as text, not as parsed JSON, so this has no spaces: other spacing
        // or key order in the reply would fail the test.
        JSStringRef argsJSON = jsString("[1,\"a\",{\"b\":[true,null]}]");
        JSValueRef args[] = {JSValueMakeString(context, op), JSValueMakeString(context, argsJSON)};
        JSValueRef result = JSObjectCallAsFunction(context, call, logic, 2, args, &exception);
        QVERIFY2(!exception, qPrintable(toQString(context, exception)));
        QVERIFY(JSValueIsString(context, result));
        QCOMPARE(toQString(context, result), QStringLiteral("[1,\"a\",{\"b\":[true,null]}]"));

        for (JSStringRef s : {logicName, callName, op, argsJSON})
            JSStringRelease(s);
        JSGlobalContextRelease(context);
    }
};

IVRA_TEST(TestLogicBundle)
#include "tst_logicbundle.moc"
