/*
 * Runs a script in a JavaScriptCore context and hands operations to the `call` and `binary`
 * functions of its IVRALogic object. The constructor obtains the library's function table,
 * evaluates the script and protects the objects it finds. Each operation then checks for the
 * library first and for its function second, and throws Failure when either is absent. Text
 * operations send a name and JSON arguments and return UTF-8; binary ones lend their input bytes
 * to the script and copy the reply out as parts. The Engine holds what the calls share, and the
 * destructor takes it apart.
 */
#include "service/Logic.h"

#include <JavaScriptCore/JavaScript.h>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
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
    X(JSObjectGetPropertyAtIndex)                                                                  \
    X(JSObjectGetArrayBufferBytesPtr)                                                              \
    X(JSObjectGetTypedArrayBuffer)                                                                 \
    X(JSObjectGetTypedArrayByteLength)                                                             \
    X(JSObjectGetTypedArrayByteOffset)                                                             \
    X(JSObjectIsFunction)                                                                          \
    X(JSObjectMakeTypedArrayWithBytesNoCopy)                                                       \
    X(JSStringCreateWithCharacters)                                                                \
    X(JSStringCreateWithUTF8CString)                                                               \
    X(JSStringGetCharactersPtr)                                                                    \
    X(JSStringGetLength)                                                                           \
    X(JSStringRelease)                                                                             \
    X(JSValueGetTypedArrayType)                                                                    \
    X(JSValueIsArray)                                                                              \
    X(JSValueIsObject)                                                                             \
    X(JSValueIsString)                                                                             \
    X(JSValueMakeString)                                                                           \
    X(JSValueProtect)                                                                              \
    X(JSValueToNumber)                                                                             \
    X(JSValueToObject)                                                                             \
    X(JSValueToStringCopy)                                                                         \
    X(JSValueUnprotect)

// One pointer per listed name. decltype only reads the declaration in the header, so naming a
// function here creates no link-time need for the library. A new engine function must be added to
// the list before it can be called through this table.
struct JavaScriptCore {
#define IVRA_JSC_POINTER(name) decltype(&::name) name = nullptr;
    IVRA_JSC_FUNCTIONS(IVRA_JSC_POINTER)
#undef IVRA_JSC_POINTER
};

// The library's functions, loaded once and kept for the process's life; null when it cannot load.
const JavaScriptCore *javaScriptCore()
{
    // The static initializer runs once, so a failed load is remembered too: later calls get null
    // without another attempt or another warning.
    static const JavaScriptCore *const loaded = []() -> const JavaScriptCore * {
        // RTLD_NOW binds the library's own symbols at once, so an unusable library fails here;
        // RTLD_LOCAL keeps its symbols from satisfying other libraries' lookups.
        void *library = ::dlopen(IVRA_JSC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(lcLogic, "logic: cannot load %s: %s", IVRA_JSC_LIBRARY, ::dlerror());
            return nullptr;
        }
        static JavaScriptCore table;
        // Cleared by a missing symbol without stopping the loop, so one run logs every name the
        // library lacks. An incomplete table is never handed out, which lets callers use the
        // pointers without checking each one.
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

// Converts as JavaScript's String() would, so an object's own toString may run here. A conversion
// that throws gives a null QString, and its exception is dropped.
QString logicText(const JavaScriptCore &js, JSContextRef context, JSValueRef value)
{
    JSStringRef text = js.JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return {};
    // The length counts UTF-16 units, the same measure QString uses, so a character outside the
    // basic plane counts as two and an embedded zero does not cut the text short.
    QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(js.JSStringGetCharactersPtr(text)),
                                        qsizetype(js.JSStringGetLength(text)));
    js.JSStringRelease(text);
    return result;
}

// Copies the characters, so `text` need not outlive the call. The caller owns the returned string
// and must release it.
JSStringRef logicString(const JavaScriptCore &js, const QString &text)
{
    return js.JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size()));
}

} // namespace

// Without the library, every pointer stays null. With it, the context is set first, and the three
// objects belong to that context and must be unprotected before it is released.
struct Logic::Engine {
    const JavaScriptCore *js = javaScriptCore();  // null: the library did not load
    JSGlobalContextRef context = nullptr;
    JSObjectRef logic = nullptr;   // IVRALogic, the `this` of each call
    JSObjectRef call = nullptr;    // IVRALogic.call; null when the script defines none
    JSObjectRef binary = nullptr;  // IVRALogic.binary; null when the script defines none

    // The exception handler: every uncaught exception becomes one line on standard output.
    QString report(JSValueRef exception) const
    {
        QString description = logicText(*js, context, exception);
        std::fprintf(stdout, "logic: %s\n", qUtf8Printable(description));
        std::fflush(stdout);
        return description;
    }

    // Null means the read threw, and the exception has been reported. A property that does not
    // exist comes back as the JavaScript value undefined, which is not null, so callers check the
    // kind of the value as well.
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

