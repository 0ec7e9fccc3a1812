#include "service/Logic.h"

#include <JavaScriptCore/JavaScript.h>
#include <QFile>
#include <QLoggingCategory>
#include <cstdio>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcLogic, "app")

namespace {

// JavaScriptCore is opened on first use rather than linked: it costs start-up time and memory that
// nothing needs until a document runs logic. Only the types come from its headers.
#define IVRA_JSC_FUNCTIONS(X)                                                                      \
    X(JSContextGetGlobalObject)                                                                    \
    X(JSEvaluateScript)                                                                            \
    X(JSGlobalContextCreate)                                                                       \
    X(JSGlobalContextRelease)                                                                      \
    X(JSGlobalContextSetName)                                                                      \
    X(JSObjectCallAsFunction)                                                                      \
    X(JSObjectGetProperty)                                                                         \
    X(JSObjectIsFunction)                                                                          \
    X(JSStringCreateWithCharacters)                                                                \
    X(JSStringCreateWithUTF8CString)                                                               \
    X(JSStringGetCharactersPtr)                                                                    \
    X(JSStringGetLength)                                                                           \
    X(JSStringRelease)                                                                             \
    X(JSValueIsObject)                                                                             \
    X(JSValueIsString)                                                                             \
    X(JSValueMakeString)                                                                           \
    X(JSValueProtect)                                                                              \
    X(JSValueToObject)                                                                             \
    X(JSValueToStringCopy)                                                                         \
    X(JSValueUnprotect)

struct JavaScriptCore {
#define IVRA_JSC_POINTER(name) decltype(&::name) name = nullptr;
    IVRA_JSC_FUNCTIONS(IVRA_JSC_POINTER)
#undef IVRA_JSC_POINTER
};

// The library's functions, loaded once and kept for the process's life; null when it cannot load.
const JavaScriptCore *javaScriptCore()
{
    static const JavaScriptCore *const loaded = []() -> const JavaScriptCore * {
        void *library = ::dlopen(IVRA_JSC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(lcLogic, "logic: cannot load %s: %s", IVRA_JSC_LIBRARY, ::dlerror());
            return nullptr;
        }
        static JavaScriptCore table;
        bool complete = true;
#define IVRA_JSC_RESOLVE(name)                                                                     \
    table.name = reinterpret_cast<decltype(table.name)>(::dlsym(library, #name));                  \
    if (!table.name) {                                                                             \
        qCWarning(lcLogic, "logic: %s lacks %s", IVRA_JSC_LIBRARY, #name);                         \
        complete = false;                                                                          \
    }
        IVRA_JSC_FUNCTIONS(IVRA_JSC_RESOLVE)
#undef IVRA_JSC_RESOLVE
        return complete ? &table : nullptr;
    }();
    return loaded;
}

#undef IVRA_JSC_FUNCTIONS

QString logicText(const JavaScriptCore &js, JSContextRef context, JSValueRef value)
{
    JSStringRef text = js.JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return {};
    QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(js.JSStringGetCharactersPtr(text)),
                                        qsizetype(js.JSStringGetLength(text)));
    js.JSStringRelease(text);
    return result;
}

JSStringRef logicString(const JavaScriptCore &js, const QString &text)
{
    return js.JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size()));
}

} // namespace

struct Logic::Engine {
    const JavaScriptCore *js = javaScriptCore();  // null: the library did not load
    JSGlobalContextRef context = nullptr;
    JSObjectRef logic = nullptr;  // IVRALogic, the `this` of each call
    JSObjectRef call = nullptr;   // IVRALogic.call; null when the script defines none

    // The exception handler: every uncaught exception becomes one line on standard output.
    QString report(JSValueRef exception) const
    {
        QString description = logicText(*js, context, exception);
        std::fprintf(stdout, "logic: %s\n", qUtf8Printable(description));
        std::fflush(stdout);
        return description;
    }

    JSValueRef property(JSObjectRef object, const char *name)
    {
        JSStringRef key = js->JSStringCreateWithUTF8CString(name);
        JSValueRef exception = nullptr;
        JSValueRef value = js->JSObjectGetProperty(context, object, key, &exception);
        js->JSStringRelease(key);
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
    if (script) {
        m_script = *script;
    } else {
        QFile file(QStringLiteral(":/ivra-logic.js"));
        if (file.open(QIODevice::ReadOnly))
            m_script = QString::fromUtf8(file.readAll());
    }
    if (!m_engine->js)
        return;
    const JavaScriptCore &js = *m_engine->js;
    // A context in a group of its own: its scripts may run while other hosts' scripts run.
    m_engine->context = js.JSGlobalContextCreate(nullptr);
    JSStringRef name = js.JSStringCreateWithUTF8CString("ivra-logic");
    js.JSGlobalContextSetName(m_engine->context, name);
    js.JSStringRelease(name);

    JSStringRef text = logicString(js, m_script);
    JSValueRef exception = nullptr;
    js.JSEvaluateScript(m_engine->context, text, nullptr, nullptr, 1, &exception);
    js.JSStringRelease(text);
    if (exception)
        m_engine->report(exception);

    JSObjectRef global = js.JSContextGetGlobalObject(m_engine->context);
    JSValueRef logic = m_engine->property(global, "IVRALogic");
    if (!logic || !js.JSValueIsObject(m_engine->context, logic))
        return;
    JSObjectRef logicObject = js.JSValueToObject(m_engine->context, logic, nullptr);
    JSValueRef call = m_engine->property(logicObject, "call");
    if (!call || !js.JSValueIsObject(m_engine->context, call))
        return;
    JSObjectRef callObject = js.JSValueToObject(m_engine->context, call, nullptr);
    if (!js.JSObjectIsFunction(m_engine->context, callObject))
        return;
    // Held across calls; protected from the collector for the host's life.
    m_engine->logic = logicObject;
    m_engine->call = callObject;
    js.JSValueProtect(m_engine->context, m_engine->logic);
    js.JSValueProtect(m_engine->context, m_engine->call);
}

Logic::~Logic()
{
    if (m_engine->context) {
        const JavaScriptCore &js = *m_engine->js;
        if (m_engine->call) {
            js.JSValueUnprotect(m_engine->context, m_engine->call);
            js.JSValueUnprotect(m_engine->context, m_engine->logic);
        }
        js.JSGlobalContextRelease(m_engine->context);
    }
    delete m_engine;
}

QByteArray Logic::raw(const QString &operation, const QList<JSONValue> &arguments)
{
    if (!m_engine->js)
        throw Failure::failed(QStringLiteral("JavaScriptCore is not available"));
    if (!m_engine->call)
        throw Failure::missing();
    const QByteArray argsJSON = JSONValue(arguments).serialized();

    const JavaScriptCore &js = *m_engine->js;
    JSContextRef context = m_engine->context;
    JSStringRef name = logicString(js, operation);
    JSStringRef args = js.JSStringCreateWithUTF8CString(argsJSON.constData());
    const JSValueRef parameters[] = {js.JSValueMakeString(context, name), js.JSValueMakeString(context, args)};
    js.JSStringRelease(name);
    js.JSStringRelease(args);

    JSValueRef exception = nullptr;
    JSValueRef result =
        js.JSObjectCallAsFunction(context, m_engine->call, m_engine->logic, 2, parameters, &exception);
    if (exception) {
        const QString description = m_engine->report(exception);
        throw Failure::failed(description.isEmpty() ? QStringLiteral("error") : description);
    }
    if (!result || !js.JSValueIsString(context, result))
        throw Failure::failed(QStringLiteral("no result"));
    return logicText(js, context, result).toUtf8();
}
