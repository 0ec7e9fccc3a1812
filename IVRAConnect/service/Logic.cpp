#include "service/Logic.h"

#include <JavaScriptCore/JavaScript.h>
#include <QFile>
#include <cstdio>

namespace {

QString logicText(JSContextRef context, JSValueRef value)
{
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return {};
    QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(JSStringGetCharactersPtr(text)),
                                        qsizetype(JSStringGetLength(text)));
    JSStringRelease(text);
    return result;
}

JSStringRef logicString(const QString &text)
{
    return JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size()));
}

} // namespace

struct Logic::Engine {
    JSGlobalContextRef context = nullptr;
    JSObjectRef logic = nullptr;  // IVRALogic, the `this` of each call
    JSObjectRef call = nullptr;   // IVRALogic.call; null when the script defines none

    // The exception handler: every uncaught exception becomes one line on standard output.
    QString report(JSValueRef exception) const
    {
        QString description = logicText(context, exception);
        std::fprintf(stdout, "logic: %s\n", qUtf8Printable(description));
        std::fflush(stdout);
        return description;
    }

    JSValueRef property(JSObjectRef object, const char *name)
    {
        JSStringRef key = JSStringCreateWithUTF8CString(name);
        JSValueRef exception = nullptr;
        JSValueRef value = JSObjectGetProperty(context, object, key, &exception);
        JSStringRelease(key);
        if (exception) {
            report(exception);
            return nullptr;
        }
        return value;
    }
};

Logic &Logic::shared()
{
    static Logic host;
    return host;
}

Logic::Logic(const std::optional<QString> &script) : m_engine(new Engine)
{
    m_engine->context = JSGlobalContextCreate(nullptr);
    JSStringRef name = JSStringCreateWithUTF8CString("ivra-logic");
    JSGlobalContextSetName(m_engine->context, name);
    JSStringRelease(name);

    QString source;
    if (script) {
        source = *script;
    } else {
        QFile file(QStringLiteral(":/ivra-logic.js"));
        if (file.open(QIODevice::ReadOnly))
            source = QString::fromUtf8(file.readAll());
    }

    JSStringRef text = logicString(source);
    JSValueRef exception = nullptr;
    JSEvaluateScript(m_engine->context, text, nullptr, nullptr, 1, &exception);
    JSStringRelease(text);
    if (exception)
        m_engine->report(exception);

    JSObjectRef global = JSContextGetGlobalObject(m_engine->context);
    JSValueRef logic = m_engine->property(global, "IVRALogic");
    if (!logic || !JSValueIsObject(m_engine->context, logic))
        return;
    JSObjectRef logicObject = JSValueToObject(m_engine->context, logic, nullptr);
    JSValueRef call = m_engine->property(logicObject, "call");
    if (!call || !JSValueIsObject(m_engine->context, call))
        return;
    JSObjectRef callObject = JSValueToObject(m_engine->context, call, nullptr);
    if (!JSObjectIsFunction(m_engine->context, callObject))
        return;
    // Held across calls; protected from the collector for the host's life.
    m_engine->logic = logicObject;
    m_engine->call = callObject;
    JSValueProtect(m_engine->context, m_engine->logic);
    JSValueProtect(m_engine->context, m_engine->call);
}

Logic::~Logic()
{
    if (m_engine->call) {
        JSValueUnprotect(m_engine->context, m_engine->call);
        JSValueUnprotect(m_engine->context, m_engine->logic);
    }
    JSGlobalContextRelease(m_engine->context);
    delete m_engine;
}

QByteArray Logic::raw(const QString &operation, const QList<JSONValue> &arguments)
{
    if (!m_engine->call)
        throw Failure::missing();
    const QByteArray argsJSON = JSONValue(arguments).serialized();

    JSContextRef context = m_engine->context;
    JSStringRef name = logicString(operation);
    JSStringRef args = JSStringCreateWithUTF8CString(argsJSON.constData());
    const JSValueRef parameters[] = {JSValueMakeString(context, name), JSValueMakeString(context, args)};
    JSStringRelease(name);
    JSStringRelease(args);

    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context, m_engine->call, m_engine->logic, 2, parameters, &exception);
    if (exception) {
        const QString description = m_engine->report(exception);
        throw Failure::failed(description.isEmpty() ? QStringLiteral("error") : description);
    }
    if (!result || !JSValueIsString(context, result))
        throw Failure::failed(QStringLiteral("no result"));
    return logicText(context, result).toUtf8();
}