    // A function of IVRALogic, protected; null when it has none of that name.
    JSObjectRef function(const char *name)
    {
        JSValueRef value = property(logic, name);
        if (!value || !js->JSValueIsObject(context, value))
            return nullptr;
        JSObjectRef object = js->JSValueToObject(context, value, nullptr);
        if (!object || !js->JSObjectIsFunction(context, object))
            return nullptr;
        // The Engine lives on the C++ heap, which the collector does not scan, so the stored
        // pointer alone would not keep the function alive. The destructor undoes this protection.
        js->JSValueProtect(context, object);
        return object;
    }

    // Calls one of IVRALogic's functions; an exception is reported and thrown as a failure.
    JSValueRef invoke(JSObjectRef function, size_t count, const JSValueRef parameters[])
    {
        JSValueRef exception = nullptr;
        // `logic` is passed as `this`, so the script's functions can reach their sibling members
        // through it.
        JSValueRef result = js->JSObjectCallAsFunction(context, function, logic, count, parameters, &exception);
        if (exception) {
            const QString description = report(exception);
            // `throw new Error("x")` arrives as "Error: x"; `throw ""` has an empty description
            // and becomes "error".
            throw Logic::Failure::failed(description.isEmpty() ? QStringLiteral("error") : description);
        }
        return result;
    }

    QList<Logic::Part> parts(JSValueRef reply);
};

Logic &Logic::shared()
{
    // Built by the first call, so the library load and the script's evaluation are paid for then.
    static Logic host;
    return host;
}

Logic::Logic(const std::optional<QString> &script) : m_engine(new Engine)
{
    // A given script, even an empty one, replaces the built-in resource. If the resource cannot be
    // opened, the script text stays empty.
    if (script) {
        m_script = *script;
    } else {
        QFile file(QStringLiteral(":/ivra-logic.js"));
        if (file.open(QIODevice::ReadOnly))
            m_script = QString::fromUtf8(file.readAll());
    }
    // Construction still succeeds without the library; the calls report its absence later.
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
    // No `this` object and no source URL are given, and lines in the script count from 1.
    js.JSEvaluateScript(m_engine->context, text, nullptr, nullptr, 1, &exception);
    js.JSStringRelease(text);
    // A script that throws is not fatal here: whatever it had defined on the global object before
    // the throw is still looked up below.
    if (exception)
        m_engine->report(exception);

    JSObjectRef global = js.JSContextGetGlobalObject(m_engine->context);
    // Only a property of the global object is found, such as one made by `var` or
    // `globalThis.IVRALogic = ...`; a top-level `const` or `class` does not create one.
    JSValueRef logic = m_engine->property(global, "IVRALogic");
    if (!logic || !js.JSValueIsObject(m_engine->context, logic))
        return;
    // Held across calls; protected from the collector for the host's life.
    m_engine->logic = js.JSValueToObject(m_engine->context, logic, nullptr);
    js.JSValueProtect(m_engine->context, m_engine->logic);
    // Both lookups read from `logic`, so it has to be set before them.
    m_engine->call = m_engine->function("call");
    m_engine->binary = m_engine->function("binary");
}

Logic::~Logic()
{
    // The context exists only if the library loaded, so this test also guards the use of `js`
    // below.
    if (m_engine->context) {
        const JavaScriptCore &js = *m_engine->js;
        // Protection is counted against the context, so it is given back while the context still
        // exists. The entries may be null when the script defined no such object.
        for (JSObjectRef held : {m_engine->call, m_engine->binary, m_engine->logic})
            if (held)
                js.JSValueUnprotect(m_engine->context, held);
        js.JSGlobalContextRelease(m_engine->context);
    }
    delete m_engine;
}

QByteArray Logic::raw(const QString &operation, const QList<JSONValue> &arguments)
{
    // Checked here as well as in rawText so that a missing engine or function is reported before
    // the arguments are encoded, which can itself throw EncodeError.
    if (!m_engine->js)
        throw Failure::failed(QStringLiteral("JavaScriptCore is not available"));
    if (!m_engine->call)
        throw Failure::missing();
    // The arguments travel as a single JSON array: 3 and "a" become the text [3,"a"].
    return rawText(operation, JSONValue(arguments).serialized());
}

QByteArray Logic::rawText(const QString &operation, const QByteArray &argsJSON)
{
    if (!m_engine->js)
        throw Failure::failed(QStringLiteral("JavaScriptCore is not available"));
    if (!m_engine->call)
        throw Failure::missing();
    const JavaScriptCore &js = *m_engine->js;
    JSContextRef context = m_engine->context;
    JSStringRef name = logicString(js, operation);
    // Reads UTF-8 up to the first zero byte, so the JSON text must not contain a raw one.
    JSStringRef args = js.JSStringCreateWithUTF8CString(argsJSON.constData());
    // The values keep the string contents themselves, so the two JSStrings can be released right
    // after. The array sits on the stack, where the collector finds the values without protection.
    const JSValueRef parameters[] = {js.JSValueMakeString(context, name), js.JSValueMakeString(context, args)};
    js.JSStringRelease(name);
    js.JSStringRelease(args);

    JSValueRef result = m_engine->invoke(m_engine->call, 2, parameters);
    // Only a real string is accepted; an object or undefined is not converted to text but counts
    // as a failure.
    if (!result || !js.JSValueIsString(context, result))
        throw Failure::failed(QStringLiteral("no result"));
    return logicText(js, context, result).toUtf8();
}

