// Runs the bundled logic script and then a timing script inside JavaScriptCore, the engine the
// program uses, with print() and now() (milliseconds) as the only globals added.
// Build: cc -O2 -o /tmp/jsc-run bench/jsc-run.c $(pkg-config --cflags --libs javascriptcoregtk-4.1)
// Run:   npm run -s build > /tmp/ivra-logic.js && /tmp/jsc-run /tmp/ivra-logic.js bench/jsc-bench.js
#include <JavaScriptCore/JavaScript.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// Reads a whole file into a buffer with one extra byte for the closing zero, because
// JSStringCreateWithUTF8CString takes a C string without a length. Failing to open or read the
// file ends the program.
static char *slurp(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) { perror(path); exit(1); }
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *buf = malloc(n + 1);
    if (fread(buf, 1, n, f) != (size_t)n) { perror(path); exit(1); }
    buf[n] = 0;
    fclose(f);
    return buf;
}

static JSValueRef print(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[], JSValueRef *exc) {
    (void)fn; (void)self; (void)exc;
    for (size_t i = 0; i < argc; i++) {
        JSStringRef s = JSValueToStringCopy(ctx, argv[i], NULL);
        // This upper bound already counts the closing zero, so the buffer needs no extra byte.
        size_t max = JSStringGetMaximumUTF8CStringSize(s);
        char *buf = malloc(max);
        JSStringGetUTF8CString(s, buf, max);
        printf("%s%s", i ? " " : "", buf);
        free(buf);
        JSStringRelease(s);
    }
    printf("\n");
    // Flushing on every call shows each line at once, even when standard output is a pipe.
    fflush(stdout);
    return JSValueMakeUndefined(ctx);
}

// The monotonic clock is not moved by changes to the system time. Its start is arbitrary, so only
// differences mean something: 2 s and 500,000,000 ns give 2500.
static JSValueRef now(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[], JSValueRef *exc) {
    (void)fn; (void)self; (void)argc; (void)argv; (void)exc;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return JSValueMakeNumber(ctx, ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6);
}

// Evaluates one file with the global object as "this". Every file runs in the same context, so a
// later script sees the globals an earlier one defined.
static void run(JSGlobalContextRef ctx, const char *path) {
    JSStringRef src = JSStringCreateWithUTF8CString(slurp(path));
    JSValueRef exc = NULL;
    JSEvaluateScript(ctx, src, NULL, NULL, 1, &exc);
    JSStringRelease(src);
    if (exc) {
        JSStringRef s = JSValueToStringCopy(ctx, exc, NULL);
        // A message longer than the buffer is cut short but still ends in a zero.
        char buf[4096];
        JSStringGetUTF8CString(s, buf, sizeof buf);
        fprintf(stderr, "%s: %s\n", path, buf);
        exit(1);
    }
}

int main(int argc, char **argv) {
    if (argc < 3) { fprintf(stderr, "usage: %s bundle.js script.js\n", argv[0]); return 2; }
    JSGlobalContextRef ctx = JSGlobalContextCreate(NULL);
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    JSStringRef name = JSStringCreateWithUTF8CString("print");
    // The same string names the function and the global property that holds it. The property keeps
    // the function alive, so the name can be released afterwards.
    JSObjectSetProperty(ctx, global, name, JSObjectMakeFunctionWithCallback(ctx, name, print), 0, NULL);
    JSStringRelease(name);
    name = JSStringCreateWithUTF8CString("now");
    JSObjectSetProperty(ctx, global, name, JSObjectMakeFunctionWithCallback(ctx, name, now), 0, NULL);
    JSStringRelease(name);
    // The order of the arguments matters: the bundle must come before the script that uses it.
    for (int i = 1; i < argc; i++) run(ctx, argv[i]);
    JSGlobalContextRelease(ctx);
    return 0;
}