QList<Logic::Part> Logic::binary(const QString &operation, const QByteArray &input)
{
    if (!m_engine->js)
        throw Failure::failed(QStringLiteral("JavaScriptCore is not available"));
    if (!m_engine->binary)
        throw Failure::missing();
    const JavaScriptCore &js = *m_engine->js;
    JSContextRef context = m_engine->context;
    // The script sees the caller's bytes themselves; a copy of the QByteArray (which shares them)
    // keeps them alive until the collector lets go of the array.
    auto *holder = new QByteArray(input);
    JSValueRef exception = nullptr;
    JSObjectRef bytes = js.JSObjectMakeTypedArrayWithBytesNoCopy(
        context, kJSTypedArrayTypeUint8Array, const_cast<char *>(holder->constData()), size_t(holder->size()),
        [](void *, void *held) { delete static_cast<QByteArray *>(held); }, holder, &exception);
    if (!bytes) {
        // Not made, so the holder was never handed over.
        delete holder;
        const QString description = exception ? m_engine->report(exception) : QString();
        throw Failure::failed(description.isEmpty() ? QStringLiteral("no bytes") : description);
    }
    JSStringRef name = logicString(js, operation);
    const JSValueRef parameters[] = {js.JSValueMakeString(context, name), bytes};
    js.JSStringRelease(name);
    // An exception in the script leaves through invoke, so parts sees only a reply that was
    // returned normally.
    return m_engine->parts(m_engine->invoke(m_engine->binary, 2, parameters));
}

// The reply of `binary` copied out: a list whose items are typed arrays or texts.
QList<Logic::Part> Logic::Engine::parts(JSValueRef reply)
{
    if (!reply || !js->JSValueIsArray(context, reply))
        throw Logic::Failure::failed(QStringLiteral("no result"));
    JSObjectRef list = js->JSValueToObject(context, reply, nullptr);
    // Held while its items are copied, whatever the collector does meanwhile.
    js->JSValueProtect(context, list);
    // Runs on the throws below as well, so a rejected reply does not stay protected.
    const auto release = qScopeGuard([this, list] { js->JSValueUnprotect(context, list); });
    JSValueRef length = property(list, "length");
    // An unreadable length becomes -1, which the range check refuses.
    const double count = length ? js->JSValueToNumber(context, length, nullptr) : -1;
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // The upper bound also limits what is reserved below.
    if (!(count >= 0 && count <= 1024))
        throw Logic::Failure::failed(QStringLiteral("no result"));
    QList<Logic::Part> parts;
    parts.reserve(qsizetype(count));
    for (unsigned i = 0; i < unsigned(count); ++i) {
        // An item whose read throws comes back null and is refused below as not being a typed
        // array.
        JSValueRef item = js->JSObjectGetPropertyAtIndex(context, list, i, nullptr);
        if (item && js->JSValueIsString(context, item)) {
            parts.append(logicText(*js, context, item));
            continue;
        }
        const JSTypedArrayType type = item ? js->JSValueGetTypedArrayType(context, item, nullptr) : kJSTypedArrayTypeNone;
        // One bad item discards the whole reply, including the parts already copied. A bare
        // ArrayBuffer is refused as well: the script has to wrap it in a view.
        if (type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer)
            throw Logic::Failure::failed(QStringLiteral("no result"));
        JSObjectRef array = js->JSValueToObject(context, item, nullptr);
        // Counted in bytes, not elements: a Uint16Array of 3 elements gives 6.
        const size_t size = js->JSObjectGetTypedArrayByteLength(context, array, nullptr);
        const size_t offset = js->JSObjectGetTypedArrayByteOffset(context, array, nullptr);
        // The view's bytes within its buffer (the typed array's own pointer may be the buffer's
        // start); the pointer holds only until the next call into the engine: copied at once.
        JSObjectRef buffer = js->JSObjectGetTypedArrayBuffer(context, array, nullptr);
        const auto *data = buffer ? static_cast<const char *>(js->JSObjectGetArrayBufferBytesPtr(context, buffer, nullptr)) : nullptr;
        // An empty view may have no data pointer, so null is an error only when there are bytes to
        // copy.
        if (size && !data)
            throw Logic::Failure::failed(QStringLiteral("no result"));
        // The offset selects the view's own part of a larger buffer: offset 16 and size 4 copy
        // bytes 16 to 19. An empty view still adds an empty part, so positions in the result match
        // those in the script's list.
        parts.append(size ? QByteArray(data + offset, qsizetype(size)) : QByteArray());
    }
    return parts;
}
